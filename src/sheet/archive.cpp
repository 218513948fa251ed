#include "sheet/archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dos/path_split.h"
#include "platform/conventions.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "platform/signals.h"
#include "platform/turns.h"
#include "record/lap_names.h"
#include "sheet/sheet_format.h"

// The archive is built here with libzip rather than by an outside archiver
// run through a shell: a command line made from a typed file name could run
// anything, and nothing would tell whether the archive was made.

namespace {

// The bare file name an entry is stored under: the last component whole,
// as the user's tools will show it.
std::string entry_name(std::string_view path) { return std::string(split_path(path, platform::paths_have_drives).file()); }

bool plain_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Where a ZIP's times end: the DOS date counts years from 1980 in seven
// bits. A time outside is held to the nearest end, not wrapped.
time_t zip_time(int64_t modified) {
    std::tm first{};
    first.tm_year = 80, first.tm_mon = 0, first.tm_mday = 1, first.tm_isdst = -1;
    std::tm last{};
    last.tm_year = 207, last.tm_mon = 11, last.tm_mday = 31, last.tm_hour = 23, last.tm_min = 59, last.tm_sec = 58;
    last.tm_isdst = -1;
    const time_t low = std::mktime(&first), high = std::mktime(&last);
    if (low != time_t(-1) && modified < int64_t(low)) return low;
    if (high != time_t(-1) && modified > int64_t(high)) return high;
    return time_t(modified);
}

// One file for the archive, open from the check to the packing, which
// reads it as it goes: memory stays the same whatever its size.
struct entry {
    std::string part;   // what it is, for the reasons: "hotlap LAP.HLA"
    std::string name;   // the system's own string
    platform::file_id id;
    platform::file file;
    uint64_t size = 0;
    int64_t modified = 0;
    uint64_t at = 0;    // where libzip reads next
    zip_error_t error;

