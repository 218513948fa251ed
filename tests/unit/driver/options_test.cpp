#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/options.h"
#include "support/test_files.h"

namespace {

// Words that name files in the cases below.
bool is_file(const std::string& word) {
    static const std::set<std::string> files = {"-LAP.HLA", "-"};
    return files.count(word) > 0;
}

const std::string absent = "(none)";

constexpr bool on_windows = platform::conventions == platform::user_conventions::windows;

std::string shown(const std::optional<std::string>& name) { return name ? *name : absent; }

}  // namespace

TEST(ParseCommandLine, OptionsNamesAndRefusals) {
    // clang-format off
    const struct {
        std::vector<std::string> words;
        run_mode mode;
        std::string hotlap = absent, setup = absent;
        bool zip = false;
        bool usage = false;  // the synopsis follows the refusal
    } cases[] = {
        {{}, run_mode::form},
        {{"A.HLA"}, run_mode::form, "A.HLA"},
        {{"A.HLA", "B.CSA", "ignored", "--"}, run_mode::form, "A.HLA", "B.CSA"},  // further words ignored
        {{"--help"}, run_mode::help},
        {{"A.HLA", "--help", "-x"}, run_mode::help},  // in order: --help comes first
        {{"--version"}, run_mode::version},
        // Windows programs print their usage for /?; elsewhere it is a name.
        {{"/?"}, on_windows ? run_mode::help : run_mode::form, on_windows ? absent : "/?"},
        {{"A.HLA", "/?"}, on_windows ? run_mode::help : run_mode::form, on_windows ? absent : "A.HLA",
         on_windows ? absent : "/?"},
        {{"--", "/?"}, run_mode::form, "/?"},
        {{"-x"}, run_mode::refused},
        {{"-h"}, run_mode::refused},
        {{"--sheet=yes"}, run_mode::refused},
        {{"-LAP.HLA"}, run_mode::form, "-LAP.HLA"},  // a file of that name
        {{"-"}, run_mode::form, "-"},
        {{"--", "--help", "-x"}, run_mode::form, "--help", "-x"},  // -- ends the options
        {{"--", "--"}, run_mode::form, "--"},
        {{"--sheet", "A.HLA"}, run_mode::sheet, "A.HLA"},
        {{"--sheet", "--zip", "A.HLA", "B.CSA"}, run_mode::sheet, "A.HLA", "B.CSA", true},
        {{"A.HLA", "--zip", "--sheet"}, run_mode::sheet, "A.HLA", absent, true},
        {{"--sheet", "--", "-x.HLA"}, run_mode::sheet, "-x.HLA"},
        {{"--sheet"}, run_mode::refused, absent, absent, false, true},
        {{"--sheet", ""}, run_mode::refused, absent, absent, false, true},
        {{"--sheet", "A.HLA", "B.CSA", "C.CSA"}, run_mode::refused, absent, absent, false, true},  // two setups
        {{"--zip", "A.HLA"}, run_mode::refused, absent, absent, false, true},
        {{"--sheet", "--help"}, run_mode::help},
        {{"--sheet", "LAPS/*.HL?"}, run_mode::refused},  // a loop's pattern that matched nothing
        {{"--sheet", "LAP?.HLA"}, run_mode::refused},
        {{"LAPS/*.HL?"}, run_mode::form, "LAPS/*.HL?"},  // the form opens the selector on it
        {{"--sheet", "A.HLA", "*.CS?"}, run_mode::sheet, "A.HLA", "*.CS?"},
        // Windows' long-path prefix is part of a name: its '?' is no wildcard.
        {{"--sheet", "\\\\?\\C:\\LAPS\\A.HLA"}, run_mode::sheet, "\\\\?\\C:\\LAPS\\A.HLA"},
        {{"--sheet", "\\\\?\\C:\\LAPS\\A?.HLA"}, run_mode::refused},
        // A name dropped on the program's icon comes whole, however long,
        // in any script, in either mode.
        {{"C:\\Users\\Player\\Documents\\Grand Prix 2\\Hot laps of the season\\GP2MON1_23_456.HLA"}, run_mode::form,
         "C:\\Users\\Player\\Documents\\Grand Prix 2\\Hot laps of the season\\GP2MON1_23_456.HLA"},
        {{"--sheet", std::string(81, 'L')}, run_mode::sheet, std::string(81, 'L')},
        {{"C:\\Users\\\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\\GP2BRA1_18_532.HLA", "\xe2\x82\xac.CSA"}, run_mode::form,
         "C:\\Users\\\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\\GP2BRA1_18_532.HLA", "\xe2\x82\xac.CSA"},
        {{"--sheet", "\xff.HLA"}, run_mode::sheet, "\xff.HLA"},
        {{"GP2\xc3\x84rger.HLA"}, run_mode::form, "GP2\xc3\x84rger.HLA"},
        // A control character is refused in either name, in either mode.
        {{"LAP\x1b.HLA"}, run_mode::refused},
        {{"--sheet", "A.HLA", "B\t.CSA"}, run_mode::refused},
        // A quoted name, as a file manager copies it or a terminal's drag and
        // drop pastes it, is taken without its quotes, before any check.
        {{"\"C:\\GP2\\My Laps\\GP2BRA1_18_532.HLA\""}, run_mode::form, "C:\\GP2\\My Laps\\GP2BRA1_18_532.HLA"},
        {{"'/home/p/GP2 laps/x.HLA'", "'B.CSA'"}, run_mode::form, "/home/p/GP2 laps/x.HLA", "B.CSA"},
        {{"--sheet", "\"A.HLA\"", "\"B.CSA\""}, run_mode::sheet, "A.HLA", "B.CSA"},
        {{"--sheet", "\"LAPS/*.HL?\""}, run_mode::refused},
        {{"--sheet", "\"\""}, run_mode::refused, absent, absent, false, true},
        {{"\"" + std::string(79, 'L') + "\""}, run_mode::form, std::string(79, 'L')},
        {{"\"A.HLA'"}, run_mode::form, "\"A.HLA'"},  // not the same quote: kept
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& w : c.words) trace += "[" + w + "] ";
        SCOPED_TRACE(trace);
        const command_line cmd = parse_command_line(c.words, is_file);
        EXPECT_EQ(cmd.mode, c.mode);
        EXPECT_EQ(shown(cmd.names.hotlap), c.hotlap);
        EXPECT_EQ(shown(cmd.names.setup), c.setup);
        if (cmd.mode == run_mode::sheet) {
            EXPECT_EQ(cmd.zip, c.zip);
        }
        if (cmd.mode == run_mode::refused) {
            EXPECT_FALSE(cmd.error.empty());
            EXPECT_EQ(cmd.error.find('\n'), std::string::npos) << cmd.error;
            EXPECT_EQ(cmd.show_usage, c.usage);
        }
    }
}

