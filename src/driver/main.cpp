// Pitcard Creator: a form about a hot lap, written out as a Pitcard.
#include <clocale>
#include <cstdio>
#include <string>

#include "console/conio.h"
#include "terminal/terminal_backend.h"
#include "driver/program.h"
#include "driver/settings_file.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Only the character type follows the user's locale; numbers are always
    // written with a full stop.
    std::setlocale(LC_CTYPE, "");

    std::string error;
    console_backend* terminal = terminal_open(error);
    if (!terminal) {
        std::fprintf(stderr, "pitcard: %s\n", error.c_str());
        return 2;
    }
    console_attach(terminal);

    const std::string settings = find_settings(platform::own_program_path(argc > 0 ? argv[0] : nullptr)).path;
    program_start(argc, argv, settings);
    while (run_hotlap_cycle()) {
    }
    program_end(settings);

    console_attach(nullptr);
    terminal_close();
    std::printf("%s\n\n", closing_message);
    std::fflush(stdout);
    return 0;
}
