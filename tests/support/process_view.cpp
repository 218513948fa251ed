/*
 * Reads a process's files under proc one by one: stat decides whether the process is known at all,
 * and a later file that cannot be opened leaves just its own field untold.
 */
#include "support/process_view.h"

#include <filesystem>
#include <fstream>
#include <system_error>

process_view look_at_process(int pid, const std::string& proc) {
    const std::string folder = proc + "/" + (pid ? std::to_string(pid) : std::string("self"));
    process_view v;
    std::ifstream stat(folder + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return v;
    // "pid (name) S ...": the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    // In "7 (a) b) S 1" the last ')' is at index 7 and the state letter at 9.
    if (close == std::string::npos || close + 2 >= line.size()) return v;
    v.known = true;
    v.state = line[close + 2];

    std::ifstream io(folder + "/io");
    std::string name;
    long value = -1;
    while (io >> name >> value)
        if (name == "rchar:") v.read_chars = value;

    std::ifstream statm(folder + "/statm");
    // A failed extraction can store 0, which would pass for a real size.
    if (!(statm >> v.size_pages)) v.size_pages = -1;

    std::ifstream status(folder + "/status");
    while (status >> name)
        if (name == "VmHWM:" && !(status >> v.peak_resident_kb)) v.peak_resident_kb = -1;

    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(folder + "/exe", ec);
    if (!ec) v.program = exe.string();
    return v;
}
