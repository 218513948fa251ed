#include "sheet/sheet_format.h"

#include <charconv>


namespace {

std::string digits_of(uint64_t n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, res.ptr);
}

// Rescales a fixed-point count to another number of decimals (0 to 9),
// rounding half away from zero when decimals are dropped.
int64_t rescale(int64_t units, int from, int to) {
    constexpr int64_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    if (from < 0 || from > 9 || to < 0 || to > 9) return units;
    if (to >= from) return units * pow10[to - from];
    const int64_t d = pow10[from - to];
    return units >= 0 ? (units + d / 2) / d : (units - d / 2) / d;
}

std::string render(const sheet_value& v, char conv, int precision) {
    if (v.kind == sheet_value::text) return std::string(v.chars);
    std::string body;
    if (conv == 'f') {
        const int decimals = precision < 0 ? 6 : precision > 9 ? 9 : precision;
        const int64_t units = v.kind == sheet_value::fixed ? rescale(v.number, v.decimals, decimals)
                                                           : rescale(v.number, 0, decimals);
        uint64_t m = units < 0 ? 0 - uint64_t(units) : uint64_t(units);
        uint64_t scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        body = digits_of(m / scale);
        if (decimals > 0) {
            std::string frac = digits_of(m % scale);
            body += '.';
            body.append(size_t(decimals) - frac.size(), '0');
            body += frac;
        }
        return units < 0 ? "-" + body : body;
    }
    // An integer conversion; a fixed-point value is shown by its whole part.
    const bool negative = v.number < 0;
    uint64_t whole = negative ? 0 - uint64_t(v.number) : uint64_t(v.number);
    if (v.kind == sheet_value::fixed)
        for (int i = 0; i < v.decimals; ++i) whole /= 10;
    body = digits_of(whole);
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
        bool zero = false, left = false;
        for (; *p == '0' || *p == '-'; ++p) (*p == '0' ? zero : left) = true;
        size_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + size_t(*p - '0');
        int precision = -1;
        if (*p == '.') {
            precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + (*p - '0');
        }
        const char conv = *p;
        if (!conv) break;
        if (next == values.end()) continue;
        const sheet_value& v = *next++;
        std::string s = render(v, conv, precision);
        if (conv == 's' && precision >= 0 && s.size() > size_t(precision)) s.resize(size_t(precision));
        if (s.size() >= width) {
            out += s;
        } else if (left) {
            out += s;
            out.append(width - s.size(), ' ');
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
