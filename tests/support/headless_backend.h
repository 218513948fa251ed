// A console backend without a terminal: keys come from a script, the screen
// is read back cell by cell. The unit tests and fuzz targets drive the
// widgets through it.
#pragma once
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console_backend.h"

class headless_backend : public console_backend {
public:
    void present(const screen_model& screen) override;
    int next_key(bool wait) override;

    // The script: each key is pressed when the program next waits for one,
    // so kbhit does not see it beforehand.
    void push(int key) { keys_.push_back(key); }
    void push(std::initializer_list<int> keys) { keys_.insert(keys_.end(), keys); }
    void push_text(const char* text);  // each byte as a character key
    // Keys typed ahead: already waiting, so kbhit sees them; they come
    // before the script.
    void push_ahead(std::initializer_list<int> keys) { ahead_.insert(ahead_.end(), keys); }
    size_t pending() const { return keys_.size() + ahead_.size(); }
    void clear() {
        keys_.clear();
        ahead_.clear();
    }

    // Called with the screen each time the program waits for a key, before
    // the key is taken; lets a test look at the screen at that moment.
    std::function<void(const screen_model&)> on_wait;

    // What a blocking read answers once the script has run out (Esc ends
    // every field, selector and prompt), and how often that happened.
    int starve_key = 27;
    int starved_reads = 0;
    int presents = 0;
    int bells = 0;
    void bell() override { ++bells; }

private:
    std::deque<int> keys_;
    std::deque<int> ahead_;
};

// Attaches a fresh headless backend over a reset console for the lifetime
// of the object (tests create one per case).
class headless_console {
public:
    headless_console();
    ~headless_console();
    headless_backend& keys() { return backend_; }

private:
    headless_backend backend_;
    console_backend* previous_;
};

// Reading the screen in tests: 1-based column and row.
const cell& cell_at(int col, int row);
// The characters of a row from a column on, len cells (to the end when -1).
std::string screen_text(int col, int row, int len = -1);
// A block of cells as "ch attr" pairs, for comparisons of whole areas.
std::vector<cell> screen_block(int left, int top, int right, int bottom);
