// The reader on byte-built archives: recognition, each kind's walk, and
// damaged or truncated input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/listing.h"

namespace {
const uint32_t d93 = dos_date(1993, 6, 5), t1407 = dos_time(14, 7);

// Goes on from wherever the browser stands, so a caller can take entries by hand first and look at
// its counters afterwards.
std::vector<std::string> walk(ArcBrowser& a) {
    std::vector<std::string> lines;
    std::string line;
    while (a.next(line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> walk(const Bytes& bytes) {
    // The temporary path lives until the constructor returns; the pointer is not valid after this
    // line.
    ArcBrowser a(write_temp_file(bytes).c_str());
    return walk(a);
}

// Takes what follows the last comma of each line, so "7,7,100,05-06-93,14:07,SHORT.TXT" gives
// "SHORT.TXT|". A name with a comma in it would lose its front part; the tests here use none.
std::string names(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l.substr(l.rfind(',') + 1) + "|";
    return out;
}
}  // namespace

TEST(Detect, RecognisesTheKindFromTheFirstBytes) {
    // next_offset is where the walk will start. For arj it lies behind the main header: the size
    // 0x22 is 34, and 10 more bytes around it make 44. With the size bytes missing it counts as 0,
    // which leaves 10. An lzh method at byte 2 wins over the arc mark 0x1A, and hyp needs both
    // letters after that mark. Strings with a zero byte inside are given their length, or they
    // would end there.
    struct Case {
        std::string bytes;
        int32_t kind;
        uint32_t next_offset;
    } cases[] = {
        {"\x1aSTx", kind_hyp, 0},
        {"\x1aHPx", kind_hyp, 0},
        {"\x1a\x08", kind_pak, 0},
        {"\x1a", kind_pak, 0},
        {"\x1aS", kind_pak, 0},
        {std::string("PK\x05\x06", 4), kind_zip, 0},
        {"PKanything", kind_zip, 0},
        {"xx-lh5-", kind_lzh, 0},
        {"xx-lhd-", kind_lzh, 0},
        {"xx-lz5-", kind_lzh, 0},
        {"xx-pm2-", kind_lzh, 0},
        // A level-0 header of a four-character name is 26 bytes long.
        {std::string("\x1a\x00-lh5-", 7), kind_lzh, 0},
        {std::string("\x1a\x00-lh5x", 7), kind_pak, 0},
        {"xx-lH5-", kind_none, 0},
        {"xx-lh-", kind_none, 0},
        {"xx-lhX-", kind_none, 0},
        {"xx-lq5-", kind_none, 0},
        {std::string("\x60\xea\x22\x00", 4), kind_arj, 44},
        {std::string("\x60\xea", 2), kind_arj, 10},
        {"ZOO 2.10", kind_zoo, 42},
        {"zoo", kind_none, 0},
        {"", kind_none, 0},
        {"hello, world", kind_none, 0},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.text(c.bytes);
        ArcBrowser a(write_temp_file(b).c_str());
        EXPECT_EQ(a.kind, c.kind) << c.bytes;
        EXPECT_EQ(a.next_offset, c.next_offset) << c.bytes;
        // The size is known even when the kind is not, and for an empty file.
        EXPECT_EQ(a.arc_size, c.bytes.size()) << c.bytes;
        EXPECT_EQ(a.valid(), c.kind != kind_none);
    }
}

TEST(Detect, MissingFileAndNullPathAreNotValid) {
    ArcBrowser missing("/nonexistent/archive.zip");
    EXPECT_EQ(missing.kind, kind_none);
    EXPECT_FALSE(missing.valid());
    // The name is kept although the file could not be opened.
    EXPECT_STREQ(missing.arc_name.c_str(), "/nonexistent/archive.zip");
    ArcBrowser none(nullptr);
    EXPECT_FALSE(none.valid());
    EXPECT_STREQ(none.arc_name.c_str(), "");
    std::string line = "kept";
    // With no archive behind it next returns 0 and does not touch the caller's line.
    EXPECT_EQ(none.next(line), 0);
    EXPECT_EQ(line, "kept");
}

TEST(Detect, DetectAgainRestartsTheWalk) {
    Bytes b;
    b.add(zip_local({"a.txt", 10, 5, d93, t1407})).add(zip_local({"b.txt", 20, 10, d93, t1407}));
    b.add(zip_central_start());
    ArcBrowser a(write_temp_file(b).c_str());
    EXPECT_EQ(names(walk(a)), "a.txt|b.txt|");
    EXPECT_EQ(a.count, 2);
    // At the end of a walk the line is left alone too, so the return value is what tells the end,
    // not an empty line.
    std::string line = "kept";
    EXPECT_EQ(a.next(line), 0);
    EXPECT_EQ(line, "kept");
    // detect returns the kind and clears the counters with the offset. Without that a second walk
    // would start at the end, or add its entries to the old totals.
    EXPECT_EQ(a.detect(), kind_zip);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.total_original, 0u);
    EXPECT_EQ(a.ratio_sum, 0u);
    EXPECT_EQ(a.next_offset, 0u);
    EXPECT_EQ(names(walk(a)), "a.txt|b.txt|");
}

TEST(Walk, PakShortHeaderAndEndMark) {
    Bytes b;
    // The entry made with the argument 1 has the short header, which holds no original size; the
    // packed size stands in for it, hence "7,7,100" although the spec says 0.
    b.add(pak_entry({"SHORT.TXT", 0, 7, d93, t1407}, 1)).add(pak_entry({"LONG.TXT", 40, 20, d93, t1407}));
    // The text after the end mark would be read as a damaged header if the walk did not stop at
    // the mark.
    b.add(pak_end()).text("trailing bytes that are not headers");
    auto lines = walk(b);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "7,7,100,05-06-93,14:07,SHORT.TXT");
    EXPECT_EQ(lines[1], "40,20, 50,05-06-93,14:07,LONG.TXT");
}

TEST(Walk, ZipEndRecordAloneListsNothing) {
    Bytes b;
    // An end record of 22 bytes is what an empty zip consists of: the kind is recognised, yet
    // there is nothing to list.
    b.text("PK").u8(5).u8(6).zeros(18);
    EXPECT_TRUE(walk(b).empty());
}

TEST(Walk, ZipStopsAtTheCentralDirectoryAndSkipsExtraFields) {
    Bytes b;
    // Nine bytes of extra field follow the first name. A walk that left them out would look for
    // "two" nine bytes too early.
    b.add(zip_local({"one", 100, 50, d93, t1407}, 9)).add(zip_local({"two", 3, 1, d93, t1407}));
    // A sound local header behind the directory's start must stay unlisted, as the directory ends
    // the walk.
    b.add(zip_central_start()).add(zip_local({"after", 1, 1, d93, t1407}));
    auto lines = walk(b);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "3,1, 33,05-06-93,14:07,two");
}

