// Pitcard Creator: a form about a hot lap, written out as a Pitcard.
#include <clocale>
#include <cstdio>
#include <string>

#include <vector>

#include "console/conio.h"
#ifdef _WIN32
#include "terminal/win/windows_console.h"
#else
#include "terminal/terminal_backend.h"
#endif
#include "driver/program.h"
#include "driver/settings_file.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Only the character type follows the user's locale; numbers are always
    // written with a full stop.
    std::setlocale(LC_CTYPE, "");

#ifdef _WIN32
    auto* const terminal_open = windows_console_open;
    auto* const terminal_close = windows_console_close;
#endif
    std::string error;
    console_backend* terminal = terminal_open(error);
    if (!terminal) {
        std::fprintf(stderr, "pitcard: %s\n", error.c_str());
        return 2;
    }
    console_attach(terminal);

    const std::string settings = find_settings(platform::own_program_path(argc > 0 ? argv[0] : nullptr)).path;
    // The words as the system gives them (on Windows, from the wide command
    // line rather than the C runtime's argv), behind the program's name.
    std::vector<std::string> words = platform::command_words(argc, argv);
    std::vector<char*> word_ptrs{argc > 0 ? argv[0] : nullptr};
    for (std::string& w : words) word_ptrs.push_back(w.data());
    word_ptrs.push_back(nullptr);
    program_start(int(word_ptrs.size() - 1), word_ptrs.data(), settings);
    while (run_hotlap_cycle()) {
    }
    program_end(settings);

    console_attach(nullptr);
    terminal_close();
    std::printf("%s\n\n", closing_message);
    std::fflush(stdout);
    return 0;
}
