/*
 * Reads the definition file, a line at a time, into global tables indexed by archive kind, which
 * has_template then looks up for the commands. load_definitions first sets every table back to its
 * defaults, so nothing of an earlier load remains. Lines count only between an "archiver" line and
 * "end", and go to the kind that the block's last "extension" line named, or to kind_pak before
 * there is one.
 */
#include "archiver/definitions.h"

#include <cstring>

#include "archive/kinds.h"
#include "archiver/ictlfile.h"

// The order must match DefinitionKeyword, since a match gives the index here and is compared with
// the kw_ values; the null ends the list.
const char* const DefinitionKeywords[] = {"dos", "os2", "archiver", "extension", "add",
                                          "extract", "delete", "end", "names", "test",
                                          "links", "password", "folders", "list", nullptr};

// has_template looks only at the three leading dashes, so they must stay whatever the words after
// them.
const char* const not_available = "--- Not avalaible ---";

std::vector<str> CommandTable;
NameForm NameForms[kind_count];
PasswordForm PasswordForms[kind_count];
NameForm DeleteNameForms[kind_count];
std::vector<str> TestCommands;
std::vector<str> ListCommands;
bool LinksStored[kind_count];
bool FoldersStored[kind_count];

namespace {
// ["extract" | "delete"] "stored", "locale", "locale CP", "unzip" or "zip";
// a line vm cannot read changes nothing.
void read_name_form(ictlfile& file, int kind) {
    owned_text form = file.get_lower_word();
    if (!form || kind < 0 || kind >= kind_count) return;
    std::string word = form.get();
    bool for_extract = true, for_delete = true;
    if (word == "extract" || word == "delete") {
        for_extract = word == "extract";
        for_delete = !for_extract;
        form = file.get_lower_word();
        if (!form) return;
        word = form.get();
    }
    // Built from the defaults and stored whole, so a later line replaces an earlier one and
    // "stored" puts the defaults back.
    NameForm read;
    if (word == "unzip" || word == "zip") {
        read.info_zip = word == "unzip" ? NameForm::InfoZip::Unzip : NameForm::InfoZip::Zip;
    } else if (word == "locale") {
        read.locale = true;
        if (owned_text page = file.get_word()) {
            read.archiver_reads = code_page_named(page.get());
            // An unknown code page drops the whole line, rather than leaving "locale" set without
            // the page it asked for.
            if (!read.archiver_reads) return;
        }
    } else if (word != "stored") {
        return;
    }
    if (for_extract) NameForms[kind] = read;
    if (for_delete) DeleteNameForms[kind] = read;
}

// "stdin" or "tty", then the words %w stands for; a way vm does not know
// leaves the kind without one.
void read_password_form(ictlfile& file, int kind) {
    owned_text way = file.get_lower_word();
    if (!way || kind < 0 || kind >= kind_count) return;
    std::string word = way.get();
    PasswordForm form;
    if (word == "stdin") form.way = PasswordForm::Way::Stdin;
    else if (word == "tty") form.way = PasswordForm::Way::Tty;
    if (form.way != PasswordForm::Way::None)
        if (owned_text option = file.get_rest()) {
            form.option = option.get();
            // Cuts blanks at the end: in "-p  " the last other character is at 1, so the text is
            // erased from 2. With blanks alone the search gives npos, which plus 1 is 0, and
            // nothing is left.
            form.option.erase(form.option.find_last_not_of(" \t") + 1);
        }
    PasswordForms[kind] = form;
}

// "stored" or `otherwise`; any other word changes nothing.
void read_stored(ictlfile& file, int kind, const char* otherwise, bool* table) {
    owned_text word = file.get_lower_word();
    if (!word || kind < 0 || kind >= kind_count) return;
    std::string how = word.get();
    if (how == "stored" || how == otherwise) table[kind] = how == "stored";
}
}  // namespace

int load_definitions(const char* path) {
    ictlfile file(path, 2048, ';');
    // Filled with the marker, so a kind without a line of its own counts as having no template.
    CommandTable.assign(command_table_size, str(not_available));
    for (NameForm& form : NameForms) form = NameForm{};
    for (PasswordForm& form : PasswordForms) form = PasswordForm{};
    for (NameForm& form : DeleteNameForms) form = NameForm{};
    TestCommands.assign(kind_count, str(not_available));
    ListCommands.assign(kind_count, str(not_available));
    for (bool& stored : LinksStored) stored = false;
    for (bool& stored : FoldersStored) stored = false;
    bool in_block = false;
    int current_kind = kind_pak;
    while (file.next_line()) {
        int k = file.match_keyword(DefinitionKeywords);
        if (k < 0) continue;
        bool for_this_system = false;
        // A system's name may stand before the keyword, which is then matched from the next word.
        // Templates (add, extract, delete, test, list) are taken only after "os2"; names,
        // password, links and folders are read with or without a prefix.
        if (k == kw_dos || k == kw_os2) {
            for_this_system = k == kw_os2;
            k = file.match_keyword(DefinitionKeywords);
        }
        // Outside a block only "archiver" has an effect, and the line that opens the block is used
        // up by that.
        if (!in_block) {
            in_block = k == kw_archiver;
            continue;
        }
        switch (k) {
        case kw_extension:
            current_kind = file.match_longest_keyword(kind_names);
            break;
        case kw_add:
        case kw_extract:
        case kw_delete:
            if (for_this_system && current_kind >= 0) {
                // A template line with nothing after its keyword changes nothing.
                if (owned_text text = file.get_rest())
                    CommandTable[static_cast<size_t>(current_kind * commands_per_kind + k - kw_add)] = text.get();
            }
            break;
        case kw_names:
            read_name_form(file, current_kind);
            break;
        case kw_password:
            read_password_form(file, current_kind);
            break;
        case kw_test:
        case kw_list:
            if (for_this_system && current_kind >= 0)
                if (owned_text text = file.get_rest())
                    (k == kw_test ? TestCommands : ListCommands)[static_cast<size_t>(current_kind)] = text.get();
            break;
        case kw_links:
            read_stored(file, current_kind, "followed", LinksStored);
            break;
        case kw_folders:
            read_stored(file, current_kind, "dropped", FoldersStored);
            break;
        case kw_end:
            in_block = false;
            // Without this, lines of the next block that come before its "extension" would change
            // the kind of this one.
            current_kind = kind_pak;
            break;
        default:
            break;
        }
    }
    return 1;
}

bool has_template(int32_t kind, int command) {
    if (kind < 0 || kind >= kind_count) return false;
    const std::vector<str>& table = command == kw_test ? TestCommands : command == kw_list ? ListCommands : CommandTable;
    // Test and list have one row a kind, the others three: kind 2 with kw_extract gives 2 * 3 + 5
    // - 4 = 7.
    size_t index = command == kw_test || command == kw_list ? static_cast<size_t>(kind)
                                                            : static_cast<size_t>(kind * commands_per_kind + command - kw_add);
    // The size test covers a call before load_definitions, when the tables are still empty.
    return index < table.size() && std::strncmp(table[index].c_str(), "---", 3) != 0;
}

const char* command_word(int command) { return command == kw_add ? "add" : command == kw_extract ? "extract" : "delete"; }
