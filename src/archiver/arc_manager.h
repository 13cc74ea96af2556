// Extracts, adds, deletes and tests entries of the open archive through the
// external archivers that the definition file names: it fills in their
// templates and runs them; Unpack, Add, Delete, Test and the listing of an
// encrypted directory are parts of their own (unpack.h, unpacked_names.h,
// add.h, safe_delete.h, test_archive.h, encrypted_directory.h) that it calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/arc_browser.h"
#include "archiver/add_plan.h"
#include "archiver/command_outcome.h"
#include "archiver/definitions.h"
#include "archiver/delete_check.h"
#include "archiver/password.h"
#include "archiver/password_run.h"
#include "archiver/info_zip_names.h"
#include "archiver/name_room.h"
#include "archiver/progress.h"
#include "archiver/shell.h"
#include "archiver/test_report.h"
#include "archiver/unpack.h"
#include "text/str.h"

class ArcManager : public ArcBrowser {
public:
    explicit ArcManager(const char* path);
    ~ArcManager() override = default;

    static int load_commands(const char* path);

    // Extracts the entry into `dir`, or into the current directory when null.
    // `progress`, when given, is asked while the archiver runs (with 0 of 1)
    // and ends it when it says no, as for many entries.
    CommandOutcome extract(const char* name, const char* dir, const Progress& progress = {});
    // Extracts the entry into a private folder inside the current directory
    // and moves only the entry's file out of it, into the current directory;
    // 1 when it arrived.
    int unpack_entry(const char* name);
    // Deletes the entry on a copy of the archive and puts the copy in the
    // archive's place only when it lists as the archive did less that one
    // entry (the `ordinal`-th of the walk, counted from 0, when given); then
    // reads the archive's kind afresh.  1 when the entry was deleted.
    int delete_entry(const char* name, int64_t ordinal = -1, const Progress& progress = {});
    // The same for many entries (in the order of the walk) on one copy: it
    // replaces the archive only when it lists as the archive less exactly
    // those entries.  1 when they were deleted.
    int delete_entries(const std::vector<DeleteTarget>& targets, const Progress& progress = {});

    // Reads the names typed for an Add (see typed_names.h), relative to the
    // current directory, into the files they name, each with the stored
    // name it gets below `into` (a folder of the archive in its stored
    // form, "" or ending in '/'); a folder gives its whole tree.  False,
    // with `trouble`, for a name that cannot be added.
    bool plan_add(const std::string& typed, const std::string& into, AddPlan& plan);
    // Marks the items whose stored name the archive holds; how many.
    int64_t count_existing(AddPlan& plan);
    // Adds the items (those that exist only when `replace`) on a copy of the
    // archive that replaces it only when it holds what it held (less the
    // replaced entries) and each item once, with its size; then reads the
    // archive's kind afresh.  1 when they were added.
    int add_entries(const AddPlan& plan, bool replace, const Progress& progress = {});
    // Runs the kind's test command over the archive; 1 when it found no
    // error.  0, with `trouble`, when no test could run.  An archive with
    // an encrypted entry (or directory) hands the test the password.
    int test_archive(TestReport& report, const Progress& progress = {});
    bool has_test_command() const;
    // An archive whose headers are encrypted is listed by the kind's "list"
    // command, handed the password (asked for when none is held, and again
    // after a wrong one until the user gives up), and its entries are
    // listed from what the archiver wrote.  False, with `trouble`, when it
    // could not be listed.
    bool list_through_archiver(const Progress& progress = {});
    bool has_list_command() const;
    // Listed by its archiver: every command needs the password, and a
    // change cannot be checked by reading the directory again.
    bool listed_by_its_archiver() const { return archiver_listing() != nullptr; }
    // The definitions give a template for the command (kw_add, kw_extract, kw_delete).
    bool command_defined(int command) const;
    // The code page the names of an Add are stored in: the one the
    // archiver writes, the one asked for, else the guess from the names.
    CodePage add_code_page() const;
    // The name as the locale writes it, in that code page; nothing, with
    // `trouble`, when it cannot be written so.
    std::optional<std::string> stored_form(const std::string& local, CodePage page);

    // Extracts the entries into a private folder inside the current
    // directory and finds each one's file there, to land in `destination`
    // (a folder inside the current directory, "." for itself, or an
    // absolute path, which then holds the private folder): below it at
    // its stored path less `strip` when `keep_paths`, else by its last name.
    // Nothing is moved yet (see move_unpacked); false, with `trouble`, when
    // the archiver failed or was cancelled.
    bool extract_for_unpack(const std::vector<std::string>& names, const std::string& strip, bool keep_paths,
                            const std::string& destination, UnpackPlan& plan, const Progress& progress = {});
    std::vector<std::string> with_link_targets(std::vector<std::string> names, std::map<std::string, int>& seen) const;
    // Runs the command's template on the name: failed when the command is
    // not available, its template lacks a placeholder, or the run failed.
    CommandOutcome run_command(int command, const char* name, const Progress& progress = {});
    // Puts the archive path and the name into the template's first "%a" and
    // its first "%f" (or, in a template without "%f", its first "%p", which
    // takes the name as a pattern that matches it alone); 1 when both were
    // there.
    int make_command(str& text, const char* name);
    // Puts as many of the names from `first` on into the template as one
    // command line holds, when its name placeholder stands as its last word;
    // else only the name at `first`.  How many it took; 0 when the template
    // cannot take them (or one name alone is too long for a command line).
    // With `as_patterns`, a %p takes the names as patterns, as they stand.
    // With `pattern_alone`, a %f name with * ? or [ goes in a run of its own.
    size_t make_command_for_names(str& text, const char* archive, const std::vector<std::string>& names,
                                  size_t first, bool as_patterns = false, bool pattern_alone = false,
                                  int command = kw_extract);
    // Runs the command's template over the names, as few runs as the command
    // line allows; stops at the first run that fails or when `progress` says
    // no.  True when every run ended well.
    bool run_command_over(int command, const char* archive, const std::vector<std::string>& names,
                          const Progress& progress, bool as_patterns = false);
    // The command's template reads its names as patterns (%p) and takes many
    // in a run.
    bool takes_patterns(int command);