    entry() { zip_error_init(&error); }
    ~entry() { zip_error_fini(&error); }
    entry(const entry&) = delete;
    entry& operator=(const entry&) = delete;
};

// libzip's side of an entry: a source that reads the open file.
zip_int64_t read_entry_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    entry& e = *static_cast<entry*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN: e.at = 0; return 0;
        case ZIP_SOURCE_READ: {
            // No more than the size told: a file that grows meanwhile goes
            // in as it was checked, one that shrinks fails the packing.
            const zip_uint64_t want = std::min<zip_uint64_t>(len, e.size - std::min(e.at, e.size));
            size_t got = 0;
            if (const int err = platform::read_at(e.file, e.at, data, size_t(want), got)) {
                zip_error_set(&e.error, ZIP_ER_READ, err > 0 ? err : EIO);
                return -1;
            }
            e.at += got;
            return zip_int64_t(got);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &e.error);
            if (!st) return -1;
            zip_stat_init(st);
            st->size = e.size;
            st->mtime = zip_time(e.modified);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof *st;
        }
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(e.at, e.size, data, len, &e.error);
            if (to < 0) return -1;
            e.at = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL: return zip_int64_t(e.at);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&e.error, data, len);
        case ZIP_SOURCE_FREE: return 0;  // the entry is the caller's
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default: zip_error_set(&e.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// Opens the file at path for the archive and checks it there: a
// regular file and, where expected is given, that very file (a link at the
// name then is not followed). Gives the reason when it cannot go in, else
// empty.
std::string open_entry(std::string part, std::string_view path, const platform::file_id* expected, entry& out) {
    out.part = std::move(part);
    out.name = entry_name(path);
    if (out.name.empty()) return "no file name";
    platform::file_info info;
    int e = platform::open_for_reading(disk_path(path), out.file, expected == nullptr);
    if (!e) e = platform::info_of(out.file, info);
    if (e) return platform::error_text(e);
    if (expected && info.id != *expected) return "not the file the Pitcard writer wrote";
    out.id = info.id;
    out.size = info.size;
    out.modified = info.modified;
    return {};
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

// The archive as libzip sees it: read from the old archive, open and
// locked (or none), written into a temporary file of the program's own
// beside it. The rename over the old name is the caller's, under the lock.
struct archive_file {
    std::string disk;          // the archive's name
    platform::file* old = nullptr;
    uint64_t old_size = 0;
    int64_t old_modified = 0;
    bool keep_mode = false;    // the old archive's permissions for the new one
    unsigned mode = 0;
    uint64_t at = 0;           // reading the old one
    platform::file temp;
    std::string temp_name;     // while a temporary file stands
    uint64_t write_at = 0, write_end = 0;
    zip_error_t error;

    archive_file() { zip_error_init(&error); }
    ~archive_file() {
        drop_temp();
        zip_error_fini(&error);
    }
    archive_file(const archive_file&) = delete;
    archive_file& operator=(const archive_file&) = delete;

    void drop_temp() {
        if (temp_name.empty()) return;
        temp.close();
        platform::remove_file(temp_name);
        temp_name.clear();
    }
    zip_int64_t fail(int zip_code, int err) {
        zip_error_set(&error, zip_code, err > 0 ? err : EIO);
        return -1;
    }
};

zip_int64_t archive_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    archive_file& a = *static_cast<archive_file*>(state);
    switch (cmd) {
        case ZIP_SOURCE_STAT: {
            // No old archive: libzip starts a new one.
            if (!a.old) return a.fail(ZIP_ER_READ, ENOENT);
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &a.error);
            if (!st) return -1;
            zip_stat_init(st);
            st->size = a.old_size;
            st->mtime = time_t(a.old_modified);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof *st;
        }
        case ZIP_SOURCE_OPEN: a.at = 0; return 0;
        case ZIP_SOURCE_READ: {
            if (!a.old) return 0;
            size_t got = 0;
            if (const int err = platform::read_at(*a.old, a.at, data, size_t(len), got)) return a.fail(ZIP_ER_READ, err);
            a.at += got;
            return zip_int64_t(got);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(a.at, a.old_size, data, len, &a.error);
            if (to < 0) return -1;
            a.at = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL: return zip_int64_t(a.at);
        case ZIP_SOURCE_BEGIN_WRITE: {
            a.drop_temp();
            if (const int err = platform::create_replacement(a.disk, 0666, a.temp, a.temp_name))
                return a.fail(ZIP_ER_TMPOPEN, err);
            // An existing archive keeps its permissions.
            if (a.keep_mode)
                if (const int err = platform::set_mode(a.temp, a.mode)) return a.fail(ZIP_ER_TMPOPEN, err);
            a.write_at = a.write_end = 0;
            return 0;
        }
        case ZIP_SOURCE_WRITE:
            if (const int err = platform::write_at(a.temp, a.write_at, data, size_t(len))) return a.fail(ZIP_ER_WRITE, err);
            a.write_at += len;
            a.write_end = std::max(a.write_end, a.write_at);
            return zip_int64_t(len);
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t to = zip_source_seek_compute_offset(a.write_at, a.write_end, data, len, &a.error);
            if (to < 0) return -1;
            a.write_at = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: return zip_int64_t(a.write_at);
        case ZIP_SOURCE_COMMIT_WRITE: {
            // Whole and on disk before it takes the archive's name.
            int err = platform::sync_file(a.temp);
            const int closed = a.temp.close();
            if (!err) err = closed;
            return err ? a.fail(ZIP_ER_WRITE, err) : 0;
        }
        case ZIP_SOURCE_ROLLBACK_WRITE: a.drop_temp(); return 0;
        case ZIP_SOURCE_REMOVE: return 0;  // never asked: an archive made here always holds entries
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&a.error, data, len);
        case ZIP_SOURCE_FREE: return 0;  // the caller's
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                ZIP_SOURCE_REMOVE, -1);
        default: return a.fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

// The player is told how far the packing is only once it takes a while.
struct packing_watch {
    const archive_options& options;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool shown = false;
    int last = -1;

    void at(double done) {
        if (!options.progress) return;
        if (!shown && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(options.progress_after_ms))
            return;
        const int percent = int(done * 100.0 + 0.5);
        if (shown && percent == last) return;
        shown = true;
        last = percent;
        options.progress(percent);
    }
    ~packing_watch() {
        if (shown) options.progress(-1);
    }
};

void on_progress(zip_t*, double done, void* watch) { static_cast<packing_watch*>(watch)->at(done); }

// An ending signal that waits for the step stops the packing: the archive
// is then left as it was, and the signal ends the program on the way out.
int on_cancel(zip_t*, void*) { return platform::ending_signal_pending() ? 1 : 0; }

// What one try at writing the archive came to.
enum class attempt { done, failed, again };

// Puts the entries into a new archive made from the old one (when there is
// one, open and locked) and gives it the archive's name. again: the name
// was taken by another run meanwhile, to be tried again from its archive.
attempt write_archive(archive_file& a, std::vector<entry>& entries, const archive_options& options, std::string& why) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_function_create(archive_source, &a, &error);
    zip_t* za = src ? zip_open_from_source(src, ZIP_CREATE, &error) : nullptr;
    if (!za) {
        why = zip_error_strerror(&error);  // a damaged archive stays as it is
        zip_error_fini(&error);
        if (src) zip_source_free(src);
        return attempt::failed;
    }
    zip_error_fini(&error);
    for (entry& e : entries) {
        zip_source_t* from = zip_source_function(za, read_entry_source, &e);
        const std::string utf8 = disk_path(e.name);
        const zip_flags_t enc = plain_ascii(utf8) ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
        const zip_int64_t index = from ? zip_file_add(za, utf8.c_str(), from, ZIP_FL_OVERWRITE | enc) : -1;
        if (index < 0) {
            if (from) zip_source_free(from);
            why = zip_strerror(za);
            zip_discard(za);
            return attempt::failed;
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(za, zip_uint64_t(index), zip_time(e.modified), 0);
    }
    packing_watch watch{options};
    zip_register_progress_callback_with_state(za, 0.01, on_progress, nullptr, &watch);
    zip_register_cancel_callback_with_state(za, on_cancel, nullptr, nullptr);
    // The temporary file is made and removed inside zip_close; on any
    // failure there libzip rolls it back and the old archive is left whole.
    if (zip_close(za) != 0) {
        why = zip_error_code_zip(zip_get_error(za)) == ZIP_ER_CANCELLED ? "stopped by the end of the run"
                                                                       : zip_strerror(za);
        zip_discard(za);
        a.drop_temp();
        return attempt::failed;
    }
    // Over the old archive, whose turn this run holds; or into a name that
    // has to be free still, as another run may have made an archive there.
    // Windows renames over no open file: the old one is closed first, and
    // a run that looks at it for its turn keeps it open for a moment.
    int e = 0;
    if (a.old) {
        a.old->close();
        for (int tries = 0; platform::access_refused(e = platform::rename_file(a.temp_name, a.disk)) && tries < 100;
             ++tries)
            platform::pause_ms(10);
    } else {
        e = platform::rename_to_free_name(a.temp_name, a.disk);
    }
    if (e == EEXIST && !a.old) {
        a.drop_temp();
        return attempt::again;
    }
    if (e) {
        why = platform::error_text(e);
        a.drop_temp();
        return attempt::failed;
    }
    a.temp_name.clear();
    platform::sync_folder_of(a.disk);
    return attempt::done;
}

// "30 s", or "300 ms" for a wait shorter than a second.
std::string duration_text(unsigned ms) {
    return ms >= 1000 ? std::to_string((ms + 500) / 1000) + " s" : std::to_string(ms) + " ms";
}

// Writes the entries into the archive at disk, taking turns with other runs
// that update it. Empty when done, else why not.
std::string update_archive(const std::string& disk, std::vector<entry>& entries, const archive_options& options) {
    const auto wait = std::chrono::milliseconds(options.lock_wait_ms);
    auto deadline = std::chrono::steady_clock::now() + wait;
    unsigned pause = 1;
    for (bool first = true;; first = false) {
        // Every try after the first is for another run: the archive was
        // held, replaced or taken meanwhile.
        if (!first && std::chrono::steady_clock::now() >= deadline)
            return platform::error_text(platform::error_locked) + ", waited " + duration_text(options.lock_wait_ms);
        platform::path_info at;
        if (const std::string why = archive_refusal(disk, at); !why.empty()) return why;
        platform::file_turn turn;
        platform::file old;
        platform::file_info old_info;
        if (at.kind == platform::file_kind::regular) {
            int e = platform::open_for_reading(disk, old, false);
            if (!e) e = platform::info_of(old, old_info);
            if (e == ENOENT || e == platform::error_link || e == platform::error_not_regular) continue;  // changed meanwhile
            if (!e) e = turn.try_take(old);
            if (e == platform::error_locked) {
                // Closed between tries, so the holder may replace it.
                old.close();
                platform::pause_ms(pause);
                pause = std::min(pause * 2, 32u);
                continue;
            }
            if (e) return platform::error_text(e);
            // Locked: still the file of that name, or one put there since,
            // which is then the one to start from.
            platform::path_info now;
            if (platform::look_at(disk, now) != 0 || now.kind != platform::file_kind::regular || now.id != old_info.id)
                continue;
        }
        for (const entry& e : entries)
            if (old.is_open() && e.id == old_info.id) return e.part + ": the archive itself";
        // Temporary files of runs killed while they wrote this archive.
        platform::remove_stale_replacements(disk);

        // Ending signals wait from the temporary file's making to its rename
        // or removal; one that comes stops the packing early.
        platform::deferred_signals hold;
        archive_file a;
        a.disk = disk;
        if (old.is_open()) {
            a.old = &old;
            a.old_size = old_info.size;
            a.old_modified = old_info.modified;
            a.keep_mode = true;
            a.mode = old_info.mode;
        }
        std::string why;
        switch (write_archive(a, entries, options, why)) {
            case attempt::done: return {};
            case attempt::failed: return why;
            case attempt::again:
                // The wait for the new archive's turn starts now, however
                // long this packing took.
                deadline = std::chrono::steady_clock::now() + wait;
                break;
        }
    }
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

step_result zip_hotlap(const form_record& form, const sheet_outcome& sheet, const archive_options& options) {
    const std::string& hotlap = form.hotlap_file;
    const lap_names names = names_of_lap(system_path(hotlap), system_path(form.setup_file));
    // A name that gives no Pitcard gives no archive either.
    if (names.pitcard.empty()) return step_result::failed(hotlap, names.refusal);
    if (names.archive.empty()) return step_result::failed(hotlap, "the hotlap's name gives no archive name");
    const std::string& name = names.archive.str();
    const std::string disk = disk_path(name);

    platform::path_info at;
    if (const std::string why = archive_refusal(disk, at); !why.empty()) return step_result::failed(name, why);

    // Both go in, or neither: every part that cannot is named.
    std::vector<entry> entries(2);
    std::vector<std::string> missing;
    // The parts are named as the system shows paths.
    const std::string hotlap_part = "hotlap " + platform::shown_path(hotlap);
    if (std::string why = open_entry(hotlap_part, hotlap, nullptr, entries[0]); !why.empty())
        missing.push_back(hotlap_part + ": " + why);
    else if (entries[0].id == at.id)
        missing.push_back(hotlap_part + ": the archive itself");

    // Only a sheet written in this cycle, and only that very file: never one
    // left from before, a file planted at its name, or the setup file.
    const std::string sheet_part = "Pitcard " + platform::shown_path(sheet.sheet_path);
    if (sheet.sheet_path.empty()) {
        missing.push_back("no Pitcard");
    } else if (!sheet.written) {
        missing.push_back(sheet_part + ": not written");
    } else if (entry_name(sheet.sheet_path) == entry_name(hotlap)) {
        // A sheet of the hotlap's own name would only replace its entry.
        missing.push_back(sheet_part + ": the hotlap's name");
    } else if (std::string why = open_entry(sheet_part, sheet.sheet_path, &sheet.id, entries[1]); !why.empty()) {
        missing.push_back(sheet_part + ": " + why);
    } else if (entries[1].id == at.id) {
        missing.push_back(sheet_part + ": the archive itself");
    }
    if (!missing.empty()) return step_result::failed(name, joined(missing, "; "));

    if (const std::string why = update_archive(disk, entries, options); !why.empty())
        return step_result::failed(name, why);
    return step_result::done(name, entries[0].name + ", " + entries[1].name);
}
