#include "archiver/arc_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "archive/kinds.h"
#include "archiver/add.h"
#include "archiver/command_available.h"
#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/encrypted_directory.h"
#include "archiver/info_zip_names.h"
#include "archiver/message_text.h"
#include "archiver/name_pattern.h"
#include "archiver/private_folder.h"
#include "archiver/safe_delete.h"
#include "archiver/shell.h"
#include "archiver/test_archive.h"
#include "archiver/unpack.h"
#include "archiver/unpacked_names.h"
#include "text/regx.h"

namespace {
// The bytes that one command line may give its names: the line is one
// argument of sh (at most 128 KiB on Linux), and sh hands each name on as an
// argument of its own, beside the environment, within the system's limit.
size_t system_line_limit() {
    long arg_max = sysconf(_SC_ARG_MAX);
    size_t limit = static_cast<size_t>(arg_max > 0 ? arg_max : 131072);
    size_t environment = 0;
    for (char** e = environ; *e; ++e) environment += std::strlen(*e) + 1 + sizeof(char*);
    size_t room = limit > environment + 16384 ? (limit - environment - 16384) / 2 : 4096;
    return std::clamp<size_t>(room, 4096, 128 * 1024 - 4096);
}

// A placeholder that stands as the last word of the template: a blank
// before it and nothing but blanks after it.
bool last_word(const std::string& line, int32_t at) {
    if (at <= 0 || (line[static_cast<size_t>(at) - 1] != ' ' && line[static_cast<size_t>(at) - 1] != '\t'))
        return false;
    return line.find_first_not_of(" \t\r\n", static_cast<size_t>(at) + 2) == std::string::npos;
}

// unzip ends with status 1, a warning, when it drops the leading "/" of a
// stored absolute name, as every archiver does, and when the zip stands
// behind a stub (a script or a program) that zip -A did not account for,
// and when another entry's name is too long for the system:
// the file still arrives below the folder it runs in, and whether it did is
// what Unpack and View check.  Only those warnings, from unzip, on an
// extract, count so.
// `absolute_names`: the line holds an absolute name, or a pattern.
bool harmless_unzip_warning(int command, const std::string& program, const ShellRun& run, bool absolute_names) {
    if (command != kw_extract || program != "unzip" || run.status != 1) return false;
    const std::string& said = run.last_line;
    bool absolute = absolute_names && said.rfind("warning:", 0) == 0 &&
                    said.find("stripped absolute path") != std::string::npos;
    // unzip reads every name of the directory, and one too long for the
    // system warns whichever entry was asked for.
    bool long_name = said.rfind("warning:", 0) == 0 && said.find("filename too long") != std::string::npos;
    return absolute || long_name || said.find("(attempting to process anyway)") != std::string::npos;
}
}  // namespace

ArcManager::ArcManager(const char* path) : ArcBrowser(path), command_line_limit(system_line_limit()) {}

int ArcManager::load_commands(const char* path) { return load_definitions(path); }

int ArcManager::make_command(str& text, const char* name) { return make_command_for(text, arc_name.c_str(), name, kw_extract); }

// Add, Delete, Test and the listing of an encrypted directory are parts of
// their own.
bool ArcManager::plan_add(const std::string& typed, const std::string& into, AddPlan& plan) {
    return Adder(*this).plan(typed, into, plan);
}

int64_t ArcManager::count_existing(AddPlan& plan) { return Adder(*this).count_existing(plan); }

int ArcManager::add_entries(const AddPlan& plan, bool replace, const Progress& progress) {
    return Adder(*this).add(plan, replace, progress);
}

CodePage ArcManager::add_code_page() const { return Adder::code_page(*this); }

std::optional<std::string> ArcManager::stored_form(const std::string& local, CodePage page) {
    return Adder(*this).stored_form(local, page);
}

bool ArcManager::extract_for_unpack(const std::vector<std::string>& names, const std::string& strip, bool keep_paths,
                                    const std::string& destination, UnpackPlan& plan, const Progress& progress) {
    return Unpacker(*this).extract(names, strip, keep_paths, destination, plan, progress);
}

int ArcManager::unpack_entry(const char* name) { return Unpacker(*this).unpack_entry(name); }

std::vector<std::string> ArcManager::with_link_targets(std::vector<std::string> names,
                                                       std::map<std::string, int>& seen) const {
    return Unpacker::with_link_targets(*this, std::move(names), seen);
}

std::string ArcManager::target_in_locale(const std::string& target, const std::string& name, bool& kept_stored) const {
    return UnpackedNames(*this).target_in_locale(target, name, kept_stored);
}