    // How many bytes the names of one command line may take, with a
    // pointer's worth for each: within the system's argument limit and the
    // length one argument may have, since the whole line is sh's argument.
    size_t command_line_limit;
    // The last command over many entries stopped because `progress` said no.
    bool cancelled = false;
    // The names that command passed over, since no form reaches them.
    std::vector<std::string> unreached;
    // What the last delete of many left, in words, when it deleted the rest.
    std::string passed_over;

    // Keeps what the entry decoded last says of its name (its system, its
    // UTF-8 mark, its Unicode path), under its stored name, for the forms
    // below: the commands run later, when other entries have been decoded.
    void remember_naming(const std::string& stored);
    // Forgets them: each command remembers those of its own entries.
    void forget_namings() { namings.clear(); }
    EntryNaming naming_of(const std::string& stored) const;
    // The code page its name reads in, as it was remembered.
    CodePage page_of(const std::string& stored) const;
    // The entry's name in the form the kind's archiver matches for the
    // command (see NameForm); nothing, with `trouble`, when it cannot be
    // written so.
    std::optional<std::string> name_for_archiver(const std::string& name, int command = kw_extract);
    // The same without a word in `trouble`, for looking up what was extracted.
    std::optional<std::string> archiver_form(const std::string& name, int command = kw_extract) const;
    // Why no form of a name reaches the entry, in words.
    std::string unreachable_why() const;
    // Why the entry's file cannot be written below the folder `room` is of,
    // in the form the archiver writes or the one it lands as; empty when it can.
    std::string name_too_long(const NameRoom& room, const std::string& stored) const;
    // The name as the list shows it, in the locale's code page: what an
    // unpacked file is called; nothing when the locale cannot write it.
    std::optional<std::string> shown_in_locale(const std::string& stored) const;
    // The place below the destination where the entry's file lands, from
    // `target`, where the archiver's form of the name would land it: the
    // name shown in the locale's code page, or the stored bytes where the
    // locale cannot write it (`kept_stored` then).
    std::string target_in_locale(const std::string& target, const std::string& name, bool& kept_stored) const;
    // A file name in the locale's code page, for the entry `stored`, in the
    // code page of the stored names, so that a message can quote both.
    std::string file_name_in_page(const std::string& file, const std::string& stored) const;

    // A command gets this many runs with a password, each after a wrong one.
    static constexpr int password_tries = ::password_tries;
    // Set for a command that touches an encrypted entry: its extracts hand
    // the archiver the password (see PasswordForm), asked for through
    // `ask_password` when none is held and again after a wrong one, three
    // tries at most.
    bool touches_encrypted = false;
    // Set for the runs of a delete that leaves an entry of an encrypted
    // block behind: 7zz unpacks and packs that block again, which takes the
    // password.
    bool delete_repacks_encrypted = false;
    // Kept for this archive and those opened from it, until vm ends or F11.
    std::shared_ptr<Password> password = std::make_shared<Password>();
    // Asks the user for the password, with `note` (why it asks again) beside
    // the prompt; false when the user cancelled.
    std::function<bool(const std::string& note)> ask_password;
    // The last command stopped for want of a password: cancelled at the
    // prompt, or wrong three times.
    bool password_refused = false;

    // What the last extract, unpack, delete or command could not do, in words;
    // empty when all went well.
    std::string trouble;

private:
    int make_command_for(str& text, const char* archive, const char* name, int command);
    struct KnownNaming {
        EntryNaming naming;
        CodePage page;
    };
    std::unordered_map<std::string, KnownNaming> namings;
    mutable std::optional<bool> zip_has_utf8_locale;  // asked once a run
    // Runs the command's template on that archive path; the command must be
    // available.
    CommandOutcome run_command_on(int command, const char* archive, const char* name, const Progress& progress);
    // False, with the tones and `trouble`, when the definition file gives no
    // template for the command.
    bool command_available(int command);
    // Runs one command line with its output shown; false, with `trouble`,
    // when it failed or was cancelled.  `absolute_names`: the line holds an
    // absolute name or a pattern, whose leading "/" unzip warns of dropping.
    bool run_line(int command, const std::string& line, const std::function<bool()>& keep_going,
                  bool absolute_names);
    // The command's template, its %w filled for a run that hands a password.
    str template_for(int command) const;
    // A run with this archive's password, telling of its end in `trouble`,
    // `cancelled` and `password_refused`.
    PasswordRun password_run();
    bool hands_password(int command) const {
        return (touches_encrypted && command == kw_extract) || (command == kw_delete && delete_repacks_encrypted);
    }
};
