/*
 * Tests how a definition file becomes the tables of command templates. The tests write a short
 * file through `load`, or name one themselves, then read back the globals that the loader fills:
 * the command table, mostly through `entry`, and the per-kind tables for test commands, links and
 * name forms. These globals outlive a test, so every test loads before it checks, and the checks
 * rely on a load starting afresh instead of adding to the one before.
 */
#include "archiver/definitions.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {
// Each kind has three slots in a row, in the order add, extract, delete: entry(1, 2) reads slot 1
// * 3 + 2 = 5, the delete template of zip. The index is not checked, so a kind must lie inside the
// table.
std::string entry(int kind, int command) { return CommandTable[static_cast<size_t>(kind * 3 + command)].c_str(); }

// The checks run after `dir` has gone out of scope, so they see only what the loader kept in its
// tables. A failed ASSERT here ends this helper alone; the calling test goes on.
void load(const std::string& content) {
    TempDir dir;
    dir.write("archivers.def", content);
    EXPECT_EQ(load_definitions(dir.file("archivers.def").c_str()), 1);
    ASSERT_EQ(CommandTable.size(), static_cast<size_t>(command_table_size));
}
// Compared letter by letter, so the spelling has to stay as it is.
const std::string na = "--- Not avalaible ---";
}  // namespace

// A missing file gives the same result 1 as a file that was read, and a table of full size, so
// callers may index it either way.
TEST(Definitions, MissingFileLeavesEveryCommandUnavailable) {
    EXPECT_EQ(load_definitions("/nonexistent/archivers.def"), 1);
    ASSERT_EQ(CommandTable.size(), static_cast<size_t>(command_table_size));
    for (const str& s : CommandTable) EXPECT_EQ(std::string(s.c_str()), na);
}

// The keyword picks the slot, not the order of the lines: add comes last in the file and is still
// read from slot 0. The dos template is passed over for the os2 one.
TEST(Definitions, TheExampleDefinesZip) {
    load("; commands of the packer archiver\n"
         "archiver packer\n"
         "extension zip\n"
         "dos extract packdos -x %a %f\n"
         "os2 extract pack2 -x %a %f\n"
         "os2 delete pack2 -d %a %f\n"
         "os2 add pack2 -a %a %f\n"
         "end\n");
    EXPECT_EQ(entry(1, 0), "pack2 -a %a %f");
    EXPECT_EQ(entry(1, 1), "pack2 -x %a %f");
    EXPECT_EQ(entry(1, 2), "pack2 -d %a %f");
    EXPECT_EQ(entry(0, 1), na);
}

TEST(Definitions, BlockKindAndSystemRules) {
    load("os2 extract outside -x %a %f\n"          // outside any block
         "os2 archiver first\n"                    // opens a block like "archiver"
         "os2 extract early %a %f\n"               // before any "extension": pak
         "extract unmarked %a %f\n"                // no system word
         "dos delete dosonly %a %f\n"
         "extension ZIPPED\n"
         "OS2 EXTRACT Upper %A %F\n"
         "os2 extract later %a %f ; cut here\n"    // the later template wins
         "os2 os2 delete twice %a %f\n"            // two system words: nothing
         "extension rar\n"                         // unknown kind: no kind
         "os2 delete lost %a %f\n"
         "extension arj\n"
         "os2 delete arjdel %a %f\n"
         "os2 add\n"                               // nothing after the keyword
         "os2\n"
         "end\n"
         "archiver second\n"
         "os2 add again %a %f\n"                   // after "end": pak again
         "extension hyp\n"
         "os2 extract ---disabled %a %f\n");       // no "end": kept
    // "unmarked" stands later in the block and would have replaced "early" had a line without a
    // system word counted.
    EXPECT_EQ(entry(0, 1), "early %a %f");
    EXPECT_EQ(entry(0, 0), "again %a %f");
    // The dos delete line was written while the kind was still pak, so it would show here.
    EXPECT_EQ(entry(0, 2), na);
    // ZIPPED counts as zip: the kind is matched by how the word begins, whatever its case. The
    // blank before the semicolon stays part of the template.
    EXPECT_EQ(entry(1, 1), "later %a %f ");
    // Two lines could have landed here: the one with two system words, and the one after
    // `extension rar` if the kind had stayed zip.
    EXPECT_EQ(entry(1, 2), na);
    EXPECT_EQ(entry(3, 2), "arjdel %a %f");
    // A keyword with nothing after it leaves the slot unavailable; it does not store an empty
    // template.
    EXPECT_EQ(entry(3, 0), na);
    EXPECT_EQ(entry(4, 1), "---disabled %a %f");
}

