// The whole program in a real terminal: the main screen as the user sees it,
// the help box, the prompts of the hotlap cycle, the closing screen, the
// settings file beside the program, and the ways a run can be cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "pitcard_e2e.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

// An expected picture of cells; -1 leaves a character or attribute open.
struct picture {
    int left, top, right, bottom;
    std::vector<int> chars, attrs;

    picture(int l, int t, int r, int b, int ch, int attr)
        : left(l),
          top(t),
          right(r),
          bottom(b),
          chars(size_t((r - l + 1) * (b - t + 1)), ch),
          attrs(chars.size(), attr) {}
    size_t at(int col, int row) const { return size_t((row - top) * (right - left + 1) + (col - left)); }
    void put(int col, int row, int ch, int attr) {
        chars[at(col, row)] = ch;
        attrs[at(col, row)] = attr;
    }
    void fill(int from, int to, int row, int ch, int attr) {
        for (int c = from; c <= to; ++c) put(c, row, ch, attr);
    }
    void text(int col, int row, std::string_view s, int attr) {
        for (char c : s) put(col++, row, static_cast<unsigned char>(c), attr);
    }
    // The cells that differ, as "col,row: got ch/attr, want ch/attr".
    std::string differences(const pty_terminal& t, size_t limit = 12) const {
        std::ostringstream out;
        size_t count = 0;
        for (int row = top; row <= bottom; ++row)
            for (int col = left; col <= right; ++col) {
                int want_ch = chars[at(col, row)], want_attr = attrs[at(col, row)];
                int ch = t.cp437(col, row), attr = t.attr(col, row);
                if ((want_ch < 0 || want_ch == ch) && (want_attr < 0 || want_attr == attr)) continue;
                if (count++ < limit)
                    out << col << "," << row << ": got " << ch << "/" << attr << ", want " << want_ch << "/"
                        << want_attr << "\n";
            }
        if (count > limit) out << "... " << count << " cells in all\n";
        return out.str();
    }
    bool shown(const pty_terminal& t) const { return differences(t, 0).empty(); }
};

constexpr int shade = 177;

// The main screen as the user sees it while the first prompt waits: the
// picture, the value column blanked in white on blue (what the form put
// there is left open), the prompt at column 5 of row 21.
picture main_screen_at_prompt(std::string_view prompt) {
    picture p(1, 1, 80, 25, shade, 7);
    p.fill(1, 80, 1, ' ', 112);
    p.text(2, 1, "v1.00", 112);
    p.text(26, 1, "Grand Prix 2 - Pitcard Creator", 112);
    p.put(3, 3, 218, 27);
    p.fill(4, 75, 3, 196, 27);
    p.put(76, 3, 191, 27);
    for (int row = 4; row <= 21; ++row) {
        p.put(3, row, 179, 27);
        p.fill(4, 75, row, ' ', 23);
        p.put(76, row, 179, 27);
        p.fill(77, 78, row, shade, 8);
    }
    // clang-format off
    const struct {
        int row;
        const char* label;
    } labels[] = {{4, "HotLap Filename:"},  {5, "Setup Filename:"},     {7, "Circuit:"},
                  {8, "Lap Time:"},         {9, "Performance Data:"},   {11, "Control Method:"},
                  {12, "Steering Help:"},   {13, "Opposite Lock Help:"}, {14, "Throttle Help:"},
                  {16, "Driver:"},          {17, "Email:"},             {18, "Url:"},
                  {19, "Comment:"}};
    // clang-format on
    for (const auto& l : labels) p.text(24 - int(std::strlen(l.label)), l.row, l.label, 23);
    for (int row = 4; row <= 20; ++row)
        for (int col = 25; col <= 75; ++col) p.put(col, row, -1, 31);
    p.fill(25, 75, 21, ' ', 31);
    p.text(5, 21, prompt, 31);
    p.put(3, 22, 192, 27);
    p.fill(4, 75, 22, 196, 27);
    p.put(76, 22, 217, 27);
    p.fill(77, 78, 22, shade, 8);
    p.fill(5, 78, 23, shade, 8);
    p.fill(1, 80, 25, ' ', 112);
    p.text(2, 25, "(F1)-Help!", 112);
    p.text(14, 25, "(F2)-File Selector", 112);
    p.text(33, 25, "(L+R Arrows) Cycle options", 112);
    p.text(3, 25, "F1", 117);
    p.text(15, 25, "F2", 117);
    p.text(34, 25, "L+R Arrows", 117);
    return p;
}

