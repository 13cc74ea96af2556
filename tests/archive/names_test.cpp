// Names in their code page: the guess on archives made by the real
// archivers from names in other code pages, zip's UTF-8 marks, vmlist
// --names, and the double-byte characters whose second byte is a "\".
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/process.h"
#include "text/code_page.h"

namespace {
std::string fixture(const std::string& name) { return "fixtures/names/" + name; }

// The names of the archive as the browser shows them.
std::vector<std::string> shown_names(ArcBrowser& archive) {
    std::vector<std::string> names;
    std::string line;
    while (archive.next(line)) names.push_back(archive.shown_name(archive.stored_name()));
    return names;
}
}  // namespace

TEST(NamesGuess, ReadsEachFixtureInItsCodePage) {
    struct Case {
        const char* file;
        CodePage page;
        std::vector<std::string> names;
    } cases[] = {
        {"sjis.zip", CodePage::ShiftJis, {"表/日本語.txt", "ソフト/説明書.txt", "readme.txt", "表.txt"}},
        {"sjis.arj", CodePage::ShiftJis, {"表/日本語.txt", "readme.txt"}},
        {"sjis.lzh", CodePage::ShiftJis, {"表/日本語.txt", "ソフト/説明書.txt", "表.txt", "readme.txt"}},
        {"cp866.zip", CodePage::Cp866, {"Документы/Отчёт.txt", "readme.txt", "Привет.txt"}},
        {"cp866.arj", CodePage::Cp866, {"Документы/Отчёт.txt", "readme.txt", "Привет.txt"}},
        {"cp850.zip", CodePage::Cp437, {"Bücher/größe.txt", "readme.txt", "Übersicht.txt"}},
        {"cp850.arj", CodePage::Cp437, {"Bücher/größe.txt", "readme.txt", "Übersicht.txt"}},
        // Cabinets without the UTF-8 attribute; 表's second byte is a "\".
        {"cp850.cab", CodePage::Cp437, {"Bücher/größe.txt", "readme.txt", "Übersicht.txt"}},
        {"sjis.cab", CodePage::ShiftJis, {"表/日本語.txt", "readme.txt"}},
        // Made on Unix, with no byte that reads differently in the two.
        {"cp1252.zip", CodePage::Latin1, {"Bücher/größe.txt", "café crème.txt", "readme.txt"}},
        {"latin1.lzh", CodePage::Latin1, {"tree/sub/größe.txt", "tree/sub/plain.txt", "tree/café.txt"}},
        {"utf8.zip", CodePage::Utf8, {"Bücher/größe.txt", "Привет.txt", "日本語.txt"}},
        // Bit 11, and a Unicode path field whose CRC is (then is not) the stored name's.
        {"flagged.zip", CodePage::Utf8, {"表/日本語.txt", "readme.txt"}},
        {"unicode-path.zip", CodePage::Utf8, {"Привет.txt", "Elka.txt"}},
    };
    for (const Case& c : cases) {
        ArcBrowser archive(fixture(c.file).c_str());
        ASSERT_TRUE(archive.valid()) << c.file;
        EXPECT_EQ(shown_names(archive), c.names) << c.file;
        EXPECT_EQ(code_page_name(archive.names_code_page()), std::string(code_page_name(c.page))) << c.file;
    }
}

TEST(NamesGuess, AskedCodePageAndTheFolderSeparator) {
    // Read as code page 437, 0x5C is a folder separator again.
    ArcBrowser lzh(fixture("sjis.lzh").c_str());
    lzh.names_asked = CodePage::Cp437;
    std::vector<std::string> names = shown_names(lzh);
    EXPECT_EQ(names[0], "ò//ô·û{îΩ.txt");
    EXPECT_EQ(names[2], "ò/.txt");
    // A name valid UTF-8 reads in the code page asked for too.
    ArcBrowser utf8(fixture("utf8.zip").c_str());
    utf8.names_asked = CodePage::Latin1;
    EXPECT_EQ(shown_names(utf8)[0], "BÃ¼cher/grÃ¶Ã\u009Fe.txt");
}

