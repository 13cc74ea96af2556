// Completing a folder's name for Unpack to, and making the folder.
#include "archiver/destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

// A single match is completed with a slash, ready for the next part. Several matches give only
// their common start: "al" fits alpha and alpine and stops at "alp", without a slash.
TEST(Destination, TabCompletesAsFarAsTheFoldersAgree) {
    TempDir dir;
    // mkdir makes one level at a time, so beta has to come before beta/inner.
    for (const char* folder : {"alpha", "alpine", "beta", ".hidden", "beta/inner"}) mkdir(dir.file(folder).c_str(), 0755);
    dir.write("alfile", "a file is never a completion");
    std::string d = dir.path + "/";
    struct Case {
        std::string typed, completed;
    } cases[] = {
        {d + "al", d + "alp"},          {d + "alph", d + "alpha/"}, {d + "b", d + "beta/"},
        {d + "beta/", d + "beta/inner/"}, {d + "x", d + "x"},       {d + ".h", d + ".hidden/"},
        {d + "nowhere/a", d + "nowhere/a"},
    };
    for (const Case& c : cases) EXPECT_EQ(complete_folder(c.typed), c.completed) << c.typed;
    // Without ".", the hidden folder is no completion of the empty part.
    EXPECT_EQ(complete_folder(d), d);
}

TEST(Destination, MissingFoldersAreMadeAndAFileIsNoFolder) {
    TempDir dir;
    dir.write("file", "x");
    EXPECT_EQ(destination_state(dir.path), DestinationState::Folder);
    EXPECT_EQ(destination_state(dir.file("new/deeper")), DestinationState::Missing);
    EXPECT_EQ(destination_state(dir.file("file")), DestinationState::NotAFolder);
    EXPECT_TRUE(make_folders(dir.file("new/deeper")));
    EXPECT_EQ(destination_state(dir.file("new/deeper")), DestinationState::Folder);
    // A plain file in the middle of the path cannot hold a folder, so the call must report
    // failure.
    EXPECT_FALSE(make_folders(dir.file("file/below")));
}