picture help_box_picture() {
    picture p(16, 4, 64, 21, ' ', 79);
    p.put(16, 4, 201, 79);
    p.fill(17, 63, 4, 205, 79);
    p.put(64, 4, 187, 79);
    for (int row = 5; row <= 20; ++row) {
        p.put(16, row, 186, 79);
        p.put(64, row, 186, 79);
    }
    p.put(16, 21, 200, 79);
    p.fill(17, 63, 21, 205, 79);
    p.put(64, 21, 188, 79);
    p.fill(17, 63, 5, ' ', 76);
    p.text(22, 5, "\"HotLap Drivers shouldn't need help\"", 76);
    p.text(34, 6, "PITCARD v1.00", 79);
    const char* body[] = {"This program will make it easier to create", "Hotlap templates, so people can see at a",
                          "glance all about how you made you such a",   "fast lap. The template file created will",
                          "have the same name as the hotlap but with",  "a .HT? file extension. Please include them",
                          "in the ZIP along with your hotlaps."};
    for (int i = 0; i < 7; ++i) p.text(19, 8 + i, body[i], 79);
    const struct {
        int row;
        const char* key;
        const char* what;
    } keys[] = {{16, "F1 - ", "This Help box"},
                {17, "F2 - ", "File Selector"},
                {18, "Left & Right Arrow Keys - ", "Cycle options"},
                {19, ", & . - ", "also Cycle options"},
                {20, "F7 - ", "This should be OFF :)"}};
    for (const auto& k : keys) {
        p.text(19, k.row, k.key, 78);
        p.text(19 + int(std::strlen(k.key)), k.row, k.what, 79);
    }
    p.text(38, 17, "(future versions)", 71);
    return p;
}

// Runs the program of a session up to the sheet prompt; the terminal is
// the session's term().
::testing::AssertionResult start_at_sheet_prompt(pitcard_session& run, const std::vector<std::string>& args = {},
                                                 pty_options options = {}) {
    if (!run.ready()) return ::testing::AssertionFailure() << "could not copy the program";
    pty_terminal& t = run.start(args, options);
    if (!t.started()) return ::testing::AssertionFailure() << t.error();
    if (!reach_prompt(t, sheet_prompt)) return ::testing::AssertionFailure() << t.dump();
    return ::testing::AssertionSuccess();
}

struct ProgramE2E : ::testing::Test {
    pitcard_session session;

    void SetUp() override { ASSERT_TRUE(session.ready()) << "could not copy the program"; }

    // Runs the program up to the sheet prompt.
    pty_terminal& at_sheet_prompt(const std::vector<std::string>& args = {}, pty_options options = {}) {
        EXPECT_TRUE(start_at_sheet_prompt(session, args, options));
        return session.term();
    }
};

}  // namespace

TEST_F(ProgramE2E, MainScreenCellsAndColours) {
    pty_terminal& t = at_sheet_prompt();
    const picture want = main_screen_at_prompt(sheet_prompt);
    EXPECT_TRUE(want.shown(t)) << want.differences(t) << t.dump();
    // Dark grey and the labels' light grey are colours, not bold.
    EXPECT_FALSE(t.bold(77, 10));
    EXPECT_FALSE(t.bold(10, 4));
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_TRUE(finish_run(t)) << t.dump();
}

TEST_F(ProgramE2E, HelpBoxOverThePromptAndTheScreenPutBack) {
    const struct {
        std::string_view open, close;
        const char* name;
    } cases[] = {
        {key_bytes::f1, "x", "F1 as ESC O P, closed by a character"},
        {key_bytes::f1_vt, key_bytes::up, "F1 as ESC [ 1 1 ~, closed by an arrow"},
        {key_bytes::f1, key_bytes::f1, "F1 closes it too"},
    };
    const picture box = help_box_picture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pitcard_session run;
        ASSERT_TRUE(start_at_sheet_prompt(run));
        pty_terminal& t = run.term();
        const auto before = t.block(1, 1, 80, 25);

        t.send(c.open);
        EXPECT_TRUE(t.wait_for([&] { return box.shown(t); })) << box.differences(t) << t.dump();
        EXPECT_FALSE(t.cursor_visible());
        // Outside the box nothing moved.
        EXPECT_EQ(t.block(1, 1, 80, 3), std::vector(before.begin(), before.begin() + 240));

        t.send(c.close);
        EXPECT_TRUE(t.wait_for([&] { return t.block(1, 1, 80, 25) == before && t.cursor_visible(); })) << t.dump();
        EXPECT_TRUE(prompt_waiting(t, sheet_prompt));
        // The key that closed the box reached nobody: the prompt still
        // takes its answer.
        EXPECT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
        t.send("n");
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 0);
    }
}

