/*
 * Runs an archiver's command line and, when a password is needed, hands it over through a
 * SecretInput rather than on the line. whole_archive_line prepares a line from a template, and run
 * then checks that the archive can be decrypted, obtains a password, runs the command and repeats
 * after a wrong one. The password is kept between runs, so the user is asked only when none is
 * held. Failures leave their text in trouble, with cancelled and refused telling callers how it
 * ended.
 */
#include "archiver/password_run.h"

#include <cstdio>
#include <optional>

#include "archive/kinds.h"
#include "archiver/definitions.h"
#include "archiver/message_text.h"
#include "archiver/secret_input.h"
#include "text/regx.h"

// Puts the kind's password option in place of the first %w, or removes the mark when no password
// is handed. A line without %w is left as it is.
void fill_password_words(str& line, int32_t kind, bool handing) {
    regX option_mark("%w");
    int32_t at = line.search(option_mark, 0);
    if (at >= 0) line.replace(option_mark, handing ? PasswordForms[kind].option.c_str() : "", at, 1);
}

bool PasswordRun::run(const std::string& line, bool handing, const std::function<bool()>& keep_going,
                      bool keep_output, int tries_allowed, HandedRun& handed) {
    std::string note;
    // Checked before the password is asked for, so the user does not type one in vain.
    if (handing && undecryptable(line)) {
        refused = true;
        trouble = "the archive is encrypted the rar 4 way (AES-128), which the archivers here (unar, lsar, bsdtar) "
                  "cannot decrypt; nothing was run";
        return false;
    }
    // With tries_allowed at 0 this goes on until the password is right or the user gives none;
    // otherwise the count includes the first try.
    for (int tries = 1;; ++tries) {
        if (handing && !take_password(program_of(line), note)) return false;
        std::optional<SecretInput> secret;
        // Made afresh on each try, because the password may have changed since the last one.
        if (handing) secret.emplace(PasswordForms[kind].way, password);
        if (secret && !secret->ready()) {
            trouble = "no pipe or pseudo-terminal can be made to hand " + program_of(line) + " the password; nothing was run";
            return false;
        }
        std::fputc('\n', stdout);
        std::fflush(stdout);
        handed.run = secret ? run_shell_echoed(line.c_str(), secret->watch(keep_going), keep_output, secret->side())
                            : run_shell_echoed(line.c_str(), keep_going, keep_output);
        // What is left of the archiver's output is collected before the verdict and the terminal
        // text are asked for.
        if (secret) secret->read_rest();
        if (secret && secret->wrong()) {
            // Forgetting it makes held() false, which is what has take_password ask again on the
            // next round, showing the note.
            password.forget();
            if (tries_allowed == 0) {
                note = "wrong password; Enter: try again  Esc: give up";
                continue;
            }
            if (tries < tries_allowed) {
                note = "wrong password, try " + std::to_string(tries + 1) + " of " + std::to_string(tries_allowed);
                continue;
            }
            cancelled = refused = true;
            trouble = "wrong password, " + std::to_string(tries_allowed) + " times";
            return false;
        }
        handed.damaged = secret && secret->damaged();
        if (secret) handed.on_terminal = secret->terminal_output();
        // Only a complete, successful run proves the password; a cancelled one may have ended
        // before it was tested.
        if (secret && !handed.run.cancelled && handed.run.status == 0) password.proven = true;
        // True means that the command was run without a wrong password, not that it succeeded:
        // callers must still look at the status and cancelled in handed.run.
        return true;
    }
}

bool PasswordRun::undecryptable(const std::string& line) const {
    // unar reads the data of an encrypted rar 4 entry wrongly, lsar fails on
    // its encrypted headers, bsdtar takes neither; only unrar decrypts them.
    return kind == kind_rar && rar_format == 4 && line.find("unrar") == std::string::npos;
}

bool PasswordRun::take_password(const std::string& program, const std::string& note) {
    // Tested before held(), since even a password already known is of no use to an archiver that
    // cannot take it.
    if (PasswordForms[kind].way == PasswordForm::Way::None) {
        refused = true;
        trouble = program + " cannot be handed a password unseen (only on its command line, which every user can read), "
                            "and the entry is encrypted; nothing was run";
        return false;
    }
    if (password.held()) return true;
    // held() is tested again because the user may have confirmed an empty password.
    if (ask && ask(note) && password.held()) return true;
    cancelled = refused = true;
    trouble = "no password was given; nothing was run";
    return false;
}

std::string PasswordRun::whole_archive_line(const str& given, const char* what, bool handing,
                                            const std::string& archive) {
    str model(given);
    // Filled in before %a is looked up, because the replacement can shift the position found. The
    // archive's path goes in last, so a %w in its name is not taken for a mark.
    fill_password_words(model, kind, handing);
    regX archive_mark("%a");
    int32_t at = model.search(archive_mark, 0);
    std::optional<std::string> path =
        at < 0 ? std::nullopt : sh_word_at(model.c_str(), static_cast<size_t>(at), archive.c_str());
    if (archive.empty() || !path) {
        trouble = std::string("the ") + what + " template for " + kind_names[kind] +
                  " lacks %a, or puts it where it cannot be passed as plain text; nothing was run";
        return std::string();
    }
    std::string line = model.c_str();
    // The 2 is the length of %a, which is still at the same place in this copy of the model.
    line.replace(static_cast<size_t>(at), 2, *path);
    return line;
}
