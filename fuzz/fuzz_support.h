// Helpers shared by the fuzz targets: a scratch folder per process, an
// assertion that reports through the fuzzer, and keys read from the input.
#pragma once
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keys.h"
#include "support/headless_backend.h"
#include "record/form_record.h"
#include "record/option_names.h"

// Aborts with a message, so the fuzzer keeps the input as a crash.
#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

inline bool text_terminated(const char* buf, size_t size) { return std::memchr(buf, 0, size) != nullptr; }

// No text of a record holds a NUL; a code page 437 text fits its field in
// the settings' image.
inline void check_record_texts(const form_record& f) {
    for (const std::string* name : {&f.settings_path, &f.hotlap_file, &f.setup_file})
        FUZZ_CHECK(name->find('\0') == std::string::npos);
    FUZZ_CHECK(f.lap_time.size() <= 15 && f.lap_time.find('\0') == std::string::npos);
    for (const std::string* text : {&f.driver, &f.email, &f.url, &f.comment})
        FUZZ_CHECK(text->size() <= 59 && text->find('\0') == std::string::npos);
}

// Every option index of a record lies inside its table.
// A record as a settings file's load gives it: each control character in
// the free texts (lap time, driver, e-mail, URL, comment) a '?'.
inline form_record as_loaded(form_record f) {
    for (std::string* text : {&f.lap_time, &f.driver, &f.email, &f.url, &f.comment})
        for (char& c : *text)
            if ((c > 0 && c < 32) || c == 127) c = '?';
    return f;
}

inline void check_record_options(const form_record& f) {
    FUZZ_CHECK(f.circuit >= 0 && f.circuit <= circuit_last);
    FUZZ_CHECK(f.performance >= 0 && f.performance <= performance_last);
    FUZZ_CHECK(f.control >= 0 && f.control <= control_last);
    FUZZ_CHECK(f.steering_help >= 0 && f.steering_help <= help_last);
    FUZZ_CHECK(f.opposite_lock_help >= 0 && f.opposite_lock_help <= help_last);
    FUZZ_CHECK(f.throttle_help >= 0 && f.throttle_help <= help_last);
}

// A folder of its own for the process, removed at exit.
inline const std::string& scratch_dir() {
    // Kept on the heap: the exit handler below runs after static strings
    // are gone.
    static const std::string* path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/pitcard-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        auto* made = new std::string(tmpl);
        std::atexit([] {
            nftw(
                scratch_dir().c_str(),
                [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p) == 0 ? 0 : 0; }, 16,
                FTW_DEPTH | FTW_PHYS);
        });
        return made;
    }();
    return *path;
}

// Makes the scratch folder the current one, so file names stay short and
// relative, whatever TMPDIR is.
inline void enter_scratch_dir() {
    if (chdir(scratch_dir().c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
}

inline void write_file(const std::string& path, const void* data, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();
    }
    if (n) std::fwrite(data, 1, n, f);
    std::fclose(f);
}

// The key script: a byte 0 introduces an extended key (256 + the next
// byte), a byte 1 a character without a code page 437 form (from the next
// two), any other byte is that character. The headless backend answers
// Esc once the script is used up.
inline void push_keys(headless_backend& keys, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == 0 && i + 1 < n) {
            keys.push(256 + data[++i]);
        } else if (data[i] == 1 && i + 2 < n) {
            // A character without a code page 437 form: a code point from
            // the next two bytes, over the whole range.
            const int cp = 0xA0 + ((data[i + 1] << 8 | data[i + 2]) * 17) % (0x110000 - 0xA0);
            i += 2;
            keys.push(unicode_key(char32_t(cp)));
        } else {
            keys.push(data[i]);
        }
    }
}
