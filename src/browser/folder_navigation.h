// Moving between the flat list and the folder view, and between folders:
// F2, Enter or Right on a folder row, Enter on "..", Left and Backspace.
#pragma once

#include <cstdint>

class ABM;
struct KeyBinding;

class FolderNavigation {
public:
    explicit FolderNavigation(ABM& abm) : abm(abm) {}
    // F2: the folder view opened on the selected entry's folder, or the
    // flat list again on the entry of the selected row; false when the
    // user asked to quit while the list was read.
    bool toggle_folders();
    // Shows the folder above the one shown, the bar on the folder left;
    // false when there is none.
    bool leave_folder();
    // A key of the folder view that opens or leaves a folder; false when
    // the key is left to the usual handling.
    bool folder_key(const KeyBinding& binding);

private:
    void open_from_flat();
    void back_to_flat();
    ABM& abm;
};
