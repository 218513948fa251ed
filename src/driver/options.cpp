#include "driver/options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dos/cp437.h"
#include "dos/dir_search.h"
#include "dos/name_rules.h"
#include "dos/path_split.h"
#include "driver/locale_text.h"

// The usage's parts that read the same on every system.
#define USAGE_SYNOPSIS                                   \
    "usage: pitcard [HOTLAP [SETUP]]\n"                  \
    "       pitcard --sheet [--zip] HOTLAP... [SETUP]\n" \
    "       pitcard --help | --version\n"
#define USAGE_OPTIONS                                                               \
    "\n"                                                                            \
    "A form about a Grand Prix 2 hot lap, written out as a Pitcard.\n"              \
    "\n"                                                                            \
    "  HOTLAP    the hotlap recording (.HL?), with or without a folder;\n"          \
    "            it fills the form's first row (any length, any script)\n"          \
    "  SETUP     the car setup used for the lap (.CS?), the second row\n"           \
    "            (a name in quotes, \"...\" or '...', is taken without them)\n"     \
    "  --sheet   no form, no terminal: a Pitcard for each HOTLAP from the form's\n" \
    "            saved values, circuit and lap time from HOTLAP's name; the\n"      \
    "            settings file is read, never changed\n"                            \
    "  --zip     with --sheet: the ZIP too\n"                                       \
    "  --        ends the options: pitcard -- -LAP.HLA names a file\n"              \
    "\n"                                                                            \
    "Keys: F1 help, anywhere; F2 the file selector on the hotlap and setup\n"       \
    "rows, in the folder the row names (PgUp, PgDn, Home, End, or the start\n"      \
    "of a name to jump to it; Enter takes the name and goes on to the next\n"       \
    "field); Left and Right cycle the choices; Enter, Tab, Up or Down accept\n"     \
    "a text and go on; Esc undoes a text's edits and goes on; Ins\n"                \
    "insert/overwrite; Ctrl-Y empties a text; Y or y is yes at a prompt, any\n"     \
    "other key no; Ctrl-C ends without saving.\n"                                   \
    "\n"                                                                            \
    "Texts: one longer than its field scrolls in it, a mark in the first or\n"      \
    "last cell where more of it stands beyond; the driver, e-mail, url and\n"       \
    "comment hold 59 characters of code page 437 (dashes, curly quotes and\n"       \
    "the ellipsis are written - \" ' ..., any other character it lacks is\n"        \
    "refused with the bell); a name shows ? for a character it lacks.\n"            \
    "\n"
#define USAGE_EXIT_STATUS                                                     \
    "\n"                                                                      \
    "Exit status: 0 everything asked for was written, 1 something was not,\n" \
    "2 the command line was refused or there is no terminal for the form.\n"

namespace {

// clang-format off
const char usage_posix[] =
    USAGE_SYNOPSIS USAGE_OPTIONS
    "Files: the Pitcard beside the hotlap (LAPS/GP2MON.HLA gives\n"
    "LAPS/GP2MON.HTA), none for a hotlap that is not there; the ZIP in the\n"
    "current folder. Your settings are pitcard.CFG beside the program when that\n"
    "file is yours, or when none is there and you may make files in the\n"
    "program's folder. Otherwise (a shared install) they are in\n"
    "$XDG_CONFIG_HOME/pitcard (~/.config/pitcard), and root's file beside the\n"
    "program only gives your starting values: read, never written by you.\n"
    "Another user's settings file or link is never used. After the run one\n"
    "line says what became of each file.\n"
    "\n"
    "A Pitcard for every hotlap in a folder (each further .HL? word is a\n"
    "hotlap, one other word the setup for all):\n"
    "  pitcard --sheet LAPS/*.HL?\n"
    USAGE_EXIT_STATUS;

const char usage_windows[] =
    USAGE_SYNOPSIS USAGE_OPTIONS
    "Files: the Pitcard beside the hotlap (LAPS\\GP2MON.HLA gives\n"
    "LAPS\\GP2MON.HTA), none for a hotlap that is not there; the ZIP in the\n"
    "current folder. Your settings are pitcard.CFG beside pitcard.exe when you\n"
    "may change that file, or when none is there and you may make files in\n"
    "that folder. Otherwise (a shared install) they are in\n"
    "%APPDATA%\\pitcard\\pitcard.CFG, and the file beside pitcard.exe only gives\n"
    "your starting values: read, never written by you. After the run one line\n"
    "says what became of each file.\n"
    "\n"
    "A Pitcard for every hotlap in a folder (each further .HL? word is a\n"
    "hotlap, one other word the setup for all; the program expands * and ?):\n"
    "  pitcard --sheet LAPS\\*.HL?\n"
    USAGE_EXIT_STATUS;
// clang-format on

}  // namespace

