// Encrypted entries with the real archivers: which entries the reader marks,
// how the password is handed over (unzip on a pseudo-terminal, arj through
// a pipe), a wrong one asked again, damage told apart, and no trace of the
// password in any process's command line or environment or in any file.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive/lsar_listing.h"
#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/password.h"
#include "support/process.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
// b.txt does not compress: a byte changed well into the archive's copy of
// it lies in its data.
std::string noise(size_t n) {
    std::string text;
    for (uint32_t x = 12345; text.size() < n;) text += static_cast<char>('!' + (x = x * 1103515245 + 12345) % 90);
    return text;
}
const std::string a_text = "the first file\n", b_text = noise(3000);

// The archive, made by the real archiver with the password given only here.
// `kind` is "zip" (ZipCrypto, zip -P), "aes.zip" (7zz -mem=AES256), "arj"
// (arj -g), "7z" (7zz -p -ms=on: one solid block), "nonsolid.7z" (a block
// an entry), "mhe.7z" (7zz -p -mhe=on: the headers encrypted too) or
// "plain.zip".  A name ending in "/" is a folder.
std::string make_encrypted(const std::string& kind, const TempDir& dir, const std::string& password,
                           const std::vector<std::pair<std::string, std::string>>& files = {{"a.txt", a_text},
                                                                                           {"b.txt", b_text}}) {
    TempDir source;
    std::vector<std::string> names;
    for (const auto& [name, text] : files) {
        if (name.back() == '/') EXPECT_EQ(mkdir(source.file(name).c_str(), 0755), 0);
        else source.write(name, text);
        // What a folder holds comes with it.
        size_t slash = name.find('/');
        if (slash == std::string::npos || slash + 1 == name.size()) names.push_back(name);
    }
    bool sevenz = kind.size() >= 2 && kind.compare(kind.size() - 2, 2, "7z") == 0;
    std::string archive = dir.file(kind == "arj" ? "enc.arj" : sevenz ? "enc.7z" : "enc.zip");
    std::vector<std::string> argv;
    if (kind == "zip") argv = {"/usr/bin/zip", "-q", "-P", password, archive};
    if (kind == "plain.zip") argv = {"/usr/bin/zip", "-q", archive};
    if (kind == "aes.zip") argv = {"/usr/bin/7zz", "a", "-bso0", "-tzip", "-mem=AES256", "-p" + password, archive};
    if (kind == "arj") argv = {"/usr/bin/arj", "a", "-y", "-g" + password, archive};
    if (kind == "7z") argv = {"/usr/bin/7zz", "a", "-bso0", "-mx1", "-ms=on", "-p" + password, archive};
    if (kind == "nonsolid.7z") argv = {"/usr/bin/7zz", "a", "-bso0", "-mx1", "-ms=off", "-p" + password, archive};
    if (kind == "mhe.7z") argv = {"/usr/bin/7zz", "a", "-bso0", "-mx1", "-mhe=on", "-p" + password, archive};
    argv.insert(argv.end(), names.begin(), names.end());
    // ZipCrypto checks a password by one byte of its header, so one wrong
    // password in 256 passes that check and reads as damaged data: the zip is
    // made again until the tests' wrong one is turned away at the check.
    for (int made = 0; made < 50; ++made) {
        unlink(archive.c_str());
        ProcessResult r = run_process(argv, source.path);
        EXPECT_EQ(r.status, 0) << kind << r.out << r.err;
        if (kind != "zip") break;
        ProcessResult check = run_process({"/usr/bin/unzip", "-t", "-P", "wrong", archive}, source.path);
        size_t refused = 0, encrypted = 0;
        for (size_t at = 0; (at = check.out.find("incorrect password\n", at)) != std::string::npos; ++at) ++refused;
        for (const auto& file : files) encrypted += file.first.back() != '/';
        if (refused == encrypted) break;
    }
    return archive;
}

