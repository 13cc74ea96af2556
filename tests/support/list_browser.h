// The browser on the in-memory console, on a zip written byte by byte, for
// the tests of the list: its rows, totals, frame line and bar.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "browser/name_cells.h"
#include "support/browser_run.h"
#include "support/builders.h"
#include "support/temp_dir.h"

struct Browser {
    TempDir dir;
    MemoryFrontend frontend;
    Console console{frontend};
    std::unique_ptr<ABM> abm;

    explicit Browser(const Bytes& archive, const std::string& definitions = "") {
        dir.write("test.zip", std::string(archive.begin(), archive.end()));
        start(definitions);
    }
    // An archive already in the folder as test.zip.
    explicit Browser(const std::string& definitions) { start(definitions); }
    void start(const std::string& definitions) {
        dir.write("archivers.def", definitions);
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("vm.cfg", dir.file("archivers.def") + "\n" + dir.file("view") + "\ntrue\n");
        abm = std::make_unique<ABM>(console, dir.file("vm").c_str(), dir.file("test.zip").c_str());
        abm->progress_delay = progress_never;
        abm->load_list();
        abm->draw_screen();
    }
    std::string row(int r) const { return cells_text(&console.at(r, 0), static_cast<size_t>(console.columns())); }
    // A list row without its side bars.
    std::string list_row(int r) const {
        std::string text = row(r + 3);
        return text.substr(3, text.size() - 6);
    }
    std::vector<std::string> list_rows(int n) const {
        std::vector<std::string> rows;
        for (int r = 0; r < n; ++r) {
            std::string text = list_row(r);
            text.erase(text.find_last_not_of(' ') + 1);
            rows.push_back(text);
        }
        return rows;
    }
    std::string totals() const {
        std::string text = list_row(19);
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    // What the bottom frame line says between its corners.
    std::string frame() const { return row(23); }
    // Keys queued, then one turn of the loop: a key that opens a prompt
    // reads the rest of the queue.
    BrowserCommand turn() {
        BrowserCommand c = abm->read_command();
        abm->show_selection();
        return c;
    }
    void press(uint8_t scan) {
        frontend.press(scan);
        EXPECT_EQ(turn(), BrowserCommand::None);
    }
    void type(uint8_t ch) {
        frontend.type(ch);
        EXPECT_EQ(turn(), BrowserCommand::None);
    }
    int bar_row() const {
        for (int r = 0; r < abm->list_rows(); ++r)
            if ((console.at(r + 3, 1).attr & 0xF0) == 0x30) return r;
        return -1;
    }
};

inline Bytes zip_of(const std::vector<EntrySpec>& entries) {
    Bytes zip;
    for (const EntrySpec& e : entries) zip.add(zip_local(e));
    zip.add(zip_central_start());
    return zip;
}
