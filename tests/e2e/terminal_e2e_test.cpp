// The real program under what a user's system can throw at it: signals at
// every kind of wait, a terminal too small or resized under a box, TERM
// missing or strange, and file names that no form would expect. It must
// leave the terminal usable, keep the settings file unless it ends
// normally, and never run or change anything it was not asked to.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <map>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "pitcard_e2e.h"

namespace {

// Line mode, echo, visible cursor, the normal screen back.
::testing::AssertionResult terminal_sane(const pty_terminal& t) {
    termios tio{};
    if (!t.modes(tio)) return ::testing::AssertionFailure() << "pty modes unreadable";
    if (!(tio.c_lflag & ICANON)) return ::testing::AssertionFailure() << "left without line mode";
    if (!(tio.c_lflag & ECHO)) return ::testing::AssertionFailure() << "left without echo";
    if (!t.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
    if (t.altscreen()) return ::testing::AssertionFailure() << "left on the alternate screen";
    return ::testing::AssertionSuccess();
}

// Every mode as a fresh terminal has it (flow control and the quit
// character included), the cursor shown in the terminal's own shape, the
// normal screen back.
::testing::AssertionResult terminal_as_found(const pty_terminal& t) {
    termios now{}, fresh{};
    if (!t.modes(now) || !fresh_pty_modes(fresh)) return ::testing::AssertionFailure() << "pty modes unreadable";
    if (now.c_iflag != fresh.c_iflag) return ::testing::AssertionFailure() << "input modes left changed";
    if (now.c_oflag != fresh.c_oflag) return ::testing::AssertionFailure() << "output modes left changed";
    if (now.c_lflag != fresh.c_lflag) return ::testing::AssertionFailure() << "local modes left changed";
    if (std::memcmp(now.c_cc, fresh.c_cc, sizeof now.c_cc) != 0)
        return ::testing::AssertionFailure() << "control characters left changed";
    if (!t.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
    if (t.cursor_shape() != 1) return ::testing::AssertionFailure() << "cursor left in shape " << t.cursor_shape();
    if (t.altscreen()) return ::testing::AssertionFailure() << "left on the alternate screen";
    return ::testing::AssertionSuccess();
}

// Whether the bytes hold a cursor shape (DECSCUSR: Esc [ digits space q).
bool has_cursor_shape(const std::string& out) {
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9') ++i;
        if (out.compare(i, 2, " q") == 0) return true;
    }
    return false;
}

// A settings image the program would never write itself.
std::string stored_settings() {
    return record_image({{"driver", "Stored Driver"},
                         {"circuit", 5},
                         {"steering_help", 2},
                         {"opposite_lock_help", 2},
                         {"throttle_help", 2}});
}

// Every file of the folder with its content.
std::map<std::string, std::string> folder_files(const std::string& dir) {
    std::map<std::string, std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out[n] = read_file(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// The first cell where two screens differ, for failure messages.
std::string first_difference(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return "cell " + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ": " +
                   std::to_string(a[i].first) + "/" + std::to_string(a[i].second) + " vs " +
                   std::to_string(b[i].first) + "/" + std::to_string(b[i].second);
    return a.size() == b.size() ? "none" : "sizes differ";
}

bool help_box_shown(const pty_terminal& t) { return t.text(34, 6, 13) == "PITCARD v1.00"; }
bool selector_shown(const pty_terminal& t) { return t.text(32, 9, 12) == "Hotlap Files"; }

// The notice that the terminal is smaller than 80x24, on any row.
bool size_notice_shown(const pty_terminal& t) {
    for (int row = 1; row <= t.rows(); ++row)
        if (t.text(1, row).find("80x24") != std::string::npos) return true;
    return false;
}

// Opens a box with key over a settled screen, shrinks the terminal to
// small (the size notice shows) and grows it to big; the box must come
// back cell for cell. *under gets the screen from before the box.
::testing::AssertionResult box_survives_resize(pty_terminal& t, std::string_view key,
                                               bool (*shown)(const pty_terminal&), std::pair<int, int> small,
                                               std::pair<int, int> big, std::vector<std::pair<int, int>>* under) {
    if (!t.wait_idle()) return ::testing::AssertionFailure() << "never idle before the box";
    *under = t.block(1, 1, 80, 25);
    t.send(key);
    if (!t.wait_for([&] { return shown(t); })) return ::testing::AssertionFailure() << "no box\n" << t.dump();
    if (!t.wait_idle()) return ::testing::AssertionFailure() << "never idle with the box";
    const auto with_box = t.block(1, 1, 80, 25);
    t.resize(small.first, small.second);
    if (!t.wait_for([&] { return size_notice_shown(t); }))
        return ::testing::AssertionFailure() << "no size notice at " << small.first << "x" << small.second << "\n"
                                             << t.dump();
    t.resize(big.first, big.second);
    if (!t.wait_for([&] { return t.block(1, 1, 80, 25) == with_box; }))
        return ::testing::AssertionFailure() << "box not back at " << big.first << "x" << big.second << "\n"
                                             << t.dump() << first_difference(t.block(1, 1, 80, 25), with_box);
    return ::testing::AssertionSuccess();
}

// Esc through every field until the prompt waits: Esc leaves a field
// without changing it, and (unlike Enter) never opens the file lookup. A
// lone Esc is only taken once the wait for a longer sequence is over, so
// each one is sent only after the last has moved the form on.
bool escape_to_prompt(pty_terminal& t, std::string_view prompt, int max_keys = 40) {
    if (!t.wait_for([&] { return main_screen_painted(t); })) return false;
    for (int i = 0; i <= max_keys; ++i) {
        if (!t.wait_idle()) return false;
        if (prompt_waiting(t, prompt)) return true;
        if (i == max_keys) break;
        const auto before = t.block(1, 1, 80, 25);
        const int col = t.cursor_col(), row = t.cursor_row();
        t.send(key_bytes::esc);
        if (!t.wait_for(
                [&] { return t.block(1, 1, 80, 25) != before || t.cursor_col() != col || t.cursor_row() != row; }))
            return false;
    }
    return false;
}

struct TerminalE2E : ::testing::Test {
    pitcard_session s;
    std::string settings_before;

    void SetUp() override {
        ASSERT_TRUE(s.ready());
        settings_before = stored_settings();
        ASSERT_TRUE(write_file(s.settings_file(), settings_before));
        ASSERT_TRUE(write_file(s.dir().file("LAP1.HLA"), "hotlap"));
    }
};

}  // namespace

TEST_F(TerminalE2E, SignalsAtEveryWaitLeaveTheTerminalSaneAndTheSettingsAsTheyWere) {
    enum place { at_form, at_prompt, in_help, in_selector };
    struct where {
        const char* name;
        place p;
    };
    const where places[] = {{"form", at_form}, {"prompt", at_prompt}, {"help box", in_help}, {"selector", in_selector}};
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (const where& w : places)
        for (int sig : signals) {
            SCOPED_TRACE(std::string(w.name) + ", signal " + std::to_string(sig));
            ASSERT_TRUE(write_file(s.settings_file(), settings_before));
            const auto files_before = folder_files(s.dir().path());
            pty_terminal& t = s.start();
            ASSERT_TRUE(t.started()) << t.error();
            ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
            ASSERT_TRUE(t.wait_idle());
            switch (w.p) {
            case at_form: break;
            case at_prompt: ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump(); break;
            case in_help:
                ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
                t.send(key_bytes::f1);
                ASSERT_TRUE(t.wait_for([&] { return help_box_shown(t); })) << t.dump();
                break;
            case in_selector:
                t.send(key_bytes::f2);
                ASSERT_TRUE(t.wait_for([&] { return selector_shown(t); })) << t.dump();
                break;
            }
            ASSERT_TRUE(t.wait_idle());
            t.signal(sig);
            ASSERT_TRUE(t.wait_exit()) << t.dump();
            EXPECT_TRUE(terminal_sane(t));
            EXPECT_EQ(folder_files(s.dir().path()), files_before) << "a file was written or left behind";
        }
}

TEST_F(TerminalE2E, SuspendAndContinueAtTheFormAndInsideTheBoxesChangesNothing) {
    enum place { at_form, in_help, in_selector };
    for (place p : {at_form, in_help, in_selector}) {
        SCOPED_TRACE(int(p));
        pty_terminal& t = s.start();
        ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
        ASSERT_TRUE(t.wait_idle());
        if (p == in_help) t.send(key_bytes::f1);
        if (p == in_selector) t.send(key_bytes::f2);
        ASSERT_TRUE(t.wait_for([&] { return p == at_form || (p == in_help ? help_box_shown(t) : selector_shown(t)); }))
            << t.dump();
        ASSERT_TRUE(t.wait_idle());
        const auto before = t.block(1, 1, 80, 25);
        const int col = t.cursor_col(), row = t.cursor_row();
        const bool shown = t.cursor_visible();
        const size_t written = t.output_bytes();
        t.signal(SIGTSTP);
        t.signal(SIGCONT);
        // The terminal was handed back and taken again: the program wrote
        // (its restore and a full repaint) and the screen is as it was.
        ASSERT_TRUE(t.wait_for([&] { return t.output_bytes() > written + 2000; })) << t.output_bytes() - written;
        ASSERT_TRUE(t.wait_idle());
        // (Where a hidden cursor rests does not matter.)
        ASSERT_TRUE(t.wait_for([&] {
            return t.block(1, 1, 80, 25) == before && t.cursor_visible() == shown &&
                   (!shown || (t.cursor_col() == col && t.cursor_row() == row));
        })) << t.dump()
            << first_difference(t.block(1, 1, 80, 25), before);
        t.signal(SIGTERM);
        ASSERT_TRUE(t.wait_exit());
        EXPECT_TRUE(terminal_sane(t));
        EXPECT_EQ(read_file(s.settings_file()), settings_before);
    }
}

TEST_F(TerminalE2E, CtrlCAndSuspendAtAPrompt) {
    // Ctrl-C typed at the keyboard ends the run like SIGINT.
    {
        pty_terminal& t = s.start();
        ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
        t.send(key_bytes::ctrl_c);
        ASSERT_TRUE(t.wait_exit()) << t.dump();
        EXPECT_TRUE(terminal_sane(t));
        EXPECT_EQ(read_file(s.settings_file()), settings_before);
    }
    // Suspended and continued, the program carries on where it was and the
    // prompt still takes its answer; the settings are saved only at the end.
    pty_terminal& t = s.start();
    ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
    t.signal(SIGTSTP);
    t.signal(SIGCONT);
    ASSERT_TRUE(t.wait_idle());
    ASSERT_TRUE(t.wait_for([&] { return prompt_waiting(t, sheet_prompt) && main_screen_painted(t); })) << t.dump();
    EXPECT_EQ(read_file(s.settings_file()), settings_before);
    ASSERT_TRUE(finish_run(t)) << t.dump();
    EXPECT_TRUE(terminal_sane(t));
    EXPECT_EQ(read_file(s.settings_file()).size(), settings_before.size());
}

TEST_F(TerminalE2E, TooSmallTerminalThenResizesUnderTheHelpBoxAndTheSelector) {
    pty_options small;
    small.cols = 60;
    small.rows = 20;
    pty_terminal& t = s.start({}, small);
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(t.wait_for([&] { return size_notice_shown(t); })) << t.dump();
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();

    // The selector over the first field, through a shrink and a growth.
    std::vector<std::pair<int, int>> form;
    ASSERT_TRUE(box_survives_resize(t, key_bytes::f2, selector_shown, {70, 20}, {100, 30}, &form));
    t.send(key_bytes::esc);
    ASSERT_TRUE(t.wait_for([&] { return t.block(1, 1, 80, 25) == form; })) << t.dump();

    // The help box over a prompt, likewise.
    ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
    std::vector<std::pair<int, int>> prompt;
    ASSERT_TRUE(box_survives_resize(t, key_bytes::f1, help_box_shown, {79, 24}, {80, 25}, &prompt));
    t.send("x");  // closes the box and reaches nobody
    ASSERT_TRUE(t.wait_for([&] { return t.block(1, 1, 80, 25) == prompt && prompt_waiting(t, sheet_prompt); }))
        << t.dump();
    ASSERT_TRUE(finish_run(t)) << t.dump();
    EXPECT_TRUE(terminal_sane(t));
}

TEST_F(TerminalE2E, MissingDumbOrUnknownTermGivesAMessageOrAWorkingScreen) {
    const char* const terms[] = {"TERM", "TERM=dumb", "TERM=no-such-terminal-type", "TERM="};
    for (const char* term : terms) {
        SCOPED_TRACE(term);
        pty_options opt;
        opt.env = {term};
        pty_terminal& t = s.start({}, opt);
        ASSERT_TRUE(t.started()) << t.error();
        ASSERT_TRUE(t.wait_for([&] {
            return t.output().find("pitcard: ") != std::string::npos || main_screen_painted(t);
        })) << t.dump();
        if (!main_screen_painted(t)) {
            // The reason, on one line, and status 2.
            ASSERT_TRUE(t.wait_exit());
            EXPECT_EQ(t.exit_code(), 2);
            EXPECT_NE(t.output().find("pitcard: "), std::string::npos) << t.dump();
            EXPECT_EQ(t.output().find("\x1b["), std::string::npos) << "escape codes sent to a terminal not set up";
        } else {
            ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
            ASSERT_TRUE(finish_run(t)) << t.dump();
            EXPECT_TRUE(terminal_sane(t));
            ASSERT_TRUE(write_file(s.settings_file(), settings_before));
        }
        EXPECT_EQ(read_file(s.settings_file()), settings_before);
    }
}

TEST_F(TerminalE2E, OddNamesRunNothingAndChangeOnlyTheSheetArchiveAndSettings) {
    const std::string shell = "a b;touch PWNED1;`touch PWNED2`$(touch PWNED3)|touch PWNED4&>x<y'\"\\";
    struct name_case {
        const char* what;
        std::string hotlap, setup;
        // Refused before the terminal is touched: a control character.
        bool refused = false;
        // Names the settings' image cannot hold whole: kept in its tail.
        bool tail = false;
    };
    // clang-format off
    const name_case cases[] = {
        {"one character", "L", "S"},
        {"79 characters", std::string(75, 'H') + ".HLA", std::string(75, 'S') + ".CSA"},
        {"80 characters", std::string(76, 'H') + ".HLA", std::string(76, 'S') + ".CSA", false, true},
        {"300 characters", std::string(296, 'H') + ".HLA", std::string(300, 's'), false, true},
        {"spaces", "MY HOT LAP.HLA", "MY  SETUP .CSA"},
        {"shell characters", shell + ".HLA", shell},
        {"invalid UTF-8", "LAP\xff\xfe\xc3.HLA", "\x80\xc0\xaf.CSA", false, true},
        {"outside code page 437", "\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x8f\x81.HLA", "\xe2\x82\xac\xe2\x84\xa2.CSA", false, true},
        {"control characters", "LAP\r\n\x1b[2J.HLA", "\x07\x08\x7f", true},
    };
    // clang-format on
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(s.settings_file(), settings_before));
        const auto before = folder_files(s.dir().path());

        pty_terminal& t = s.start({c.hotlap, c.setup});
        ASSERT_TRUE(t.started()) << t.error();
        if (c.refused) {
            ASSERT_TRUE(t.wait_exit()) << t.dump();
            EXPECT_EQ(t.exit_code(), 2);
            EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the terminal was taken over";
            EXPECT_EQ(folder_files(s.dir().path()), before);
            continue;
        }
        ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
        t.send("y");
        ASSERT_TRUE(t.wait_for([&] { return prompt_waiting(t, zip_prompt); })) << t.dump();
        t.send("y");
        ASSERT_TRUE(t.wait_for([&] { return prompt_waiting(t, another_prompt); })) << t.dump();
        t.send("n");
        ASSERT_TRUE(t.wait_exit()) << t.dump();
        // There is no hotlap to pack, so the ZIP is not written.
        EXPECT_EQ(t.exit_code(), 1);
        EXPECT_TRUE(terminal_sane(t));

        auto after = folder_files(s.dir().path());
        const std::string settings_name = s.settings_file().substr(s.dir().path().size() + 1);
        // Every file that was there is unchanged, except the settings.
        for (const auto& [name, bytes] : before) {
            if (name == settings_name) continue;
            ASSERT_TRUE(after.count(name)) << name << " is gone";
            EXPECT_EQ(after[name], bytes) << name << " changed";
        }
        if (c.tail) {
            EXPECT_GT(after[settings_name].size(), settings_before.size());
        } else {
            EXPECT_EQ(after[settings_name].size(), settings_before.size());
        }
        // At most a sheet and an archive are new; nothing ran.
        int added = 0;
        for (const auto& [name, bytes] : after) {
            EXPECT_EQ(name.find("PWNED"), std::string::npos) << "a name was run as a command";
            if (!before.count(name)) {
                ++added;
                EXPECT_TRUE(name.size() >= 4 && (name.compare(name.size() - 4, 4, ".ZIP") == 0 ||
                                                 bytes.find("Pitcard for") != std::string::npos))
                    << "unexpected new file " << name;
            }
        }
        EXPECT_LE(added, 2);
        for (const auto& [name, bytes] : after)
            if (!before.count(name)) std::remove(s.dir().file(name).c_str());
    }
}

TEST_F(TerminalE2E, EverySignalThatEndsTheProgramHandsTheTerminalBackAndEndsItByThatSignal) {
    // Sent from outside, the faults too. No core files in the folder.
    const int signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGALRM,  SIGUSR1,      SIGUSR2,   SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGPWR,   SIGIO,        SIGSTKFLT, SIGABRT,
                           SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    pty_options opt;
    opt.limits = {{RLIMIT_CORE, 0}};
    for (int sig : signals) {
        SCOPED_TRACE("signal " + std::to_string(sig) + " " + strsignal(sig));
        const auto files_before = folder_files(s.dir().path());
        pty_terminal& t = s.start({}, opt);
        ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
        ASSERT_TRUE(t.wait_idle());
        t.signal(sig);
        ASSERT_TRUE(t.wait_exit()) << t.dump();
        EXPECT_EQ(t.exit_signal(), sig) << "wait status " << t.wait_status();
        EXPECT_TRUE(terminal_as_found(t));
        EXPECT_EQ(folder_files(s.dir().path()), files_before) << "a file was written or left behind";
    }
}

TEST_F(TerminalE2E, SignalsIgnoredAtStartOrThatOnlyMakeAWriteFailLeaveTheRunGoingOn) {
    struct signal_case {
        int sig;
        bool ignored_at_start;
    };
    const signal_case cases[] = {{SIGPIPE, false}, {SIGXFSZ, false}, {SIGHUP, true},
                                 {SIGTERM, true},  {SIGUSR1, true},  {SIGABRT, true}};
    for (const signal_case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.sig) + (c.ignored_at_start ? ", ignored at start" : ""));
        pty_options opt;
        if (c.ignored_at_start) opt.ignored_signals = {c.sig};
        pty_terminal& t = s.start({}, opt);
        ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
        ASSERT_TRUE(t.wait_idle());
        const auto before = t.block(1, 1, 80, 25);
        t.signal(c.sig);
        ASSERT_TRUE(t.wait_idle()) << "the program ended";
        EXPECT_EQ(t.block(1, 1, 80, 25), before);
        ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
        ASSERT_TRUE(finish_run(t)) << t.dump();
        EXPECT_TRUE(terminal_as_found(t));
        ASSERT_TRUE(write_file(s.settings_file(), settings_before));
    }
}

