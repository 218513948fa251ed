// The whole-file replace's parts that are the same on every system: the
// results, the names of temporary files, the rewrite through an open file,
// the guard around the whole replace, and which temporary files a run that
// ended part way left behind. The system calls are in posix/replace.cpp and
// win/replace.cpp.
#include "platform/replace_parts.h"

#include <vector>

#include "platform/folder_listing.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "platform/turns.h"

namespace platform {

namespace replace_parts {

namespace {

// How long a rewrite in place waits for another run's rewrite of the file.
constexpr unsigned rewrite_turn_wait_ms = 10000;

}  // namespace

const char temp_infix[] = ".new-";

std::string temp_prefix(const std::string& target) {
    return target + temp_infix + std::to_string(own_process_id()) + "-";
}

replace_result failed(const std::string& path, int error, const char* reason) {
    replace_result r;
    r.written_path = path;
    r.error = error;
    r.reason = reason ? reason : error_text(error);
    return r;
}

replace_result refused(const std::string& path, int error) {
    return failed(path, error, left_alone_text(error).c_str());
}

replace_result succeeded(const std::string& path, bool in_place, const file_id& id) {
    replace_result r;
    r.ok = true;
    r.in_place = in_place;
    r.written_path = path;
    r.id = id;
    return r;
}

file_id id_of_open(const file& f) {
    file_info info;
    return info_of(f, info) == 0 ? info.id : file_id{};
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool split_temp_rest(const std::string& rest, std::string& pid, std::string& tail) {
    const size_t dash = rest.find('-');
    if (dash == std::string::npos) return false;
    pid = rest.substr(0, dash);
    tail = rest.substr(dash + 1);
    return all_digits(pid) && pid.size() <= 9;
}

replace_result rewrite_open_file(file& f, const std::string& target, const void* data, size_t n) {
    // Another run rewriting the same file in place waits for this one's
    // turn: the old bytes read here are this run's to put back only while
    // no one else may write the file, or a failed rewrite would undo a
    // save that came in between. A file system that keeps no locks gives
    // no turn to take, and the rewrite goes on alone.
    file_turn turn;
    for (unsigned waited = 0, pause = 1;; waited += pause, pause = pause < 32 ? pause * 2 : pause) {
        const int e = turn.try_take(f);
        if (e == 0) break;
        if (e != error_locked) {
            if (e == error_no_locks) break;
            return failed(target, e);
        }
        if (waited >= rewrite_turn_wait_ms) return failed(target, e);
        pause_ms(pause);
    }
    // The new bytes go over the old ones before the length is set, so a
    // write that stops part way (a full disk, a file size limit) never
    // leaves the file emptied; the old bytes it went over are then put back
    // (they fitted before, so they fit again) and the file has its old
    // length: the old contents stay readable whole.
    file_info before;
    const bool known = info_of(f, before) == 0;
    std::string old(n, '\0');
    size_t kept = 0;
    if (read_at(f, 0, old.data(), n, kept) != 0) kept = 0;  // opened for writing only: nothing to put back
    int e = write_at(f, 0, data, n);
    if (e) {
        // A write that fails writes nothing, so putting back stops, if at
        // all, where the new bytes stopped; what the new ones added past the
        // old end goes.
        (void)write_at(f, 0, old.data(), kept);
        if (known) (void)truncate_file(f, before.size);
        (void)sync_file(f);
    }
    if (!e) e = truncate_file(f, n);
    if (!e) e = sync_file(f);
    const file_id id = id_of_open(f);
    const int closed = f.close();
    if (!e) e = closed;
    return e ? failed(target, e) : succeeded(target, true, id);
}

}  // namespace replace_parts

replace_result replace_file(const std::string& path, const void* data, size_t n, const replace_options& options) {
    std::string target = path;
    if (options.link == at_link::replace_target) {
        file_owner links = file_owner::user;
        if (int e = follow_links(path, target, links)) return replace_parts::failed(path, e);
        // Another's link may lead anywhere the user may write: never followed.
        if (options.only_own && links != file_owner::user) return replace_parts::refused(path, error_not_own);
    }
    // From the first temporary file to the rename (or the rewrite in place)
    // no ending signal comes in (on Windows Ctrl-C and the closing of the
    // window wait, see end_file_steps): one that arrives meanwhile is
    // delivered on the way out, when no temporary file is left.
    deferred_signals hold;
    return replace_parts::replace_resolved(target, data, n, options);
}

int create_replacement(const std::string& target, unsigned mode, file& out, std::string& name) {
    out = file();
    name.clear();
    return replace_parts::make_first_free(replace_parts::temp_prefix(target), name, [&](const std::string& candidate) {
        return replace_parts::create_new(candidate, mode, out);
    });
}

int remove_stale_replacements(const std::string& path) {
    using namespace replace_parts;
    std::string target;
    // Only the user's own links are followed to the folder they lead to.
    file_owner links;
    if (follow_links(path, target, links) != 0 || links != file_owner::user) target = path;
    const std::string stem = name_of(target) + temp_infix;
    const std::string folder = folder_of(target);
    // Only the names a replace of this file makes are looked at any closer.
    struct temporaries : folder_reader {
        const std::string& stem;
        std::vector<std::string> names;
        explicit temporaries(const std::string& s) : stem(s) {}
        bool wants(const char* name) override {
            const std::string n(name);
            return n.size() > stem.size() && begins_with(n, stem);
        }
        void take(const char* name, bool) override { names.emplace_back(name); }
    } found(stem);
    if (read_folder(folder, found) != 0) return 0;
    int removed = 0;
    for (const std::string& name : found.names) {
        std::string pid, tail;
        if (!split_temp_rest(name.substr(stem.size()), pid, tail) || !temp_tail(tail)) continue;
        const long of = std::stol(pid);
        const std::string full = path_in(folder, name);
        // A file of this run's own number written lately may be another
        // machine's run of the same number, still writing it.
        if (running(of) || written_lately(full)) continue;
        // Only a regular file of that name itself, never through a link.
        path_info info;
        if (look_at(full, info) != 0 || info.kind != file_kind::regular) continue;
        if (remove_file(full) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
