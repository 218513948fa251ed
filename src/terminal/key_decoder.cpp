#include "terminal/key_decoder.h"

#include <algorithm>

#include "dos/cp437.h"
#include "console/keys.h"

namespace {

constexpr char esc = 0x1B;
// A sequence that runs on this long is not a key; drop it rather than hold
// bytes without end.
constexpr size_t longest_sequence = 32;
// Reports the caller has not taken yet; the oldest go first.
constexpr size_t most_reports_held = 16;

struct modified_codes {
    int plain, shift, ctrl, alt;
};

// Enhanced keyboard codes (256 + scan code) for the keys a terminal can send
// with modifiers.
constexpr modified_codes modified_table[] = {
    {key_f1, 256 + 84, 256 + 94, 256 + 104},      {key_f2, 256 + 85, 256 + 95, 256 + 105},
    {key_f3, 256 + 86, 256 + 96, 256 + 106},      {key_f4, 256 + 87, 256 + 97, 256 + 107},
    {key_f5, 256 + 88, 256 + 98, 256 + 108},      {key_f6, 256 + 89, 256 + 99, 256 + 109},
    {key_f7, 256 + 90, 256 + 100, 256 + 110},     {key_f8, 256 + 91, 256 + 101, 256 + 111},
    {key_f9, 256 + 92, 256 + 102, 256 + 112},     {key_f10, 256 + 93, 256 + 103, 256 + 113},
    {key_f11, 256 + 135, 256 + 137, 256 + 139},   {key_f12, 256 + 136, 256 + 138, 256 + 140},
    {key_home, key_home, 256 + 119, 256 + 151},   {key_up, key_up, 256 + 141, 256 + 152},
    {key_pgup, key_pgup, 256 + 132, 256 + 153},   {key_left, key_left, 256 + 115, 256 + 155},
    {key_right, key_right, 256 + 116, 256 + 157}, {key_end, key_end, 256 + 117, 256 + 159},
    {key_down, key_down, 256 + 145, 256 + 160},   {key_pgdn, key_pgdn, 256 + 118, 256 + 161},
    {key_ins, key_ins, 256 + 146, 256 + 162},     {key_del, key_del, 256 + 147, 256 + 163},
};

bool is_param(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The numbers of a parameter string "1;5"; empty fields read as 1.
// False when it holds anything but digits and semicolons (private markers,
// sub-parameters): no key looks like that.
bool parse_params(std::string_view p, int& first, int& second) {
    first = 1;
    second = 1;
    int field = 0, value = -1;
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == ';') {
            if (value >= 0 && field < 2) (field == 0 ? first : second) = value;
            ++field;
            value = -1;
            continue;
        }
        if (p[i] < '0' || p[i] > '9') return false;
        value = (value < 0 ? 0 : value) * 10 + (p[i] - '0');
        if (value > 1000) return false;
    }
    return true;  // a third field is never sent for these keys; ignored
}

