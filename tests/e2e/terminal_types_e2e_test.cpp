// Any terminal a player opens: a type the system does not describe gets
// the form drawn as on an xterm and a note after the run; in a root
// without any terminfo the program's own descriptions of the common types
// draw it; "dumb", "unknown" and no type at all are refused; on a terminal
// whose last cell would scroll the screen, that cell is painted too.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pitcard_e2e.h"

namespace {

// Where the terminal library looks for descriptions, besides $TERMINFO,
// $TERMINFO_DIRS and ~/.terminfo.
constexpr const char* terminfo_folders = "/etc/terminfo /lib/terminfo /usr/share/terminfo /usr/lib/terminfo";

// The program in a mount namespace of its own where every terminfo folder
// is an empty one and the environment names none: a root without a
// terminfo database, as in a small container.
pty_options without_terminfo(const pitcard_session& s, const std::string& empty, const std::string& term) {
    pty_options opt;
    opt.program = "unshare";
    opt.args = {"--mount"};
    if (geteuid() != 0) opt.args.push_back("--map-root-user");
    const std::string script = std::string("empty=$1; shift; for d in ") + terminfo_folders +
                               "; do if [ -d \"$d\" ]; then mount --bind \"$empty\" \"$d\" || exit 99; fi; done; "
                               "exec \"$@\"";
    for (const std::string& a : {std::string("sh"), std::string("-c"), script, std::string("sh"), empty, s.program()})
        opt.args.push_back(a);
    opt.cwd = s.dir().path();
    opt.env = {"TERMINFO", "TERMINFO_DIRS", "HOME=" + empty, term};
    return opt;
}

// Whether this system lets the tests make such a root, and in it no
// description of xterm is left.
bool can_hide_terminfo(const pitcard_session& s, const std::string& empty) {
    pty_options opt = without_terminfo(s, empty, "TERM=xterm");
    opt.args.back() = "sh";
    opt.args.push_back("-c");
    opt.args.push_back("for d in " + std::string(terminfo_folders) + "; do [ ! -e \"$d/x/xterm\" ] || exit 1; done");
    return run_without_terminal(opt).exit_code() == 0;
}

bool help_box_shown(const pty_terminal& t) { return t.text(34, 6, 13) == "PITCARD v1.00"; }

// Left in line mode with echo, on the shell's screen.
::testing::AssertionResult given_back(const pty_terminal& t) {
    termios tio{};
    if (!t.modes(tio)) return ::testing::AssertionFailure() << "pty modes unreadable";
    if (!(tio.c_lflag & ICANON) || !(tio.c_lflag & ECHO)) return ::testing::AssertionFailure() << "modes left changed";
    if (t.altscreen()) return ::testing::AssertionFailure() << "left on the alternate screen";
    return ::testing::AssertionSuccess();
}

// The form through: F1 (as this terminal sends it) opens the help box, a
// key closes it, the fields to the prompt, no sheet, no other hotlap.
::testing::AssertionResult whole_run(pty_terminal& t, std::string_view f1) {
    if (!t.started()) return ::testing::AssertionFailure() << t.error();
    if (!t.wait_for([&] { return main_screen_painted(t); })) return ::testing::AssertionFailure() << t.dump();
    if (!t.wait_idle()) return ::testing::AssertionFailure() << "never idle";
    t.send(f1);
    if (!t.wait_for([&] { return help_box_shown(t); })) return ::testing::AssertionFailure() << "no help\n" << t.dump();
    if (!t.wait_idle()) return ::testing::AssertionFailure() << "never idle with the help box";
    t.send("x");
    if (!t.wait_for([&] { return !help_box_shown(t); })) return ::testing::AssertionFailure() << t.dump();
    if (!reach_prompt(t, sheet_prompt)) return ::testing::AssertionFailure() << "no prompt\n" << t.dump();
    if (auto done = finish_run(t); !done) return done << "\n" << t.dump();
    return given_back(t);
}

constexpr std::string_view note_start = "pitcard: no description of the terminal type TERM=";

struct TerminalTypesE2E : ::testing::Test {
    pitcard_session s;
    temp_dir empty;