// The entries' names, each with "#" when the reader marks it encrypted.
std::vector<std::string> marked_names(const std::string& archive, bool local_headers, int64_t& encrypted) {
    ArcBrowser walk(archive.c_str());
    if (local_headers) walk.use_local_headers();
    std::vector<std::string> names;
    std::string line;
    while (walk.next(line)) names.push_back(std::string(walk.reached_entry().has(entry_encrypted) ? "#" : "") + walk.item_name.c_str());
    encrypted = walk.encrypted_count;
    return names;
}

// An ArcManager whose prompt gives the answers in turn (an empty one is
// Esc) and records the notes it was asked with.
struct Asked {
    std::vector<std::string> answers;
    std::vector<std::string> notes;
    void attach(ArcManager& m) {
        m.ask_password = [this, &m](const std::string& note) {
            notes.push_back(note);
            if (notes.size() > answers.size() || answers[notes.size() - 1].empty()) return false;
            m.password->append(answers[notes.size() - 1]);
            return true;
        };
    }
};

// Extracts the names into `into` with a password, as View and Unpack do.
CommandOutcome extract_encrypted(ArcManager& m, const std::string& name, const std::string& into) {
    m.touches_encrypted = true;
    testing::internal::CaptureStdout();
    CommandOutcome result = m.extract(name.c_str(), into.c_str());
    testing::internal::GetCapturedStdout();
    return result;
}

// Deletes the targets as Delete does: on a copy, checked by listing.
bool delete_encrypted(ArcManager& m, const std::vector<DeleteTarget>& targets) {
    testing::internal::CaptureStdout();
    bool deleted = m.delete_entries(targets) == 1;
    testing::internal::GetCapturedStdout();
    return deleted;
}

class Passwords : public WithShippedDefinitions {};
}  // namespace

TEST(EncryptedEntries, TheReaderMarksWhatTheArchiversEncrypted) {
    TempDir dir;
    struct Case {
        const char* kind;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"zip", {"#a.txt", "#b.txt"}}, Case{"aes.zip", {"#a.txt", "#b.txt"}},
                          Case{"arj", {"#a.txt", "#b.txt"}}, Case{"7z", {"#a.txt", "#b.txt"}}, Case{"plain.zip", {"a.txt", "b.txt"}}}) {
        TempDir at;
        std::string archive = make_encrypted(c.kind, at, "pw");
        for (bool local : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (local ? " local headers" : " central directory"));
            int64_t encrypted = -1;
            EXPECT_EQ(marked_names(archive, local, encrypted), c.expected);
            EXPECT_EQ(encrypted, c.expected[0][0] == '#' ? 2 : 0);
        }
    }
}

TEST_F(Passwords, EachArchiverTakesThePasswordAskedOnceAndAgainAfterAWrongOne) {
    struct Case {
        std::vector<std::string> answers;
        std::vector<std::string> notes;  // the prompt was shown with these
        bool arrives;
        std::string trouble;
    };
    const Case cases[] = {
        {{"right"}, {""}, true, ""},
        {{"wrong", "right"}, {"", "wrong password, try 2 of 3"}, true, ""},
        {{"wrong", "wrong", "wrong"}, {"", "wrong password, try 2 of 3", "wrong password, try 3 of 3"}, false,
         "wrong password, 3 times"},
        {{""}, {""}, false, "no password was given; nothing was run"},
        {{"wrong", ""}, {"", "wrong password, try 2 of 3"}, false, "no password was given; nothing was run"},
    };
    for (const char* kind : {"zip", "arj", "7z"}) {
        TempDir dir;
        std::string archive = make_encrypted(kind, dir, "right");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " after " + std::to_string(c.answers.size()) + " answers");
            TempDir into;
            ArcManager m(archive.c_str());
            Asked asked{c.answers, {}};
            asked.attach(m);
            CommandOutcome result = extract_encrypted(m, "b.txt", into.path);
            EXPECT_EQ(asked.notes, c.notes);
            EXPECT_EQ(result.done(), c.arrives) << m.trouble;
            EXPECT_EQ(m.trouble, c.trouble);
            EXPECT_EQ(m.password_refused, !c.arrives);
            EXPECT_EQ(contents(into.file("b.txt")), c.arrives ? b_text : "");
            // Only a password that worked is kept.
            EXPECT_EQ(m.password->held(), c.arrives);
            if (!c.arrives) continue;
            // The next entry takes the password held, without a question.
            EXPECT_TRUE(extract_encrypted(m, "a.txt", into.path).done()) << m.trouble;
            EXPECT_EQ(contents(into.file("a.txt")), a_text);
            EXPECT_EQ(asked.notes.size(), c.notes.size());
        }
    }
}

