// The help screen, F1: the keys from the key table, the questions and their
// answers, the archive, the files in use, and which commands the
// definitions give for this archive's kind; as many pages as it needs.
#pragma once

class ABM;

class HelpScreen {
public:
    explicit HelpScreen(ABM& abm) : abm(abm) {}
    // Draws the help and waits for a key that returns to the list; the
    // caller draws the list again.
    void show();

private:
    // Draws that page (or the last one there is); the count of pages.
    int draw_page(int page);
    ABM& abm;
};