TEST(Definitions, TemplatesWithoutAnArchiverLineDefineNothing) {
    load("extension zip\nos2 extract unzip %a %f\nend\n");
    for (const str& s : CommandTable) EXPECT_EQ(std::string(s.c_str()), na);
}

// Reads archivers.def from the source tree, so taking a template out of that file, or adding one
// for kind 4, fails here.
TEST(Definitions, TheShippedFileDefinesTheDebianArchivers) {
    EXPECT_EQ(load_definitions((std::string(VM_SOURCE_DIR) + "/archivers.def").c_str()), 1);
    for (int kind : {0, 1, 2, 3})
        for (int command : {0, 1, 2}) EXPECT_NE(entry(kind, command), na) << kind << " " << command;
    EXPECT_NE(entry(5, 1), na);
    for (int command : {0, 1, 2}) EXPECT_EQ(entry(4, command), na);
    for (int kind : {0, 1, 2, 3, 5}) EXPECT_NE(std::string(TestCommands[static_cast<size_t>(kind)].c_str()), na) << kind;
    EXPECT_EQ(std::string(TestCommands[4].c_str()), na);
    EXPECT_TRUE(LinksStored[1]);
    // 7zz adds, extracts and deletes 7z and extracts cab and iso; rar is extracted only.
    for (int command : {0, 1, 2}) EXPECT_NE(entry(kind_7z, command), na) << command;
    for (int kind : {kind_rar, kind_cab, kind_iso}) {
        EXPECT_NE(entry(kind, 1), na) << kind;
        // rfind from position 0 can match only at the very start, so this tests the prefix and
        // leaves the rest of the text free. The leading dashes make the slot count as unavailable.
        EXPECT_EQ(entry(kind, 2).rfind("--- no archiver here removes ", 0), 0u) << kind;
    }
}

TEST(Definitions, TheNamesLineSaysHowEachArchiverMatchesANonAsciiName) {
    load("archiver one\nextension lzh\nos2 extract x %a %f\nnames locale Latin-1\nend\n"
         "archiver two\nextension zoo\nnames locale\nend\n"
         "archiver three\nextension arj\nnames locale klingon\nend\n"  // unknown: changes nothing
         "archiver four\nextension zip\nnames locale\nnames stored\nend\n"
         "names locale\n");  // outside a block
    EXPECT_TRUE(NameForms[2].locale);
    EXPECT_EQ(NameForms[2].archiver_reads, CodePage::Latin1);
    EXPECT_TRUE(NameForms[5].locale);
    // Without a code page the line still turns `locale` on and leaves the page unset.
    EXPECT_FALSE(NameForms[5].archiver_reads.has_value());
    // An unknown page drops the whole line, so even `locale` stays off.
    EXPECT_FALSE(NameForms[3].locale);
    // Of two names lines for one kind the later one holds.
    EXPECT_FALSE(NameForms[1].locale);
    EXPECT_FALSE(NameForms[0].locale);
    EXPECT_EQ(entry(2, 1), "x %a %f");
    // A fresh load starts from "stored" for every kind.
    load("");
    EXPECT_FALSE(NameForms[2].locale);
}