int ArcManager::delete_entry(const char* name, int64_t ordinal, const Progress& progress) {
    return delete_entries({DeleteTarget{name, ordinal}}, progress);
}

int ArcManager::delete_entries(const std::vector<DeleteTarget>& targets, const Progress& progress) {
    return SafeDelete(*this).run(targets, progress);
}

bool ArcManager::command_defined(int command) const { return has_template(kind, command); }

bool ArcManager::has_test_command() const { return has_template(kind, kw_test); }

bool ArcManager::has_list_command() const { return has_template(kind, kw_list); }

PasswordRun ArcManager::password_run() {
    return PasswordRun(kind, rar_format(), *password, ask_password, trouble, cancelled, password_refused);
}

int ArcManager::test_archive(TestReport& report, const Progress& progress) {
    PasswordRun run = password_run();
    return ArchiveTest(*this, run).run(report, progress);
}

bool ArcManager::list_through_archiver(const Progress& progress) {
    PasswordRun run = password_run();
    return EncryptedDirectory(*this, run).list(progress);
}

void ArcManager::remember_naming(const std::string& stored) {
    // An ASCII name without a Unicode path reads the same to every archiver.
    if (is_ascii(stored) && entry_unicode_path.empty()) return;
    EntryNaming naming;
    naming.made_by = entry_made_by;
    naming.made_version = entry_made_version;
    naming.utf8 = entry_utf8;
    naming.unicode_path = entry_unicode_path;
    namings[stored] = {naming, code_page_of(stored)};
}

EntryNaming ArcManager::naming_of(const std::string& stored) const {
    auto known = namings.find(stored);
    return known == namings.end() ? EntryNaming{} : known->second.naming;
}

CodePage ArcManager::page_of(const std::string& stored) const {
    auto known = namings.find(stored);
    return known == namings.end() ? code_page_of(stored) : known->second.page;
}

std::optional<std::string> ArcManager::archiver_form(const std::string& name, int command) const {
    if (kind < 0 || kind >= kind_count) return name;
    const NameForm& form = (command == kw_delete ? DeleteNameForms : NameForms)[kind];
    if (form.info_zip == NameForm::InfoZip::Unzip) return unzip_form(name, naming_of(name), locale_code_set() == "UTF-8");
    if (form.info_zip == NameForm::InfoZip::Zip) {
        if (!zip_has_utf8_locale) zip_has_utf8_locale = en_us_utf8_installed();
        return zip_form(name, naming_of(name), *zip_has_utf8_locale);
    }
    if (!form.locale) return name;
    // The "\\" that vm keeps as the end of a double-byte character stays:
    // jlha matches a name of an MS-DOS header with its backslashes.
    CodePage page = form.archiver_reads ? *form.archiver_reads : page_of(name);
    return name_in_locale(name, page);
}

std::optional<std::string> ArcManager::shown_in_locale(const std::string& stored) const {
    EntryNaming naming = naming_of(stored);
    if (!naming.unicode_path.empty()) return name_in_locale(naming.unicode_path, CodePage::Utf8);
    return name_in_locale(stored, page_of(stored));
}

std::string ArcManager::file_name_in_page(const std::string& file, const std::string& stored) const {
    // A file named in the locale's code page reads in the stored names' own.
    return name_from_locale(file, page_of(stored));
}

std::optional<std::string> ArcManager::name_for_archiver(const std::string& name, int command) {
    std::optional<std::string> converted = archiver_form(name, command);
    if (!converted) trouble = unreachable_why();
    return converted;
}

std::string ArcManager::unreachable_why() const {
    return "the name cannot be written in the locale's code page (" + printable(locale_code_set()) +
           "), and the archiver for " + kind_names[kind] + " matches names only in that form";
}

std::string ArcManager::name_too_long(const NameRoom& room, const std::string& stored) const {
    if (room.holds_any_form(stored.size())) return std::string();
    std::string why = room.too_long(archiver_form(stored).value_or(stored));
    return why.empty() ? room.too_long(shown_in_locale(stored).value_or(stored)) : why;
}