const char* const usage_synopsis = USAGE_SYNOPSIS;

// Both texts are compiled on every system, so either one can be asked for whatever system the
// program runs on.
const char* usage_text_for(platform::user_conventions as) {
    return as == platform::user_conventions::windows ? usage_windows : usage_posix;
}

const char* const usage_text =
    platform::conventions == platform::user_conventions::windows ? usage_windows : usage_posix;

#undef USAGE_SYNOPSIS
#undef USAGE_OPTIONS
#undef USAGE_EXIT_STATUS

const char* const version_text = "pitcard " PITCARD_VERSION "\n";

namespace {

// The number is padded to at least four hex digits: 9 gives U+0009, while 0x1F600 keeps its five.
std::string code_point_name(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
    std::string name = buf;
    // The character itself too, unless it is a control or a format
    // character (a direction mark, say) that would act on the terminal.
    const bool acts = cp < 0xA0 || (cp >= 0x2000 && cp <= 0x206F) || cp == 0xFEFF || cp >= 0xFFF0;
    if (!acts) {
        name += " \"";
        append_utf8(name, cp);
        name += '"';
    }
    return name;
}

// A lone "-" counts as well, so it is accepted as a name only if a file is called that; an empty
// word does not count and goes on as a name.
bool starts_with_dash(const std::string& word) { return !word.empty() && word[0] == '-'; }

// The command whose pattern a POSIX shell expands into every file it
// matches, for the pattern when it can stand unquoted as it is (no blank,
// quote or other character the shell would act on), for a folder of
// hotlaps else.
std::string sheet_command_for(const std::string& pattern) {
    bool plain = !pattern.empty();
    for (unsigned char c : pattern) plain = plain && (std::isalnum(c) || std::strchr("*?._-/:", c));
    return "pitcard --sheet " + (plain ? pattern : std::string("LAPS/*.HL?"));
}

// A word that can be echoed to the terminal as it stands: valid, with a
// code page 437 form, no control characters.
bool printable(const std::string& word) {
    // The converted text serves only for the test and is dropped; callers echo the original word,
    // or leave it out of the message when this returns false.
    std::string cp437;
    if (!utf8_to_cp437(word, cp437)) return false;
    for (unsigned char c : cp437)
        if (is_control_byte(c)) return false;
    return true;
}

}  // namespace

std::optional<std::string> checked_name(const std::string& word, const char* what, std::string& error) {
    // A control character would act on a terminal that shows the Pitcard's
    // heading or an outcome line, and has no place in a lap's name.
    for (size_t i = 0; i < word.size();) {
        const utf8_char u = decode_utf8_at(word, i);
        const char32_t cp = u.length ? u.cp : char32_t(static_cast<unsigned char>(word[i]));
        if (cp < 32 || cp == 127 || (u.length && cp >= 0x80 && cp <= 0x9F)) {
            error = std::string("the ") + what + " name holds a control character (" + code_point_name(cp) +
                    "): rename the file or give another name";
            return std::nullopt;
        }
        i += u.length ? u.length : 1;
    }
    return word;
}

bool hotlap_extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() != dot + 4) return false;
    if (name.find_first_of("/\\", dot) != std::string::npos) return false;
    const auto up = [](char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); };
    const char letter = up(name[dot + 3]);
    return up(name[dot + 1]) == 'H' && up(name[dot + 2]) == 'L' && letter >= 'A' && letter <= 'Z';
}

namespace {

// A hotlap word that names hotlaps by a pattern: .HL and a letter or ?.
bool hotlap_pattern(const std::string& name) {
    if (hotlap_extension(name)) return true;
    const size_t n = name.size();
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] == 'H' || name[n - 3] == 'h') &&
           (name[n - 2] == 'L' || name[n - 2] == 'l') && name[n - 1] == '?';
}