TEST(NamesGuess, DoubleByteSeparators) {
    std::string hyo = "\x95\x5C", so = "\x83\x5C";
    EXPECT_TRUE(ends_double_byte(hyo, 1, CodePage::ShiftJis));
    EXPECT_FALSE(ends_double_byte(hyo, 1, CodePage::Cp437));
    EXPECT_FALSE(ends_double_byte("a\\b", 1, CodePage::ShiftJis));
    std::string name = hyo + "\\" + so + "\\x.txt";
    backslashes_to_slashes(name, 0, CodePage::ShiftJis);
    EXPECT_EQ(name, hyo + "/" + so + "/x.txt");
    EXPECT_EQ(last_separator(hyo + ".txt", CodePage::ShiftJis), std::string::npos);
    EXPECT_EQ(last_separator(hyo + ".txt", CodePage::Latin1), 1u);
    EXPECT_EQ(last_separator("a/" + so, CodePage::Gbk), 1u);
    // A lead byte at the end stands alone.
    EXPECT_EQ(name_as_utf8("a\x95", CodePage::ShiftJis), "a\uFFFD");
}

TEST(NamesGuess, CodePageNamesAndOptions) {
    std::optional<CodePage> page;
    EXPECT_TRUE(read_names_value("cp866", page));
    EXPECT_EQ(page, CodePage::Cp866);
    EXPECT_TRUE(read_names_value("Shift-JIS", page));
    EXPECT_EQ(page, CodePage::ShiftJis);
    EXPECT_TRUE(read_names_value("auto", page));
    EXPECT_FALSE(page.has_value());
    EXPECT_FALSE(read_names_value("cp999", page));
    // The key steps through all and comes round.
    CodePage p = CodePage::Utf8;
    for (int i = 0; i < code_page_count; ++i) p = next_code_page(p);
    EXPECT_EQ(p, CodePage::Utf8);
}

TEST(Vmlist, NamesOptionConvertsToUtf8AndWithoutItPrintsTheStoredBytes) {
    std::string vmlist = std::string(VM_BUILD_DIR) + "/vmlist";
    std::string stored = run_process({vmlist, "sjis.lzh"}, "fixtures/names", {"TZ=UTC"}).out;
    // As before: every "\\" of an lzh name is listed as "/".
    EXPECT_NE(stored.find(",\x95//\x93\xFA\x96{\x8C\xEA.txt\n"), std::string::npos) << stored;
    ProcessResult guessed = run_process({vmlist, "--names=auto", "sjis.lzh"}, "fixtures/names", {"TZ=UTC"});
    EXPECT_EQ(guessed.out,
              "lzh: sjis.lzh\n"
              "18,18, 99,13-09-20,12:26,表/日本語.txt\n"
              "24,24,100,13-09-20,12:26,ソフト/説明書.txt\n"
              "8,8,100,13-09-20,12:26,表.txt\n"
              "11,11,100,13-09-20,12:26,readme.txt\n"
              "61,61, 99%, , ,4 files\n");
    ProcessResult asked = run_process({vmlist, "--names=cp866", "cp850.zip"}, "fixtures/names", {"TZ=UTC"});
    EXPECT_NE(asked.out.find(",BБcher/grФсe.txt\n"), std::string::npos) << asked.out;
    ProcessResult unknown = run_process({vmlist, "--names=klingon", "cp850.zip"}, "fixtures/names");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n') + 1), "vmlist: unknown code page in --names=klingon\n");
}

TEST(NamesGuess, SingleNamesThatTwoCodePagesCouldRead) {
    // Each name alone, as from a DOS archive: an accented letter before
    // ASCII letters is no double-byte character, kana whose second bytes are
    // ASCII letters are, and a run of accented capitals is likelier hanzi.
    struct Case {
        std::string name;
        CodePage page;
    } cases[] = {
        {"\x9A" "bersicht.txt", CodePage::Cp437},         // Übersicht, not a kanji and "ersicht"
        {"Stra\xE1" "e.txt", CodePage::Cp437},            // Straße
        {"cr\x8A" "me br\x96l\x82" "e.txt", CodePage::Cp437},  // crème brûlée
        {"\x83\x65\x83\x58\x83\x67.txt", CodePage::ShiftJis},  // テスト
        {"\x83\x5C\x83\x74\x83\x67.txt", CodePage::ShiftJis},  // ソフト
        {"\xD2\xF4\xC0\xD6.txt", CodePage::Gbk},              // 音乐, not ÒôÀÖ
        {"\x8F\xE0\xA8\xA2\xA5\xE2.txt", CodePage::Cp866},    // Привет
        {"\xE2\xA5\xE1\xE2.txt", CodePage::Cp866},            // тест, not two hanzi
    };
    for (const Case& c : cases) {
        CodePageGuess guess;
        guess.add(c.name);
        guess.add("readme.txt");
        EXPECT_EQ(code_page_name(guess.result()), std::string(code_page_name(c.page))) << c.name;
    }
}

