// The whole-file replace's parts that are the same on every system: the
// results, the names of temporary files, the rewrite through an open file,
// the guard around the whole replace, and which temporary files a run that
// ended part way left behind. The system calls are in posix/replace.cpp and
// win/replace.cpp.
#include "platform/replace_parts.h"

#include <vector>

namespace platform {

namespace replace_parts {

const char temp_infix[] = ".new-";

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
    int e = truncate_file(f, 0);
    if (!e) e = write_all(f, data, n);
    if (!e) e = sync_file(f);
    const file_id id = id_of_open(f);
    const int closed = f.close();
    if (!e) e = closed;
    return e ? failed(target, e) : succeeded(target, true, id);
}

}  // namespace replace_parts

replace_result replace_file(const std::string& path, const void* data, size_t n,
                            const replace_options& options) {
    std::string target = path;
    if (options.link == at_link::replace_target) {
        if (int e = replace_parts::follow_links(path, target)) return replace_parts::failed(path, e);
    }
    // From the first temporary file to the rename (or the rewrite in place)
    // no ending signal comes in (on Windows Ctrl-C and the closing of the
    // window wait, see end_file_steps): one that arrives meanwhile is
    // delivered on the way out, when no temporary file is left.
    deferred_signals hold;
    return replace_parts::replace_resolved(target, data, n, options);
}

int remove_stale_replacements(const std::string& path) {
    using namespace replace_parts;
    std::string target;
    if (follow_links(path, target) != 0) target = path;
    const std::string stem = name_of(target) + temp_infix;
    const std::string folder = folder_of(target);
    std::vector<folder_entry> entries;
    if (list_folder(folder, entries) != 0) return 0;
    int removed = 0;
    for (const folder_entry& entry : entries) {
        const std::string& name = entry.name;
        if (name.size() <= stem.size() || !begins_with(name, stem)) continue;
        std::string pid, tail;
        if (!split_temp_rest(name.substr(stem.size()), pid, tail) || !temp_tail(tail)) continue;
        if (running(std::stol(pid))) continue;
        // Only a regular file of that name itself, never through a link.
        const std::string full = path_in(folder, name);
        path_info info;
        if (look_at(full, info) != 0 || info.kind != file_kind::regular) continue;
        if (remove_file(full) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