// Only the name's last part counts: the '?' of Windows' long-path prefix
// (\\?\C:\LAPS\...) is part of a folder's name.
bool has_wildcards(const std::string& name) {
    return split_path(name).file().find_first_of("*?") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> expand_hotlap_pattern(const std::string& word) {
    const size_t cut = word.find_last_of(platform::paths_have_drives ? "/\\:" : "/\\");
    const std::string folder = cut == std::string::npos ? std::string() : word.substr(0, cut + 1);
    std::vector<std::string> names;
    search_names(word.c_str(), [&](const char* name, size_t len) { names.emplace_back(name, len); });
    std::sort(names.begin(), names.end());
    for (std::string& n : names) n = folder + n;
    return names;
}

command_line parse_command_line(const std::vector<std::string>& words,
                                const std::function<bool(const std::string&)>& is_file,
                                const std::function<std::vector<std::string>(const std::string&)>& expand_pattern) {
    command_line cmd;
    auto refuse = [&cmd](std::string why, bool usage) {
        cmd = command_line{};
        cmd.mode = run_mode::refused;
        cmd.error = std::move(why);
        cmd.show_usage = usage;
        return cmd;
    };

    bool sheet = false, options_over = false;
    std::vector<std::string> names;
    for (const std::string& w : words) {
        // Windows programs print their usage for /?.
        if (!options_over && w == "/?" && platform::conventions == platform::user_conventions::windows) {
            cmd.mode = run_mode::help;
            return cmd;
        }
        if (!options_over && starts_with_dash(w)) {
            if (w == "--") {
                options_over = true;
                continue;
            }
            if (w == "--help") {
                cmd.mode = run_mode::help;
                return cmd;
            }
            if (w == "--version") {
                cmd.mode = run_mode::version;
                return cmd;
            }
            if (w == "--sheet") {
                sheet = true;
                continue;
            }
            if (w == "--zip") {
                cmd.zip = true;
                continue;
            }
            // A file whose name starts with a dash is still a name.
            if (!is_file || !is_file(w))
                return refuse("unknown option " + (printable(w) ? w : std::string("word")) +
                                  " (pitcard --help lists the options; -- goes before a name that starts with -)",
                              false);
        }
        names.push_back(w);
    }

    if (cmd.zip && !sheet) return refuse("--zip goes with --sheet: the form asks about the ZIP itself", true);
    if (sheet) {
        if (names.empty()) return refuse("--sheet needs the hotlap's name", true);
        // Where the shell leaves patterns to the program, each word with a
        // wildcard becomes the names it matches, as the shell's words would
        // be; one that matches nothing stays as it stands (a hotlap's is
        // refused below).
        std::vector<std::string> settled;
        for (const std::string& w : names) {
            const std::string name = settled_file_name(w);
            std::vector<std::string> found;
            if (expand_pattern && has_wildcards(name)) found = expand_pattern(name);
            if (found.empty()) found.push_back(name);
            settled.insert(settled.end(), found.begin(), found.end());
        }
        // The first word a hotlap; every further hotlap's word another; one
        // other word at most, the setup for all of them.
        std::vector<std::string> laps{settled[0]};
        std::optional<std::string> setup;
        for (size_t i = 1; i < settled.size(); ++i) {
            const std::string& w = settled[i];
            if (hotlap_pattern(w))
                laps.push_back(w);
            else if (!setup)
                setup = w;
            else
                return refuse("--sheet takes hotlaps (.HL?) and at most one setup for all of them", true);
        }
        for (size_t i = 0; i < laps.size(); ++i) {
            std::string error;
            std::optional<std::string> lap = checked_name(laps[i], "hotlap", error);
            if (!lap) return refuse(error, false);
            if (lap->empty()) return refuse("--sheet needs the hotlap's name", true);
            // The form would open the file selector on such a name; without it the
            // Pitcard would be named after the pattern (a shell loop whose pattern
            // matched nothing hands it over as it stands).
            // Only the name's last part counts: the '?' of Windows' long-path
            // prefix (\\?\C:\LAPS\...) is part of a folder's name.
            // Windows: the program expanded it, and nothing matched. POSIX:
            // the shell hands a pattern over as it stands when nothing
            // matches, or when it is quoted.
            if (has_wildcards(*lap)) {
                const std::string shown = printable(laps[i]) ? laps[i] : std::string();
                std::string why = "the hotlap name " + (shown.empty() ? std::string() : shown + " ") +
                                  "is a pattern that no file matched";
                if (!expand_pattern && platform::conventions == platform::user_conventions::posix)
                    why += "; unquoted, the shell hands --sheet every file it matches: " + sheet_command_for(shown);
                return refuse(why, false);
            }
            if (i == 0)
                cmd.names.hotlap = std::move(lap);
            else
                cmd.more_hotlaps.push_back(std::move(*lap));
        }
        if (setup) {
            std::string error;
            cmd.names.setup = checked_name(*setup, "setup", error);
            if (!cmd.names.setup) return refuse(error, false);
        }
        cmd.mode = run_mode::sheet;
        return cmd;
    }

    static const char* const what[] = {"hotlap", "setup"};
    std::optional<std::string>* slot[] = {&cmd.names.hotlap, &cmd.names.setup};
    for (size_t i = 0; i < names.size() && i < 2; ++i) {
        std::string error;
        // Taken as the form takes a typed name: a quoted one without its quotes.
        names[i] = settled_file_name(names[i]);
        *slot[i] = checked_name(names[i], what[i], error);
        if (!*slot[i]) return refuse(error, false);
    }
    return cmd;
}
