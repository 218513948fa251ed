// The harness itself, checked against a shell whose output is known: if the
// colour, cursor or exit handling were wrong, every screen test above it
// would be judging the program through a faulty lens.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pty/pty_terminal.h"

namespace {

pty_options shell(const std::string& script) {
    pty_options o;
    o.program = "sh";
    o.args = {"-c", script};
    return o;
}

}  // namespace

TEST(PtyHarness, ColoursAreDosNumbersAndTextIsCodePage437) {
    // xterm order is black red green yellow blue magenta cyan white; DOS
    // has blue 1 and red 4.
    struct {
        const char* sgr;
        int fg, bg;
    } cases[] = {
        {"31;44", 4, 1},           // red on blue
        {"34;41", 1, 4},           // blue on red
        {"38;5;9;48;5;7", 12, 7},  // bright red on light grey
        {"38;5;11;40", 14, 0},     // yellow (bright brown) on black
        {"38;5;8;40", 8, 0},       // dark grey
        {"36;43", 3, 6},           // cyan on brown
        {"7;31;44", 1, 4},         // reverse video shows blue on red
    };
    std::string script = "printf '";
    for (const auto& c : cases) script += std::string("\\033[") + c.sgr + "mX\\033[0m";
    script += "\\342\\226\\221\\342\\224\\214'; read x";  // U+2591 light shade, U+250C corner
    pty_terminal t(shell(script));
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(t.wait_for([&] { return t.cp437(int(std::size(cases)) + 2, 1) == 218; })) << t.dump();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].sgr);
        EXPECT_EQ(t.fg(int(i) + 1, 1), cases[i].fg);
        EXPECT_EQ(t.bg(int(i) + 1, 1), cases[i].bg);
        EXPECT_EQ(t.attr(int(i) + 1, 1), cases[i].bg * 16 + cases[i].fg);
    }
    const int shade = int(std::size(cases)) + 1;
    EXPECT_EQ(t.cp437(shade, 1), 176);
    EXPECT_EQ(t.text_cp437(shade, 1, 2), "\xB0\xDA");
    // Unset colours are the terminal's default, not black or grey.
    EXPECT_EQ(t.fg(shade, 1), pty_default_colour);
    EXPECT_EQ(t.attr(shade, 1), -1);
    t.send("\r");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 0);
}

TEST(PtyHarness, BoldIsBrightOnlyWhenAsked) {
    for (bool bright : {false, true}) {
        pty_options o = shell("printf '\\033[1;34;40mB'; read x");
        o.bold_is_bright = bright;
        pty_terminal t(o);
        ASSERT_TRUE(t.wait_for_text(1, 1, "B"));
        EXPECT_TRUE(t.bold(1, 1));
        EXPECT_EQ(t.fg(1, 1), bright ? 9 : 1);
    }
}

TEST(PtyHarness, CursorPositionVisibilityAndModes) {
    pty_terminal t(shell("stty -icanon -echo; printf '\\033[?25l\\033[5;12Hhere'; read x; stty icanon echo; "
                         "printf '\\033[?25h'"));
    ASSERT_TRUE(t.wait_for([&] { return t.text(12, 5, 4) == "here" && !t.cursor_visible(); })) << t.dump();
    EXPECT_EQ(t.cursor_col(), 16);
    EXPECT_EQ(t.cursor_row(), 5);
    termios modes{};
    ASSERT_TRUE(t.modes(modes));
    EXPECT_FALSE(modes.c_lflag & ICANON);
    t.send("x\n");
    ASSERT_TRUE(t.wait_exit());
    // The modes stay readable after the program has gone: they are what
    // the shell would find.
    ASSERT_TRUE(t.modes(modes));
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(t.cursor_visible());
}

TEST(PtyHarness, ExitAfterMoreOutputThanThePtyHolds) {
    // The program can only finish once its output has been read.
    pty_terminal t(shell("i=0; while [ $i -lt 3000 ]; do echo 'line of output that fills the pty'; i=$((i+1)); done; "
                         "printf 'END'; exit 3"));
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 3);
    EXPECT_GT(t.output_bytes(), 3000u * 30);
    EXPECT_NE(t.output().find("END"), std::string::npos);
}

