#include "record/form_record.h"

#include <cstring>
#include <iterator>

#include "dos/cp437.h"
#include "dos/path_split.h"
#include "dos/name_rules.h"  // platform::paths_have_drives
#include "record/form_fields.h"

form_record form_rec = default_form();

form_record default_form() { return form_record{}; }

namespace {

// Low byte first: 258 is stored as 2, 1, and get16 makes 2 + 256 of it again.
void put16(uint8_t* p, int16_t v) {
    p[0] = uint8_t(uint16_t(v) & 0xFF);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(uint8_t(v >> (8 * i)));
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The code page 437 form of a name when the image's field holds it whole
// and it turns back into the very same name.
bool image_form(const std::string& name, size_t size, std::string& out) {
    std::string cp437;
    if (!utf8_to_cp437(name, cp437) || cp437.size() > size - 1 || cp437_to_utf8(cp437.c_str()) != name) return false;
    out = cp437;
    return true;
}

// What the image's field holds for a file name (see form_to_bytes).
std::string image_text(const std::string& name, size_t size) {
    std::string out;
    if (image_form(name, size, out)) return out;
    const std::string file(split_path(name, platform::paths_have_drives).file());
    if (image_form(file, size, out)) return out;
    return {};
}

bool fits_image(const std::string& name, size_t size) {
    std::string out;
    return image_form(name, size, out);
}

// The tail after the image: its mark, the length of its body, the body
// (for each name: the field's offset in the image, 2 bytes, the name's
// length, 4 bytes, and its bytes) and a check of the body, so that a cut
// or changed tail is known as such. Numbers little-endian.
constexpr char tail_mark[4] = {'P', 'C', 'N', '1'};
constexpr size_t tail_frame = sizeof tail_mark + 4 + 4;

uint32_t check_of(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

std::string field_bytes(const uint8_t* image, const form_field& f) {
    const char* at = reinterpret_cast<const char*>(image + f.offset);
    return std::string(at, strnlen(at, f.size - 1));
}

const form_field* file_field_at(size_t offset) {
    for (const form_field& f : form_fields)
        if (f.file_name && f.offset == offset) return &f;
    return nullptr;
}

}  // namespace

void form_to_bytes(const form_record& form, uint8_t out[FORM_REC_SIZE]) {
    std::memset(out, 0, FORM_REC_SIZE);
    for (const form_field& f : form_fields) {
        if (f.kind == field_kind::choice) {
            put16(out + f.offset, choice_of(form, f));
            continue;
        }
        const std::string& value = text_of(form, f);
        const std::string text = f.file_name ? image_text(value, f.size) : value.substr(0, f.size - 1);
        std::memcpy(out + f.offset, text.data(), strnlen(text.c_str(), f.size - 1));
    }
}

void form_from_bytes(form_record& form, const uint8_t* image, size_t n) {
    if (n > FORM_REC_SIZE) n = FORM_REC_SIZE;
    uint8_t full[FORM_REC_SIZE];
    form_to_bytes(form, full);
    std::memcpy(full, image, n);
    for (const form_field& f : form_fields) {
        if (f.kind == field_kind::choice) {
            choice_of(form, f) = get16(full + f.offset);
            continue;
        }
        // A field lying wholly in the image's part that was not given keeps
        // the record's own value, which its image stands for only in part.
        if (f.offset >= n) continue;
        const std::string text = field_bytes(full, f);
        text_of(form, f) = f.file_name ? cp437_to_utf8(text.c_str()) : text;
    }
}

std::string form_to_file(const form_record& form) {
    uint8_t image[FORM_REC_SIZE];
    form_to_bytes(form, image);
    std::string file(reinterpret_cast<const char*>(image), FORM_REC_SIZE);
    std::string body;
    for (const form_field& f : form_fields) {
        if (!f.file_name) continue;
        const std::string& name = text_of(form, f);
        if (fits_image(name, f.size)) continue;
        body += char(uint8_t(f.offset & 0xFF));
        body += char(uint8_t(f.offset >> 8));
        put32(body, uint32_t(name.size()));
        body += name;
    }
    if (body.empty()) return file;
    file.append(tail_mark, sizeof tail_mark);
    put32(file, uint32_t(body.size()));
    file += body;
    put32(file, check_of(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    return file;
}

void form_from_file(form_record& form, const uint8_t* bytes, size_t n) {
    form_from_bytes(form, bytes, n);
    if (n < FORM_REC_SIZE + tail_frame || n > settings_file_max) return;
    const uint8_t* tail = bytes + FORM_REC_SIZE;
    const size_t tail_size = n - FORM_REC_SIZE;
    if (std::memcmp(tail, tail_mark, sizeof tail_mark) != 0) return;  // not ours
    const size_t body_size = get32(tail + 4);
    if (body_size != tail_size - tail_frame) return;  // cut short or run on
    const uint8_t* body = tail + 8;
    if (get32(body + body_size) != check_of(body, body_size)) return;  // changed

    // Read whole before any name is taken: a body that does not parse to
    // its end is not this program's.
    struct tail_name {
        const form_field* field;
        std::string name;
    };
    tail_name names[std::size(form_fields)];
    size_t count = 0;
    for (size_t at = 0; at < body_size;) {
        if (body_size - at < 6 || count == std::size(names)) return;
        const form_field* f = file_field_at(size_t(body[at]) | size_t(body[at + 1]) << 8);
        const size_t len = get32(body + at + 2);
        at += 6;
        if (!f || len > body_size - at) return;
        std::string name(reinterpret_cast<const char*>(body + at), len);
        if (name.find('\0') != std::string::npos) return;
        names[count++] = {f, std::move(name)};
        at += len;
    }
    for (size_t i = 0; i < count; ++i) {
        const form_field& f = *names[i].field;
        if (field_bytes(bytes, f) == image_text(names[i].name, f.size)) text_of(form, f) = names[i].name;
    }
}
