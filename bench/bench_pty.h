// What the terminal benchmarks share: this executable started again in a
// pseudo-terminal to play the program's side, that side's terminal, and
// the samples taken and their percentiles.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/conio.h"
#include "pty/pty_terminal.h"
#include "support/process_view.h"
#include "terminal/terminal.h"

namespace bench {

// What one kind of key cost, a sample for each press: the bytes the
// program sent and the time until the screen showed it, in the unit the
// bench reports.
struct samples {
    const char* name;
    std::vector<size_t> bytes;
    std::vector<double> times;
};

// The value below which the share q (0 to 1) of v lies; T{} for none.
template <class T>
T percentile(std::vector<T> v, double q) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// In the program's side: opens the terminal and attaches the console to
// it; false, with the reason on standard error, when it cannot be opened.
inline bool attach_terminal() {
    std::string error;
    console_backend* backend = terminal_open(error);
    if (!backend) {
        std::fprintf(stderr, "terminal_open: %s\n", error.c_str());
        return false;
    }
    console_attach(backend);
    return true;
}

// This executable started again in a pseudo-terminal with args; null, with
// the reason on standard error, when it could not be started.
inline std::unique_ptr<pty_terminal> start_self(const std::vector<std::string>& args) {
    pty_options opt;
    opt.program = look_at_process(0).program;
    if (opt.program.empty()) {
        std::fprintf(stderr, "this program's own file is not known here (no /proc)\n");
        return nullptr;
    }
    opt.args = args;
    auto term = std::make_unique<pty_terminal>(opt);
    if (!term->started()) {
        std::fprintf(stderr, "%s\n", term->error().c_str());
        return nullptr;
    }
    return term;
}

}  // namespace bench
