// Unpack to: the folder from the prompt line, made when the user says so,
// then Unpack into it.
#include "browser/unpack_to.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "archiver/destination.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "browser/abm.h"
#include "browser/prompt_line.h"
#include "browser/unpack_command.h"

// Asks for a folder on the prompt line, turns the text into a full path, offers to make the folder
// if it is missing, and then hands the path to Unpack for the targets or the whole archive.
// Nothing is unpacked unless the asking ends in a done outcome; any other is shown and returned as
// it is.
CommandOutcome UnpackTo::run(bool whole) {
    std::string destination;
    CommandOutcome asked = ask_destination(destination);
    if (!asked.done()) return abm.show_outcome(asked);
    return whole ? unpack.unpack_all_into(destination) : unpack.unpack(destination);
}

CommandOutcome UnpackTo::ask_destination(std::string& destination) {
    abm.message.clear();
    std::string here = current_directory();
    PromptLine prompt("Unpack to: ");
    // The closing slash lets a folder name be typed straight on: "/srv/data" is offered as
    // "/srv/data/".
    prompt.text = here.empty() || here == "/" ? "/" : here + "/";
    for (;;) {
        prompt.draw(abm.console);
        Key key;
        if (!abm.read_prompt_key(key) || key.named(key::F10)) return CommandOutcome::cancelled("");
        if (key.resized()) continue;
        if (key.is(key::Tab)) {
            prompt.text = complete_folder(prompt.text);
            continue;
        }
        PromptKey taken = prompt.take(key);
        if (taken == PromptKey::Cancel) return CommandOutcome::cancelled("");
        // Enter on an empty line keeps the prompt open, so prompt.text[0] below has a character to
        // read.
        if (taken == PromptKey::Accept && !prompt.text.empty()) break;
    }
    // A relative path is taken below the current directory. Closing slashes then go, as later
    // messages add their own: "/srv/out//" becomes "/srv/out", while "/" alone stays.
    destination = prompt.text[0] == '/' ? prompt.text : here + "/" + prompt.text;
    while (destination.size() > 1 && destination.back() == '/') destination.pop_back();
    DestinationState state = destination_state(destination);
    std::string said = "Unpack to " + quoted(destination) + ": ";
    if (state == DestinationState::NotAFolder) return CommandOutcome::failed(said + "that is no folder; nothing was unpacked");
    if (state == DestinationState::Missing) {
        if (abm.ask(make_folder_question, "Make the folder " + quoted(destination) + "?") != Answer::Make)
            return CommandOutcome::cancelled(said + "no folder was made; nothing was unpacked");
        // The message reads errno from this call, so no other call belongs between the two.
        if (!make_folders(destination))
            return CommandOutcome::failed(said + "the folder cannot be made (" + std::strerror(errno) +
                                          "); nothing was unpacked");
    }
    // The default outcome counts as done, which run takes as leave to unpack.
    return {};
}