TEST_F(TerminalE2E, AWriteOverTheFileSizeLimitFailsAndTheRunGoesOnToItsEnd) {
    // Room for the settings (556 bytes), not for a Pitcard with its setup
    // table (some 1700).
    constexpr rlim_t limit = 1000;
    pty_options opt;
    opt.limits = {{RLIMIT_FSIZE, limit}};
    ASSERT_TRUE(write_file(s.dir().file("LAP1.CSA"), std::string(84, '\x10')));
    pty_terminal& t = s.start({"LAP1.HLA", "LAP1.CSA"}, opt);
    ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", zip_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", another_prompt)) << t.dump();
    t.send("n");
    ASSERT_TRUE(t.wait_exit()) << t.dump();
    EXPECT_EQ(t.exit_signal(), 0);
    EXPECT_GE(t.exit_code(), 0);  // an ordinary end; whether it reports the failed write is its own business
    EXPECT_TRUE(terminal_as_found(t));
    EXPECT_LE(read_file(s.dir().file("LAP1.HTA")).size(), limit);
    EXPECT_EQ(read_file(s.settings_file()).size(), settings_before.size());
}

TEST_F(TerminalE2E, StoppedAndContinuedTheProgramTakesItsModesBackAndKeysAreKeysAgain) {
    // Under a shell with job control: Ctrl-Z typed, or SIGSTOP from another
    // shell, which no program sees coming; either way the shell takes the
    // terminal back in its own line mode with echo, and `fg` continues the
    // program. Without such a shell the system does not stop the program
    // at all on Ctrl-Z: it must not be left without its terminal then.
    enum how { ctrl_z, sigstop, ctrl_z_no_shell };
    struct stop_case {
        const char* what;
        how h;
    };
    const stop_case cases[] = {
        {"Ctrl-Z and fg", ctrl_z}, {"SIGSTOP from outside and fg", sigstop}, {"Ctrl-Z, no shell", ctrl_z_no_shell}};
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.what);
        pty_options opt;
        opt.job_control = c.h != ctrl_z_no_shell;
        pty_terminal& t = s.start({"LAP1.HLA"}, opt);
        ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
        ASSERT_TRUE(t.wait_idle());
        const auto before = t.block(1, 1, 80, 25);
        const int col = t.cursor_col(), row = t.cursor_row();
        const size_t written = t.output_bytes();
        if (c.h == sigstop)
            t.signal(SIGSTOP);
        else
            t.send("\x1a");
        if (c.h != ctrl_z_no_shell) {
            ASSERT_TRUE(t.wait_stopped()) << t.dump();
            // The shell sees the stop after the system does: wait for it
            // to take the terminal back in its own modes.
            ASSERT_TRUE(t.wait_for([&] {
                termios now{};
                return t.modes(now) && (now.c_lflag & ECHO);
            })) << "the shell has not taken the terminal";
            if (c.h == ctrl_z) {
                EXPECT_FALSE(t.altscreen()) << "suspended on the program's screen";
            }
            t.foreground();
        }
        // Modes taken again, the screen painted again.
        ASSERT_TRUE(t.wait_for([&] {
            termios now{};
            return t.modes(now) && !(now.c_lflag & (ICANON | ECHO)) && t.output_bytes() > written + 2000;
        })) << t.dump();
        ASSERT_TRUE(wait_settled(t,
                                 [&] {
                                     return t.block(1, 1, 80, 25) == before && t.altscreen() && t.cursor_col() == col &&
                                            t.cursor_row() == row;
                                 }))
            << t.dump() << first_difference(t.block(1, 1, 80, 25), before);
        // An arrow is decoded again, and nothing is echoed.
        t.send(key_bytes::left);
        ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_col() == col - 1 && t.cursor_row() == row; })) << t.dump();
        EXPECT_EQ(t.block(1, 1, 80, 25), before) << first_difference(t.block(1, 1, 80, 25), before);
        ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
        ASSERT_TRUE(finish_run(t)) << t.dump();
        EXPECT_TRUE(terminal_as_found(t));
    }
}

