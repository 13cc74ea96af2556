// What a command of the list came to, as the browser hands it back: done,
// cancelled or failed, and the words the message shows; and the setting an
// archive opened from an entry is built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/commands.h"
#include "support/list_browser.h"

namespace {
using Kind = CommandOutcome::Kind;

const char* kind_word(Kind kind) { return kind == Kind::Done ? "done" : kind == Kind::Cancelled ? "cancelled" : "failed"; }
}  // namespace

TEST(Outcomes, EachCommandSaysWhatCameOfItInTheWordsTheMessageShows) {
    struct Case {
        std::string entry, definitions;
        BrowserCommand command;
        Kind kind;
        std::string words;
    } cases[] = {
        {"../up.txt", "", BrowserCommand::View, Kind::Failed,
         "View `../up.txt`: the name leads out of the view directory; nothing was run"},
        // The archiver ran well and left no file: that is no View done.
        {"a.txt", "archiver t\nextension zip\nos2 extract true %a %f\nend\n", BrowserCommand::View, Kind::Failed,
         "View `a.txt`: no file `a.txt` was extracted"},
        {"a.txt", "", BrowserCommand::ForgetPassword, Kind::Done, "No password is held"},
        {"a.txt", "", BrowserCommand::Test, Kind::Failed, "Test: no test command for this kind"},
        {"a.txt", "", BrowserCommand::Add, Kind::Failed,
         "Add: no add command is defined for zip archives (its archiver cannot add); nothing was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + ", " + c.definitions);
        Browser b(zip_of({{c.entry, 5, 5}}), c.definitions);
        CommandOutcome outcome = carry_out(*b.abm, c.command);
        EXPECT_STREQ(kind_word(outcome.kind), kind_word(c.kind));
        EXPECT_EQ(outcome.words, c.words);
        EXPECT_EQ(b.abm->message, c.words);
    }
}

TEST(Outcomes, AnInnerSettingIsOneDeeperWithThePathThatLedThereAndTheSamePassword) {
    Browser b(zip_of({{"a.txt", 5, 5}}));
    const BrowserSetting& outer = b.abm->setting;
    EXPECT_EQ(outer.depth, 0);
    BrowserSetting middle = outer.inner("/x/outer.zip", "middle.lzh");
    BrowserSetting inner = middle.inner("/tmp/held/middle.lzh", "inner.arj");
    EXPECT_EQ(inner.depth, 2);
    EXPECT_EQ(inner.nested_path, (std::vector<std::string>{"/x/outer.zip", "middle.lzh", "inner.arj"}));
    EXPECT_EQ(inner.shown_path("/tmp/held/inner.arj"), "/x/outer.zip \u203A middle.lzh \u203A inner.arj");
    EXPECT_EQ(outer.shown_path("/x/outer.zip"), "/x/outer.zip");
    // A password typed inside holds outside too.
    EXPECT_EQ(inner.password.get(), outer.password.get());
    EXPECT_EQ(inner.saved_screen.size(), outer.saved_screen.size());
    EXPECT_FALSE(inner.names_asked.has_value());
}