// The word-at-a-time search finds the first high byte wherever it lies: in
// the first word, across a word's end, in the tail, or nowhere.
TEST(NamesGuess, FirstHighByteAtEveryPosition) {
    for (size_t length = 0; length <= 24; ++length) {
        std::string name(length, 'a');
        EXPECT_EQ(first_high_byte(name), std::string_view::npos) << length;
        EXPECT_TRUE(is_ascii(name));
        for (size_t at = 0; at < length; ++at) {
            std::string one = name;
            one[at] = '\x81';
            if (at + 1 < length) one[length - 1] = '\xFF';  // a later one does not count
            EXPECT_EQ(first_high_byte(one), at) << length << " " << at;
            EXPECT_FALSE(is_ascii(one));
        }
    }
}

// Each single-byte page converts through a table read from iconv one byte
// at a time: a whole name of every byte converts as iconv converts it in
// one go (a byte it cannot convert as U+FFFD), appended or in place.
TEST(NamesGuess, SingleBytePagesConvertAWholeNameAsIconvDoes) {
    const std::pair<CodePage, const char*> pages[] = {{CodePage::Cp437, "CP437"},   {CodePage::Cp850, "CP850"},
                                                      {CodePage::Cp866, "CP866"},   {CodePage::Cp1252, "CP1252"},
                                                      {CodePage::Latin1, "ISO-8859-1"}};
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    every += "tail.txt";
    for (const auto& [page, iconv_name] : pages) {
        iconv_t cd = iconv_open("UTF-8", iconv_name);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << iconv_name;
        // Room for any result at once: iconv stops only at a byte it cannot convert.
        std::string expected(4 * every.size(), '\0');
        char* in = every.data();
        char* to = expected.data();
        size_t left = every.size(), room = expected.size();
        while (iconv(cd, &in, &left, &to, &room) == static_cast<size_t>(-1)) {
            to = std::copy_n("\uFFFD", 3, to);
            room -= 3, ++in, --left;
        }
        expected.resize(static_cast<size_t>(to - expected.data()));
        iconv_close(cd);
        EXPECT_EQ(name_as_utf8(every, page), expected) << iconv_name;
        std::string placed(utf8_room(every.size()), '\0');
        placed.resize(static_cast<size_t>(put_as_utf8(placed.data(), every, page) - placed.data()));
        EXPECT_EQ(placed, expected) << iconv_name;
    }
}

// The walk for the guess alone reads a zip's central records for their
// names and marks only: it guesses as the walk that decodes every entry.
TEST(NamesGuess, TheWalkForTheGuessAloneGuessesAsTheWholeWalk) {
    std::vector<std::string> archives;
    for (const auto& f : std::filesystem::directory_iterator("fixtures/names")) archives.push_back(f.path().string());
    for (const char* zip : {"fixtures/zip/files.zip", "fixtures/zip/many.zip"}) archives.push_back(zip);
    int from_central = 0;
    for (const std::string& path : archives) {
        ArcBrowser whole(path.c_str()), names(path.c_str());
        if (!whole.valid()) continue;
        ASSERT_TRUE(names.valid()) << path;
        from_central += whole.from_central_directory();
        while (whole.next_entry()) {
        }
        EXPECT_EQ(names.guess_over(UINT64_MAX), static_cast<uint64_t>(whole.count)) << path;
        EXPECT_EQ(names.count, whole.count) << path;
        EXPECT_EQ(names.walk_place().offset, whole.walk_place().offset) << path;
        EXPECT_EQ(names.names_guess.any_high(), whole.names_guess.any_high()) << path;
        EXPECT_EQ(code_page_name(names.names_code_page()), std::string(code_page_name(whole.names_code_page()))) << path;
    }
    EXPECT_GE(from_central, 5);
}
