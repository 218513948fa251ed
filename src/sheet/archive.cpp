#include "sheet/archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "dos/cp437.h"
#include "platform/conventions.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/replace.h"
#include "platform/signals.h"
#include "platform/turns.h"
#include "platform/workers.h"
#include "record/lap_names.h"
#include "sheet/sheet_format.h"

// The archive is built here with libzip rather than by an outside archiver
// run through a shell: a command line made from a typed file name could run
// anything, and nothing would tell whether the archive was made.

namespace {

bool plain_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// How an entry's name is marked: plain ASCII as it is, UTF-8 flagged as
// such, and a name whose bytes are no UTF-8 (a POSIX name may be any bytes)
// stored exactly, unflagged, so no reader takes it for UTF-8.
zip_flags_t name_encoding(const std::string& name) {
    if (plain_ascii(name)) return ZIP_FL_ENC_GUESS;
    for (size_t i = 0; i < name.size();) {
        const utf8_char u = decode_utf8_at(name, i);
        if (u.length == 0) return ZIP_FL_ENC_RAW;
        i += u.length;
    }
    return ZIP_FL_ENC_UTF_8;
}

// Where a ZIP's times end: the DOS date counts years from 1980 in seven
// bits. A time outside is held to the nearest end, not wrapped. The ends
// are found once for the run. The entry's time is the system's local time
// of the file's.
time_t zip_time(int64_t file_modified) {
    const int64_t modified = int64_t(platform::time_for_c_runtime(file_modified));
    static const time_t low = [] {
        std::tm first{};
        first.tm_year = 80, first.tm_mon = 0, first.tm_mday = 1, first.tm_isdst = -1;
        return std::mktime(&first);
    }();
    static const time_t high = [] {
        std::tm last{};
        last.tm_year = 207, last.tm_mon = 11, last.tm_mday = 31, last.tm_hour = 23, last.tm_min = 59, last.tm_sec = 58;
        last.tm_isdst = -1;
        return std::mktime(&last);
    }();
    if (low != time_t(-1) && modified < int64_t(low)) return low;
    if (high != time_t(-1) && modified > int64_t(high)) return high;
    return time_t(modified);
}

// libzip's words for a failure, with the reason in the program's words:
// the error numbers the file steps hand libzip are the program's (on
// Windows the system's own codes among them), which libzip's text would
// give only as a number.
std::string failure_text(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    const int cause = zip_error_code_system(error);
    if (zip_error_system_type(error) != ZIP_ET_SYS || cause == 0) return zip_error_strerror(error);
    zip_error_t plain;
    zip_error_init(&plain);
    zip_error_set(&plain, code, 0);
    // libzip's text for the code alone: its words before the number's.
    std::string words = zip_error_strerror(&plain);
    zip_error_fini(&plain);
    const std::string no_error = std::string(": ") + std::strerror(0);
    if (words.size() >= no_error.size() &&
        words.compare(words.size() - no_error.size(), no_error.size(), no_error) == 0)
        words.resize(words.size() - no_error.size());
    return words + ": " + platform::error_text(cause);
}

// An entry up to this size is packed whole in memory before the archive is
// opened, on one thread, so that one deflate would make larger is stored
// instead; a bigger one is deflated as libzip takes it, in pieces on every
// processor.
constexpr uint64_t packed_whole_up_to = uint64_t(4) << 20;
constexpr int deflate_level = 6;  // zip's own: nearly level 9's size, at a fraction of its time

// A big entry's bytes go in pieces to the processors, each deflated on its
// own with the 32 KiB before it as its dictionary and ended on a byte (a
// sync flush), the last one ending the stream: joined in order they are one
// standard deflate stream, and their CRCs combine into the entry's. At most
// pieces_ahead per thread are read ahead, so memory stays bounded whatever
// the file's size.
constexpr size_t piece_size = size_t(256) << 10;
constexpr size_t dictionary_size = size_t(32) << 10;
constexpr unsigned pieces_ahead = 3;
constexpr unsigned most_threads = 16;

struct piece {
    std::vector<unsigned char> in, out;
    std::vector<unsigned char> dictionary;  // the bytes before it, up to 32 KiB
    size_t size = 0;                        // of in
    uint32_t crc = 0;
    bool last = false, ok = false;
    uint64_t job = 0;
};

void deflate_piece(piece& p) {
    z_stream z{};
    if (deflateInit2(&z, deflate_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    if (p.dictionary.empty() || deflateSetDictionary(&z, p.dictionary.data(), uInt(p.dictionary.size())) == Z_OK) {
        p.out.resize(size_t(deflateBound(&z, uLong(p.in.size()))) + 64);
        z.next_in = p.in.data();
        z.avail_in = uInt(p.in.size());
        z.next_out = p.out.data();
        z.avail_out = uInt(p.out.size());
        const int r = deflate(&z, p.last ? Z_FINISH : Z_SYNC_FLUSH);
        p.ok = z.avail_in == 0 && (p.last ? r == Z_STREAM_END : r == Z_OK);
        p.out.resize(size_t(z.total_out));
        p.crc = uint32_t(crc32(0, p.in.data(), uInt(p.in.size())));
    }
    deflateEnd(&z);
    std::vector<unsigned char>().swap(p.in);
    std::vector<unsigned char>().swap(p.dictionary);
}

// The pieces of one big entry on their way: read, deflating, or being
// handed to libzip (the first).
struct pieces_on_the_way {
    std::deque<std::unique_ptr<piece>> ahead;
    std::vector<unsigned char> tail;  // the last bytes read, for the next piece's dictionary
    uint64_t read = 0;                // of the file
    size_t out_at = 0;                // in the first piece's output
    bool first_done = false;          // the first piece was waited for
    uint32_t crc = 0;                 // of the pieces handed on
    unsigned most_ahead;
    platform::worker_pool pool;  // last: it ends, waiting for its jobs, before the pieces go

    explicit pieces_on_the_way(unsigned threads) : most_ahead(std::max(1u, threads * pieces_ahead)), pool(threads) {}
};

unsigned packing_threads() {
    const unsigned n = std::min(platform::processor_count(), most_threads);
    return n > 1 ? n : 0;  // one processor: each piece on this thread, in turn
}

const char changed_text[] = "changed while it was packed";

// One file for the archive, open from the check to the packing, which
// reads it: a small one whole beforehand, a big one as it goes, so memory
// stays the same whatever its size. The file's size and change time are
// held against the open file after its last byte is read: a file changed
// meanwhile (emptied, rewritten in place, grown) makes no archive.
struct entry {
    std::string part;  // what it is, for the reasons: "hotlap LAP.HLA"
    std::string name;  // the system's own string
    platform::file_id id;
    platform::file file;
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    unsigned mode = 0;  // permission bits, for the entry
    std::string why;    // why the packing failed, when it was this file

    // Packed whole: the bytes that go in, deflated or as they are.
    bool whole = false;
    bool stored = false;
    std::string bytes;
    uint32_t crc = 0;

    // Deflated as it goes.
    std::unique_ptr<pieces_on_the_way> pieces;
    bool finished = false;

    uint64_t at = 0;  // where libzip reads next
    zip_error_t error;

    entry() { zip_error_init(&error); }
    ~entry() {
        pieces.reset();  // its threads end first
        zip_error_fini(&error);
    }
    entry(const entry&) = delete;
    entry& operator=(const entry&) = delete;

    bool unchanged() const {
        platform::file_info now;
        return platform::info_of(file, now) == 0 && now.size == size && now.changed == changed;
    }
    zip_int64_t fail(int zip_code, int err, std::string reason) {
        why = std::move(reason);
        zip_error_set(&error, zip_code, err);
        return -1;
    }
};

// Reads a small entry whole and packs it: deflated, or stored when deflate
// would not make it smaller. Empty when done, else why not.
std::string pack_whole(entry& e) {
    e.whole = true;
    e.bytes.assign(size_t(e.size), '\0');
    for (size_t done = 0; done < e.bytes.size();) {
        size_t got = 0;
        if (const int err = platform::read_at(e.file, done, &e.bytes[done], e.bytes.size() - done, got))
            return platform::error_text(err);
        if (got == 0) return changed_text;  // shorter than it was
        done += got;
    }
    if (!e.unchanged()) return changed_text;
    e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), uInt(e.bytes.size())));
    z_stream z{};
    if (deflateInit2(&z, deflate_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return platform::error_text(ENOMEM);
    std::string packed(size_t(deflateBound(&z, uLong(e.bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(e.bytes.data());
    z.avail_in = uInt(e.bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    const int r = deflate(&z, Z_FINISH);
    packed.resize(size_t(z.total_out));
    deflateEnd(&z);
    if (r != Z_STREAM_END) return platform::error_text(ENOMEM);
    e.stored = packed.size() >= e.bytes.size();
    if (!e.stored) e.bytes.swap(packed);
    return {};
}

// Reads the next piece of a big entry and hands it to the pool. Empty when
// done, else why not.
std::string read_piece(entry& e, pieces_on_the_way& w) {
    auto p = std::make_unique<piece>();
    p->size = size_t(std::min<uint64_t>(piece_size, e.size - w.read));
    p->in.resize(p->size);
    for (size_t done = 0; done < p->size;) {
        size_t got = 0;
        if (const int err = platform::read_at(e.file, w.read + done, p->in.data() + done, p->size - done, got))
            return platform::error_text(err);
        if (got == 0) return changed_text;  // shorter than it was
        done += got;
    }
    p->dictionary.swap(w.tail);
    const size_t keep = std::min(dictionary_size, p->size);
    w.tail.assign(p->in.end() - std::ptrdiff_t(keep), p->in.end());
    w.read += p->size;
    p->last = w.read == e.size;
    piece* raw = p.get();
    p->job = w.pool.submit([raw] { deflate_piece(*raw); });
    w.ahead.push_back(std::move(p));
    return {};
}

// Gives libzip a big entry's deflated bytes, as far as out takes them; 0
// at the stream's end.
zip_int64_t read_deflating(entry& e, void* out, zip_uint64_t len) {
    pieces_on_the_way& w = *e.pieces;
    auto* to = static_cast<unsigned char*>(out);
    zip_uint64_t given = 0;
    while (given < len && !e.finished) {
        while (w.ahead.size() < w.most_ahead && w.read < e.size)
            if (std::string why = read_piece(e, w); !why.empty()) return e.fail(ZIP_ER_READ, EIO, why);
        if (w.ahead.empty()) break;
        piece& first = *w.ahead.front();
        if (!w.first_done) {
            w.pool.wait(first.job);
            if (!first.ok) return e.fail(ZIP_ER_INTERNAL, 0, "deflate failed");
            w.crc = uint32_t(crc32_combine(w.crc, first.crc, z_off_t(first.size)));
            w.first_done = true;
        }
        const size_t n = size_t(std::min<zip_uint64_t>(len - given, first.out.size() - w.out_at));
        std::memcpy(to + given, first.out.data() + w.out_at, n);
        given += n;
        w.out_at += n;
        if (w.out_at < first.out.size()) continue;
        const bool last = first.last;
        w.ahead.pop_front();
        w.out_at = 0;
        w.first_done = false;
        if (last) {
            e.finished = true;
            e.crc = w.crc;
            if (!e.unchanged()) return e.fail(ZIP_ER_READ, EIO, changed_text);
        }
    }
    return zip_int64_t(given);
}

// libzip's side of an entry: a source that gives the packed bytes.
zip_int64_t read_entry_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    entry& e = *static_cast<entry*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        e.at = 0;
        if (!e.whole) {
            // From the start, as when libzip tries again.
            e.pieces.reset();
            e.pieces = std::make_unique<pieces_on_the_way>(packing_threads());
            e.crc = 0;
            e.finished = false;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        if (!e.whole) return read_deflating(e, data, len);
        const zip_uint64_t n =
            std::min<zip_uint64_t>(len, e.bytes.size() - std::min<zip_uint64_t>(e.at, e.bytes.size()));
        std::memcpy(data, e.bytes.data() + e.at, size_t(n));
        e.at += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: e.pieces.reset(); return 0;  // the threads and pieces go
    case ZIP_SOURCE_STAT: {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &e.error);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = e.size;
        st->mtime = zip_time(e.modified);
        st->comp_method = e.whole && e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
        if (e.whole) {
            st->comp_size = e.bytes.size();
            st->valid |= ZIP_STAT_COMP_SIZE;
        }
        // The CRC is known once every byte was read.
        if (e.whole || e.finished) {
            st->crc = e.crc;
            st->valid |= ZIP_STAT_CRC;
        }
        return sizeof *st;
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&e.error, data, len);
    case ZIP_SOURCE_FREE: return 0;  // the entry is the caller's
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&e.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// Opens the file at path for the archive, to go in under name (its file
// name whole, as the user's tools will show it), and checks it there: a
// regular file and, where expected is given, that very file (a link at the
// name then is not followed). Gives the reason when it cannot go in, else
// empty.
std::string open_entry(std::string part, std::string_view path, const system_path& name,
                       const platform::file_id* expected, entry& out) {
    out.part = std::move(part);
    out.name = name.str();
    if (out.name.empty()) return "no file name";
    platform::file_info info;
    int e = platform::open_for_reading(disk_path(path), out.file, expected == nullptr);
    if (!e) e = platform::info_of(out.file, info);
    if (e) return platform::error_text(e);
    if (expected && info.id != *expected) return "not the file the Pitcard writer wrote";
    out.id = info.id;
    out.size = info.size;
    out.modified = info.modified;
    out.changed = info.changed;
    out.mode = info.mode & 0777;
    // A small one is packed now, before the archive's turn is taken.
    if (out.size <= packed_whole_up_to) return pack_whole(out);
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
    if (!at.writable) return platform::left_alone_text(platform::error_read_only);
    // Another user may have named one of the user's files so here: it is
    // neither read nor written.
    if (const int e = platform::second_name_refusal(disk, at.names)) return platform::left_alone_text(e);
    return {};
}

// The archive as libzip sees it: read from the old archive, open and
// locked (or none), written into a temporary file of the program's own
// beside it. The rename over the old name is the caller's, under the lock.
// libzip asks for headers, names and data in small pieces; reads and
// writes go to the disk in big ones.
struct archive_file {
    std::string disk;  // the archive's name
    platform::file* old = nullptr;
    uint64_t old_size = 0;
    int64_t old_modified = 0;
    bool keep_mode = false;  // the old archive's permissions for the new one
    unsigned mode = 0;
    uint64_t at = 0;  // reading the old one
    std::vector<unsigned char> read_buffer;
    uint64_t read_buffer_at = 0;
    size_t read_buffer_size = 0;
    platform::file temp;
    std::string temp_name;  // while a named temporary file stands
    uint64_t write_at = 0, write_end = 0;
    std::vector<unsigned char> write_buffer;
    uint64_t write_buffer_at = 0;
    zip_error_t error;

    static constexpr size_t buffer_size = size_t(256) << 10;

    archive_file() { zip_error_init(&error); }
    ~archive_file() {
        drop_temp();
        zip_error_fini(&error);
    }
    archive_file(const archive_file&) = delete;
    archive_file& operator=(const archive_file&) = delete;

    void drop_temp() {
        write_buffer.clear();
        temp.close();  // an unnamed one goes with it
        if (temp_name.empty()) return;
        platform::remove_file(temp_name);
        temp_name.clear();
    }
    zip_int64_t fail(int zip_code, int err) {
        zip_error_set(&error, zip_code, err);
        return -1;
    }

    // From the old archive at `at`: len bytes, fewer only at its end.
    int read(unsigned char* data, size_t len, size_t& done) {
        done = 0;
        while (done < len) {
            if (at >= read_buffer_at && at < read_buffer_at + read_buffer_size) {
                const size_t n = std::min(len - done, size_t(read_buffer_at + read_buffer_size - at));
                std::memcpy(data + done, read_buffer.data() + (at - read_buffer_at), n);
                done += n;
                at += n;
                continue;
            }
            if (at >= old_size) break;
            size_t got = 0;
            if (len - done >= buffer_size) {
                if (const int err = platform::read_at(*old, at, data + done, len - done, got)) return err;
                done += got;
                at += got;
            } else {
                read_buffer.resize(buffer_size);
                read_buffer_size = 0;
                if (const int err = platform::read_at(*old, at, read_buffer.data(), buffer_size, got)) return err;
                read_buffer_at = at;
                read_buffer_size = got;
            }
            if (got == 0) break;
        }
        return 0;
    }
    int flush() {
        if (write_buffer.empty()) return 0;
        const int err = platform::write_at(temp, write_buffer_at, write_buffer.data(), write_buffer.size());
        write_buffer.clear();
        return err;
    }
    int write(const void* data, size_t len) {
        if (!write_buffer.empty() && write_at != write_buffer_at + write_buffer.size())
            if (const int err = flush()) return err;
        if (write_buffer.size() + len > buffer_size)
            if (const int err = flush()) return err;
        if (len >= buffer_size) {
            if (const int err = platform::write_at(temp, write_at, data, len)) return err;
        } else {
            if (write_buffer.empty()) {
                write_buffer.reserve(buffer_size);
                write_buffer_at = write_at;
            }
            const auto* bytes = static_cast<const unsigned char*>(data);
            write_buffer.insert(write_buffer.end(), bytes, bytes + len);
        }
        write_at += len;
        write_end = std::max(write_end, write_at);
        return 0;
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
        if (const int err = a.read(static_cast<unsigned char*>(data), size_t(len), got))
            return a.fail(ZIP_ER_READ, err);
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
        // Without a name where the system can: a run killed now leaves
        // nothing. Elsewhere the ones killed runs left are cleared first.
        if (const int err = platform::create_unnamed_replacement(a.disk, 0666, a.temp, a.temp_name))
            return a.fail(ZIP_ER_TMPOPEN, err);
        // An existing archive keeps its permissions.
        if (a.keep_mode)
            if (const int err = platform::set_mode(a.temp, a.mode)) return a.fail(ZIP_ER_TMPOPEN, err);
        a.write_at = a.write_end = 0;
        return 0;
    }
    case ZIP_SOURCE_WRITE:
        if (const int err = a.write(data, size_t(len))) return a.fail(ZIP_ER_WRITE, err);
        return zip_int64_t(len);
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to = zip_source_seek_compute_offset(a.write_at, a.write_end, data, len, &a.error);
        if (to < 0) return -1;
        a.write_at = zip_uint64_t(to);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return zip_int64_t(a.write_at);
    case ZIP_SOURCE_COMMIT_WRITE: {
        // Whole and on disk before it takes a name, and the archive's.
        int err = a.flush();
        if (!err) err = platform::sync_file(a.temp);
        if (!err && a.temp_name.empty()) err = platform::name_replacement(a.temp, a.disk, a.temp_name);
        const int closed = a.temp.close();
        if (!err) err = closed;
        return err ? a.fail(ZIP_ER_WRITE, err) : 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE: a.drop_temp(); return 0;
    case ZIP_SOURCE_REMOVE: return 0;  // never asked: an archive made here always holds entries
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&a.error, data, len);
    case ZIP_SOURCE_FREE: return 0;  // the caller's
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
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
        why = failure_text(&error);  // a damaged archive stays as it is
        zip_error_fini(&error);
        if (src) zip_source_free(src);
        return attempt::failed;
    }
    zip_error_fini(&error);
    for (entry& e : entries) {
        zip_source_t* from = zip_source_function(za, read_entry_source, &e);
        const std::string utf8 = disk_path(e.name);
        const zip_flags_t enc = name_encoding(utf8);
        const zip_int64_t index = from ? zip_file_add(za, utf8.c_str(), from, ZIP_FL_OVERWRITE | enc) : -1;
        if (index < 0) {
            if (from) zip_source_free(from);
            why = failure_text(zip_get_error(za));
            zip_discard(za);
            return attempt::failed;
        }
        // Packed here already: libzip takes the bytes as they are.
        zip_set_file_compression(za, zip_uint64_t(index), e.whole && e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(za, zip_uint64_t(index), zip_time(e.modified), 0);
        // The file's own permissions, as a regular file's.
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (0100000u | e.mode) << 16);
    }
    packing_watch watch{options};
    zip_register_progress_callback_with_state(za, 0.01, on_progress, nullptr, &watch);
    zip_register_cancel_callback_with_state(za, on_cancel, nullptr, nullptr);
    // The temporary file is made and removed inside zip_close; on any
    // failure there libzip rolls it back and the old archive is left whole.
    if (zip_close(za) != 0) {
        why = zip_error_code_zip(zip_get_error(za)) == ZIP_ER_CANCELLED ? "stopped by the end of the run"
                                                                        : failure_text(zip_get_error(za));
        for (const entry& e : entries)
            if (!e.why.empty()) why = e.part + ": " + e.why;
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
    if (e == platform::error_no_free_name && !a.old) {
        // A file system that cannot rename into a free name only: the name
        // is claimed first by an empty file made only where nothing stands,
        // which every run then takes turns on as on any archive (an empty
        // one is an archive without entries), and the packing starts again
        // from it; so no run's archive is ever replaced unseen.
        a.drop_temp();
        platform::file claimed;
        e = platform::create_new_file(a.disk, 0666, claimed);
        if (e == 0) {
            // Where no turn can be taken either, the claim is of no use:
            // gone again, and the update refused as on any such archive.
            platform::file_turn probe;
            if ((e = probe.try_take(claimed)) == platform::error_no_locks) {
                claimed.close();
                platform::remove_file(a.disk);
                why = platform::error_text(e);
                return attempt::failed;
            }
            e = 0;
        }
        if (e == 0 || e == EEXIST) return attempt::again;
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
            if (e == ENOENT || e == platform::error_link || e == platform::error_not_regular)
                continue;  // changed meanwhile
            if (!e) e = turn.try_take(old);
            if (e == platform::error_locked) {
                // Closed between tries, so the holder may replace it.
                old.close();
                platform::pause_ms(pause);
                pause = std::min(pause * 2, 32u);
                continue;
            }
            if (e) return platform::error_text(e);
            // The file opened is the one judged, whatever stood at the name before.
            if (const int refused = platform::second_name_refusal(disk, old_info.names))
                return platform::left_alone_text(refused);
            // Locked: still the file of that name, or one put there since,
            // which is then the one to start from.
            platform::path_info now;
            if (platform::look_at(disk, now) != 0 || now.kind != platform::file_kind::regular || now.id != old_info.id)
                continue;
        }
        for (const entry& e : entries)
            if (old.is_open() && e.id == old_info.id) return e.part + ": the archive itself";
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
    if (std::string why = open_entry(hotlap_part, hotlap, names.hotlap_entry, nullptr, entries[0]); !why.empty())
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
    } else if (names.pitcard_entry == names.hotlap_entry) {
        // A sheet of the hotlap's own name would only replace its entry.
        missing.push_back(sheet_part + ": the hotlap's name");
    } else if (std::string why = open_entry(sheet_part, sheet.sheet_path, names.pitcard_entry, &sheet.id, entries[1]);
               !why.empty()) {
        missing.push_back(sheet_part + ": " + why);
    } else if (entries[1].id == at.id) {
        missing.push_back(sheet_part + ": the archive itself");
    }
    if (!missing.empty()) return step_result::failed(name, joined(missing, "; "));

    if (const std::string why = update_archive(disk, entries, options); !why.empty())
        return step_result::failed(name, why);
    return step_result::done(name, entries[0].name + ", " + entries[1].name);
}