namespace {
// The entries' lines as the walk gives them, each with "#" when marked encrypted.
std::vector<std::string> walked_lines(ArcBrowser& walk) {
    std::vector<std::string> lines;
    std::string line;
    while (walk.next(line)) lines.push_back((walk.reached_entry().has(entry_encrypted) ? "#" : "") + line);
    return lines;
}

const std::vector<std::pair<std::string, std::string>> tree = {
    {"a.txt", a_text}, {"b.txt", b_text}, {"sub/", ""}, {"sub/c.txt", "in the folder\n"}, {"empty", ""}};
}  // namespace

TEST_F(Passwords, AnEncryptedDirectoryIsListedByTheArchiverAsVmListsItWhenOpen) {
    // The same files, once with the headers encrypted and once without:
    // the archiver's listing of the one gives the lines vm reads from the other.
    TempDir open_dir, locked_dir;
    std::string open = make_encrypted("7z", open_dir, "right", tree);
    std::string locked = make_encrypted("mhe.7z", locked_dir, "right", tree);
    ArcBrowser reader(open.c_str());
    std::vector<std::string> expected = walked_lines(reader);
    ASSERT_EQ(expected.size(), 5u);
    struct Case {
        std::vector<std::string> answers;
        std::vector<std::string> notes;
        bool listed;
        std::string trouble;
    };
    const std::string again = "wrong password; Enter: try again  Esc: give up";
    const Case cases[] = {
        {{"right"}, {""}, true, ""},
        // No limit of three: the user gives up with Esc.
        {{"wrong", "wrong", "wrong", "right"}, {"", again, again, again}, true, ""},
        {{""}, {""}, false, "no password was given; nothing was run"},
        {{"wrong", ""}, {"", again}, false, "no password was given; nothing was run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answers.size()) + " answers");
        ArcManager m(locked.c_str());
        ASSERT_TRUE(m.headers_encrypted);
        Asked asked{c.answers, {}};
        asked.attach(m);
        EXPECT_EQ(m.list_through_archiver(), c.listed) << m.trouble;
        EXPECT_EQ(asked.notes, c.notes);
        EXPECT_EQ(m.trouble, c.trouble);
        EXPECT_EQ(m.listed_by_its_archiver(), c.listed);
        EXPECT_EQ(walked_lines(m), c.listed ? expected : std::vector<std::string>{});
        if (!c.listed) continue;
        EXPECT_EQ(m.encrypted_count, 3);
        // The entries then come out with the password held, asked no more.
        TempDir into;
        EXPECT_TRUE(extract_encrypted(m, "sub/c.txt", into.path).done()) << m.trouble;
        EXPECT_EQ(contents(into.file("sub/c.txt")), "in the folder\n");
        EXPECT_EQ(asked.notes.size(), c.notes.size());
        // A walk of its own (the folder view's) takes the same listing.
        ArcBrowser again_walk(locked.c_str());
        again_walk.adopt_listing(*m.archiver_listing());
        EXPECT_EQ(walked_lines(again_walk), expected);
    }
}

TEST(ArchiverListings, LsarsLongFormListsARarAsVmReadsIt) {
    // Folders, links and sizes, from a rar whose headers vm reads itself.
    const std::string rar = std::string(VM_SOURCE_DIR) + "/tests/fixtures/rar/";
    for (const char* file : {"rar5-unix-symlinks.rar", "rar5-folders-cyrillic.rar", "rar4-stored-unix-symlink.rar"}) {
        SCOPED_TRACE(file);
        ArcBrowser own((rar + file).c_str());
        std::vector<std::string> expected;
        std::string line;
        while (own.next(line)) expected.push_back(std::string(own.item_name.c_str()) + (own.reached_entry().has(entry_link) ? " @" : "") +
                                                 " " + std::to_string(own.original));
        ProcessResult listed = run_process({"/usr/bin/lsar", "-L", rar + file});
        DirectoryListing listing;
        ASSERT_TRUE(read_lsar_listing(listed.out, listing)) << listed.out;
        ArcBrowser adopted((rar + file).c_str());
        adopted.adopt_listing(listing);
        std::vector<std::string> got;
        while (adopted.next(line)) got.push_back(std::string(adopted.item_name.c_str()) + (adopted.reached_entry().has(entry_link) ? " @" : "") +
                                                 " " + std::to_string(adopted.original));
        EXPECT_EQ(got, expected);
    }
}

TEST_F(Passwords, AnEncryptedDirectoryWithoutAListCommandSaysSo) {
    TempDir dir;
    std::string locked = make_encrypted("mhe.7z", dir, "right");
    dir.write("old.def", "archiver 7-Zip\nextension 7z\nos2 extract 7zz x -y %a -- %f\npassword stdin\nend\n");
    load_definitions(dir.file("old.def").c_str());
    ArcManager m(locked.c_str());
    Asked asked{{"right"}, {}};
    asked.attach(m);
    EXPECT_FALSE(m.list_through_archiver());
    EXPECT_EQ(m.trouble, "the headers are encrypted, and no list command is defined for 7z archives to list them "
                         "with the password");
    EXPECT_TRUE(asked.notes.empty());
}

TEST_F(Passwords, TestHandsThePasswordOfEncryptedEntries) {
    struct Case {
        std::vector<std::string> answers;
        int result;
        size_t asked;
        std::string trouble;
    };
    const Case cases[] = {
        {{"wrong", "right"}, 1, 2, ""},
        {{""}, 0, 1, "no password was given; nothing was run"},
        {{"wrong", "wrong", "wrong"}, 0, 3, "wrong password, 3 times"},
    };
    for (const char* kind : {"zip", "arj", "7z", "mhe.7z"}) {
        TempDir dir;
        std::string archive = make_encrypted(kind, dir, "right");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " after " + std::to_string(c.answers.size()) + " answers");
            ArcManager m(archive.c_str());
            Asked asked{c.answers, {}};
            asked.attach(m);
            TestReport report;
            testing::internal::CaptureStdout();
            EXPECT_EQ(m.test_archive(report), c.result) << m.trouble << report.output;
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(asked.notes.size(), c.asked);
            EXPECT_EQ(m.trouble, c.trouble);
            EXPECT_EQ(report.clean(), c.result == 1);
        }
    }
}