bool digits_only(std::string_view p) {
    return std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A mode report's parameters, "?69;2" or "4;1": a mode and a value, the mode
// after a private marker when it is a DEC one. Anything else is no report.
bool parse_report(std::string_view p, mode_report& out) {
    out = {};
    if (!p.empty() && p[0] == '?') {
        out.dec_private = true;
        p.remove_prefix(1);
    }
    const size_t semicolon = p.find(';');
    if (semicolon == std::string_view::npos) return false;
    auto number = [](std::string_view d, int& v) {
        if (d.empty() || d.size() > 5 || !digits_only(d)) return false;
        v = 0;
        for (char c : d) v = v * 10 + (c - '0');
        return true;
    };
    return number(p.substr(0, semicolon), out.mode) && number(p.substr(semicolon + 1), out.value);
}

// The key of "Esc [ n ~" (VT220 editing and function keys; rxvt and the
// Linux console use 1/4 and 7/8 for Home and End).
int tilde_key(int n) {
    // clang-format off
    switch (n) {
    case 1: case 7: return key_home;
    case 2: return key_ins;
    case 3: return key_del;
    case 4: case 8: return key_end;
    case 5: return key_pgup;
    case 6: return key_pgdn;
    case 11: case 12: case 13: case 14: case 15: return key_f1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return key_f6 + (n - 17);
    case 23: return key_f11;
    case 24: return key_f12;
    default: return -1;
    }
    // clang-format on
}

// The key of a final letter shared by the CSI and SS3 forms.
int letter_key(char f) {
    switch (f) {
    case 'A': return key_up;
    case 'B': return key_down;
    case 'C': return key_right;
    case 'D': return key_left;
    case 'H': return key_home;
    case 'F': return key_end;
    case 'P': return key_f1;
    case 'Q': return key_f2;
    case 'R': return key_f3;
    case 'S': return key_f4;
    default: return -1;
    }
}

int with_mod(int key, int mod) { return key < 0 ? key : modified_key(key, mod); }

// Length of the UTF-8 character a lead byte starts, 0 for a byte that
// cannot start one.
size_t utf8_length(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

}  // namespace

int modified_key(int key, int mod) {
    if (mod <= 1) return key;
    const int bits = mod - 1;
    for (const auto& m : modified_table) {
        if (m.plain != key) continue;
        if (bits & 2) return m.alt;
        if (bits & 4) return m.ctrl;
        if (bits & 1) return m.shift;
        return key;
    }
    return key;
}

void key_decoder::add_sequence(std::string_view bytes, int key) {
    if (bytes.size() < 2 || bytes[0] != esc) return;
    for (auto& s : sequences_)
        if (s.first == bytes) {
            s.second = key;
            return;
        }
    sequences_.emplace_back(std::string(bytes), key);
}

void key_decoder::feed(std::string_view bytes) {
    held_.append(bytes);
    run(false);
}

int key_decoder::next() {
    if (ready_.empty()) return -1;
    int key = ready_.front();
    ready_.pop_front();
    return key;
}

bool key_decoder::next_report(mode_report& out) {
    if (reports_.empty()) return false;
    out = reports_.front();
    reports_.pop_front();
    return true;
}

void key_decoder::timed_out() {
    run(true);
    skipping_ = false;
}

void key_decoder::run(bool final) {
    size_t pos = 0;
    while (pos < held_.size()) {
        if (skipping_) {
            const auto b = static_cast<unsigned char>(held_[pos]);
            if (is_param(b) || is_intermediate(b)) {
                ++pos;
                continue;
            }
            skipping_ = false;
            if (is_final(b)) {
                ++pos;
                continue;
            }
        }
        result r = decode_one(std::string_view(held_).substr(pos), final);
        if (r.used == 0) break;
        pos += r.used;
        if (r.key > 0) ready_.push_back(r.key);
        if (r.is_report) {
            if (reports_.size() >= most_reports_held) reports_.pop_front();
            reports_.push_back(r.report);
        }
        if (r.skip_rest) skipping_ = true;
    }
    held_.erase(0, pos);
}

key_decoder::result key_decoder::decode_one(std::string_view s, bool final) const {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == esc) return decode_escape(s, final);
    if (b >= 0x80 && utf8_) return decode_utf8(s, final);
    switch (b) {
    case 0: return {1, -1};  // Ctrl-@ has no character
    case '\r':
    case '\n': return {1, key_enter};
    case 0x08:
    case 0x7F: return {1, key_backspace};
    default: return {1, b};
    }
}

key_decoder::result key_decoder::decode_utf8(std::string_view s, bool final) const {
    const auto lead = static_cast<unsigned char>(s[0]);
    const size_t len = utf8_length(lead);
    if (len == 0) return {1, -1};  // stray continuation or invalid byte
    char32_t cp = lead & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if (i >= s.size()) return final ? result{s.size(), -1} : result{0, -1};
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) return {i, -1};  // cut short: drop what came
        if (i == 1) {
            // Overlong forms, surrogates and code points past U+10FFFF.
            if ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c > 0x9F) || (lead == 0xF0 && c < 0x90) ||
                (lead == 0xF4 && c > 0x8F))
                return {i + 1, -1};
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // A character code page 437 has no form for reaches the program whole;
    // the C1 control characters are no keys.
    const int ch = unicode_to_cp437(cp);
    if (ch > 0) return {len, ch};
    return {len, cp < 0xA0 ? -1 : unicode_key(cp)};
}

