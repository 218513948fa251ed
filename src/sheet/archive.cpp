#include "sheet/archive.h"

#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/name_rules.h"
#include "dos/path_split.h"
#include "platform/platform.h"
#include "record/file_names.h"
#include "sheet/sheet_format.h"

// The archive is built here with libzip rather than by an outside archiver
// run through a shell: a command line made from a typed file name could run
// anything, and nothing would tell whether the archive was made.

namespace {

// The bare file name an entry is stored under: the last component whole,
// as the user's tools will show it.
std::string entry_name(std::string_view cp437_path) {
    const std::string path(cp437_path);
    char name[sizeof form_record::hotlap_file + 1], ext[sizeof form_record::hotlap_file + 1];
    fnsplit_n(path.c_str(), nullptr, 0, nullptr, 0, name, sizeof name, ext, sizeof ext);
    return std::string(name) + ext;
}

bool plain_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// One file read for the archive.
struct entry {
    std::string name;   // code page 437
    std::string bytes;
    int64_t modified = 0;
};

// Reads the file at cp437_path for the archive, opened once and checked
// there: a regular file, not the archive itself, and, where expected is
// given, that very file (a link at the name then is not followed). Gives
// the reason when it is left out, else empty.
std::string read_entry(std::string_view cp437_path, const platform::file_id& archive_id,
                       const platform::file_id* expected, entry& out) {
    out.name = entry_name(cp437_path);
    if (out.name.empty()) return "no file name";
    platform::file f;
    platform::file_info info;
    int e = platform::open_for_reading(disk_path(cp437_path), f, expected == nullptr);
    if (!e) e = platform::info_of(f, info);
    if (e) return platform::error_text(e);
    if (info.id == archive_id) return "the archive itself";
    if (expected && info.id != *expected) return "not the file the Pitcard writer wrote";
    if ((e = platform::read_whole(f, out.bytes))) return platform::error_text(e);
    out.modified = info.modified;
    return {};
}

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Why the archive at disk may not be written, or empty when it may; at
// tells what stands there. The same refusals, in the same words, as every
// file the program replaces.
std::string archive_refusal(const std::string& disk, platform::path_info& at) {
    if (const int e = platform::look_at(disk, at)) return platform::error_text(e);
    switch (at.kind) {
        case platform::file_kind::none: return {};
        case platform::file_kind::link: return platform::left_alone_text(platform::error_link);
        case platform::file_kind::folder:
        case platform::file_kind::other: return platform::left_alone_text(platform::error_not_regular);
        case platform::file_kind::regular: break;
    }
    // An archive made read-only was made so on purpose.
    return at.writable ? std::string() : platform::left_alone_text(platform::error_read_only);
}

// Puts the entries into the archive at disk and writes it. Gives the reason
// when it could not, with the old archive left whole.
std::string write_archive(const std::string& disk, const platform::path_info& before,
                          const std::vector<entry>& entries) {
    int code = 0;
    zip_t* za = zip_open(disk.c_str(), ZIP_CREATE, &code);
    if (!za) return zip_error_text(code);  // a damaged archive stays as it is
    // What was opened is what was looked at: a link or another file put at
    // the name in between is not read from.
    platform::path_info now;
    if (platform::look_at(disk, now) != 0 || now.kind != before.kind ||
        (before.kind != platform::file_kind::none && now.id != before.id)) {
        zip_discard(za);
        return "the archive changed while it was opened";
    }
    for (const entry& e : entries) {
        zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        const std::string utf8 = disk_path(e.name);
        const zip_flags_t enc = plain_ascii(utf8) ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
        const zip_int64_t index = src ? zip_file_add(za, utf8.c_str(), src, ZIP_FL_OVERWRITE | enc) : -1;
        if (index < 0) {
            if (src) zip_source_free(src);
            std::string why = zip_strerror(za);
            zip_discard(za);
            return why;
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(za, zip_uint64_t(index), time_t(e.modified), 0);
    }
    // libzip writes a temporary file beside the archive and renames it over
    // the archive only when all went well; on failure it removes it and the
    // old archive is left whole. Signals wait meanwhile, so none ends the
    // program between the two with the temporary file still there.
    platform::deferred_signals hold;
    if (zip_close(za) != 0) {
        std::string why = zip_strerror(za);
        zip_discard(za);
        return why;
    }
    return {};
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += between;
        out += p;
    }
    return out;
}

}  // namespace

bool archive_name(const char* hotlap_file, char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = 0;
    const hotlap_name_parts name = hotlap_name(hotlap_file);
    if (name.base.empty() || name.base.size() + 1 > out_size) return false;
    copy_text(out, out_size, name.base.c_str());
    // A base name may hold a dot of its own; a dot at the end makes sure the
    // extension is added, not put over that part.
    if (std::strchr(out, '.')) {
        size_t n = std::strlen(out);
        if (n + 2 > out_size) return false;
        out[n] = '.';
        out[n + 1] = 0;
    }
    return set_extension(out, out_size, nullptr, ".ZIP") != nullptr;
}

step_result zip_hotlap(const form_record& form, const sheet_outcome& sheet) {
    const std::string hotlap(field_text(form.hotlap_file));
    // A name that gives no Pitcard gives no archive either.
    if (const std::string why = lap_name_refusal(hotlap); !why.empty()) return step_result::failed(hotlap, why);
    char work[sizeof form.hotlap_file + 8];
    if (!archive_name(hotlap.c_str(), work, sizeof work))
        return step_result::failed(hotlap, "the hotlap's name gives no archive name");
    const std::string name(work);
    const std::string disk = disk_path(name);

    platform::path_info at;
    if (const std::string why = archive_refusal(disk, at); !why.empty()) return step_result::failed(name, why);

    std::vector<entry> entries;
    std::vector<std::string> left_out;
    entry e;
    if (const std::string why = read_entry(hotlap, at.id, nullptr, e); why.empty())
        entries.push_back(std::move(e));
    else
        left_out.push_back("hotlap " + hotlap + " left out: " + why);

    // Only a sheet written in this cycle, and only that very file: never one
    // left from before, a file planted at its name, or the setup file.
    e = entry{};
    if (sheet.sheet_path.empty()) {
        left_out.push_back("no Pitcard");
    } else if (!sheet.written) {
        left_out.push_back("Pitcard " + sheet.sheet_path + " left out: not written");
    } else if (entry_name(sheet.sheet_path) == entry_name(hotlap)) {
        // A sheet of the hotlap's own name would only replace its entry.
        left_out.push_back("Pitcard " + sheet.sheet_path + " left out: the hotlap's name");
    } else if (const std::string why = read_entry(sheet.sheet_path, at.id, &sheet.id, e); why.empty()) {
        entries.push_back(std::move(e));
    } else {
        left_out.push_back("Pitcard " + sheet.sheet_path + " left out: " + why);
    }

    if (entries.empty()) return step_result::failed(name, joined(left_out, "; "));
    if (const std::string why = write_archive(disk, at, entries); !why.empty()) return step_result::failed(name, why);

    std::vector<std::string> names;
    for (const entry& in : entries) names.push_back(in.name);
    if (left_out.empty()) return step_result::done(name, joined(names, ", "));
    step_result r = step_result::failed(name, joined(left_out, "; "));
    r.detail = joined(names, ", ");
    return r;
}
