// vmlist --json and --csv: the walk written in the forms for scripts.
#pragma once

#include <string>
#include <string_view>

class ArcBrowser;

enum class ScriptForm { Json, Csv };

// Appends the name of the entry decoded last as the listing shows it, in
// UTF-8; `scratch` is room for a name being converted.
void append_converted(std::string& out, const ArcBrowser& archive, std::string_view stored, std::string& scratch);

// Writes the archive's listing to standard output, streaming; 0, or 1 when
// it could not be written.  `archive` reads the names as the screen does.
int list_for_scripts(ArcBrowser& archive, ScriptForm form);