// --sheet over many hotlaps: the first word is one whatever its name, every
// further .HL-and-a-letter word another, one other word the setup for all.
// Where the program expands patterns itself, each word with * or ? becomes
// the names it matches, each then taken as the shell's word would be; a
// hotlap's pattern that matches nothing is refused.
TEST(ParseCommandLine, ManyHotlapsAndOneSetup) {
    const std::function<std::vector<std::string>(const std::string&)> expand =
        [](const std::string& pattern) -> std::vector<std::string> {
        if (pattern == "LAPS\\*.HL?") return {"LAPS\\A.HLA", "LAPS\\B.HLB"};
        if (pattern == "LAPS\\*") return {"LAPS\\A.HLA", "LAPS\\B.HLB", "LAPS\\S.CSA"};
        if (pattern == "SETUPS\\MON*.CSA") return {"SETUPS\\MON.CSA"};
        if (pattern == "SETUPS\\*.CSA") return {"SETUPS\\BRA.CSA", "SETUPS\\MON.CSA"};
        return {};
    };
    const struct {
        std::vector<std::string> words;
        bool expands;
        run_mode mode;
        std::string hotlap = absent, setup = absent;
        std::vector<std::string> more = {};
    } cases[] = {
        {{"--sheet", "A.HLA", "B.HLB", "c.hlc"}, false, run_mode::sheet, "A.HLA", absent, {"B.HLB", "c.hlc"}},
        {{"--sheet", "A.HLA", "S.CSA", "B.HLB"}, false, run_mode::sheet, "A.HLA", "S.CSA", {"B.HLB"}},
        {{"--sheet", "LAP", "\"B.HLB\""}, false, run_mode::sheet, "LAP", absent, {"B.HLB"}},
        {{"--sheet", "A.HLA", "B.HL"}, false, run_mode::sheet, "A.HLA", "B.HL"},      // no letter: not a hotlap's
        {{"--sheet", "A.HLA", "B.HLAB"}, false, run_mode::sheet, "A.HLA", "B.HLAB"},  // nor two
        {{"--sheet", "A.HLA", "B.HL1"}, false, run_mode::sheet, "A.HLA", "B.HL1"},
        {{"--sheet", "A.HLA", "S.CSA", "T.CSA", "B.HLB"}, false, run_mode::refused},
        {{"--sheet", "A.HLA", "LAPS/*.HL?"}, false, run_mode::refused},  // a pattern that matched nothing
        {{"--sheet", "LAPS\\*.HL?", "S.CSA"}, true, run_mode::sheet, "LAPS\\A.HLA", "S.CSA", {"LAPS\\B.HLB"}},
        {{"--sheet", "X.HLA", "LAPS\\*.HL?"}, true, run_mode::sheet, "X.HLA", absent, {"LAPS\\A.HLA", "LAPS\\B.HLB"}},
        {{"--sheet", "NONE\\*.HL?"}, true, run_mode::refused},
        // Each name a pattern gives counts as the word the shell would have
        // given: the first of the first word's a hotlap, the others by their
        // extension; a setup's pattern is expanded too.
        {{"--sheet", "LAPS\\*"}, true, run_mode::sheet, "LAPS\\A.HLA", "LAPS\\S.CSA", {"LAPS\\B.HLB"}},
        {{"--sheet", "A.HLA", "SETUPS\\MON*.CSA"}, true, run_mode::sheet, "A.HLA", "SETUPS\\MON.CSA"},
        {{"--sheet", "A.HLA", "SETUPS\\*.CSA"}, true, run_mode::refused},                      // two setups
        {{"--sheet", "A.HLA", "NONE\\*.CS?"}, true, run_mode::sheet, "A.HLA", "NONE\\*.CS?"},  // as it stands
        {{"--sheet", "A.HLA", "B\t.HLB"}, false, run_mode::refused},                           // each name checked
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& w : c.words) trace += "[" + w + "] ";
        SCOPED_TRACE(trace);
        const command_line cmd = parse_command_line(
            c.words, is_file, c.expands ? expand : std::function<std::vector<std::string>(const std::string&)>());
        EXPECT_EQ(cmd.mode, c.mode) << cmd.error;
        EXPECT_EQ(shown(cmd.names.hotlap), c.hotlap);
        EXPECT_EQ(shown(cmd.names.setup), c.setup);
        EXPECT_EQ(cmd.more_hotlaps, c.more);
    }
}