TEST(Walk, LzhWithAndWithoutItsClosingZero) {
    Bytes b;
    b.add(lzh_entry({"a.txt", 10, 4, d93, t1407})).add(lzh_entry({"b.txt", 10, 4, d93, t1407}));
    EXPECT_EQ(names(walk(b)), "a.txt|b.txt|");
    // The zero stands where the next header's size would be. Both endings, this one and the plain
    // end of the file, give the same names.
    b.u8(0);
    EXPECT_EQ(names(walk(b)), "a.txt|b.txt|");
}

TEST(Walk, LzhBackslashSeparatorsAreListedAsSlashes) {
    Bytes b;
    b.add(lzh_entry({"sub\\dir\\file.txt", 1, 1, d93, t1407})).u8(0);
    EXPECT_EQ(names(walk(b)), "sub/dir/file.txt|");
}

TEST(Walk, LzhHeaderIsDecodedWhateverItsMethod) {
    Bytes b;
    b.add(lzh_entry({"odd.bin", 10, 4, d93, t1407}, "-zz2-")).u8(0);
    ArcBrowser a(write_temp_file(b).c_str());
    ASSERT_EQ(a.kind, kind_none);  // detection wants an lzh method in the first header
    // The method is checked only to recognise the archive; behind an accepted first header an
    // unknown one is listed like the others.
    Bytes c;
    c.add(lzh_entry({"first", 1, 1, d93, t1407})).add(lzh_entry({"odd.bin", 10, 4, d93, t1407}, "-zz2-"));
    EXPECT_EQ(names(walk(c)), "first|odd.bin|");
}

