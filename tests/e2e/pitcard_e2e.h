// The Pitcard Creator in a pseudo-terminal: a private folder with its own
// copy of the program (its settings file lands beside that copy), the
// prompts and screens the tests wait for, and the terminal's key bytes.
#pragma once
#include <gtest/gtest.h>
#include <sched.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_terminal.h"
#include "record/form_record.h"
#include "support/form_image.h"

// What an xterm sends for the keys the tests press.
namespace key_bytes {
constexpr std::string_view enter = "\r";
constexpr std::string_view esc = "\x1b";
constexpr std::string_view f1 = "\x1bOP";
constexpr std::string_view f1_vt = "\x1b[11~";
constexpr std::string_view f2 = "\x1bOQ";
constexpr std::string_view up = "\x1b[A";
constexpr std::string_view down = "\x1b[B";
constexpr std::string_view right = "\x1b[C";
constexpr std::string_view left = "\x1b[D";
constexpr std::string_view ctrl_c = "\x03";
}  // namespace key_bytes

constexpr std::string_view sheet_prompt = "Create Pitcard (Y/N) ? ";
constexpr std::string_view zip_prompt = "Create ZIP file (Y/N) ? ";
constexpr std::string_view another_prompt = "Process another Hotlap (Y/N) ? ";
constexpr std::string_view closing_text = "Thank you for using the Pitcard Creator";

class pitcard_session {
public:
    pitcard_session();  // a fresh folder with a copy of the program in it
    bool ready() const { return !program_.empty(); }
    const temp_dir& dir() const { return dir_; }
    const std::string& program() const { return program_; }
    std::string settings_file() const { return program_ + ".CFG"; }

    // Starts the copy in the folder (the working directory too) with these
    // command-line words; options other than program and args are kept.
    pty_terminal& start(const std::vector<std::string>& args = {}, pty_options options = {});
    pty_terminal& term() { return *term_; }

private:
    temp_dir dir_;
    std::string program_;
    std::unique_ptr<pty_terminal> term_;
};

// The main screen's title bar and key-help bar are both on the screen.
bool main_screen_painted(const pty_terminal& t);
// The prompt stands at column 5, row 21 with the cursor right behind it.
bool prompt_waiting(const pty_terminal& t, std::string_view prompt);
// Waits for the first screen, then presses Enter through whatever fields
// the entry form visits until the prompt waits. False when it never came.
bool reach_prompt(pty_terminal& t, std::string_view prompt, int max_keys = 40);
// Answers the prompt that waits with key; true once the next one waits.
bool answer_prompt(pty_terminal& t, std::string_view key, std::string_view next);
// From the sheet prompt: declines the sheet and another hotlap, and the run
// ends with status 0.
::testing::AssertionResult finish_run(pty_terminal& t);
// Waits until done() holds on a screen the program has finished drawing:
// a condition can hold halfway through a paint.
bool wait_settled(pty_terminal& t, const std::function<bool()>& done);

// A settings record image with a recognisable driver name, for files that
// must come through a run unchanged.
std::string record_with_driver(const char* driver);

// The runs started while it lives get one processor of this process's own,
// so that a big hotlap's packing takes long enough to be seen and stopped
// however many processors the machine has (they inherit it).
struct one_processor {
    cpu_set_t before;
    bool held = false;
    one_processor() {
        if (sched_getaffinity(0, sizeof before, &before) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &before)) {
                CPU_SET(c, &one);
                break;
            }
        held = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~one_processor() {
        if (held) sched_setaffinity(0, sizeof before, &before);
    }
};
