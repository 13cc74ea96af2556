#!/usr/bin/env python3
"""vmlist --json and --csv read back by Python's json and csv readers: on
every fixture of the suite and on archives whose names hold commas, quotes,
line breaks, control bytes and bytes that are no UTF-8."""
import csv
import glob
import gzip
import io
import json
import os
import struct
import subprocess
import sys
import tarfile
import tempfile
import zlib

vmlist, source = sys.argv[1], sys.argv[2]

HOSTILE = [b'a,b "c".txt', b'quote"only', b'line\nbreak', b'cr\rreturn', b'tab\tand\x1b[2J\x07bell',
           b'del\x7f', b'csi\xc2\x9bin utf-8', b'bad\xff\xfeutf8', b'plain.txt', b'comma,', b'"', b'dir/',
           'caf\u00e9 \u202e'.encode(),
           # Longer names, whose plain bytes are tested a word at a time: the odd byte in the last piece.
           b'nine-byte,', b'a name of sixteen"', b'a long plain name with a quote at the end"',
           b'a long plain name ending in a high byte\xe9', b'a long plain name with a line break\n']


def stored_zip(names):
    """A zip of empty stored entries with exactly these name bytes."""
    local, central = b'', b''
    for i, n in enumerate(names):
        flags = 0x800 if n == "caf\u00e9 \u202e".encode() else 0  # the one name marked UTF-8
        offset = len(local)
        head = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, flags, 0, 0x9ca5, 0x5a94, 0, 0, 0, len(n), 0)
        local += head + n
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x031e, 20, flags, 0, 0x9ca5, 0x5a94, 0, 0, 0,
                               len(n), 0, 0, 0, 0, 0o100644 << 16, offset) + n
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(names), len(names), len(central), len(local), 0)
    return local + central + end


def stored_lzh(names):
    """A level-0 lzh of empty stored entries with these name bytes."""
    out = b''
    for n in names:
        body = b'-lh0-' + struct.pack('<IIHHBB', 0, 0, 0x9ca5, 0x5a94, 0x20, 0) + bytes([len(n)]) + n + b'\0\0'
        out += bytes([len(body), sum(body) & 0xFF]) + body
    return out + b'\0'