TEST_F(TerminalE2E, FlowControlAndQuitKeysAreOrdinaryKeysThatDoNothing) {
    pty_terminal& t = s.start({"LAP1.HLA"});
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
    ASSERT_TRUE(t.wait_idle());
    const auto before = t.block(1, 1, 80, 25);
    const int col = t.cursor_col(), row = t.cursor_row();
    // Ctrl-S would freeze the output: the Left after it would never show.
    t.send("\x13");
    ASSERT_TRUE(t.wait_idle());
    t.send(key_bytes::left);
    ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_col() == col - 1 && t.cursor_row() == row; })) << t.dump();
    // Ctrl-\ would end the run, Ctrl-Q is the other half of Ctrl-S.
    t.send("\x1c\x11");
    ASSERT_TRUE(t.wait_idle()) << "the program ended";
    EXPECT_EQ(t.block(1, 1, 80, 25), before) << first_difference(t.block(1, 1, 80, 25), before);
    EXPECT_EQ(t.cursor_col(), col - 1);
    ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(finish_run(t)) << t.dump();
    EXPECT_TRUE(terminal_as_found(t));
}

TEST_F(TerminalE2E, InputAndOutputOnDifferentTerminalsAreRefused) {
    pty_options opt;
    opt.stdin_other_terminal = true;
    pty_terminal& t = s.start({}, opt);
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(t.wait_exit()) << t.dump();
    EXPECT_EQ(t.exit_code(), 2);
    EXPECT_EQ(t.output(), "pitcard: standard input and standard output are not the same terminal\r\n");
    EXPECT_EQ(read_file(s.settings_file()), settings_before);

    // The same terminal under its other name is the same terminal.
    opt.stdin_other_terminal = false;
    opt.stdin_dev_tty = true;
    pty_terminal& same = s.start({}, opt);
    ASSERT_TRUE(escape_to_prompt(same, sheet_prompt)) << same.dump();
    ASSERT_TRUE(finish_run(same)) << same.dump();
    EXPECT_TRUE(terminal_as_found(same));
}

