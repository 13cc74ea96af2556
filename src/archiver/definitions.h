// The archiver definitions: which command lines add, extract and delete
// entries, for each archive kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/kinds.h"
#include "text/code_page.h"
#include "text/str.h"

// Keyword indexes of the definition file; a template keyword less 4 is its
// command number.
enum DefinitionKeyword {
    kw_dos = 0, kw_os2, kw_archiver, kw_extension, kw_add, kw_extract, kw_delete, kw_end, kw_names, kw_test, kw_links,
    kw_password, kw_folders, kw_list,
};

extern const char* const DefinitionKeywords[];

constexpr int commands_per_kind = 3;
constexpr int command_table_size = kind_count * commands_per_kind;
extern const char* const not_available;

// Entry kind * 3 + command (0 add, 1 extract, 2 delete).
extern std::vector<str> CommandTable;

// How a kind's archiver matches the names it is given: "names stored" (the
// default) compares them with the stored bytes; "names locale" converts
// them from the locale's code page to the archive's before comparing, so
// vm hands them over converted to the locale's; "names locale CP" says that
// the archiver reads every stored name in code page CP, whatever the
// archive's is, so the stored bytes are read in CP before the conversion.
// "names unzip" and "names zip" follow those archivers' own rules, which
// depend on the entry (info_zip_names.h).  A line may name the command it
// is for, "names extract ..." or "names delete ..."; without one it is for
// both.
struct NameForm {
    bool locale = false;
    std::optional<CodePage> archiver_reads;
    enum class InfoZip : uint8_t { None, Unzip, Zip } info_zip = InfoZip::None;
};
// For the extract commands, and for the delete commands.
extern NameForm NameForms[];
extern NameForm DeleteNameForms[];

// How a kind's archiver is handed a password, never on its command line:
// "password stdin" writes it into a pipe on the archiver's standard input,
// "password tty" answers the archiver's own prompt on a pseudo-terminal
// that vm owns and makes the archiver's terminal.  Without the line the
// archiver cannot be handed one unseen.  Words after the way are what %w
// stands for in a template run with a password (and nothing in another).
struct PasswordForm {
    enum class Way : uint8_t { None, Stdin, Tty };
    Way way = Way::None;
    std::string option;
};
extern PasswordForm PasswordForms[];
// The command line that tests a kind's archive ("test" in the definition
// file), with %a for the archive; not_available until defined.
extern std::vector<str> TestCommands;
// The command line that lists a kind's archive through its archiver ("list"
// in the definition file), with %a for the archive and %w for the password's
// words: for an archive whose directory is encrypted, which vm cannot read
// itself.  Its output is read in 7-Zip's technical form ("Path = ..."
// blocks, 7zz l -slt).  not_available until defined.
extern std::vector<str> ListCommands;
// Whether a kind's archiver stores a link as a link ("links stored", zip -y)
// or reads the file it points to ("links followed", the default).
extern bool LinksStored[];
// Whether a kind's add template stores an empty folder it is given as a
// folder entry ("folders stored") or cannot ("folders dropped", the
// default): empty folders are then left out of an Add.
extern bool FoldersStored[];

// Reads the definition file into a fresh table of templates, three a kind; gives 1.
int load_definitions(const char* path);

// The definition file gives the kind a template for the command (kw_add,
// kw_extract, kw_delete, kw_test, kw_list): one that does not begin with
// "---", which marks a command as not available.
bool has_template(int32_t kind, int command);
// The template command's word in a message: "add", "extract", "delete".
const char* command_word(int command);