TEST(Walk, ArjFindsNamesByFirstHeaderSize) {
    Bytes b;
    b.add(arj_main_header());
    // The name begins after the first header, whose size differs between the three entries. A
    // fixed offset would find one of them at best.
    b.add(arj_entry({"thirty.txt", 10, 5, d93, t1407}, 30));
    b.add(arj_entry({"thirty-four.txt", 10, 5, d93, t1407}, 34));
    b.add(arj_entry({"forty-six.txt", 10, 5, d93, t1407}, 46));
    b.add(arj_end());
    ArcBrowser a(write_temp_file(b).c_str());
    std::string line;
    ASSERT_EQ(a.next(line), 1);
    EXPECT_EQ(line, "10,5, 50,05-06-93,14:07,thirty.txt");
    // The walk goes on behind the entry just taken, and the count below covers all three; the main
    // header is not among them.
    EXPECT_EQ(names(walk(a)), "thirty-four.txt|forty-six.txt|");
    EXPECT_EQ(a.count, 3);
}

TEST(Walk, ArjListsEmptyFilesAndDirectoriesButNotLabels) {
    // File types: 0 binary, 1 text, 3 directory are stored files, as arj v
    // lists them; an empty comment (2) or volume label (4) header is passed
    // over by the same call.
    Bytes b;
    b.add(arj_main_header());
    b.add(arj_entry({"label", 0, 0, d93, t1407}, 30, 0, 4));
    b.add(arj_entry({"empty.bin", 0, 0, d93, t1407}, 30, 0, 0));
    b.add(arj_entry({"empty.txt", 0, 0, d93, t1407}, 30, 0, 1));
    b.add(arj_entry({"comment", 0, 0, d93, t1407}, 30, 0, 2));
    b.add(arj_entry({"sub/deeper", 0, 0, d93, t1407}, 30, 0, 3));
    b.add(arj_entry({"full.txt", 10, 5, d93, t1407}, 30, 0, 1));
    b.add(arj_end());
    ArcBrowser a(write_temp_file(b).c_str());
    std::vector<std::string> lines = walk(a);
    EXPECT_EQ(names(lines), "empty.bin|empty.txt|sub/deeper|full.txt|");
    ASSERT_EQ(lines.size(), 4u);
    // An original size of 0 gives the ratio 0 instead of a division by zero.
    EXPECT_EQ(lines[0], "0,0,  0,05-06-93,14:07,empty.bin");
    // The label and the comment are left out of the count as well as of the lines.
    EXPECT_EQ(a.count, 4);
}