TEST_F(Passwords, Rar5EntriesTakeThePasswordOnVmsTerminalAndRar4OnesAreRefusedInWords) {
    const std::string rar = std::string(VM_SOURCE_DIR) + "/tests/fixtures/rar/";
    struct Case {
        const char* file;
        std::vector<std::string> answers;
        size_t asked;
        bool arrives;
    };
    const Case cases[] = {
        {"rar5-encrypted-data.rar", {"password"}, 1, true},
        {"rar5-encrypted-data.rar", {"wrong", "password"}, 2, true},
        {"rar4-encrypted-files.rar", {"password"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " after " + std::to_string(c.answers.size()) + " answers");
        TempDir into;
        ArcManager m((rar + c.file).c_str());
        Asked asked{c.answers, {}};
        asked.attach(m);
        EXPECT_EQ(extract_encrypted(m, "b.txt", into.path).done(), c.arrives) << m.trouble;
        EXPECT_EQ(asked.notes.size(), c.asked);
        EXPECT_EQ(contents(into.file("b.txt")), c.arrives ? "This is from b.txt" : "");
        if (!c.arrives) {
            EXPECT_EQ(m.trouble, "the archive is encrypted the rar 4 way (AES-128), which the archivers here (unar, "
                                 "lsar, bsdtar) cannot decrypt; nothing was run");
        }
    }
    // A rar 5 archive whose headers are encrypted: lsar lists it on vm's
    // terminal, and unar unpacks its entries.  lsar cannot decrypt a rar 4 one.
    for (const char* file : {"rar5-header-encryption.rar", "rar4-encrypted-headers.rar"}) {
        SCOPED_TRACE(file);
        bool rar5 = file[3] == '5';
        ArcManager m((rar + file).c_str());
        // A rar's headers are walked: the first one says they are encrypted.
        EXPECT_EQ(walked_lines(m), std::vector<std::string>{});
        ASSERT_TRUE(m.headers_encrypted);
        Asked asked{{"wrong", "password"}, {}};
        asked.attach(m);
        EXPECT_EQ(m.list_through_archiver(), rar5) << m.trouble;
        EXPECT_EQ(asked.notes.size(), rar5 ? 2u : 0u);
        std::vector<std::string> lines = walked_lines(m);
        ASSERT_EQ(lines.size(), rar5 ? 2u : 0u);
        if (!rar5) continue;
        EXPECT_EQ(lines[0].substr(0, 1), "#");
        EXPECT_NE(lines[0].find("2048"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("stest2.txt"), std::string::npos) << lines[1];
        TempDir into;
        EXPECT_TRUE(extract_encrypted(m, "stest2.txt", into.path).done()) << m.trouble;
        EXPECT_EQ(contents(into.file("stest2.txt")).size(), 2048u);
        EXPECT_EQ(asked.notes.size(), 2u);
    }
    // lsar tests with the password too, on the same terminal: d.txt has
    // another one, so it is bad.
    ArcManager m((rar + "rar5-encrypted-data.rar").c_str());
    Asked asked{{"password"}, {}};
    asked.attach(m);
    TestReport report;
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.test_archive(report), 0) << m.trouble;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(asked.notes.size(), 1u);
    EXPECT_EQ(report.bad, std::vector<std::string>{"d.txt"}) << report.output;
}

TEST_F(Passwords, UnpackOfManyAsksOnceForAllTheEntries) {
    for (const char* kind : {"zip", "arj"}) {
        SCOPED_TRACE(kind);
        TempDir dir, cwd;
        std::string archive = make_encrypted(kind, dir, "right");
        ASSERT_EQ(chdir(cwd.path.c_str()), 0);
        ArcManager m(archive.c_str());
        Asked asked{{"right"}, {}};
        asked.attach(m);
        m.touches_encrypted = true;
        UnpackPlan plan;
        testing::internal::CaptureStdout();
        bool extracted = m.extract_for_unpack({"a.txt", "b.txt"}, "", true, ".", plan);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(extracted) << m.trouble;
        EXPECT_EQ(plan.items.size(), 2u);
        EXPECT_EQ(asked.notes.size(), 1u);
    }
}

TEST_F(Passwords, ADamagedEncryptedEntryIsCalledDamaged) {
    // A byte of b.txt's data changed leaves the password check whole and
    // the data wrong.
    for (const char* kind : {"zip", "arj"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        std::string archive = make_encrypted(kind, dir, "right");
        std::string bytes = read_whole_file(archive);
        // Well into b.txt's data, past its header.
        size_t into_data = bytes.find("b.txt") + 600;
        ASSERT_LT(into_data, bytes.size());
        bytes[into_data] = static_cast<char>(bytes[into_data] ^ 0x55);
        std::ofstream(archive, std::ios::binary) << bytes;
        TempDir into;
        ArcManager m(archive.c_str());
        Asked asked{{"right"}, {}};
        asked.attach(m);
        // arj cannot tell a bad password from bad data: a password that has
        // taken an entry of the archive makes its words mean damage.
        EXPECT_TRUE(extract_encrypted(m, "a.txt", into.path).done()) << m.trouble;
        EXPECT_FALSE(extract_encrypted(m, "b.txt", into.path).done());
        EXPECT_NE(m.trouble.find("says the encrypted data are damaged"), std::string::npos) << m.trouble;
        EXPECT_EQ(asked.notes.size(), 1u);
    }
}

TEST_F(Passwords, AnArchiverWithoutAWayToTakeOneRunsNothing) {
    TempDir dir, into;
    std::string archive = make_encrypted("zip", dir, "right");
    // The zip block of an older definition file: no password line.
    dir.write("old.def", "archiver Info-ZIP\nextension zip\nos2 extract unzip -o -qq %a %p\nend\n");
    load_definitions(dir.file("old.def").c_str());
    ArcManager m(archive.c_str());
    Asked asked{{"right"}, {}};
    asked.attach(m);
    EXPECT_FALSE(extract_encrypted(m, "a.txt", into.path).done());
    EXPECT_EQ(m.trouble, "unzip cannot be handed a password unseen (only on its command line, which every user can "
                         "read), and the entry is encrypted; nothing was run");
    EXPECT_TRUE(asked.notes.empty());
    EXPECT_TRUE(into.list().empty());
}

TEST_F(Passwords, DeleteFromASolidEncryptedBlockHandsThePasswordHeldOrAsked) {
    struct Case {
        const char* held;  // the password held before the Delete, if any
        std::vector<std::string> answers;
        std::vector<std::string> notes;
        bool deleted;
        std::string trouble;
    };
    const Case cases[] = {
        {"right", {}, {}, true, ""},
        {nullptr, {"right"}, {""}, true, ""},
        {nullptr, {"wrong", "right"}, {"", "wrong password, try 2 of 3"}, true, ""},
        {nullptr, {""}, {""}, false, "no password was given; nothing was run; nothing was changed"},
        {nullptr, {"wrong", "wrong", "wrong"}, {"", "wrong password, try 2 of 3", "wrong password, try 3 of 3"}, false,
         "wrong password, 3 times; nothing was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held ? "held" : "asked") + " after " + std::to_string(c.answers.size()) + " answers");
        TempDir dir, into;
        std::string archive = make_encrypted("7z", dir, "right");
        std::string before = read_whole_file(archive);
        ArcManager m(archive.c_str());
        if (c.held) m.password->append(c.held);
        Asked asked{c.answers, {}};
        asked.attach(m);
        EXPECT_EQ(delete_encrypted(m, {{"b.txt", 1}}), c.deleted) << m.trouble;
        EXPECT_EQ(asked.notes, c.notes);
        EXPECT_EQ(m.trouble, c.trouble);
        if (!c.deleted) {
            EXPECT_EQ(read_whole_file(archive), before);
            continue;
        }
        int64_t encrypted = 0;
        EXPECT_EQ(marked_names(archive, false, encrypted), std::vector<std::string>{"#a.txt"});
        // The block packed again still opens with the password.
        EXPECT_TRUE(extract_encrypted(m, "a.txt", into.path).done()) << m.trouble;
        EXPECT_EQ(contents(into.file("a.txt")), a_text);
        EXPECT_EQ(asked.notes.size(), c.notes.size());
    }
}

TEST_F(Passwords, DeleteAsksNothingWhereTheArchiverNeedsNoPassword) {
    // zip -d and arj d drop an encrypted entry as it is, and so does 7zz d a
    // block that goes whole.
    struct Case {
        const char* kind;
        std::vector<DeleteTarget> targets;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"zip", {{"b.txt", 1}}, {"#a.txt"}},
        {"arj", {{"b.txt", 1}}, {"#a.txt"}},
        {"nonsolid.7z", {{"b.txt", 1}}, {"#a.txt"}},
        {"7z", {{"a.txt", 0}, {"b.txt", 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        std::string archive = make_encrypted(c.kind, dir, "right");
        ArcManager m(archive.c_str());
        Asked asked{{"right"}, {}};
        asked.attach(m);
        m.touches_encrypted = true;
        EXPECT_TRUE(delete_encrypted(m, c.targets)) << m.trouble;
        EXPECT_TRUE(asked.notes.empty());
        int64_t encrypted = 0;
        if (access(archive.c_str(), F_OK) == 0) EXPECT_EQ(marked_names(archive, false, encrypted), c.left);
        else EXPECT_TRUE(c.left.empty());
    }
}

TEST(PasswordLines, TheDefinitionsSayHowEachArchiverTakesOne) {
    TempDir dir;
    dir.write("p.def",
              "archiver a\nextension zip\nos2 extract unzip %a %p\npassword tty\nend\n"
              "archiver b\nextension arj\nos2 extract arj x %w %a %f\nPASSWORD STDIN  -g?  \nend\n"
              "archiver c\nextension lzh\nos2 extract jlha e %a %f\npassword by-carrier-pigeon\nend\n");
    load_definitions(dir.file("p.def").c_str());
    EXPECT_EQ(PasswordForms[kind_zip].way, PasswordForm::Way::Tty);
    EXPECT_EQ(PasswordForms[kind_arj].way, PasswordForm::Way::Stdin);
    EXPECT_EQ(PasswordForms[kind_arj].option, "-g?");
    EXPECT_EQ(PasswordForms[kind_lzh].way, PasswordForm::Way::None);
    EXPECT_EQ(PasswordForms[kind_zoo].way, PasswordForm::Way::None);
}

TEST(PasswordMemory, HeldInAPageLeftOutOfDumpsAndWipedWhenForgotten) {
    Password p;
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 1);
    ASSERT_TRUE(p.append("k\xC3\xA9y"));
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
    p.take_back();
    p.take_back();  // the two bytes of the é
    EXPECT_EQ(p.bytes(), "k");
    // The page the bytes are in is marked "dd" (do not dump) in smaps.
    const char* at = p.bytes().data();
    std::ifstream smaps("/proc/self/smaps");
    std::string line, flags;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') == line.find_first_of(" ")) {
            if (line.find('-') < line.find(' ')) inside = reinterpret_cast<unsigned long>(at) >= from && reinterpret_cast<unsigned long>(at) < to;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) flags = line;
    }
    EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;
    EXPECT_FALSE(p.append(std::string(Password::capacity, 'x')));
    p.forget();
    EXPECT_FALSE(p.held());
    EXPECT_EQ(at[0], 0);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 1);
}

namespace {
// Runs the command and, while it runs, copies the command line and the
// environment of every process into the file named first.
// (A command started with & reads /dev/null unless given the input by another
// descriptor.)
const char snapshot_script[] = R"(out=$1; shift
exec 3<&0
{ "$@" <&3 3<&-; echo $? > "$out.status"; } &
until [ -e "$out.status" ]; do
  for p in /proc/[0-9]*; do
    { tr '\0' ' ' < $p/cmdline; echo; tr '\0' ' ' < $p/environ; echo; } 2>/dev/null
  done >> "$out"
done
wait
exit $(cat "$out.status")
)";

// The regular files below `dir` changed since `since`, up to 64 MiB each,
// that hold `text`.
std::vector<std::string> files_holding(const std::string& dir, const std::string& since, const std::string& text) {
    ProcessResult found = run_process({"/usr/bin/find", dir, "-xdev", "-type", "f", "-newer", since, "-size", "-64M"});
    std::vector<std::string> holding;
    size_t start = 0;
    for (size_t end; (end = found.out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string path = found.out.substr(start, end - start);
        // The snapshots of this test, run at once in another build (the
        // long-path clone's), may have seen the set-up hand 7zz or zip a
        // password on its command line: they are the test's, not vm's.
        if (path.size() >= 5 && path.compare(path.size() - 5, 5, "/seen") == 0) continue;
        if (contents(path).find(text) != std::string::npos) holding.push_back(path);
    }
    return holding;
}
}  // namespace

TEST(PasswordTraces, NoProcessShowsThePasswordAndNoFileKeepsIt) {
    struct Case {
        const char* kind;
        const char* block;  // the definitions, with SNAP for the snapshot's start
        const char* archiver;
        const char* command;  // "extract", "test", "list" or "delete"
    };
    const Case cases[] = {
        {"zip", "extension zip\nos2 extract SNAP unzip -o -qq %a %p\npassword tty\n", "unzip -o -qq", "extract"},
        {"arj", "extension arj\nos2 extract SNAP arj x -y -p %w %a -- %f\npassword stdin -g?\n", "arj x -y -p -g?", "extract"},
        {"7z", "extension 7z\nos2 extract SNAP 7zz x -y -bso0 -bsp0 %a -- %f\npassword stdin\n", "7zz x -y", "extract"},
        {"zip", "extension zip\nos2 test SNAP unzip -tq %a\npassword tty\n", "unzip -tq", "test"},
        {"arj", "extension arj\nos2 test SNAP arj t -y %w %a\npassword stdin -g?\n", "arj t -y -g?", "test"},
        {"7z", "extension 7z\nos2 test SNAP 7zz t -bsp0 %a\npassword stdin\n", "7zz t -bsp0", "test"},
        // The small entry goes; the big one is packed again.
        {"7z", "extension 7z\nos2 delete SNAP 7zz d -bso0 -bsp0 %a -- %f\npassword stdin\n", "7zz d -bso0", "delete"},
        // 7zz lists at once: the shell before it stays a second, under
        // the snapshot as 7zz is.
        {"mhe.7z", "extension 7z\nos2 list SNAP sh -c 'sleep 1 && exec 7zz l -slt \"$0\"' %a\npassword stdin\n",
         "7zz l -slt", "list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.command);
        TempDir dir, into;
        std::string password = "pw-" + std::to_string(getpid()) + "-" + std::to_string(time(nullptr)) + c.kind;
        // A large entry keeps the archiver running while the processes are read.
        std::string command = c.command;
        std::vector<std::pair<std::string, std::string>> files{{"big.txt", noise(24 << 20)}};
        if (command == "delete") files.emplace_back("small.txt", "x");
        std::string archive = make_encrypted(c.kind, dir, password, files);
        dir.write("snap.sh", snapshot_script);
        dir.write("stamp", "");
        std::string snap = "sh " + dir.file("snap.sh") + " " + dir.file("seen");
        std::string block = c.block;
        block.replace(block.find("SNAP"), 4, snap);
        dir.write("p.def", "archiver traced\n" + block + "end\n");
        load_definitions(dir.file("p.def").c_str());
        ArcManager m(archive.c_str());
        Asked asked{{password}, {}};
        asked.attach(m);
        if (command == "delete") {
            EXPECT_TRUE(delete_encrypted(m, {{"small.txt", -1}})) << m.trouble;
        }
        if (command == "extract") {
            EXPECT_TRUE(extract_encrypted(m, "big.txt", into.path).done()) << m.trouble;
        }
        if (command == "list") {
            EXPECT_TRUE(m.list_through_archiver()) << m.trouble;
        }
        if (command == "test") {
            TestReport report;
            testing::internal::CaptureStdout();
            EXPECT_EQ(m.test_archive(report), 1) << m.trouble << report.output;
            testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(asked.notes.size(), 1u);
        std::string seen = contents(dir.file("seen"));
        EXPECT_NE(seen.find(c.archiver), std::string::npos) << "the archiver was never seen running";
        EXPECT_EQ(seen.find(password), std::string::npos);
        const char* tmp = std::getenv("TMPDIR");
        for (const std::string& place : {dir.path, into.path, std::string(tmp && *tmp ? tmp : "/tmp")})
            EXPECT_EQ(files_holding(place, dir.file("stamp"), password), std::vector<std::string>{}) << place;
    }
}
