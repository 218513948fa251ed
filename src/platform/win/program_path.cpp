// The running program's own path and its command line on Windows.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "platform/command_line.h"
#include "platform/win/wide.h"

namespace platform {

std::string own_program_path(const char* argv0) {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) break;
        if (n < buf.size()) return win::narrow(std::wstring(buf.data(), n));
        if (buf.size() >= 32768) break;  // no path is longer
        buf.resize(buf.size() * 2);
    }
    return argv0 ? std::string(argv0) : std::string("pitcard");
}

std::vector<std::string> command_words(int argc, char** argv) {
    // The wide command line, split as every Windows program splits it, so
    // names in any script arrive whole; no wildcard is expanded.
    std::vector<std::string> words;
    int count = 0;
    if (wchar_t** wide_words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) words.push_back(win::narrow(wide_words[i]));
        LocalFree(wide_words);
        return words;
    }
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
}

}  // namespace platform