TEST(Walk, LzhLevelOneNamesAreWholeAndPackedSizesLessTheExtendedHeaders) {
    Bytes b;
    // At level 1 the packed size field also counts the extended headers. The listing takes them
    // off again, which is why 5 is shown here and not a larger number.
    b.add(lzh1_entry({"last.txt", 5, 5, d93, t1407}, {{0, "\x12\x34"}}));
    b.add(lzh1_entry({"last.txt", 5, 5, d93, t1407}, {{0, "\x12\x34"}, {2, "sub\xff" "deeper\xff"}}));
    // A directory without its last separator, and a name of its own in an
    // extended header, which stands for the base header's.
    b.add(lzh1_entry({"base", 10, 4, d93, t1407}, {{2, "dir"}, {1, "long-name.txt"}}));
    // In the base name '\' separates directories, as at level 0; 0xFF is a
    // byte of the name there.
    b.add(lzh1_entry({"q\\r.txt", 4, 4, d93, t1407}, {{2, "sub\xff"}}));
    // With no extended header at all, the base name is the whole path and nothing is taken off the
    // packed size.
    b.add(lzh1_entry({"q\xffr.txt", 4, 4, d93, t1407}, {}));
    b.u8(0);
    ArcBrowser a(write_temp_file(b).c_str());
    EXPECT_EQ(walk(a), (std::vector<std::string>{
                           "5,5,100,05-06-93,14:07,last.txt",
                           "5,5,100,05-06-93,14:07,sub/deeper/last.txt",
                           "10,4, 40,05-06-93,14:07,dir/long-name.txt",
                           "4,4,100,05-06-93,14:07,sub/q/r.txt",
                           "4,4,100,05-06-93,14:07,q\xffr.txt",
                       }));
    // 5 + 5 + 4 + 4 + 4: the totals, too, use the sizes without the extended headers.
    EXPECT_EQ(a.total_packed, 22u);
}

TEST(Walk, LzhLevelOneDamagedExtendedHeadersEndTheChain) {
    // A size past the packed size, or past the end of the file, ends the
    // chain there; the walk goes on by the packed size field as before.
    Bytes over = lzh1_entry({"a.txt", 5, 5, d93, t1407}, {{2, "sub\xff"}});
    // Counted back from the end: 5 bytes of data, 2 of closing size, 4 of directory, 1 of type,
    // and the 2 of the size itself. 200 is more than the packed size field, which is 5 + 7 = 12.
    over[over.size() - 5 - 2 - 4 - 1 - 2] = 200;  // the first extended header's size, its low byte
    Bytes b;
    b.add(over).add(lzh1_entry({"b.txt", 3, 3, d93, t1407}, {{2, "d\xff"}})).u8(0);
    // The refused header gives no directory and is not taken off, so a.txt shows 12 packed and 12
    // * 100 / 5 = 240. "d/b.txt" proves that the next header was still found.
    EXPECT_EQ(walk(b), (std::vector<std::string>{"5,12,240,05-06-93,14:07,a.txt", "3,3,100,05-06-93,14:07,d/b.txt"}));

    Bytes cut = lzh1_entry({"c.txt", 0, 0, d93, t1407}, {{2, "sub\xff"}});
    // The extended header claims 7 bytes and 5 are left in the file. It is dropped as a whole, so
    // the name has no directory and the 7 stay in the packed size.
    cut.resize(cut.size() - 2);
    EXPECT_EQ(walk(cut), (std::vector<std::string>{"0,7,  0,05-06-93,14:07,c.txt"}));
}

TEST(Walk, ArjMadeOnUnixHasUnixTimeStamps) {
    // The stamp is turned into local time, so the zone must be fixed and tzset called before the
    // walk. The setting stays for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
    Bytes b;
    // 1993-06-05 14:07 UTC as seconds since 1970, in the two words.
    uint32_t seconds = 739289220;
    // The high word goes where a DOS date would stand and the low word where the time would. The
    // final argument, 2, marks the entry as made on Unix; without it the words would be read as a
    // DOS date.
    b.add(arj_main_header()).add(arj_entry({"unix.txt", 10, 5, seconds >> 16, seconds & 0xFFFF}, 46, 2));
    b.add(arj_end());
    auto lines = walk(b);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "10,5, 50,05-06-93,14:07,unix.txt");
}

TEST(Walk, HypEndsExactlyAtTheEndOfTheFile) {
    Bytes b;
    // One archive may mix entries with either hyp mark.
    b.add(hyp_entry({"A.TXT", 10, 5, d93, t1407})).add(hyp_entry({"B.TXT", 10, 6, d93, t1407}, "HP"));
    ArcBrowser a(write_temp_file(b).c_str());
    EXPECT_EQ(names(walk(a)), "A.TXT|B.TXT|");
    // There is no end mark in this kind, so the walk has to stop when the offset meets the file's
    // size, neither a byte short nor past it.
    EXPECT_EQ(a.next_offset, a.arc_size);
}