TEST_F(ProgramE2E, PromptAnswers) {
    // Only Y and y are yes; a yes to the sheet asks about the ZIP file.
    // clang-format off
    const struct {
        std::string_view key;
        bool yes;
        const char* name;
    } cases[] = {
        {"y", true, "y"},       {"Y", true, "Y"},   {"n", false, "n"},
        {"\r", false, "Enter"}, {"\x1b", false, "Esc"}, {key_bytes::up, false, "Up arrow"},
        {key_bytes::left, false, "Left arrow"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pitcard_session run;
        ASSERT_TRUE(start_at_sheet_prompt(run));
        pty_terminal& t = run.term();
        if (c.yes) {
            ASSERT_TRUE(answer_prompt(t, c.key, zip_prompt)) << t.dump();
            EXPECT_EQ(t.text(5 + int(zip_prompt.size()), 21, 40), std::string(40, ' '));
            ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
        } else {
            // An arrow is one key: its bytes must not arrive as Esc and
            // two characters answering the next prompts too.
            ASSERT_TRUE(answer_prompt(t, c.key, another_prompt)) << t.dump();
            ASSERT_TRUE(t.wait_idle());
            EXPECT_TRUE(prompt_waiting(t, another_prompt)) << t.dump();
        }
        // Nothing of the earlier prompt or an echo is left behind the
        // question, and it stands in white on blue.
        const int end = 5 + int(another_prompt.size());
        EXPECT_EQ(t.text(end, 21, 76 - end), std::string(size_t(76 - end), ' '));
        for (int col = 5; col <= 75; ++col) EXPECT_EQ(t.attr(col, 21), 31) << "column " << col;
        t.send("n");
        ASSERT_TRUE(t.wait_exit());
        // A yes asks for a Pitcard, which an empty hotlap name cannot have.
        EXPECT_EQ(t.exit_code(), c.yes ? 1 : 0);
    }
}

TEST_F(ProgramE2E, YesToAnotherHotlapRunsTheCycleAgain) {
    pty_terminal& t = at_sheet_prompt();
    ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
    t.send("y");
    // The prompt row is blanked and the form runs again before the next
    // sheet prompt.
    ASSERT_TRUE(t.wait_for([&] { return !prompt_waiting(t, another_prompt); })) << t.dump();
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "Y", zip_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "\r", another_prompt)) << t.dump();
    t.send("\x1b");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 1);  // the Pitcard asked for has no hotlap name
}

TEST_F(ProgramE2E, ClosingScreen) {
    // What a shell had on the screen, with its cursor halfway down.
    pty_options o;
    o.preamble = "$ ls\r\nLAPS  SETUPS\r\n$ make all\r\n\x1b[12;30Hleft over\x1b[31;44m colour\x1b[m";
    pty_terminal& t = at_sheet_prompt({}, o);
    ASSERT_TRUE(finish_run(t)) << t.dump();

    EXPECT_EQ(t.text(1, 1), std::string(closing_text) + std::string(80 - closing_text.size(), ' ')) << t.dump();
    // The message is followed by an empty line, then the two outcome lines
    // of a run that wrote no Pitcard: the shell goes on at row 5.
    const std::string declined = "No Pitcard made (the answer was not Y)";
    const std::string saved = "Settings saved: " + session.settings_file();
    EXPECT_EQ(t.text(1, 3), declined + std::string(80 - declined.size(), ' '));
    EXPECT_EQ(t.text(1, 4), saved + std::string(80 - saved.size(), ' '));
    for (int row = 2; row <= 25; ++row) {
        if (row == 3 || row == 4) continue;
        EXPECT_EQ(t.text(1, row), std::string(80, ' ')) << "row " << row;
    }
    for (int row : {1, 2, 12, 25})
        for (int col : {1, 30, 80}) EXPECT_TRUE(t.bg(col, row) <= 0) << col << "," << row << " not on black";
    EXPECT_EQ(t.cursor_row(), 5);
    EXPECT_EQ(t.cursor_col(), 1);
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_FALSE(t.altscreen());
}