TEST_F(TerminalE2E, TheCursorShapeIsTheProgramsWhereTheTerminalDescribesItAndTheTerminalsOwnAfterwards) {
    // libvterm's shapes: 1 block (its own), 2 underline.
    struct term_case {
        const char* term;
        bool shapes;  // the description has Ss
    };
    const term_case terms[] = {{"xterm-256color", true}, {"tmux-256color", true}, {"screen-256color", false}};
    enum way_out { normal_end, by_signal };
    for (const term_case& c : terms)
        for (way_out way : {normal_end, by_signal}) {
            SCOPED_TRACE(std::string(c.term) + (way == normal_end ? ", normal end" : ", SIGTERM"));
            pty_options opt;
            opt.env = {std::string("TERM=") + c.term};
            opt.job_control = true;
            pty_terminal& t = s.start({"LAP1.HLA"}, opt);
            ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
            ASSERT_TRUE(t.wait_idle());
            // The text field's underline cursor.
            EXPECT_TRUE(t.cursor_visible());
            EXPECT_EQ(t.cursor_shape(), c.shapes ? 2 : 1);
            if (c.shapes) {
                // Suspended: the terminal's own shape; back: the program's.
                t.send("\x1a");
                ASSERT_TRUE(t.wait_stopped()) << t.dump();
                EXPECT_EQ(t.cursor_shape(), 1);
                t.foreground();
                ASSERT_TRUE(wait_settled(t, [&] { return t.altscreen() && t.cursor_shape() == 2; })) << t.dump();
            }
            if (way == normal_end) {
                ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
                ASSERT_TRUE(finish_run(t)) << t.dump();
            } else {
                t.signal(SIGTERM);
                ASSERT_TRUE(t.wait_exit()) << t.dump();
                EXPECT_EQ(t.exit_signal(), SIGTERM);
            }
            EXPECT_TRUE(terminal_as_found(t));
            // Never a shape the description does not name.
            EXPECT_EQ(has_cursor_shape(t.output()), c.shapes);
            ASSERT_TRUE(write_file(s.settings_file(), settings_before));
        }
}