TEST(Walk, ZooSkipsDeletedAndEmptyEntries) {
    Bytes b;
    b.add(zoo_header());
    // The deleted entry still has its 20 packed bytes, which must be stepped over to reach the
    // next one.
    b.add(zoo_entry({"gone.txt", 30, 20, d93, t1407}, true));
    b.add(zoo_entry({"empty.txt", 0, 0, d93, t1407}));
    b.add(zoo_entry({"kept.txt", 30, 15, d93, t1407}));
    auto lines = walk(b);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "30,15, 49,05-06-93,14:07,kept.txt");  // 15 / (30 / 100) lies just below 50
}

TEST(Walk, SmallArchiveInsideTheLastHundredBytesListsEachEntryOnce) {
    Bytes b;
    for (const char* n : {"a", "b", "c"}) b.add(pak_entry({n, 1, 1, d93, t1407}));
    b.add(pak_end());
    // Holds the test to its purpose: with the whole file shorter than one header read, each read
    // comes back short, and that must neither end the walk early nor repeat an entry.
    ASSERT_LT(b.size(), 100u);
    EXPECT_EQ(names(walk(b)), "a|b|c|");
}

TEST(Walk, TruncatedHeaderIsReportedFromTheBytesPresent) {
    Bytes b;
    b.add(zip_local({"whole.txt", 10, 5, d93, t1407}));
    Bytes second = zip_local({"cut-off.txt", 10, 5, d93, t1407});
    // 34 bytes are the 30 of the fixed header and 4 of the name, hence "cut-" below.
    b.insert(b.end(), second.begin(), second.begin() + 34);
    ArcBrowser a(write_temp_file(b).c_str());
    auto lines = walk(a);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "10,5, 50,05-06-93,14:07,cut-");
    // The offset reaches the end of the file or passes it, so no further entry can follow.
    EXPECT_GE(a.next_offset, a.arc_size);
}

TEST(Walk, SizesThatWouldWrapTheOffsetEndTheWalk) {
    Bytes b;
    b.add(zip_local({"first", 10, 5, d93, t1407}));
    Bytes damaged = zip_local({"damaged", 10, 0, d93, t1407});
    damaged[18] = 0xF0;
    // In 32 bits this size is the same as -16. With 30 bytes of header and 7 of name, the next
    // offset would be 21 bytes past the entry's own start, and the walk would go on from inside
    // it.
    damaged[19] = damaged[20] = damaged[21] = 0xFF;  // packed 0xFFFFFFF0
    b.add(damaged).add(zip_local({"never", 1, 1, d93, t1407}));
    ArcBrowser a(write_temp_file(b).c_str());
    // The damaged entry itself is listed, since its header is whole; only the step to the next one
    // is impossible.
    EXPECT_EQ(names(walk(a)), "first|damaged|");
    std::string line;
    EXPECT_EQ(a.next(line), 0);

    Bytes z;
    z.add(zoo_header());
    // A deleted entry gives no line, so the bad size is met while passing over it inside a single
    // call, which must still end.
    Bytes gone = zoo_entry({"gone", 5, 0, d93, t1407}, true);
    gone[24] = gone[25] = gone[26] = gone[27] = 0xFF;
    z.add(gone).add(zoo_entry({"never", 5, 5, d93, t1407}));
    EXPECT_TRUE(walk(z).empty());
}