// "names extract ..." and "names delete ..." set one command's form; a line
// without the command word sets both, as in older files.
TEST(Definitions, TheNamesLineMayNameItsCommandAndInfoZipsRules) {
    using InfoZip = NameForm::InfoZip;
    load("archiver one\nextension zip\nnames extract unzip\nnames delete zip\nend\n"
         "archiver two\nextension lzh\nnames locale Latin-1\nnames delete stored\nend\n"
         "archiver three\nextension arj\nnames delete klingon\nnames extract\nnames add unzip\nend\n");
    EXPECT_EQ(NameForms[1].info_zip, InfoZip::Unzip);
    EXPECT_EQ(DeleteNameForms[1].info_zip, InfoZip::Zip);
    EXPECT_FALSE(NameForms[1].locale);
    EXPECT_TRUE(NameForms[2].locale);
    // The first line set both forms; "names delete stored" then took back the delete form alone.
    EXPECT_FALSE(DeleteNameForms[2].locale);
    EXPECT_EQ(NameForms[3].info_zip, InfoZip::None);
    EXPECT_EQ(DeleteNameForms[3].info_zip, InfoZip::None);
    EXPECT_FALSE(DeleteNameForms[3].locale);
}

// Test commands have a table of their own with one slot per kind. The dos and unmarked lines
// follow the os2 one, so they would have replaced it if they counted.
TEST(Definitions, TheTestAndLinksLinesAreReadLikeTheOthers) {
    load("archiver one\nextension zip\nos2 test unzip -tq %a\nlinks stored\ndos test other %a\ntest unmarked %a\nend\n"
         "archiver two\nextension arj\nOS2 TESTING arj t %a ; a comment\nlinks sideways\nend\n"
         "archiver three\nextension lzh\nos2 add x %a %f\nend\n"  // an older file: no test line
         "os2 test outside %a\n");
    EXPECT_EQ(std::string(TestCommands[1].c_str()), "unzip -tq %a");
    EXPECT_EQ(std::string(TestCommands[3].c_str()), "arj t %a ");
    EXPECT_EQ(std::string(TestCommands[2].c_str()), na);
    EXPECT_EQ(std::string(TestCommands[0].c_str()), na);
    EXPECT_TRUE(LinksStored[1]);
    EXPECT_FALSE(LinksStored[3]);  // an unknown word changes nothing
    EXPECT_EQ(entry(2, 0), "x %a %f");
    load("");
    EXPECT_FALSE(LinksStored[1]);
    EXPECT_EQ(std::string(TestCommands[1].c_str()), na);
}

// A kind name that begins with another kind's name goes to its own kind.
TEST(Definitions, TheLongestKindNameWins) {
    // One longer name comes before "tar" and one after it, so the order of the lines cannot decide
    // the match. If "tar" took them all, the three templates would overwrite each other in one
    // slot.
    load("archiver gnu tar\n"
         "extension tar.gz\n"
         "os2 extract tgz %a %f\n"
         "extension tar\n"
         "os2 extract plain %a %f\n"
         "extension tar.zstd\n"
         "os2 extract zst %a %f\n"
         "end\n");
    EXPECT_EQ(entry(kind_tar_gz, 1), "tgz %a %f");
    EXPECT_EQ(entry(kind_tar, 1), "plain %a %f");
    EXPECT_EQ(entry(kind_tar_zst, 1), "zst %a %f");
}

// A template that begins with "---" marks its command as not available,
// whatever follows; a kind outside the table has no command.
TEST(Definitions, HasTemplateForEachCommandOfAKind) {
    load("archiver one\nextension zip\nos2 add zip %a %f\nos2 extract unzip %a %f\nos2 delete --- off\n"
         "os2 test ---\nos2 list 7zz l -slt %w %a\nend\n"
         "archiver two\nextension arj\nos2 extract " + na + "\nend\n");
    struct Case {
        int32_t kind;
        int command;
        bool defined;
    } cases[] = {
        {kind_zip, kw_add, true},       {kind_zip, kw_extract, true}, {kind_zip, kw_delete, false},
        {kind_zip, kw_test, false},     {kind_zip, kw_list, true},    {kind_arj, kw_extract, false},
        {kind_arj, kw_add, false},      {kind_arj, kw_list, false},   {kind_none, kw_extract, false},
        {kind_count, kw_test, false},
    };
    // kind_none and kind_count lie outside the table, so has_template must answer false for them
    // without reading a slot.
    for (const Case& c : cases) EXPECT_EQ(has_template(c.kind, c.command), c.defined) << c.kind << " " << c.command;
}
