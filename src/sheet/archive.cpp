#include "sheet/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dos/path_split.h"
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
// file, or that is the archive itself, is left out.
bool add_file(zip_t* za, const struct stat* archive_st, std::string_view cp437_path) {
    const std::string name = entry_name(cp437_path);
    if (name.empty()) return false;
    // Not blocking on the open: a pipe of that name is no file to pack.
    const int fd = ::open(disk_path(cp437_path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (archive_st && st.st_dev == archive_st->st_dev && st.st_ino == archive_st->st_ino)) {
        ::close(fd);
        return false;
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    // The source owns the stream from here on, also when it cannot be added.
    zip_source_t* src = zip_source_filep(za, f, 0, -1);
    if (!src) {
        std::fclose(f);
        return false;
    }
    const std::string utf8 = disk_path(name);
    const zip_flags_t enc = plain_ascii(utf8) ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
    const zip_int64_t index = zip_file_add(za, utf8.c_str(), src, ZIP_FL_OVERWRITE | enc);
    if (index < 0) {
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    zip_file_set_mtime(za, zip_uint64_t(index), st.st_mtime, 0);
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
    struct stat archive_st;
    const bool archive_exists = ::stat(archive.c_str(), &archive_st) == 0;

    const std::string sheet(field_text(sheet_path));
    const bool hotlap_in = add_file(za, archive_exists ? &archive_st : nullptr, hotlap);
    // A sheet of the hotlap's own name would only replace the hotlap's entry.
    const bool sheet_in = entry_name(sheet) != entry_name(hotlap) &&
                          add_file(za, archive_exists ? &archive_st : nullptr, sheet);

    // libzip writes a temporary file and renames it over the archive only
    // when all went well; on failure the old archive is left whole.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return 1;
    }
    return hotlap_in && sheet_in ? 0 : 1;
}