int ArcManager::make_command_for(str& text, const char* archive, const char* stored_name, int command) {
    std::optional<std::string> handed = name_for_archiver(stored_name, command);
    if (!handed) {
        trouble += "; nothing was run";
        return 0;
    }
    const char* name = handed->c_str();
    regX archive_mark("%a");
    regX name_mark("%f");
    regX pattern_mark("%p");
    // All are found in the template's own text before anything is put in,
    // so a "%f" inside the archive path stays as it is.  "%p" is looked for
    // only where there is no "%f", so a template that has always run keeps
    // running as it did.
    int32_t at_archive = text.search(archive_mark, 0);
    int32_t at_name = text.search(name_mark, 0);
    regX* mark = &name_mark;
    std::string value = name;
    if (at_name < 0) {
        at_name = text.search(pattern_mark, 0);
        mark = &pattern_mark;
        value = exact_pattern(name);
    }
    if (at_archive < 0 || at_name < 0) return 0;
    std::string line = text.c_str();
    std::optional<std::string> path = sh_word_at(line, static_cast<size_t>(at_archive), archive);
    std::optional<std::string> entry = sh_word_at(line, static_cast<size_t>(at_name), value.c_str());
    if (!path || !entry) return 0;
    if (at_name > at_archive) {
        text.replace(*mark, entry->c_str(), at_name, 1);
        text.replace(archive_mark, path->c_str(), at_archive, 1);
    } else {
        text.replace(archive_mark, path->c_str(), at_archive, 1);
        text.replace(*mark, entry->c_str(), at_name, 1);
    }
    return 1;
}

size_t ArcManager::make_command_for_names(str& text, const char* archive, const std::vector<std::string>& names,
                                          size_t first, bool as_patterns, bool pattern_alone, int command) {
    if (first >= names.size()) return 0;
    regX archive_mark("%a");
    regX name_mark("%f");
    regX pattern_mark("%p");
    std::string line = text.c_str();
    int32_t at_archive = text.search(archive_mark, 0);
    int32_t at_name = text.search(name_mark, 0);
    bool as_pattern = at_name < 0;
    if (as_pattern) at_name = text.search(pattern_mark, 0);
    std::optional<std::string> path =
        at_archive < 0 ? std::nullopt : sh_word_at(line, static_cast<size_t>(at_archive), archive);
    // Only a bare last word takes many names, each a word of its own.
    bool many = at_name > at_archive && path && last_word(line, at_name) &&
                sh_word_at(line, static_cast<size_t>(at_name), "x") == sh_quote("x");
    if (!many) return !as_patterns && make_command_for(text, archive, names[first].c_str(), command) ? 1 : 0;
    std::string built = line.substr(0, static_cast<size_t>(at_archive)) + *path +
                        line.substr(static_cast<size_t>(at_archive) + 2, static_cast<size_t>(at_name - at_archive - 2));
    size_t taken = 0;
    for (size_t i = first; i < names.size(); ++i) {
        bool escaped = as_pattern && !as_patterns;
        // A name the locale cannot write goes as stored: it is then missing.
        std::optional<std::string> form = as_patterns ? names[i] : archiver_form(names[i], command);
        // A name no form reaches ends the run; the caller passes over it.
        if (!form) break;
        const std::string& name = *form;
        std::string word = sh_quote(escaped ? exact_pattern(name).c_str() : name.c_str());
        bool pattern = pattern_alone && !as_pattern && name.find_first_of("*?[") != std::string::npos;
        if (pattern && taken > 0) break;
        size_t cost = built.size() + (taken ? 1 : 0) + word.size() + (taken + 1) * (sizeof(char*) + 1);
        if (cost > command_line_limit) break;
        built += (taken ? " " : "") + word;
        ++taken;
        if (pattern) break;
    }
    if (taken == 0) return 0;
    text = built.c_str();
    return taken;
}

bool ArcManager::takes_patterns(int command) {
    str line(CommandTable[static_cast<size_t>(kind * commands_per_kind + command - kw_add)]);
    regX name_mark("%f");
    regX pattern_mark("%p");
    int32_t at = line.search(pattern_mark, 0);
    return line.search(name_mark, 0) < 0 && at >= 0 && last_word(line.c_str(), at);
}

