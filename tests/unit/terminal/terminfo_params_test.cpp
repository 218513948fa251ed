// The terminfo language of parameterised strings, on strings written by
// hand: each case one feature of the language, with the bytes the screen
// library gives for it.
#include "terminal/terminfo_params.h"

#include <gtest/gtest.h>

// Each row runs through append_params by itself. The arithmetic row, traced with 5 and 1: 5 * 3 =
// 15, less 1 is 14, halved is 7. A row that fails does not stop the ones after it.
TEST(TerminfoParams, EachPartOfTheLanguageGivesTheLibrarysBytes) {
    // clang-format off
    struct row {
        const char* what;
        const char* format;
        // Both are passed for every row, used by the format or not. %i adds one to each, so 0 and
        // 79 come out as 1 and 80, and a second %i adds nothing more: 4 gives 5.
        int p1, p2;
        // Ends at its first NUL, so no row can expect a zero byte. Parameter 0 under %c is wanted
        // as 0200, while 256, whose low byte is 0, ends the output before the b.
        const char* want;
    } rows[] = {
        {"plain text", "\x1b[H", 3, 4, "\x1b[H"},
        {"xterm's cup, counted from 1", "\x1b[%i%p1%d;%p2%dH", 0, 79, "\x1b[1;80H"},
        {"%i once only", "%i%i%p1%d", 4, 0, "5"},
        {"parameters in any order", "%p2%d,%p1%d", 1, 2, "2,1"},
        {"setaf, a low colour", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 3, 0, "\x1b[33m"},
        {"setaf, a bright colour", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 11, 0, "\x1b[93m"},
        {"setaf, past sixteen", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 100, 0, "\x1b[38;5;100m"},
        {"a nested condition skipped whole", "%?%p1%t%?%p2%tA%eB%;%eC%;", 0, 1, "C"},
        {"a nested condition taken", "%?%p1%t%?%p2%tA%eB%;%eC%;", 1, 0, "B"},
        {"else-if chain", "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", 2, 0, "two"},
        {"a character", "%p1%c", 'A', 0, "A"},
        {"a NUL character goes as 0200", "%p1%c", 0, 0, "\200"},
        {"a byte that comes out as 0 ends the string", "a%p1%cb", 256, 0, "a"},
        {"a character constant", "%'x'%c", 0, 0, "x"},
        {"arithmetic", "%p1%{3}%*%p2%-%{2}%/%d", 5, 1, "7"},
        {"division by zero is 0", "%p1%{0}%/%d%p1%{0}%m%d", 5, 0, "00"},
        {"modulo, bits, comparisons", "%p1%{4}%m%d%p1%{6}%&%d%p1%{1}%|%d%p1%{3}%^%d%p1%{2}%>%d", 5, 0, "14561"},
        {"logic and negation", "%p1%p2%A%d%p1%p2%O%d%p1%!%d%p1%~%d", 1, 0, "010-2"},
        {"variables", "%p1%Pa%p2%PZ%gZ%ga%+%d", 2, 40, "42"},
        {"printf flags", "%p1%03d|%p1%:-4d|%p1%x|%p1%X|%p1%o|%p1%#x", 26, 0, "026|26  |1a|1A|32|0x1a"},
        {"a percent sign", "100%%", 0, 0, "100%"},
        {"a string conversion: an empty string, padded", "(%p1%5.2s)", 7, 0, "(     )"},
        {"an empty stack pops 0", "%d%+%d", 0, 0, "00"},
        {"a termcap form takes its parameters from the stack", "\x1b[%i%d;%dH", 4, 9, "\x1b[5;10H"},
        {"a string cut short", "ab%", 0, 0, "ab"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Text already there before the call: a result that replaced the string instead of adding
        // to it would lose this mark and fail.
        std::string out = "<";
        append_params(out, r.format, r.p1, r.p2);
        // Compared as whole strings, length included, so a stray NUL at the end of the output
        // fails too.
        EXPECT_EQ(out, std::string("<") + r.want);
    }
}
