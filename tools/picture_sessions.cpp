#include "picture_sessions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "console/conio.h"
#include "console/keys.h"
#include "driver/program.h"
#include "record/form_fields.h"
#include "record/form_record.h"
#include "screen_svg.h"
#include "support/headless_backend.h"
#include "widgets/file_selector.h"

namespace fs = std::filesystem;

namespace {

// The lap of the form picture and of the example Pitcard, the files of
// examples/ started as the README's first command starts them: Interlagos,
// the circuit and the lap time read from the name.
constexpr const char* hotlap = "GP2BRA1_18_532.HLA";
constexpr const char* setup = "GP2BRA.CSA";
constexpr const char* sheet = "GP2BRA1_18_532.HTA";
const std::vector<std::string> example_args = {std::string("examples/") + hotlap, std::string("examples/") + setup};

// A season of hot laps for the selector, named as the game names them:
// more than its twelve lines, and a few names longer than the box's first
// fifteen cells, so it grows to show them whole.
constexpr const char* hotlap_folder[] = {
    "GP2BRA1_18_532.HLA", "GP2BRA1_18_611_WET.HLA", "GP2PAC1_15_820.HLB", "GP2SMR1_27_104.HLC",
    "GP2SMR1_27_990.HLC", "GP2MON1_23_456.HLD",     "GP2MON1_24_456.HLD", "GP2MON1_25_456_QUALIFYING.HLD",
    "GP2ESP1_21_377.HLE", "GP2CAN1_28_042.HLF",     "GP2FRA1_19_733.HLG", "GP2GBR1_27_851.HLH",
    "GP2GER1_46_209.HLI", "GP2HUN1_19_918.HLJ",     "GP2BEL1_53_366.HLK", "GP2BEL1_58_120_WET.HLK",
    "GP2ITA1_25_478.HLL", "GP2POR1_21_095.HLM",     "GP2EUR1_23_700.HLN", "GP2JPN1_41_362.HLO",
};

// A whole file, or empty when it cannot be read.
std::string read_whole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A fresh folder under the system's temporary folder, removed with all in
// it at the end of the object's life.
class scratch {
public:
    explicit scratch(std::string& error) {
        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "pitcard-pictures-XXXXXX").string();
        if (!ec && ::mkdtemp(tmpl.data()))
            path = tmpl;
        else
            error = "no scratch folder under the temporary folder";
    }
    ~scratch() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    bool put(const std::string& name, const std::string& bytes, std::string& error) const {
        std::error_code ec;
        fs::create_directories(fs::path(path + "/" + name).parent_path(), ec);
        std::ofstream f(path + "/" + name, std::ios::binary);
        f << bytes;
        if (!f.flush()) error = "could not write " + name + " in the scratch folder";
        return bool(f);
    }

    std::string path;
};

// Runs the program in folder (the current folder for the run), from the
// built-in form, with the command-line words args, pressing keys one by
// one as it waits for them. Returns the screen as it stands when the keys have run out; after that
// every wait is answered Esc, which ends fields, boxes and prompts (as
// no), so the run ends.
screen_model run_session(const std::string& folder, std::vector<std::string> args, const std::vector<int>& keys,
                         std::string& error) {
    std::error_code ec;
    const fs::path before = fs::current_path(ec);
    if (!ec) fs::current_path(folder, ec);
    if (ec) {
        error = "cannot make the scratch folder current: " + ec.message();
        return {};
    }
    headless_console console;
    headless_backend& backend = console.keys();
    for (int k : keys) backend.push(k);
    screen_model shot{};
    bool taken = false;
    backend.on_wait = [&](const screen_model& s) {
        if (!taken && backend.pending() == 0) {
            shot = s;
            taken = true;
        }
    };

    const std::string settings = folder + "/pitcard.CFG";
    form_rec = default_form();
    program_start(parse_command_line(args, nullptr).names, settings);
    while (run_hotlap_cycle().another) {
    }
    program_end(settings);
    form_rec = default_form();
    fs::remove(settings, ec);  // each run starts from the built-in form
    fs::current_path(before, ec);
    return shot;
}

// What a picture's screen must show, so that a change of keys or look
// that leaves a session somewhere else fails here instead of drawing the
// wrong moment. 1-based column and row, as on the console.
std::string text_at(const screen_model& s, int col, int row, int len) {
    std::string out;
    for (int c = col; c < col + len; ++c) out += char(s.cells[row - 1][c - 1].ch);
    return out;
}
uint8_t attr_at(const screen_model& s, int col, int row) { return s.cells[row - 1][col - 1].attr; }

bool form_shown(const screen_model& s) {
    return text_at(s, 9, 11, 15) == "Control Method:" && attr_at(s, 9, 11) == 112 && text_at(s, 25, 11, 5) == "Wheel" &&
           text_at(s, 25, 8, 8) == "1:18.532";
}

bool help_shown(const screen_model& s) {
    return s.cells[3][15] == cell{201, 79} && text_at(s, 34, 6, 13) == "PITCARD v1.00";
}

