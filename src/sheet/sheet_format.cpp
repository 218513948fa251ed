/*
 * Fills the sheet's lines by walking a literal once, byte by byte, and appending to the caller's
 * string. Each placeholder takes the next value in order, and that value's own kind, not the
 * conversion letter, decides how it is rendered; the placeholder gives only the width and the zero
 * padding. The path conversion stands apart and shares no state with this.
 */
#include "sheet/sheet_format.h"

#include <charconv>

namespace {

std::string digits_of(uint64_t n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, res.ptr);
}

// A value's text: the characters of a text; an integer's digits; a
// fixed-point number's digits with its own decimals. A minus sign before a
// negative number.
std::string render(const sheet_value& v) {
    if (v.kind == sheet_value::text) return std::string(v.chars);
    const bool negative = v.number < 0;
    // Negating after the cast to unsigned keeps the lowest int64_t defined, as its magnitude,
    // 2^63, does not fit the signed type.
    const uint64_t m = negative ? 0 - uint64_t(v.number) : uint64_t(v.number);
    std::string body;
    if (v.kind == sheet_value::fixed && v.decimals > 0) {
        uint64_t scale = 1;
        for (int i = 0; i < v.decimals; ++i) scale *= 10;
        body = digits_of(m / scale);
        const std::string frac = digits_of(m % scale);
        body += '.';
        // The remainder carries no leading zeros: 50000 with 3 decimals splits into 50 and 0, so
        // two zeros go in to make 50.000.
        body.append(size_t(v.decimals) - frac.size(), '0');
        body += frac;
    } else {
        body = digits_of(m);
    }
    return negative ? "-" + body : body;
}

}  // namespace

void put_literal(std::string& out, const char* literal, std::initializer_list<sheet_value> values) {
    auto next = values.begin();
    for (const char* p = literal; *p; ++p) {
        if (*p == '\n') {
            out += "\r\n";
            continue;
        }
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        const bool zero = *p == '0';
        if (zero) ++p;
        size_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + size_t(*p - '0');
        if (*p == '.')  // the decimals the value has, said for the reader
            for (++p; *p >= '0' && *p <= '9'; ++p) {
            }
        // A literal that ends inside a placeholder stops here, before the loop steps past its
        // terminating null.
        if (!*p) break;
        if (next == values.end()) continue;
        const sheet_value& v = *next++;
        const std::string s = render(v);
        // A value wider than its column is written whole, never cut.
        if (s.size() >= width) {
            out += s;
        } else if (zero && v.kind != sheet_value::text) {
            // Zeros go after the sign, as in formatted output.
            size_t sign = (!s.empty() && s[0] == '-') ? 1 : 0;
            out.append(s, 0, sign);
            out.append(width - s.size(), '0');
            out.append(s, sign, std::string::npos);
        } else {
            out.append(width - s.size(), ' ');
            out += s;
        }
    }
}

std::string disk_path(std::string_view path) {
    std::string disk(path);
    for (char& c : disk)
        if (c == '\\') c = '/';
    return disk;
}