    void SetUp() override {
        ASSERT_TRUE(s.ready());
        ASSERT_TRUE(write_file(s.dir().file("LAP1.HLA"), "hotlap"));
    }
};

}  // namespace

TEST_F(TerminalTypesE2E, ATypeWithoutADescriptionGetsTheFormAndANoteAfterTheRun) {
    // No terminal description of that name here (ncurses-term has none
    // either): the program's own xterm-like one.
    pty_options opt;
    opt.env = {"TERM=xterm-kitty"};
    pty_terminal& t = s.start({}, opt);
    ASSERT_TRUE(whole_run(t, key_bytes::f1));
    const std::string& out = t.output();
    const size_t note = out.find(note_start);
    ASSERT_NE(note, std::string::npos) << t.dump();
    const std::string line = out.substr(note, out.find('\n', note) - note);
    EXPECT_NE(line.find("TERM=xterm-kitty was found, so the screen was drawn as on an xterm"), std::string::npos)
        << line;
    EXPECT_NE(line.find("ncurses-term"), std::string::npos) << line;
    EXPECT_GT(note, out.find(closing_text)) << "the note comes after the run";
    EXPECT_EQ(out.find(note_start, note + 1), std::string::npos);

    // A type the system describes says nothing of it.
    pty_terminal& u = s.start();
    ASSERT_TRUE(whole_run(u, key_bytes::f1));
    EXPECT_EQ(u.output().find(note_start), std::string::npos);
}

TEST_F(TerminalTypesE2E, InARootWithoutTerminfoTheCommonTypesDrawTheFormWithTheProgramsOwnDescriptions) {
    if (!can_hide_terminfo(s, empty.path())) GTEST_SKIP() << "no mount namespace for a root without terminfo here";
    // clang-format off
    const struct {
        const char* term;
        std::string_view f1;
        bool note;
    } cases[] = {
        {"xterm-256color", key_bytes::f1, false}, {"xterm", key_bytes::f1, false},
        {"linux", "\x1b[[A", false},              {"screen", key_bytes::f1, false},
        {"tmux-256color", key_bytes::f1, false},  {"vt220", key_bytes::f1, false},
        {"xterm-kitty", key_bytes::f1, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        pty_terminal t(without_terminfo(s, empty.path(), std::string("TERM=") + c.term));
        ASSERT_TRUE(whole_run(t, c.f1));
        const size_t note = t.output().find(note_start);
        EXPECT_EQ(note != std::string::npos, c.note) << t.dump();
    }
    // Still refused: with one line and status 2, nothing sent to the screen.
    for (const char* term : {"TERM=dumb", "TERM=unknown", "TERM=", "TERM"}) {
        SCOPED_TRACE(term);
        pty_terminal t(without_terminfo(s, empty.path(), term));
        ASSERT_TRUE(t.wait_exit()) << t.dump();
        EXPECT_EQ(t.exit_code(), 2) << t.dump();
        EXPECT_NE(t.output().find("pitcard: "), std::string::npos) << t.dump();
        EXPECT_EQ(t.output().find("\x1b["), std::string::npos);
    }
}

TEST_F(TerminalTypesE2E, TheLastCellIsPaintedWhereWritingItWouldScrollTheScreen) {
    // ansi: automatic margins without the delayed wrap, and ich.
    pty_options opt;
    opt.env = {"TERM=ansi"};
    pty_terminal& t = s.start({}, opt);
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
    ASSERT_TRUE(t.wait_idle());
    pitcard_session other;
    ASSERT_TRUE(write_file(other.dir().file("LAP1.HLA"), "hotlap"));
    pty_terminal& x = other.start();
    ASSERT_TRUE(x.wait_for([&] { return main_screen_painted(x); })) << x.dump();
    ASSERT_TRUE(x.wait_idle());
    for (int col : {79, 80}) {
        SCOPED_TRACE(col);
        EXPECT_EQ(t.cp437(col, 25), x.cp437(col, 25));
        EXPECT_EQ(t.bg(col, 25), x.bg(col, 25));
    }
    EXPECT_EQ(t.text(1, 1), x.text(1, 1)) << "the screen did not scroll";
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(finish_run(t)) << t.dump();
    x.send(key_bytes::ctrl_c);
    ASSERT_TRUE(x.wait_exit());
}
