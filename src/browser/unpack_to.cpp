// Unpack to: Shift+F5 and Shift+F6 ask on a prompt line for the folder the
// files go to, filled with the current directory; Tab completes a folder's
// name, and a folder that is not there is made after a question.
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "archiver/file_calls.h"
#include "archiver/destination.h"
#include "archiver/message_text.h"
#include "browser/abm.h"
#include "browser/prompt_line.h"

void ABM::unpack_to(bool whole) {
    std::string destination;
    if (!ask_destination(destination)) return draw_screen();
    if (!whole) return unpack(destination);
    if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return;
    std::vector<int32_t> all(items.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
    unpack_many(all, "", destination, "into " + printable(destination) + "/");
}

bool ABM::ask_destination(std::string& destination) {
    message.clear();
    std::string here = current_directory();
    PromptLine prompt("Unpack to: ");
    prompt.text = here.empty() || here == "/" ? "/" : here + "/";
    for (;;) {
        prompt.draw(console);
        Key key;
        if (!read_prompt_key(key) || key.named(key::F10)) return false;
        if (key.resized()) continue;
        if (key.is(key::Tab)) {
            prompt.text = complete_folder(prompt.text);
            continue;
        }
        PromptKey taken = prompt.take(key);
        if (taken == PromptKey::Cancel) return false;
        if (taken == PromptKey::Accept && !prompt.text.empty()) break;
    }
    destination = prompt.text[0] == '/' ? prompt.text : here + "/" + prompt.text;
    while (destination.size() > 1 && destination.back() == '/') destination.pop_back();
    DestinationState state = destination_state(destination);
    std::string said = "Unpack to " + quoted(destination) + ": ";
    if (state == DestinationState::NotAFolder) {
        message = said + "that is no folder; nothing was unpacked";
        return false;
    }
    if (state == DestinationState::Missing) {
        if (ask(make_folder_question, "Make the folder " + quoted(destination) + "?") != Answer::Make) {
            message = said + "no folder was made; nothing was unpacked";
            return false;
        }
        if (!make_folders(destination)) {
            message = said + "the folder cannot be made (" + std::strerror(errno) + "); nothing was unpacked";
            return false;
        }
    }
    return true;
}
