// A few checks that a picture is a well-formed SVG document of the screen:
// the XML declaration, one svg root of the screen's size in the SVG
// namespace, tags that nest and close, quoted attributes, only known
// entities, valid UTF-8, and every rectangle inside the 80x25 cells.
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "screen_svg.h"

namespace svg_check {

struct element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string attr(const std::string& key) const {
        for (const auto& a : attrs)
            if (a.first == key) return a.second;
        // A one-byte mark tells a missing attribute from an empty one. It can't clash with a real
        // value, since xml_utf8() has already refused that control character, and whole_number()
        // refuses it as no digit.
        return "\x01";  // absent
    }
};

inline bool entities_ok(const std::string& text) {
    // Only the five named entities pass, so a numeric one such as &#65; is refused. An & inside
    // another entity's name spoils that name and is refused too.
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        const size_t end = text.find(';', at);
        if (end == std::string::npos) return false;
        const std::string name = text.substr(at + 1, end - at - 1);
        if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") return false;
    }
    return true;
}

// Valid UTF-8 holding only characters XML allows (no controls but line
// ends and tabs, no surrogates, no U+FFFE or U+FFFF).
inline bool xml_utf8(const std::string& doc) {
    for (size_t i = 0; i < doc.size();) {
        const unsigned char c = static_cast<unsigned char>(doc[i]);
        // The lead byte tells how many bytes follow: 0xE2 gives 2. A stray continuation byte (0x80
        // to 0xBF) fits no pattern and gives -1.
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= doc.size()) return false;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 more bytes. E2
        // 96 88 starts as 2, becomes 0x96, then 0x2588.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(doc[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point each length may hold. C0 80 decodes to 0, below 0x80, so this
        // overlong form is refused.
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        if (cp < 0x20 && cp != '\n' && cp != '\t' && cp != '\r') return false;
        i += size_t(extra) + 1;
    }
    return true;
}

inline bool whole_number(const std::string& s, long& out) {
    // Nine digits fit a 32-bit long, so stol can't throw, and the sum of two such numbers, as in
    // the rectangle check, can't overflow either.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = std::stol(s);
    return true;
}

// Empty when the document passes; otherwise what is wrong with it.
inline std::string problems(const std::string& doc) {
    // This must come first: in valid UTF-8 the byte searches below can't hit the middle of a
    // character.
    if (!xml_utf8(doc)) return "not UTF-8, or a character XML does not allow";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (doc.compare(0, decl.size(), decl) != 0) return "does not open with the XML declaration";

    // Names of the elements still open, innermost last. Empty means we are outside the root,
    // either before or after it.
    std::vector<std::string> open;
    int roots = 0;
    size_t i = decl.size();
    while (i < doc.size()) {
        const size_t lt = doc.find('<', i);
        const std::string text = doc.substr(i, lt == std::string::npos ? std::string::npos : lt - i);
        if (!entities_ok(text)) return "unknown or unterminated entity in text near offset " + std::to_string(i);
        if (open.empty() && text.find_first_not_of(" \n") != std::string::npos) return "text outside the root";
        if (lt == std::string::npos) break;
        // The first > ends the tag, even inside quotes, so a value holding a raw > is cut there
        // and refused as unquoted.
        const size_t gt = doc.find('>', lt);
        if (gt == std::string::npos) return "unterminated tag at offset " + std::to_string(lt);
        std::string tag = doc.substr(lt + 1, gt - lt - 1);
        i = gt + 1;
        if (!tag.empty() && tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) return "</" + tag.substr(1) + "> closes nothing open";
            open.pop_back();
            continue;
        }
        const bool empty = !tag.empty() && tag.back() == '/';
        if (empty) tag.pop_back();
        element e;
        size_t p = 0;
        while (p < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[p])) || tag[p] == ':')) ++p;
        e.name = tag.substr(0, p);
        // Comments, doctypes and further <? lines end here as well, because ! and ? can't start a
        // name.
        if (e.name.empty()) return "a tag without a name at offset " + std::to_string(lt);
        while (p < tag.size()) {
            if (tag[p] != ' ') return "<" + e.name + ">: junk in the tag";
            // With p on the space before x="8" in a rect tag, p is 4, eq 6 and close 9: the name
            // is x, the value 8, and p moves to 10. A space before the closing > or /> finds no
            // further =" and is refused.
            const size_t eq = tag.find("=\"", p);
            const size_t close = eq == std::string::npos ? eq : tag.find('"', eq + 2);
            if (close == std::string::npos) return "<" + e.name + ">: an attribute without a quoted value";
            const std::string value = tag.substr(eq + 2, close - eq - 2);
            if (value.find('<') != std::string::npos || !entities_ok(value))
                return "<" + e.name + ">: a bad attribute value";
            e.attrs.push_back({tag.substr(p + 1, eq - p - 1), value});
            p = close + 1;
        }
        // Nothing open means this tag is a root, whether or not it is self-closing. A second one
        // is refused even after the first has closed properly.
        if (open.empty()) {
            if (++roots > 1) return "more than one root element";
            if (e.name != "svg") return "the root is <" + e.name + ">, not <svg>";
            if (e.attr("xmlns") != "http://www.w3.org/2000/svg") return "the root is not in the SVG namespace";
            const std::string w = std::to_string(svg_width), h = std::to_string(svg_height);
            if (e.attr("width") != w || e.attr("height") != h || e.attr("viewBox") != "0 0 " + w + " " + h)
                return "the root is not " + w + "x" + h + ", the 80x25 cells";
        }
        if (e.name == "rect") {
            long x, y, width, height;
            if (!whole_number(e.attr("x"), x) || !whole_number(e.attr("y"), y) ||
                !whole_number(e.attr("width"), width) || !whole_number(e.attr("height"), height))
                return "a rectangle without whole-number x, y, width and height";
            // Digits alone can't be negative, so the left and top edges need no test. A rectangle
            // ending exactly on the right or bottom edge passes.
            if (width == 0 || height == 0 || x + width > svg_width || y + height > svg_height)
                return "a rectangle outside the 80x25 cells: x " + e.attr("x") + " y " + e.attr("y");
        }
        // A self-closing element has no end tag to pop it, so it never goes on the stack.
        if (!empty) open.push_back(e.name);
    }
    if (roots == 0) return "no root element";
    if (!open.empty()) return "<" + open.back() + "> is never closed";
    return {};
}

}  // namespace svg_check