// The box grown to the longest name, scrolled (the first name is off the
// list), the highlight on the bottom line and the thumb inside the track,
// away from both of its ends.
bool selector_shown(const screen_model& s) {
    size_t longest = 0;
    for (const char* name : hotlap_folder) longest = std::max(longest, std::strlen(name));
    const selector_box b = selector_box_for(longest);
    bool thumb_inside = false;
    for (int row = 13; row <= 20; ++row) thumb_inside |= s.cells[row - 1][b.bar_col() - 1].ch == 219;
    return b.right > selector_right && s.cells[7][b.right - 1] == cell{187, 56} &&
           text_at(s, 32, 9, 12) == "Hotlap Files" && text_at(s, 33, 11, 7) != "GP2BEL1" && attr_at(s, 33, 22) == 7 &&
           thumb_inside;
}

// What the example lap's form is given, field by field; every other field
// is accepted as offered (the file names, the circuit and lap time as
// derived).
struct answer {
    const char* field;
    const char* text;  // typed into a text field
    int rights;        // Right presses on a choice
};
constexpr answer answers[] = {
    {"performance", nullptr, 1},    // Yes
    {"control", nullptr, 3},        // Wheel
    {"steering_help", nullptr, 1},  // Off
    {"opposite_lock_help", nullptr, 1},
    {"throttle_help", nullptr, 1},
    {"driver", "Ann Driver", 0},
    {"email", "ann.driver@example.com", 0},
    {"url", "http://www.example.com/hotlaps/", 0},
    {"comment", "Dry track, full tank, no helps.", 0},
};

// The keys of the form from its first field: each field's answer and
// Enter, up to the field named stop, which gets its answer only.
std::vector<int> form_keys(std::string_view stop = {}) {
    std::vector<int> keys;
    for (const form_field* f : fields_on_form()) {
        for (const answer& a : answers) {
            if (a.field != std::string_view(f->name)) continue;
            for (const char* c = a.text; c && *c; ++c) keys.push_back(static_cast<unsigned char>(*c));
            keys.insert(keys.end(), a.rights, key_right);
        }
        if (stop == f->name) break;
        keys.push_back(key_enter);
    }
    return keys;
}

}  // namespace

std::vector<picture_file> make_pictures(const std::string& examples, std::string& error) {
    error.clear();
    std::vector<picture_file> out;

    // What a hotlap holds does not matter to the form: the example's
    // stand-in goes into every folder.
    const std::string recording = read_whole(examples + "/" + hotlap);
    const std::string example_setup = read_whole(examples + "/" + setup);
    if (recording.empty() || example_setup.size() < 84) {
        error = "no " + std::string(hotlap) + " and " + setup + " in " + examples;
        return {};
    }
    scratch lap(error);
    if (lap.path.empty()) return {};
    if (!lap.put(example_args[0], recording, error) || !lap.put(example_args[1], example_setup, error)) return {};

    auto picture = [&](const char* name, const screen_model& shot, bool (*shown)(const screen_model&),
                       const char* title) {
        if (!error.empty()) return false;
        if (!shown(shot)) {
            error = std::string("the session for ") + name +
                    " did not end where its picture belongs; its keys in tools/picture_sessions.cpp need a look";
            return false;
        }
        out.push_back({name, screen_svg(shot, title)});
        return true;
    };

    // The form a few fields in, the control method being chosen.
    if (!picture("form.svg", run_session(lap.path, example_args, form_keys("control"), error), form_shown,
                 "Pitcard Creator: the entry form, the control method being chosen"))
        return {};

    // F1 on the first field.
    if (!picture("help.svg", run_session(lap.path, example_args, {key_f1}, error), help_shown,
                 "Pitcard Creator: the help box (F1) over the form"))
        return {};

    // F2 on the hotlap row over a folder of hot laps, scrolled four lines.
    scratch season(error);
    if (season.path.empty()) return {};
    for (const char* name : hotlap_folder)
        if (!season.put(name, recording, error)) return {};
    std::vector<int> browse = {key_f2};
    browse.insert(browse.end(), 15, key_down);
    if (!picture("selector.svg", run_session(season.path, {}, browse, error), selector_shown,
                 "Pitcard Creator: the file selector (F2) over a folder of hot laps"))
        return {};

    // The whole form, then the Pitcard.
    std::vector<int> whole = form_keys();
    whole.insert(whole.end(), {'y', 'n', 'n'});  // Pitcard, no ZIP, no other hotlap
    run_session(lap.path, example_args, whole, error);
    if (!error.empty()) return {};
    const std::string pitcard = read_whole(lap.path + "/examples/" + sheet);
    if (pitcard.empty()) {
        error = std::string("the run wrote no ") + sheet;
        return {};
    }
    for (const char* line : {"Control: Wheel\r\n", "Throttle Help: Off\r\n", "Url: http://www.example.com/hotlaps/\r\n",
                             "\r\nDry track, full tank, no helps.\r\n", "Wings:  14F/12R"})
        if (pitcard.find(line) == std::string::npos) {
            error = std::string("the example Pitcard's session did not fill the form as meant (no \"") + line +
                    "\"); its keys in tools/picture_sessions.cpp need a look";
            return {};
        }
    out.push_back({"example.HTA", pitcard});
    return out;
}
