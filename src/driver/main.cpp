// Pitcard Creator: a form about a hot lap, written out as a Pitcard.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/conio.h"
#include "driver/locale_text.h"
#include "driver/options.h"
#include "driver/outcomes.h"
#include "driver/program.h"
#include "driver/settings_file.h"
#include "platform/command_line.h"
#include "platform/own_window.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/signals.h"
#include "terminal/terminal.h"

namespace {

// Whether a word that looks like an option names a file instead.
bool names_a_file(const std::string& word) {
    platform::file_id id;
    return platform::identity_of(word, id) == 0;
}

// Standard output written whole: 0, or 1 when it could not be.
int flushed(int status) { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 1; }

int run_form(const form_names& names, const settings_place& settings) {
    std::string error;
    console_backend* terminal = terminal_open(error);
    if (!terminal) {
        std::fprintf(stderr, "pitcard: %s\n", error.c_str());
        return 2;
    }
    console_attach(terminal);

    run_report report;
    report.push_back({step_kind::settings_read, program_start(names, settings)});
    for (bool another = true; another;) {
        cycle_result cycle = run_hotlap_cycle();
        report.insert(report.end(), cycle.steps.begin(), cycle.steps.end());
        another = cycle.another;
    }
    report.push_back({step_kind::settings_save, program_end(settings)});

    console_attach(nullptr);
    terminal_close();
    std::printf("%s\n\n", closing_message);
    print_outcomes(report, stdout, stderr);
    // Last, after the outcome lines: what the user may want to mend about the terminal.
    if (const std::string note = terminal_note(); !note.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "pitcard: %s\n", note.c_str());
    }
    return exit_status(report);
}

// The run itself; main holds the window open after it.
int run(int argc, char** argv) {
    // Only the character type follows the user's locale; numbers are always
    // written with a full stop.
    platform::use_user_locale();
    platform::read_time_zone_once();

    // The words as the system gives them: on Windows from the wide command
    // line (not the C runtime's argv in the ANSI code page), unexpanded.
    const std::vector<std::string> words = platform::command_words(argc, argv);
    const command_line cmd = parse_command_line(
        words, names_a_file,
        platform::conventions == platform::user_conventions::windows ? expand_hotlap_pattern : nullptr);
    switch (cmd.mode) {
    case run_mode::help: std::fputs(usage_text, stdout); return flushed(0);
    case run_mode::version: std::fputs(version_text, stdout); return flushed(0);
    case run_mode::refused:
        std::fprintf(stderr, "pitcard: %s\n", to_locale_encoding(cmd.error).c_str());
        if (cmd.show_usage) std::fputs(usage_synopsis, stderr);
        return 2;
    case run_mode::sheet:
    case run_mode::form: break;
    }

    // A run without the form only reads the settings: it makes no folder for
    // them. Where they live is the build's choice (the system's packages
    // configure the system's layout).
    const settings_layout layout{PITCARD_SYSTEM_LAYOUT != 0, PITCARD_SYSTEM_DEFAULTS};
    const settings_place settings =
        find_settings(platform::own_program_path(argc > 0 ? argv[0] : nullptr), cmd.mode == run_mode::form, layout);
    if (cmd.mode == run_mode::sheet) {
        // A file-size limit makes the Pitcard or the ZIP fail, and says so;
        // it never kills the run with a temporary file left behind.
        platform::ignore_write_signals();
        std::function<void(int, int)> progress;
        if (platform::error_output_is_terminal())
            progress = [](int done, int all) { show_pitcards_on(stderr, done, all); };
        const run_report report = run_sheet_only(cmd.names, cmd.zip, settings, cmd.more_hotlaps, progress);
        print_outcomes(report, stdout, stderr);
        // The lines are what a script reads: lost on the way, the run failed.
        return flushed(exit_status(report));
    }
    return run_form(cmd.names, settings);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // A window made for this run alone (started from Explorer) closes with
    // it: its lines stay until the player has read them. Lines sent to a
    // file are read there, with nobody at the window to press a key.
    if (platform::lines_close_with_window()) {
        std::fflush(stderr);
        platform::wait_for_key(close_window_prompt);
    }
    return status;
}