key_decoder::result key_decoder::decode_escape(std::string_view s, bool final) const {
    const result wait{0, -1};
    if (s.size() == 1) return final ? result{1, key_esc} : wait;

    // The terminal's own strings first.
    size_t best = 0;
    int best_key = -1;
    bool longer_possible = false;
    for (const auto& [seq, key] : sequences_) {
        if (s.substr(0, seq.size()) == seq) {
            if (seq.size() > best) {
                best = seq.size();
                best_key = key;
            }
        } else if (seq.size() > s.size() && std::string_view(seq).substr(0, s.size()) == s) {
            longer_possible = true;
        }
    }
    // A longer string of the terminal's may still come: wait for it (or for
    // the time-out), so the keys never depend on how the bytes were read.
    if (longer_possible && !final) return wait;
    if (best) return {best, best_key};

    const auto second = static_cast<unsigned char>(s[1]);
    if (second == '[') {
        if (s.size() == 2) return final ? result{2, -1} : wait;
        if (s[2] == '[') {  // Linux console F1-F5: Esc [ [ A..E
            if (s.size() == 3) return final ? result{3, -1} : wait;
            const char f = s[3];
            return {4, f >= 'A' && f <= 'E' ? key_f1 + (f - 'A') : -1};
        }
        size_t i = 2;
        while (i < s.size() && is_param(static_cast<unsigned char>(s[i]))) ++i;
        const size_t params_end = i;
        // rxvt ends Shift forms with '$' after a lone number; elsewhere it
        // is an intermediate byte, as in a mode report. No key sequence
        // carries a real intermediate.
        const std::string_view params = s.substr(2, params_end - 2);
        if (i < s.size() && s[i] == '$' && digits_only(params))
            return {i + 1, [&] {
                        int p1, p2;
                        return parse_params(params, p1, p2) ? with_mod(tilde_key(p1), 2) : -1;
                    }()};
        while (i < s.size() && is_intermediate(static_cast<unsigned char>(s[i]))) ++i;
        if (i == s.size()) {
            if (s.size() >= longest_sequence) return {s.size(), -1, true};
            return final ? result{s.size(), -1} : wait;
        }
        const auto f = static_cast<unsigned char>(s[i]);
        if (!is_final(f)) return {i, -1};  // broken off: drop the part before
        const size_t used = i + 1;
        if (params_end != i) {  // intermediates: not a key, but perhaps a mode report
            result r{used, -1};
            r.is_report = f == 'y' && i == params_end + 1 && s[params_end] == '$' && parse_report(params, r.report);
            return r;
        }
        int p1, p2;
        if (!parse_params(params, p1, p2)) return {used, -1};
        switch (f) {
        case '~': return {used, with_mod(tilde_key(p1), p2)};
        case '^': return {used, with_mod(tilde_key(p1), 5)};  // rxvt: Ctrl
        case '@': return {used, with_mod(tilde_key(p1), 6)};  // rxvt: Ctrl+Shift
        case 'Z': return {used, key_shift_tab};
        case 'a': return {used, with_mod(key_up, 2)};  // rxvt Shift arrows
        case 'b': return {used, with_mod(key_down, 2)};
        case 'c': return {used, with_mod(key_right, 2)};
        case 'd': return {used, with_mod(key_left, 2)};
        default: return {used, with_mod(letter_key(char(f)), p2)};
        }
    }
    if (second == 'O') {
        if (s.size() == 2) return final ? result{2, alt_letter_key('O')} : wait;
        size_t i = 2;
        while (i < s.size() && is_param(static_cast<unsigned char>(s[i]))) ++i;
        if (i == s.size()) {
            if (s.size() >= longest_sequence) return {s.size(), -1, true};
            return final ? result{s.size(), -1} : wait;
        }
        const auto f = static_cast<unsigned char>(s[i]);
        if (!is_final(f)) return {i, -1};
        const size_t used = i + 1;
        int p1, p2;
        if (!parse_params(s.substr(2, i - 2), p1, p2)) return {used, -1};
        const int mod = p2 > 1 ? p2 : p1;        // "Esc O 1;5 P" and the older "Esc O 5 P"
        if (f == 'M') return {used, key_enter};  // keypad Enter
        if (f >= 'j' && f <= 'y') return {used, static_cast<unsigned char>("*+,-./0123456789"[f - 'j'])};
        if (f == 'X') return {used, '='};
        switch (f) {
        case 'a': return {used, with_mod(key_up, 5)};  // rxvt Ctrl arrows
        case 'b': return {used, with_mod(key_down, 5)};
        case 'c': return {used, with_mod(key_right, 5)};
        case 'd': return {used, with_mod(key_left, 5)};
        default: return {used, with_mod(letter_key(char(f)), mod)};
        }
    }
    if (second == static_cast<unsigned char>(esc)) return {1, key_esc};  // the second Esc starts afresh

    // Alt with a key: a letter has its code; anything else is swallowed
    // whole (a UTF-8 character with all its bytes).
    if (const int alt = alt_letter_key(second)) return {2, alt};
    if (second >= 0x80 && utf8_) {
        size_t len = utf8_length(second);
        if (len == 0) return {2, -1};
        if (s.size() < 1 + len && !final) return wait;
        return {std::min(s.size(), 1 + len), -1};
    }
    return {2, -1};
}
