// The command line: which kind of run it asks for, and the hotlap and setup
// names it gives, exactly as the system gave them.
// Everything here is decided before the terminal is touched.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/conventions.h"

// What the command line asks for.
enum class run_mode {
    form,     // the form on the terminal (the names, if given, fill its first rows)
    sheet,    // --sheet: the Pitcard from the saved form, no terminal
    help,     // --help: the usage on standard output
    version,  // --version
    refused,  // a usage error: error says why
};

// The names a run starts with; absent ones keep what the settings file held.
struct form_names {
    std::optional<std::string> hotlap;  // the system's own string
    std::optional<std::string> setup;   // the system's own string
};

struct command_line {
    run_mode mode = run_mode::form;
    bool zip = false;  // --zip, only with --sheet
    form_names names;
    // --sheet: the hotlaps after the first (names.hotlap), in their order,
    // the system's own strings.
    std::vector<std::string> more_hotlaps;
    // For run_mode::refused: one line without the program's name or line end.
    std::string error;
    // For run_mode::refused: the usage's synopsis belongs after the line.
    bool show_usage = false;
};

// Reads the words after the program's name. --help, --version, --sheet and
// --zip are the options; "--" ends them; any other word that starts with
// '-' is refused unless is_file says a file has that name. Form runs take
// the first two other words as hotlap and setup names and ignore further
// ones, as they always did. --sheet needs a hotlap name without a wildcard
// first; every further word whose extension is .HL and one letter (any
// case) is another hotlap, and one other word at most is the setup for all
// of them. On Windows, whose shell hands patterns over as they stand, a
// --sheet word with * or ? in its last part is expanded to the names it
// matches (expand_pattern), in name order, each then taken as a word of its
// own would be. The names are taken as the form takes a typed one
// (settled_file_name: a quoted name without its quotes) and checked by
// checked_name.
command_line parse_command_line(
    const std::vector<std::string>& words, const std::function<bool(const std::string&)>& is_file,
    const std::function<std::vector<std::string>(const std::string&)>& expand_pattern = nullptr);

// The files a pattern in a --sheet word names (a UTF-8 word; * and ? in
// its last part, matched as the file selector matches), in name order,
// each with the pattern's folder before it: what the Windows shell does
// not do. None when nothing matches.
std::vector<std::string> expand_hotlap_pattern(const std::string& word);

// Whether a name's extension is .HL and one letter, in any case: a hotlap's.
bool hotlap_extension(const std::string& name);

// A command-line name as it stands, of any length and in any script,
// unless it holds a control character (C0, DEL, or a C1 character of
// UTF-8): then nothing, and error holds the one line that says which name
// (what: "hotlap", "setup") and why.
std::optional<std::string> checked_name(const std::string& word, const char* what, std::string& error);

// What --help prints: the two ways to run the program, the keys, where the
// files go (in the words of the system's users: `/` paths, the XDG folder
// and a POSIX shell's loop, or `\` paths, %APPDATA% and a loop for cmd), the
// exit status.
const char* usage_text_for(platform::user_conventions as);
// usage_text_for this system.
extern const char* const usage_text;
// The first lines of usage_text, after a usage error.
extern const char* const usage_synopsis;
// What --version prints.
extern const char* const version_text;
