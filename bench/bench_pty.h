// What the terminal benchmarks share: this executable started again in a
// pseudo-terminal to play the program's side, and the percentiles of the
// samples taken.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pty/pty_terminal.h"

namespace bench {

// The value below which the share q (0 to 1) of v lies; T{} for none.
template <class T>
T percentile(std::vector<T> v, double q) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// This executable started again in a pseudo-terminal with args; null, with
// the reason on standard error, when it could not be started.
inline std::unique_ptr<pty_terminal> start_self(const std::vector<std::string>& args) {
    char self[4096];
    ssize_t self_len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (self_len <= 0) {
        std::perror("readlink /proc/self/exe");
        return nullptr;
    }
    pty_options opt;
    opt.program.assign(self, size_t(self_len));
    opt.args = args;
    auto term = std::make_unique<pty_terminal>(opt);
    if (!term->started()) {
        std::fprintf(stderr, "%s\n", term->error().c_str());
        return nullptr;
    }
    return term;
}

}  // namespace bench
