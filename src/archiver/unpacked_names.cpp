#include "archiver/unpacked_names.h"

#include <string>
#include <vector>

#include "archiver/arc_manager.h"

namespace {
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = path.find('/', start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}
}  // namespace

std::string UnpackedNames::target_in_locale(const std::string& target, const std::string& name,
                                            bool& kept_stored) const {
    kept_stored = false;
    if (is_ascii(name) && manager.naming_of(name).unicode_path.empty()) return target;
    std::string written = manager.archiver_form(name).value_or(name);
    std::optional<std::string> local = manager.shown_in_locale(name);
    kept_stored = !local;
    std::string wanted = local ? *local : name;
    if (written == wanted) return target;
    // The target is the tail of what the archiver wrote (less the folders
    // shown, or only its last name): each of its names that the archiver
    // wrote as it was handed becomes the name the list shows.
    std::vector<std::string> from = components(written), to = components(wanted), parts = components(target);
    if (from.size() != to.size()) from = {from.back()}, to = {to.back()};
    for (size_t k = 1; k <= parts.size() && k <= from.size(); ++k) {
        std::string& part = parts[parts.size() - k];
        if (part != from[from.size() - k]) break;
        part = to[to.size() - k];
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}
