/*
 * Drives one run of the program through a pseudo-terminal: the session launches its private copy,
 * the predicates read the cells on the screen now, and the other helpers send keys and wait on
 * those predicates. Failures come back as results, so each test decides whether to stop.
 */
#include "pitcard_e2e.h"

pitcard_session::pitcard_session() {
    // Without a folder program_ stays empty, and ready() is false.
    if (!dir_.path().empty()) program_ = copy_program(PITCARD_BINARY, dir_.path());
}

pty_terminal& pitcard_session::start(const std::vector<std::string>& args, pty_options options) {
    options.program = program_;
    options.args = args;
    if (options.cwd.empty()) options.cwd = dir_.path();
    // A second start() destroys the earlier terminal, so references to it dangle.
    term_ = std::make_unique<pty_terminal>(options);
    return *term_;
}

bool main_screen_painted(const pty_terminal& t) {
    return t.text(26, 1, 30) == "Grand Prix 2 - Pitcard Creator" && t.text(33, 25, 26) == "(L+R Arrows) Cycle options";
}

bool prompt_waiting(const pty_terminal& t, std::string_view prompt) {
    const int len = int(prompt.size());
    // The 23-character sheet prompt needs the cursor at column 28; text alone could match before
    // the program has finished writing.
    return t.text(5, 21, len) == prompt && t.cursor_row() == 21 && t.cursor_col() == 5 + len;
}

bool reach_prompt(pty_terminal& t, std::string_view prompt, int max_keys) {
    if (!t.wait_for([&] { return main_screen_painted(t); })) return false;
    // Each field of the form ends on Enter; one key at a time, and only
    // once the program waits, so no Enter can run on into the prompt.
    for (int i = 0; i <= max_keys; ++i) {
        if (!t.wait_idle()) return false;
        if (prompt_waiting(t, prompt)) return true;
        // The last pass only looks: with max_keys 40 there are up to 41 checks but 40 Enters.
        if (i < max_keys) t.send(key_bytes::enter);
    }
    return false;
}

bool answer_prompt(pty_terminal& t, std::string_view key, std::string_view next) {
    t.send(key);
    // next must differ from the prompt being answered, or the old one could match at once.
    return t.wait_for([&] { return prompt_waiting(t, next); });
}

::testing::AssertionResult finish_run(pty_terminal& t) {
    if (!prompt_waiting(t, sheet_prompt)) return ::testing::AssertionFailure() << "the sheet prompt is not waiting";
    if (!answer_prompt(t, "n", another_prompt)) return ::testing::AssertionFailure() << "no question about another";
    t.send("n");
    if (!t.wait_exit()) return ::testing::AssertionFailure() << "the run did not end";
    if (t.exit_code() != 0) return ::testing::AssertionFailure() << "exit status " << t.exit_code();
    return ::testing::AssertionSuccess();
}

bool wait_settled(pty_terminal& t, const std::function<bool()>& done) {
    // done() is asked again because later drawing may have undone it.
    return t.wait_for(done) && t.wait_idle() && done();
}

std::string record_with_driver(const char* driver) {
    return record_image({{"driver", driver},
                         {"circuit", 4},  // Monaco
                         {"steering_help", 1},
                         {"opposite_lock_help", 1},
                         {"throttle_help", 1}});
}
