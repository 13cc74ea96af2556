# How often the guess of the names' code page is right: zips (system MS-DOS)
# of one name each and of all the names of one code page, written by
# Python's zipfile with the names' bytes as given, listed with
# `vmlist --names=auto`.  Run: python3 bench/names_guess.py build/vmlist
# (in a scratch folder: it writes t.zip there).
import zipfile, subprocess, sys, os
words = {
 'cp850': ['Bücher', 'größe', 'Übersicht', 'Straße', 'Käse', 'naïve', 'façade', 'Señor', 'Ångström', 'crème brûlée', 'Müller', 'Öl'],
 'cp1252': ['Bücher', 'größe', 'Übersicht', 'Straße', 'Käse', 'naïve', 'façade', 'Señor', 'Ångström', 'crème brûlée', 'Müller', 'Öl'],
 'cp437': ['Bücher', 'größe', 'Übersicht', 'Straße', 'Käse', 'naïve', 'façade', 'Señor', 'Ångström', 'crème', 'Müller', 'Öl'],
 'cp866': ['Документы', 'Отчёт', 'Привет', 'программа', 'Москва', 'ЛИЦЕНЗИЯ', 'читать', 'Игры', 'музыка', 'фото', 'Дом', 'ключ'],
 'cp932': ['日本語', '説明書', 'ソフト', '表計算', 'データ', 'ゲーム', 'はじめに', '画像', '音楽', '設定', '東京', 'テスト'],
 'gbk': ['中文', '说明', '软件', '文档', '数据', '游戏', '图片', '音乐', '设置', '北京', '测试', '资料'],
}
shown_ok = {'cp850': {'CP850','CP437'}, 'cp1252': {'CP1252','Latin-1'}, 'cp437': {'CP437','CP850'}, 'cp866': {'CP866'}, 'cp932': {'Shift-JIS'}, 'gbk': {'GBK'}}
class Raw(zipfile.ZipInfo):
    def _encodeFilenameFlags(self): return self.filename.encode('cp437'), self.flag_bits
def make(path, names):
    with zipfile.ZipFile(path, 'w') as z:
        for n in names:
            i = Raw(n.decode('cp437')); i.create_system = 0; z.writestr(i, b'x')
vmlist = sys.argv[1]
tot = ok = 0
for enc, ws in words.items():
    # one archive per word (a single name) and one of all the words
    sets = [[w] for w in ws] + [ws]
    for s in sets:
        try: names = [(w + '.txt').encode(enc) for w in s] + [b'readme.txt']
        except UnicodeEncodeError: continue
        make('t.zip', names)
        out = subprocess.run([vmlist, '--names=auto', 't.zip'], capture_output=True).stdout.decode()
        expect = [ (w + '.txt') for w in s]
        got_right = all(('%s\n' % e) in out for e in expect)
        tot += 1; ok += got_right
        if not got_right: print('miss', enc, s[:3], out.splitlines()[1:2])
print(ok, 'of', tot, 'read right')
