// Takes the names T_0 .. T_{N-1} in the current folder, each by renaming a
// file of its own into it only while the name is free, and prints each
// name it took, a line each: free_name_racer WHO N. It says it is ready
// (the file ready.WHO) and starts once the file go is there (ending after a
// minute without it), so that runs started apart race name for name. Run at once under two wine servers, as
// runs of two machines on one share, by the Windows end-to-end tests: no
// name may be taken by both.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/turns.h"

namespace {

bool there(const std::string& name) {
    platform::path_info info;
    return platform::look_at(name, info) == 0 && info.kind != platform::file_kind::none;
}

bool write_file(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: free_name_racer WHO N\n");
        return 2;
    }
    const std::string who = argv[1];
    const int n = std::atoi(argv[2]);
    if (!write_file("ready." + who, who)) return 1;
    // Not for ever: a racer left alone ends, so that no test waits on it.
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!there("go")) {
        if (std::chrono::steady_clock::now() > given_up) {
            std::fprintf(stderr, "free_name_racer: no go within a minute\n");
            return 1;
        }
        platform::pause_ms(1);
    }
    for (int k = 0; k < n; ++k) {
        const std::string mine = who + "_" + std::to_string(k), name = "T_" + std::to_string(k);
        if (!write_file(mine, who)) return 1;
        const int e = platform::rename_to_free_name(mine, name);
        if (e == 0) {
            std::printf("%s\n", name.c_str());
            continue;
        }
        if (e != EEXIST) {
            std::fprintf(stderr, "%s: %d\n", name.c_str(), e);
            return 1;
        }
        platform::remove_file(mine);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