def run(*args):
    r = subprocess.run([vmlist, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert r.returncode == 0, (args, r.returncode, r.stderr)
    return r.stdout


failures = []


# name_bytes is left out where it is the name's own UTF-8.
def stored_bytes(e):
    return bytes.fromhex(e['name_bytes']) if 'name_bytes' in e else e['name'].encode('utf-8')


def check(path, expected_names=None):
    raw = run('--json', path)
    lines = raw.split(b'\n')
    assert lines[-1] == b'', path
    objects = [json.loads(line) for line in lines[:-1]]
    head, entries, totals = objects[0], objects[1:-1], objects[-1]
    assert head['type'] == 'archive' and head['path'] == path and isinstance(head['self_extracting'], bool), head
    assert totals['type'] == 'totals' and totals['entries'] == len(entries), (path, totals)
    assert totals['size'] == sum(e['size'] for e in entries), path
    assert all(e['type'] == 'entry' for e in entries), path
    for e in entries:
        assert isinstance(e['name'], str) and isinstance(e['folder'], bool) and isinstance(e['encrypted'], bool)
        assert e['time'] is None or (len(e['time']) >= 19 and e['time'][10] == 'T'), e
    if expected_names is not None:
        got = [stored_bytes(e) for e in entries]
        assert got == expected_names, (path, got)
        for e in entries:
            stored = stored_bytes(e)
            if all(b < 0x80 for b in stored):
                assert e['name'] == stored.decode(), e
    text = run('--csv', path).decode('utf-8')  # the CSV is UTF-8 whatever the names
    rows = list(csv.reader(io.StringIO(text, newline='')))
    assert rows[0] == ['name', 'name_bytes', 'size', 'packed', 'ratio', 'time', 'folder', 'link', 'target',
                       'encrypted', 'position'], rows[0]
    assert len(rows) - 1 == len(entries), (path, len(rows), len(entries))
    for row, e in zip(rows[1:], entries):
        assert len(row) == 11, row
        as_json = [e['name'], e.get('name_bytes', ''), str(e['size']), '' if e['packed'] is None else str(e['packed']),
                   str(e['ratio']), e['time'] or '', str(e['folder']).lower(), str(e['link']).lower(),
                   e['target'] or '', str(e['encrypted']).lower(), str(e['position'])]
        assert row == as_json, (row, as_json)


with tempfile.TemporaryDirectory() as tmp:
    made = []
    for name, data, names in [('hostile.zip', stored_zip(HOSTILE), HOSTILE),
                              ('hostile.lzh', stored_lzh([n for n in HOSTILE if n != b'dir/']), None)]:
        p = os.path.join(tmp, name)
        with open(p, 'wb') as f:
            f.write(data)
        made.append((p, names))
    # A path with a comma, a quote and a byte that is no UTF-8.
    odd = os.path.join(tmp.encode(), b'odd, "path" \xff.zip')
    with open(odd, 'wb') as f:
        f.write(stored_zip([b'x']))
    fixtures = sorted(p for p in glob.glob(os.path.join(source, 'tests/fixtures/**/*'), recursive=True)
                      if os.path.isfile(p) and not p.endswith(('.sh', '.list', '.py', '.json', '.expected', '.slt', '.names', '.md')))
    for path, names in made + [(p, None) for p in fixtures]:
        try:
            check(path, names)
        except AssertionError as e:
            failures.append(f'{path}: {e}')
    out = subprocess.run([vmlist, '--json', odd], stdout=subprocess.PIPE, check=True).stdout
    head = json.loads(out.split(b'\n')[0])
    if head['path'] != os.fsdecode(odd).encode('utf-8', 'surrogateescape').decode('utf-8', 'replace'):
        failures.append(f'odd path: {head["path"]!r}')

# What the headers say of an entry, in archives the real archivers made: a
# folder, a symbolic link, encrypted data, and a Unix time with its zone.
with tempfile.TemporaryDirectory() as tmp:
    os.makedirs(os.path.join(tmp, 'd'))
    with open(os.path.join(tmp, 'd', 'f.txt'), 'w') as f:
        f.write('hello\n')
    os.symlink('d/f.txt', os.path.join(tmp, 'link'))
    for argv in (['zip', '-q', '-y', 'a.zip', 'link', 'd', 'd/f.txt'], ['zip', '-q', '-P', 'secret', 'e.zip', 'd/f.txt'],
                 ['jlha', 'a2q', 'l.lzh', 'd'], ['arj', 'a', '-y', '-gsecret', 'j.arj', 'd/f.txt']):
        subprocess.run(argv, cwd=tmp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def entries(name):
        out = run('--json', os.path.join(tmp, name)).split(b'\n')[1:-2]
        return {e['name']: e for e in map(json.loads, out)}
    expected = [('a.zip', 'link', 'link', True), ('a.zip', 'd/', 'folder', True), ('a.zip', 'd/f.txt', 'folder', False),
                ('e.zip', 'd/f.txt', 'encrypted', True), ('a.zip', 'd/f.txt', 'encrypted', False),
                ('l.lzh', 'd/', 'folder', True), ('j.arj', 'd/f.txt', 'encrypted', True)]
    for archive, name, field, value in expected:
        got = entries(archive).get(name, {}).get(field)
        if got != value:
            failures.append(f'{archive} {name}: {field} is {got!r}, not {value!r}')
    # A Unix time carries its zone; an MS-DOS stamp is a local time of no zone.
    lzh_time, zip_time = entries('l.lzh')['d/f.txt']['time'], entries('a.zip')['d/f.txt']['time']
    if not (len(lzh_time) == 25 and lzh_time[19] in '+-' and len(zip_time) == 19):
        failures.append(f'times: {lzh_time!r}, {zip_time!r}')

# Where the damage lies: in the file, or in the unpacked stream of a tar.gz
# whose tar is cut inside a member (the damage is at that member's header).
with tempfile.TemporaryDirectory() as tmp:
    member = io.BytesIO()
    with tarfile.open(fileobj=member, mode='w') as t:
        info = tarfile.TarInfo('big.txt')
        info.size = 5000
        t.addfile(info, io.BytesIO(b'x' * 5000))
    cut_zip = stored_zip([b'a', b'b'])
    for name, data, at, where in [('cut.tar.gz', gzip.compress(member.getvalue()[:2000]), 0, 'stream'),
                                  ('cut.zip', cut_zip[:len(cut_zip) - 10], None, 'file'),
                                  ('whole.zip', cut_zip, None, None)]:
        p = os.path.join(tmp, name)
        with open(p, 'wb') as f:
            f.write(data)
        totals = json.loads(run('--json', p).split(b'\n')[-2])
        if totals['damaged_in'] != where or (at is not None and totals['damaged_at'] != at) or \
                (where is None) != (totals['damaged_at'] is None):
            failures.append(f'{name}: damaged_at {totals["damaged_at"]!r} in {totals["damaged_in"]!r}')

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