TEST(Walk, NamesAreTakenWholeBeyondTheHeaderBuffer) {
    std::string long_path(300, 'p');
    long_path += "/end.txt";
    // 204 characters are well beyond the header read but still fit an lzh header, whose size is a
    // single byte.
    std::string lzh_name = std::string(200, 'l') + ".txt";
    std::string arj_name = std::string(150, 'a') + ".txt";
    std::string zoo_name = std::string(90, 'z');

    Bytes zip;
    zip.add(zip_local({long_path, 1, 1, d93, t1407})).add(zip_central_start());
    EXPECT_EQ(names(walk(zip)), long_path + "|");

    Bytes lzh;
    lzh.add(lzh_entry({lzh_name, 1, 1, d93, t1407})).u8(0);
    EXPECT_EQ(names(walk(lzh)), lzh_name + "|");

    Bytes arj;
    arj.add(arj_main_header()).add(arj_entry({arj_name, 1, 1, d93, t1407})).add(arj_end());
    EXPECT_EQ(names(walk(arj)), arj_name + "|");

    Bytes hyp;
    hyp.add(hyp_entry({lzh_name, 1, 1, d93, t1407}));
    EXPECT_EQ(names(walk(hyp)), lzh_name + "|");

    // A name that no zero byte ends runs to the end of the file.
    Bytes zoo;
    zoo.add(zoo_header());
    Bytes entry = zoo_entry({"x", 5, 0, d93, t1407});
    // Cut to 38 bytes, just where the name begins, so that the 90 letters added next take its
    // place with no zero byte behind them.
    entry.resize(38);
    zoo.add(entry).text(zoo_name);
    EXPECT_EQ(names(walk(zoo)), zoo_name + "|");
}

TEST(Walk, CountedNameStopsAtAZeroByteAndAtTheEndOfTheFile) {
    Bytes zip;
    // The header counts 8 characters, but the zero after the third ends the name. The length is
    // passed to the string because the literal alone would stop there too.
    zip.add(zip_local({std::string("cut\0rest", 8), 1, 1, d93, t1407})).add(zip_central_start());
    EXPECT_EQ(names(walk(zip)), "cut|");

    Bytes short_file;
    Bytes entry = zip_local({std::string(150, 'n'), 0, 0, d93, t1407});
    // 130 bytes are the 30 of the header and 100 of the 150 letters it promises; the name is what
    // the file really holds.
    short_file.insert(short_file.end(), entry.begin(), entry.begin() + 130);
    EXPECT_EQ(names(walk(short_file)), std::string(100, 'n') + "|");
}

TEST(Walk, StampFieldsComeFromTheDateAndTimeWords) {
    Bytes b;
    // 0x1AA5 is 6821 = 13 * 512 + 5 * 32 + 5, which gives year 13, month 5 and day 5. The year
    // field stays as stored, counted from 1980.
    b.add(zip_local({"x", 1, 1, 0x1AA5, dos_time(23, 59)}));
    ArcBrowser a(write_temp_file(b).c_str());
    std::string line;
    ASSERT_EQ(a.next(line), 1);
    EXPECT_EQ(a.year, 13u);
    EXPECT_EQ(a.month, 5u);
    EXPECT_EQ(a.day, 5u);
    EXPECT_EQ(a.hour, 23u);
    EXPECT_EQ(a.minute, 59u);
}

TEST(DecodeAt, GivesEachEntryAgainInAnyOrderAndLeavesTheWalkAlone) {
    const char* fixtures[] = {"fixtures/zip/files.zip", "fixtures/zip/many.zip", "fixtures/arj/files.arj",
                              "fixtures/pak/files.arc", "fixtures/lzh/level0.lzh", "fixtures/lzh/level1.lzh"};
    for (const char* path : fixtures) {
        ArcBrowser a(path);
        auto [lines, positions] = walk_with_positions(a);
        std::string line;
        ASSERT_FALSE(lines.empty()) << path;
        // Kept from the finished walk: decoding entries again must not add them to the totals a
        // second time.
        uint32_t total = a.total_original;
        int32_t count = a.count;
        // Backwards, so that no entry can be decoded merely because the one before it was read
        // last. The test is made before the step down, as size_t has no value below 0.
        for (size_t i = lines.size(); i-- > 0;) {
            ASSERT_EQ(a.decode_at(positions[i], line), 1) << path << " " << i;
            EXPECT_EQ(line, lines[i]) << path;
        }
        EXPECT_EQ(a.total_original, total);
        EXPECT_EQ(a.count, count);
        // The walk is still at its end, so decode_at did not move its offset.
        EXPECT_EQ(a.next(line), 0) << path;
        // A position far past the end of the file, and wider than 32 bits, is refused.
        EXPECT_EQ(a.decode_at(0xFFFFFFFFFFull, line), 0);
    }
}