// What the Windows shell leaves to the program: a hotlap word's pattern
// made the names it matches, folder kept, in name order; nothing for none.
TEST(ExpandHotlapPattern, TheMatchingNamesWithTheirFolderInOrder) {
    test_files::scratch_folder dir{"pitcard-expand"};
    test_files::current_folder inside{dir.path};
    for (const char* name : {"LAPS/GP2MON.HLB", "LAPS/GP2BRA.HLA", "LAPS/NOTES.TXT", "LAPS/GP2BRA.CSA"}) dir.file(name);
    EXPECT_EQ(expand_hotlap_pattern("LAPS/*.HL?"), (std::vector<std::string>{"LAPS/GP2BRA.HLA", "LAPS/GP2MON.HLB"}));
    EXPECT_EQ(expand_hotlap_pattern("LAPS/GP2M*.hl?"), (std::vector<std::string>{"LAPS/GP2MON.HLB"}));
    EXPECT_TRUE(expand_hotlap_pattern("LAPS/NONE*.HL?").empty());
    EXPECT_TRUE(expand_hotlap_pattern("ELSEWHERE/*.HL?").empty());
}

// A pattern that reaches --sheet unexpanded (quoted, or matching nothing)
// is refused with the command whose pattern the shell expands.
TEST(ParseCommandLine, APatternForSheetIsRefusedWithTheCommandThatExpandsIt) {
    const struct {
        std::string word, posix;
    } cases[] = {
        {"*.HLD", "pitcard --sheet *.HLD"},
        {"\"LAPS/GP2MON?_*.HL?\"", "pitcard --sheet LAPS/GP2MON?_*.HL?"},
        // A pattern the shell would act on, or split, stands as a folder's.
        {"LAPS\\*.HLA", "pitcard --sheet LAPS/*.HL?"},
        {"My Laps/*.HLA", "pitcard --sheet LAPS/*.HL?"},
        {"$(rm)*.HLA", "pitcard --sheet LAPS/*.HL?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const command_line cmd = parse_command_line({"--sheet", c.word}, is_file);
        ASSERT_EQ(cmd.mode, run_mode::refused);
        EXPECT_NE(cmd.error.find("is a pattern that no file matched"), std::string::npos) << cmd.error;
        // Windows: the program expanded the pattern itself (nothing to say).
        const std::string ending = on_windows ? "no file matched" : "it matches: " + c.posix;
        ASSERT_GE(cmd.error.size(), ending.size()) << cmd.error;
        EXPECT_EQ(cmd.error.substr(cmd.error.size() - ending.size()), ending) << cmd.error;
    }
}

TEST(ParseCommandLine, AnUnknownOptionIsNamedOnlyWhenItPrintsAsItStands) {
    EXPECT_EQ(parse_command_line({"--colour"}, is_file).error.rfind("unknown option --colour ", 0), 0u);
    const std::string pattern = parse_command_line({"--sheet", "\x1b[2J*.HLA"}, is_file).error;
    EXPECT_EQ(pattern.find('\x1b'), std::string::npos) << pattern;
    for (const std::string word : {"-\x1b[2J", "-\xff", "-\xe2\x82\xac"}) {
        const std::string error = parse_command_line({word}, is_file).error;
        EXPECT_EQ(error.find(word), std::string::npos) << error;
        EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    }
}

TEST(CheckedName, KeepsEveryNameExactlyButThoseWithControlCharacters) {
    const std::string eighty_one = "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 01 Brazil/GP2BRA1_18_532.HLA";
    // clang-format off
    const struct {
        std::string word;
        std::string error;  // a part of the refusal; empty: kept as it stands
    } cases[] = {
        {"GP2MON.HLA", ""},
        {"", ""},
        {"LAPS/\xc3\xa9t\xc3\xa9.HLA", ""},
        {"LAP\x20~.HLA", ""},  // 32 and 126 are the ends of the plain range
        // Any length, any script: the system's names as they are.
        {eighty_one, ""},
        {std::string(300, 'x'), ""},
        {"\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8/GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532.HLA", ""},
        {"\xe2\x82\xac\xe6\x97\xa5.HLA", ""},
        {"\xe2\x98\xba.HLA", ""},
        {"\xff\xc3.HLA", ""},  // not UTF-8: a POSIX name's bytes
        // No control character: it would act on a terminal showing the
        // Pitcard's heading or an outcome line.
        {"LAP\r\n.HLA", "holds a control character (U+000D): rename the file or give another name"},
        {"\x1b]0;x\x07.HLA", "holds a control character (U+001B)"},
        {"LAP\x01.HLA", "(U+0001)"},
        {"LAP\x1f.HLA", "(U+001F)"},
        {"LAP\x7f.HLA", "holds a control character (U+007F)"},
        {"A\xc2\x85.HLA", "holds a control character (U+0085)"},
        {std::string("A\0B", 3), "U+0000"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::string error;
        const auto got = checked_name(c.word, "hotlap", error);
        if (c.error.empty()) {
            ASSERT_TRUE(got) << error;
            EXPECT_EQ(*got, c.word);
        } else {
            EXPECT_FALSE(got);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.rfind("the hotlap name ", 0), 0u) << error;
        }
    }
}

TEST(Usage, FitsTheTerminalAndNamesEveryOption) {
    for (const auto as : {platform::user_conventions::posix, platform::user_conventions::windows}) {
        const std::string text = usage_text_for(as);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        for (const char* option : {"--sheet", "--zip", "--help", "--version", "--"})
            EXPECT_NE(text.find(option), std::string::npos) << option;
        EXPECT_EQ(text.rfind(usage_synopsis, 0), 0u);
    }
    EXPECT_EQ(std::string(usage_text), usage_text_for(platform::conventions));
}

TEST(Usage, EachSystemInItsOwnWords) {
    const std::string posix = usage_text_for(platform::user_conventions::posix);
    const std::string windows = usage_text_for(platform::user_conventions::windows);
    const struct {
        const std::string& text;
        std::vector<std::string> says, never;
    } cases[] = {
        {posix,
         {"LAPS/GP2MON.HLA gives\nLAPS/GP2MON.HTA", "$XDG_CONFIG_HOME/pitcard", "~/.config/pitcard",
          "pitcard --sheet LAPS/*.HL?"},
         {"\\", "%", "pitcard.exe"}},
        {windows,
         {"LAPS\\GP2MON.HLA gives\nLAPS\\GP2MON.HTA", "pitcard.CFG", "pitcard.exe", "%APPDATA%\\pitcard\\pitcard.CFG",
          "pitcard --sheet LAPS\\*.HL?"},
         {"/", "$", "~"}},
    };
    for (const auto& c : cases) {
        for (const std::string& part : c.says) EXPECT_NE(c.text.find(part), std::string::npos) << part;
        // The options' own slashes aside (none): no POSIX path in the Windows
        // words, no Windows one in the POSIX words.
        const size_t files_at = c.text.find("Files:");
        ASSERT_NE(files_at, std::string::npos) << c.text;
        const std::string files = c.text.substr(files_at);
        for (const std::string& part : c.never) EXPECT_EQ(files.find(part), std::string::npos) << part << "\n" << files;
    }
}

TEST(Usage, TheManPageAndTheReadmeSayTheSame) {
    const std::string root = std::string(PITCARD_TEST_DATA) + "/../..";
    const std::string man = test_files::read_file(PITCARD_MAN_PAGE);
    const std::string readme = test_files::read_file(root + "/README.md");
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(readme.empty());
    // The man page writes every '-' as "\-".
    auto in_man = [&](std::string text) {
        for (size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2) text.insert(at, "\\");
        return man.find(text) != std::string::npos;
    };
    for (const std::string part :
         {"--sheet", "--zip", "--help", "--version", "pitcard 1.00", "pitcard --sheet LAPS/*.HL?", "pitcard.CFG",
          "only gives your starting values: read,"}) {
        EXPECT_NE((std::string(usage_text_for(platform::user_conventions::posix)) + version_text).find(part),
                  std::string::npos)
            << part;
        EXPECT_TRUE(in_man(part)) << part;
        EXPECT_NE(readme.find(part), std::string::npos) << part;
    }
    // Said in running text, wrapped anywhere.
    auto one_line = [](std::string text) {
        std::string out;
        for (char c : text)
            if (c != ' ' && c != '\n')
                out += c;
            else if (!out.empty() && out.back() != ' ')
                out += ' ';
        return out;
    };
    for (const std::string part : {"Enter takes the name and goes on to the next field"}) {
        EXPECT_NE(one_line(usage_text_for(platform::user_conventions::posix)).find(part), std::string::npos) << part;
        EXPECT_NE(one_line(usage_text_for(platform::user_conventions::windows)).find(part), std::string::npos) << part;
        EXPECT_NE(one_line(man).find(part), std::string::npos) << part;
        EXPECT_NE(one_line(readme).find(part), std::string::npos) << part;
    }
}

TEST(Usage, TheReadmeShowsTheWindowsWordsInItsWindowsSection) {
    const std::string readme = test_files::read_file(std::string(PITCARD_TEST_DATA) + "/../../README.md");
    const size_t section = readme.find("\n## Windows\n");
    ASSERT_NE(section, std::string::npos);
    const size_t next_section = readme.find("\n## ", section + 1);
    std::string shown = "```\n";
    shown += usage_text_for(platform::user_conventions::windows);
    shown += "```\n";
    const size_t at = readme.find(shown, section);
    ASSERT_NE(at, std::string::npos) << "README's Windows section does not show the Windows usage as it is today";
    EXPECT_LT(at, next_section) << "the Windows usage is shown after README's Windows section";
}
