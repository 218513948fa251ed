#include "terminal/terminfo_params.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int parameter_count = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// A printf conversion of the language: %[[:]flags][width[.precision]]
// followed by d, o, x, X, c or s. Reads the flags from p on and leaves p at
// the conversion letter (or at whatever ended them).
struct conversion {
    std::string format;  // for printf, without the letter
    int width = 0;
};

conversion read_flags(std::string_view s, size_t& p) {
    std::string format = "%";
    int width = 0;
    bool minus_allowed = false, dot = false, bad = false;
    int value = 0;
    while (p < s.size()) {
        const char c = s[p];
        if (c == ':') {
            minus_allowed = true;
            ++p;
        } else if (c == '#' || c == ' ' || (c == '-' && minus_allowed)) {
            format += c;
            ++p;
        } else if (c == '.') {
            if (dot) bad = true;
            if (!dot) width = value;
            dot = true;
            value = 0;
            format += c;
            ++p;
        } else if (is_digit(c)) {
            if (value <= 10000) value = value * 10 + (c - '0');
            if (value > 10000) bad = true;
            format += c;
            ++p;
        } else {
            break;
        }
    }
    if (!dot) width = value;
    if (bad) return {"%", 0};  // flags that make no sense are dropped
    return {format, width};
}

// Whether a string takes its parameters from %p at all: one that does not
// (a termcap form) finds them on the stack, the first on top.
bool names_parameters(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '%') continue;
        if (s[i + 1] == 'p') return true;
        ++i;  // "%%" is no start of a %p
    }
    return false;
}

// Moves p past the end of the branch it stands in: to just after the %e
// (when else_too) or the %; that closes it at this level of %? nesting.
void skip_branch(std::string_view s, size_t& p, bool else_too) {
    int level = 0;
    while (p < s.size()) {
        if (s[p] == '%' && p + 1 < s.size()) {
            const char c = s[p + 1];
            p += 2;
            if (c == '?') {
                ++level;
            } else if (c == ';') {
                if (level == 0) return;
                --level;
            } else if (c == 'e' && else_too && level == 0) {
                return;
            }
            continue;
        }
        ++p;
    }
}

struct machine {
    std::vector<int> stack;
    int pop() {
        if (stack.empty()) return 0;
        const int v = stack.back();
        stack.pop_back();
        return v;
    }
    void push(int v) { stack.push_back(v); }
};

}  // namespace

void append_params(std::string& out, std::string_view s, int p1, int p2) {
    if (s.empty()) return;
    int params[parameter_count] = {p1, p2};
    int dynamic_vars[26] = {}, static_vars[26] = {};
    machine m;
    const bool from_stack = !names_parameters(s);
    if (from_stack)
        for (int i = parameter_count - 1; i >= 0; --i) m.push(params[i]);
    bool incremented = false;

    for (size_t p = 0; p < s.size(); ++p) {
        if (s[p] != '%') {
            out += s[p];
            continue;
        }
        ++p;
        const conversion conv = read_flags(s, p);
        if (p >= s.size()) break;
        const char c = s[p];
        switch (c) {
        case '%': out += '%'; break;
        case 'd':
        case 'o':
        case 'x':
        case 'X': {
            const std::string f = conv.format + c;
            const int v = m.pop();
            const int n = std::snprintf(nullptr, 0, f.c_str(), v);
            if (n <= 0) break;
            std::vector<char> buf(size_t(n) + 1);
            std::snprintf(buf.data(), buf.size(), f.c_str(), v);
            out.append(buf.data(), size_t(n));
            break;
        }
        case 'c': {
            // A NUL cannot travel in a C string: the library sends 0200 for
            // a 0, and its string ends at a byte that comes out as 0 from
            // a larger number (256, say).
            const int v = m.pop();
            if (v != 0 && char(v) == 0) return;
            out += char(v == 0 ? 0200 : v);
            break;
        }
        case 's':
            m.pop();  // no parameter here is a string: an empty one, padded as asked
            out.append(size_t(conv.width), ' ');
            break;
        case 'l':
            m.pop();
            m.push(0);
            break;
        case 'p':
            if (p + 1 < s.size()) {
                const int i = s[++p] - '1';
                if (i >= 0 && i < parameter_count) m.push(params[i]);
            }
            break;
        case 'P':
        case 'g':
            if (p + 1 < s.size()) {
                const char v = s[++p];
                int* var = is_lower(v) ? &dynamic_vars[v - 'a'] : is_upper(v) ? &static_vars[v - 'A'] : nullptr;
                if (var && c == 'P') *var = m.pop();
                if (var && c == 'g') m.push(*var);
            }
            break;
        case '\'':
            if (p + 1 < s.size()) m.push(static_cast<unsigned char>(s[++p]));
            ++p;  // the closing quote
            break;
        case '{': {
            unsigned number = 0;  // wraps as the library's int does, without its overflow
            while (p + 1 < s.size() && is_digit(s[p + 1])) number = number * 10 + unsigned(s[++p] - '0');
            m.push(int(number));
            ++p;  // the closing brace
            break;
        }
        // clang-format off
        case '+': case '-': case '*': case '/': case 'm': case 'A': case 'O':
        case '&': case '|': case '^': case '=': case '<': case '>': {
            const int y = m.pop(), x = m.pop();
            // Arithmetic wraps; a division that cannot be done gives 0.
            const unsigned ux = unsigned(x), uy = unsigned(y);
            const bool divides = y != 0 && !(y == -1 && x == std::numeric_limits<int>::min());
            int r = 0;
            switch (c) {
            case '+': r = int(ux + uy); break;
            case '-': r = int(ux - uy); break;
            case '*': r = int(ux * uy); break;
            case '/': r = divides ? x / y : y == -1 ? x : 0; break;
            case 'm': r = divides ? x % y : 0; break;
            case 'A': r = x && y; break;
            case 'O': r = x || y; break;
            case '&': r = x & y; break;
            case '|': r = x | y; break;
            case '^': r = x ^ y; break;
            case '=': r = x == y; break;
            case '<': r = x < y; break;
            default: r = x > y; break;
            }
            m.push(r);
            break;
        }
        // clang-format on
        case '!': m.push(!m.pop()); break;
        case '~': m.push(~m.pop()); break;
        case 'i':
            // The first two parameters count from 1; once per string.
            if (incremented) break;
            incremented = true;
            for (int* v : {&params[0], &params[1]}) *v = int(unsigned(*v) + 1);
            if (from_stack && m.stack.size() >= parameter_count)
                for (int* v : {&m.stack[parameter_count - 1], &m.stack[parameter_count - 2]})
                    *v = int(unsigned(*v) + 1);
            break;
        case 't':
            if (!m.pop()) {
                ++p;
                skip_branch(s, p, true);
                --p;
            }
            break;
        case 'e':
            ++p;
            skip_branch(s, p, false);
            --p;
            break;
        default:  // %? and %; mark places only
            break;
        }
    }
}
