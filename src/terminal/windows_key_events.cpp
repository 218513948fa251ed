#include "terminal/windows_key_events.h"

#include "console/keys.h"
#include "dos/cp437.h"
#include "terminal/key_decoder.h"

namespace {

// Virtual-key codes of the keys the mapping names.
// clang-format off
enum : uint16_t {
    vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10, vk_control = 0x11, vk_menu = 0x12,
    vk_pause = 0x13, vk_capital = 0x14, vk_escape = 0x1B, vk_prior = 0x21, vk_next = 0x22, vk_end = 0x23,
    vk_home = 0x24, vk_left = 0x25, vk_up = 0x26, vk_right = 0x27, vk_down = 0x28, vk_insert = 0x2D,
    vk_delete = 0x2E, vk_lwin = 0x5B, vk_rwin = 0x5C, vk_apps = 0x5D, vk_f1 = 0x70, vk_f12 = 0x7B,
    vk_numlock = 0x90, vk_scroll = 0x91, vk_lshift = 0xA0, vk_rmenu = 0xA5,
};
// clang-format on

bool modifier_alone(uint16_t vk) {
    return vk == vk_shift || vk == vk_control || vk == vk_menu || vk == vk_capital || vk == vk_numlock ||
           vk == vk_scroll || vk == vk_lwin || vk == vk_rwin || vk == vk_apps || vk == vk_pause ||
           (vk >= vk_lshift && vk <= vk_rmenu);
}

// The keys without a character, by their virtual-key code.
int named_key(uint16_t vk) {
    if (vk >= vk_f1 && vk <= vk_f1 + 9) return key_f1 + (vk - vk_f1);
    if (vk == vk_f1 + 10) return key_f11;
    if (vk == vk_f12) return key_f12;
    switch (vk) {
    case vk_up: return key_up;
    case vk_down: return key_down;
    case vk_left: return key_left;
    case vk_right: return key_right;
    case vk_home: return key_home;
    case vk_end: return key_end;
    case vk_prior: return key_pgup;
    case vk_next: return key_pgdn;
    case vk_insert: return key_ins;
    case vk_delete: return key_del;
    default: return -1;
    }
}

// The modifiers as the xterm parameter modified_key takes: 1 plus Shift 1,
// Alt 2, Ctrl 4.
int modifier_parameter(uint32_t keys) {
    int bits = 0;
    if (keys & console_control::shift) bits |= 1;
    if (keys & (console_control::left_alt | console_control::right_alt)) bits |= 2;
    if (keys & (console_control::left_ctrl | console_control::right_ctrl)) bits |= 4;
    return 1 + bits;
}

// A character as the terminal decoder takes the same byte: Ctrl-H and
// Ctrl-Backspace are Backspace, Ctrl-M and Ctrl-J are Enter.
int character_key(char16_t ch, char16_t* high_half) {
    // A character past U+FFFF comes as two halves, one event each: the
    // first is held until the second makes the character.
    const char16_t held = high_half ? *high_half : 0;
    if (high_half) *high_half = 0;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
        if (high_half) *high_half = ch;
        return -1;
    }
    if (ch >= 0xDC00 && ch <= 0xDFFF)
        return held ? unicode_key(0x10000 + ((char32_t(held) - 0xD800) << 10) + (char32_t(ch) - 0xDC00)) : -1;
    switch (ch) {
    case 0: return -1;
    case u'\r':
    case u'\n': return key_enter;
    case 0x08:
    case 0x7F: return key_backspace;
    default: break;
    }
    // A character code page 437 has no form for comes whole, as the
    // terminal decoder gives it; the C1 control characters are no keys.
    const int c = unicode_to_cp437(char32_t(ch));
    if (c > 0) return c;
    return ch < 0xA0 ? -1 : unicode_key(ch);
}

}  // namespace

int console_key(const console_key_event& e, char16_t* high_half) {
    const uint16_t vk = e.virtual_key;
    const uint32_t keys = e.control_keys;
    if (!e.key_down) {
        // A character composed with Alt and the number pad comes with the
        // release of Alt.
        return vk == vk_menu && e.unicode_char ? character_key(e.unicode_char, high_half) : -1;
    }
    if (modifier_alone(vk)) return -1;

    if (const int named = named_key(vk); named > 0) return modified_key(named, modifier_parameter(keys));

    const bool alt = keys & (console_control::left_alt | console_control::right_alt);
    const bool ctrl = keys & (console_control::left_ctrl | console_control::right_ctrl);
    if (vk == vk_tab) return keys & console_control::shift ? key_shift_tab : key_tab;
    if (vk == vk_escape) return key_esc;
    if (vk == vk_return) return alt ? -1 : key_enter;
    if (vk == vk_back) return alt ? -1 : key_backspace;

    if (alt && !ctrl) {
        // Alt with a letter key, whatever the layout makes it type.
        if (vk >= 'A' && vk <= 'Z') return alt_letter_key(vk);
        return -1;  // Alt with anything else has no code
    }
    // AltGr, plain, Shift and Ctrl: the character the key types.
    return character_key(e.unicode_char, high_half);
}
