#include "sheet/archive.h"

#include <zip.h>

#include <cstring>
#include <list>
#include <string>

#include "dos/path_split.h"
#include "platform/platform.h"
#include "record/file_names.h"
#include "sheet/sheet_format.h"
#include "sheet/sheet_writer.h"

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

// Adds one file under its bare name, replacing an entry of that name; the
// file keeps its modification time. A file that cannot be read as a regular
// file, or that is the archive itself, is left out. The bytes are read at
// once from the file opened and checked here, and kept in held until the
// archive is written.
bool add_file(zip_t* za, const platform::file_id& archive_id, std::string_view cp437_path,
              std::list<std::string>& held) {
    const std::string name = entry_name(cp437_path);
    if (name.empty()) return false;
    platform::file f;
    platform::file_info info;
    if (platform::open_for_reading(disk_path(cp437_path), f) != 0 || platform::info_of(f, info) != 0 ||
        info.id == archive_id)
        return false;
    std::string& bytes = held.emplace_back();
    if (platform::read_whole(f, bytes) != 0) return false;
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    if (!src) return false;
    const std::string utf8 = disk_path(name);
    const zip_flags_t enc = plain_ascii(utf8) ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
    const zip_int64_t index = zip_file_add(za, utf8.c_str(), src, ZIP_FL_OVERWRITE | enc);
    if (index < 0) {
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    zip_file_set_mtime(za, zip_uint64_t(index), time_t(info.modified), 0);
    return true;
}

}  // namespace

bool archive_name(const char* hotlap_file, char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = 0;
    char name[fn_max_file];
    fnsplit(hotlap_file, nullptr, nullptr, name, nullptr);
    if (!name[0]) return false;
    copy_text(out, out_size, name);
    // A long name may keep a dot inside its first eight characters; a dot at
    // the end makes sure the extension is added, not put over that part.
    if (std::strchr(out, '.')) {
        size_t n = std::strlen(out);
        if (n + 2 > out_size) return false;
        out[n] = '.';
        out[n + 1] = 0;
    }
    return set_extension(out, out_size, nullptr, ".ZIP") != nullptr;
}

int zip_hotlap(form_record form) {
    const std::string hotlap(field_text(form.hotlap_file));
    char work[128];
    if (!archive_name(hotlap.c_str(), work, sizeof work)) return 1;
    const std::string archive = disk_path(work);

    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE, &err);
    if (!za) return 1;  // a damaged archive stays as it is
    platform::file_id archive_id;
    platform::identity_of(archive, archive_id);  // unknown while there is none yet

    const std::string sheet(field_text(sheet_path));
    std::list<std::string> held;  // the entries' bytes, until the archive is written
    const bool hotlap_in = add_file(za, archive_id, hotlap, held);
    // A sheet of the hotlap's own name would only replace the hotlap's entry.
    const bool sheet_in = entry_name(sheet) != entry_name(hotlap) && add_file(za, archive_id, sheet, held);

    // libzip writes a temporary file and renames it over the archive only
    // when all went well; on failure the old archive is left whole.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return 1;
    }
    return hotlap_in && sheet_in ? 0 : 1;
}
