#include "driver/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/replace.h"
#include "record/file_names.h"

std::string own_executable_path(const char* argv0) {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) break;
        if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
    return argv0 ? argv0 : "pitcard";
}

std::string settings_path_for(const std::string& program_path) {
    std::vector<char> buf(program_path.begin(), program_path.end());
    buf.resize(buf.size() + 8, 0);
    set_extension(buf.data(), buf.size(), nullptr, ".CFG");
    return buf.data();
}

bool load_settings(const std::string& path, form_record& form) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    uint8_t image[FORM_REC_SIZE];
    size_t got = 0;
    while (got < sizeof image) {
        ssize_t n = read(fd, image + got, sizeof image - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    form_from_bytes(form, image, got);
    return true;
}

bool save_settings(const std::string& path, const form_record& form) {
    uint8_t image[FORM_REC_SIZE];
    form_to_bytes(form, image);
    platform::replace_options options;
    options.link = platform::at_link::replace_target;
    return platform::replace_file(path, image, sizeof image, options).ok;
}