TEST_F(TerminalE2E, AnEndingSignalWhileTheTerminalTakesNoOutputStillEndsTheRunWithTheModesBack) {
    // A reader that stopped reading, or a full pseudo-terminal: output
    // stopped on the terminal's side, so every write to it waits.
    pty_terminal& t = s.start();
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
    ASSERT_TRUE(t.wait_idle());
    const int terminal = open(ptsname(t.master_fd()), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    t.signal(SIGTERM);
    const bool ended = t.wait_exit(5000);
    tcflow(terminal, TCOON);
    close(terminal);
    ASSERT_TRUE(ended) << "the handler waits on the terminal";
    EXPECT_EQ(t.exit_signal(), SIGTERM);
    // The screen's bytes may not have got through; the modes did.
    termios now{}, fresh{};
    ASSERT_TRUE(t.modes(now) && fresh_pty_modes(fresh));
    EXPECT_EQ(now.c_iflag, fresh.c_iflag);
    EXPECT_EQ(now.c_lflag, fresh.c_lflag);
    EXPECT_EQ(std::memcmp(now.c_cc, fresh.c_cc, sizeof now.c_cc), 0);
    EXPECT_EQ(read_file(s.settings_file()), settings_before);
}

TEST_F(TerminalE2E, ANonBlockingTerminalSlowToTakeOutputGetsEveryPaintAndTheEndWhole) {
    // The terminal's descriptor left non-blocking by another program, and
    // output stopped on the terminal's side a while, as on a slow link:
    // what the program writes meanwhile reaches the screen once it flows.
    pty_options opt;
    opt.nonblocking = true;
    pty_terminal& t = s.start({}, opt);
    ASSERT_TRUE(escape_to_prompt(t, sheet_prompt)) << t.dump();
    const int terminal = open(ptsname(t.master_fd()), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    struct stalled_key {
        const char* name;
        std::string_view key;
    };
    const stalled_key keys[] = {{"help box", key_bytes::f1}, {"help box closed", key_bytes::esc}};
    for (const stalled_key& k : keys) {
        SCOPED_TRACE(k.name);
        const auto before = t.block(1, 1, 80, 25);
        ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
        t.send(k.key);
        ASSERT_TRUE(t.wait_idle());  // the key taken, its paint on its way
        ASSERT_EQ(tcflow(terminal, TCOON), 0);
        const bool help = k.key == key_bytes::f1;
        ASSERT_TRUE(wait_settled(t, [&] {
            return help ? help_box_shown(t) : !help_box_shown(t) && prompt_waiting(t, sheet_prompt);
        })) << t.dump();
        EXPECT_NE(t.block(1, 1, 80, 25), before);
    }
    ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
    ASSERT_TRUE(t.wait_idle());
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    t.send("n");
    (void)t.wait_idle();  // waiting for the terminal to take the end, or gone
    ASSERT_EQ(tcflow(terminal, TCOON), 0);
    close(terminal);
    ASSERT_TRUE(t.wait_exit()) << t.dump();
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_TRUE(terminal_as_found(t));
    EXPECT_NE(t.output().find(closing_text), std::string::npos);
}

TEST_F(TerminalE2E, ASuspendedRunKilledFromTheShellLeavesTheShellsScreenAlone) {
    // As `kill %1` does: SIGTERM, then SIGCONT so the job can take it.
    pty_options opt;
    opt.job_control = true;
    pty_terminal& t = s.start({}, opt);
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
    ASSERT_TRUE(t.wait_idle());
    t.send("\x1a");
    ASSERT_TRUE(t.wait_stopped()) << t.dump();
    ASSERT_TRUE(terminal_as_found(t));
    const size_t written = t.output_bytes();
    t.signal(SIGTERM);
    t.signal(SIGCONT);
    ASSERT_TRUE(t.wait_exit()) << t.dump();
    EXPECT_EQ(t.exit_signal(), SIGTERM);
    // Handed back once, at the suspension; nothing after.
    EXPECT_EQ(t.output_bytes(), written) << t.output().substr(written);
    EXPECT_TRUE(terminal_as_found(t));
    EXPECT_EQ(read_file(s.settings_file()), settings_before);
}