bool ArcManager::run_command_over(int command, const char* archive, const std::vector<std::string>& names,
                                  const Progress& progress, bool as_patterns) {
    const str model = template_for(command);
    int64_t all = static_cast<int64_t>(names.size());
    unreached.clear();
    zip_has_utf8_locale.reset();
    for (size_t done = 0; done < names.size();) {
        int64_t at = static_cast<int64_t>(done);
        // Without a progress the run is one of old: the terminal's, not cancelled.
        std::function<bool()> keep_going;
        if (progress) keep_going = [&] { return progress(at, all, names[done]); };
        if (keep_going && !keep_going()) {
            cancelled = true;
            trouble = "cancelled";
            return false;
        }
        // A name that no form reaches is passed over; the rest still run.
        if (!as_patterns && !archiver_form(names[done], command)) {
            unreached.push_back(names[done++]);
            continue;
        }
        str line(model);
        // A plain name that an extract reads as a pattern may match another
        // name of the run, which arc then calls not found and fails on: such
        // a name runs alone.  (A delete keeps one run, so that its check can
        // say what a pattern would have removed.)
        size_t taken = make_command_for_names(line, archive, names, done, as_patterns, command == kw_extract, command);
        if (taken == 0) {
            trouble = std::string("the ") + command_word(command) + " template for " + kind_names[kind] +
                      " lacks %a or %f (or %p), puts one where it cannot be passed as plain text, or " +
                      quoted(names[done]) + " is too long for a command line; nothing more was run";
            return false;
        }
        bool absolute = as_patterns || std::any_of(names.begin() + static_cast<std::ptrdiff_t>(done),
                                                   names.begin() + static_cast<std::ptrdiff_t>(done + taken),
                                                   [](const std::string& name) { return name.rfind('/', 0) == 0; });
        if (!run_line(command, line.c_str(), keep_going, absolute)) return false;
        done += taken;
    }
    if (progress) progress(all, all, std::string());
    return true;
}

bool ArcManager::run_line(int command, const std::string& line, const std::function<bool()>& keep_going,
                          bool absolute_names) {
    HandedRun handed;
    if (!password_run().run(line, hands_password(command), keep_going, false, password_tries, handed)) return false;
    const ShellRun& run = handed.run;
    if (run.cancelled) {
        cancelled = true;
        trouble = program_of(line) + " was " + run.why_ended;
        return false;
    }
    if (run.status != 0 && !harmless_unzip_warning(command, program_of(line), run, absolute_names)) {
        trouble = program_of(line) +
                  (run.status < 0 ? std::string(" could not be run") : " ended with status " + std::to_string(run.status));
        if (handed.damaged) trouble = program_of(line) + " says the encrypted data are damaged";
        if (!run.last_line.empty()) trouble += " (" + printable(run.last_line) + ")";
        return false;
    }
    if (hands_password(command)) password->proven = true;
    return true;
}

str ArcManager::template_for(int command) const {
    str line(CommandTable[static_cast<size_t>(kind * commands_per_kind + command - kw_add)]);
    fill_password_words(line, kind, hands_password(command));
    return line;
}

bool ArcManager::command_available(int command) { return ::command_available(kind, command, trouble); }

CommandOutcome ArcManager::run_command(int command, const char* name, const Progress& progress) {
    trouble.clear();
    password_refused = false;
    cancelled = false;
    if (!command_available(command)) return CommandOutcome::failed(trouble);
    return run_command_on(command, arc_name.c_str(), name, progress);
}

CommandOutcome ArcManager::run_command_on(int command, const char* archive, const char* name, const Progress& progress) {
    str line = template_for(command);
    if (!make_command_for(line, archive, name, command)) {
        if (trouble.empty())
            trouble = std::string("the ") + command_word(command) + " template for " + kind_names[kind] +
                      " lacks %a or %f (or %p), or puts one where it cannot be passed as plain text; nothing was run";
        return CommandOutcome::failed(trouble);
    }
    // One run, which Esc (through `progress`) or a signal stops: it ends well, or fails or is cancelled.
    std::function<bool()> keep_going;
    if (progress) keep_going = [&] { return progress(0, 1, name); };
    if (!run_line(command, line.c_str(), keep_going, name[0] == '/'))
        return {cancelled ? CommandOutcome::Kind::Cancelled : CommandOutcome::Kind::Failed, trouble};
    return {};
}

CommandOutcome ArcManager::extract(const char* name, const char* dir, const Progress& progress) {
    trouble.clear();
    if (!dir) return run_command(kw_extract, name, progress);
    SavedLocation saved;
    save_drive_dir(saved);
    // Run only inside the target: extracting elsewhere would overwrite the
    // user's files in the current directory.
    // A hard link comes out only beside the member it names.
    std::string target = hard_link_target(name);
    CommandOutcome result;
    if (!set_drive_dir(dir))
        result = CommandOutcome::failed("the folder " + quoted(dir) + " cannot be entered; nothing was run");
    else if (target.empty())
        result = run_command(kw_extract, name, progress);
    else if (!run_command_over(kw_extract, arc_name.c_str(), {target, name}, progress))
        result = CommandOutcome{cancelled ? CommandOutcome::Kind::Cancelled : CommandOutcome::Kind::Failed, trouble};
    trouble = result.words;
    restore_drive_dir(saved);
    return result;
}