TEST_F(ProgramE2E, SettingsFileBesideTheProgram) {
    const std::string hotlap = "LAPS/GP2MON.HLA";
    pty_terminal& t = at_sheet_prompt({hotlap, "SETUPS/MON.CSA", "ignored"});
    EXPECT_FALSE(file_exists(session.settings_file()));  // written only at the end
    ASSERT_TRUE(finish_run(t)) << t.dump();

    const std::string rec = read_file(session.settings_file());
    ASSERT_EQ(rec.size(), FORM_REC_SIZE);
    EXPECT_EQ(text_in(rec, "hotlap_file"), hotlap);
    EXPECT_EQ(text_in(rec, "setup_file"), "SETUPS/MON.CSA");
    EXPECT_EQ(text_in(rec, "settings_path"), session.settings_file());
    // Nothing else was left in the folder (no temporary file of the save).
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(session.dir().path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

TEST_F(ProgramE2E, ReadOnlySettingsFileIsReadAndLeftAsItIs) {
    const std::string stored = record_with_driver("Old Driver");
    ASSERT_TRUE(write_file(session.settings_file(), stored));
    ASSERT_EQ(test_files::set_mode(session.settings_file(), 0444), 0);

    pty_terminal& t = at_sheet_prompt({"NEW.HLB"});
    // It was read: the stored driver is on the form.
    EXPECT_EQ(t.text(25, 16, 10), "Old Driver") << t.dump();
    ASSERT_TRUE(finish_run(t)) << t.dump();

    EXPECT_EQ(read_file(session.settings_file()), stored);
    struct stat st {};
    ASSERT_EQ(stat(session.settings_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(ProgramE2E, WithoutATerminalOneErrorLineAndStatus2) {
    pty_options o;
    o.program = session.program();
    o.cwd = session.dir().path();
    {
        SCOPED_TRACE("nothing is a terminal");
        const plain_run r = run_without_terminal(o, "y\nn\n");
        EXPECT_EQ(r.exit_code(), 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.err.rfind("pitcard: ", 0), 0u) << r.err;
        EXPECT_FALSE(file_exists(session.settings_file()));
    }
    {
        SCOPED_TRACE("input piped, output on the terminal");
        o.stdin_pipe = true;
        o.stdin_data = "y\nn\n";
        pty_terminal t(o);
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 2);
        // The terminal was never taken over: one line, no control sequence.
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << t.output();
        EXPECT_EQ(t.text(1, 1, 9), "pitcard: ");
        EXPECT_EQ(t.output().find("\r\n"), t.output().size() - 2) << t.output();
        termios modes{};
        ASSERT_TRUE(t.modes(modes));
        EXPECT_TRUE(modes.c_lflag & ICANON);
        EXPECT_FALSE(file_exists(session.settings_file()));
    }
}

TEST_F(ProgramE2E, SignalEndsTheRunAtOnceWithTheTerminalSane) {
    const struct {
        int sig;  // 0: the ^C byte typed at the terminal
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {0, "Ctrl-C"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    const std::string stored = record_with_driver("Kept Driver");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pitcard_session run;
        ASSERT_TRUE(run.ready());
        ASSERT_TRUE(write_file(run.settings_file(), stored));
        ASSERT_TRUE(start_at_sheet_prompt(run, {"CHANGED.HLA"}));
        pty_terminal& t = run.term();
        termios raw{};
        ASSERT_TRUE(t.modes(raw));
        EXPECT_FALSE(raw.c_lflag & ICANON);  // the program had the terminal in key mode

        if (c.sig)
            t.signal(c.sig);
        else
            t.send(key_bytes::ctrl_c);
        ASSERT_TRUE(t.wait_exit()) << t.dump();
        EXPECT_NE(t.exit_code(), 0);

        termios after{};
        ASSERT_TRUE(t.modes(after));
        EXPECT_TRUE(after.c_lflag & ICANON);
        EXPECT_TRUE(after.c_lflag & ECHO);
        EXPECT_TRUE(t.cursor_visible());
        EXPECT_FALSE(t.altscreen());
        // No save: the settings are as they were, and no closing message.
        EXPECT_EQ(read_file(run.settings_file()), stored);
        EXPECT_EQ(t.output().find(closing_text), std::string::npos);
    }
}