TEST(PtyHarness, SignalReachesTheProcessGroupAndIdleWaitsForInput) {
    // The shell's own signal handling is left alone: a group signal ends it.
    pty_terminal t(shell("printf ready; read x; printf got-$x; read y"));
    ASSERT_TRUE(t.wait_idle());
    EXPECT_EQ(t.text(1, 1, 5), "ready");
    t.send("abc\n");
    // Idle only once the bytes are read and the answer is on the screen.
    ASSERT_TRUE(t.wait_idle());
    EXPECT_EQ(t.text(1, 2, 7), "got-abc") << t.dump();
    t.signal(SIGTERM);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_signal(), SIGTERM);
}

TEST(PtyHarness, RunWithoutTerminal) {
    pty_options o;
    o.program = "sh";
    o.args = {"-c", "test -t 0 || echo not-a-tty >&2; cat; echo \"$TERM $LC_ALL\"; exit 2"};
    plain_run r = run_without_terminal(o, "input\n");
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_EQ(r.err, "not-a-tty\n");
    EXPECT_EQ(r.out, "input\nxterm-256color C.UTF-8\n");
}

// The harness waits for a program that sits reading, and for one that is
// stopped, with /proc to look at it and without (a folder that is none):
// the same program, the same answers.
TEST(PtyHarness, WaitsForIdleAndStoppedProgramsWithAndWithoutProc) {
    for (const char* proc : {"/proc", "/nonexistent-proc"}) {
        SCOPED_TRACE(proc);
        pty_options o = shell("stty -echo; printf 'ready'; read x; printf ' got %s' \"$x\"; read y");
        o.proc = proc;
        pty_terminal t(o);
        ASSERT_TRUE(t.started()) << t.error();
        ASSERT_TRUE(t.wait_idle()) << t.dump();
        EXPECT_EQ(t.text(1, 1, 5), "ready");
        t.send("a\n");
        ASSERT_TRUE(t.wait_idle()) << t.dump();
        EXPECT_EQ(t.text(1, 1, 11), "ready got a");
        t.signal(SIGSTOP);
        EXPECT_TRUE(t.wait_stopped()) << t.dump();
        t.signal(SIGCONT);
        t.send("b\n");
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 0);
        EXPECT_FALSE(t.wait_idle());  // nothing left to wait for
    }
}

// A program that dies at its start without a word is started again, up to
// the starts allowed; one that said something, or ended well, is not. The
// failure text says how the program ended.
TEST(PtyHarness, ASilentFailedStartIsTriedAgainUpToTheStartsAllowed) {
    struct {
        const char* name;
        int dies_first;  // starts that end at once, silent, with status 3
        int attempts;
        bool greets;  // the start that gets through writes "hello"
        int starts;   // starts made in all
    } cases[] = {
        {"second start greets", 1, 3, true, 2},
        {"every start allowed dies", 5, 3, false, 3},
        {"one start only", 1, 1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        const std::string count = dir.file("starts");
        pty_options o = shell("n=$(cat '" + count + "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n >'" + count +
                              "'; [ $n -gt " + std::to_string(c.dies_first) + " ] || exit 3; echo hello; read x");
        o.start_attempts = c.attempts;
        pty_terminal t(o);
        ASSERT_TRUE(t.started()) << t.error();
        EXPECT_EQ(t.wait_for_text(1, 1, "hello", 2000), c.greets) << t.dump();
        std::ifstream in(count);
        int starts = 0;
        in >> starts;
        EXPECT_EQ(starts, c.starts);
        if (!c.greets) {
            EXPECT_NE(t.dump().find("program: 0 bytes written, ended with exit status 3"), std::string::npos)
                << t.dump();
        }
    }
    // Silence that ends well is an answer of its own.
    temp_dir dir;
    pty_options o = shell("echo x >>'" + dir.file("starts") + "'");
    o.start_attempts = 3;
    pty_terminal t(o);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 0);
    std::ifstream in(dir.file("starts"));
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "x\n");
}