TEST(NextEntry, AppendsTheLinesNextMakes) {
    const char* fixtures[] = {"fixtures/zip/files.zip", "fixtures/arj/files.arj", "fixtures/pak/files.arc",
                              "fixtures/lzh/level0.lzh", "fixtures/lzh/level1.lzh"};
    for (const char* path : fixtures) {
        ArcBrowser a(path);
        std::vector<std::string> lines = walk(a);
        std::string totals;
        a.bottom_report(totals);
        // Starts the second walk from the beginning with the totals at zero; otherwise the reports
        // compared at the end could not agree.
        a.detect();
        std::string out;
        size_t n = 0;
        for (; a.next_entry(); ++n) {
            // append_item adds to what the string already holds, so it has to be emptied for each
            // entry.
            out.clear();
            a.append_item(out);
            // Stops before an index past the first walk's lines, should next_entry give more of
            // them; the check after the loop catches fewer.
            ASSERT_LT(n, lines.size()) << path;
            EXPECT_EQ(out, lines[n]) << path;
        }
        EXPECT_EQ(n, lines.size()) << path;
        std::string again;
        // The totals must come out the same although no line was asked of next in this walk.
        EXPECT_EQ(a.bottom_report(again), totals) << path;
    }
}

// A walk over headers close together reads the file in large calls, not one
// small read a header, whether or not a header runs past the window's end.
TEST(Walk, DenseArchivesOfEveryKindAreReadInLargeCalls) {
    struct Case {
        const char* kind;
        Bytes head;
        // The builders have default arguments, which a function pointer cannot carry; lambdas
        // without captures wrap them into one signature.
        Bytes (*entry)(const EntrySpec&);
        Bytes end;
    } cases[] = {
        {"pak", {}, [](const EntrySpec& e) { return pak_entry(e); }, pak_end()},
        {"zip", {}, [](const EntrySpec& e) { return zip_local(e); }, zip_central_start()},
        {"lzh", {}, [](const EntrySpec& e) { return lzh_entry(e); }, Bytes().u8(0)},
        {"arj", arj_main_header(), [](const EntrySpec& e) { return arj_entry(e); }, arj_end()},
        {"hyp", {}, [](const EntrySpec& e) { return hyp_entry(e); }, {}},
        {"zoo", zoo_header(), [](const EntrySpec& e) { return zoo_entry(e); }, {}},
    };
    constexpr int entries = 20000;
    for (const Case& c : cases) {
        Bytes b = c.head;
        for (int i = 0; i < entries; ++i) b.add(c.entry({"dir/file" + std::to_string(i) + ".txt", 1, 1, d93, t1407}));
        b.add(c.end);
        ArcBrowser a(write_temp_file(b).c_str());
        int listed = 0;
        while (a.next_entry()) ++listed;
        EXPECT_EQ(listed, entries) << c.kind;
        // Asserted first because the next line divides by it.
        ASSERT_GT(a.in.read_calls, 0u) << c.kind;
        // On average a call must bring at least 32 KiB. One small read for each of the 20000
        // headers would stay far below that.
        EXPECT_GE(a.in.bytes_read / a.in.read_calls, 32u * 1024) << c.kind << ": " << a.in.read_calls << " reads";
        // Some bytes may be read twice where a header runs past the window's end, but the total
        // must stay under two whole passes over the file.
        EXPECT_LT(a.in.bytes_read, 2 * b.size()) << c.kind;
    }
}
