// The path functions on any text: the split into drive, folder, name and
// extension, and the forced extension. Every buffer is its exact size on
// the heap, so one byte written past it is caught.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "console/path_split.h"
#include "driver/file_names.h"
#include "fuzz_support.h"

namespace {

struct buffer {
    std::unique_ptr<char[]> bytes;
    size_t size;
    explicit buffer(size_t n) : bytes(new char[n ? n : 1]), size(n) { std::memset(bytes.get(), 'X', size ? size : 1); }
    char* get() { return size ? bytes.get() : nullptr; }
    bool terminated() const { return size == 0 || text_terminated(bytes.get(), size); }
};

bool has_wildcard(const char* s) { return std::strpbrk(s, "*?") != nullptr; }

void split_classic(const std::string& path) {
    buffer drive(fn_max_drive), dir(fn_max_dir), name(fn_max_file), ext(fn_max_ext);
    int flags = fnsplit(path.c_str(), drive.get(), dir.get(), name.get(), ext.get());
    FUZZ_CHECK(drive.terminated() && dir.terminated() && name.terminated() && ext.terminated());
    FUZZ_CHECK((flags & ~(fn_wildcards | fn_extension | fn_filename | fn_directory | fn_drive)) == 0);
    // A part handed back means its flag is set.
    if (drive.get()[0]) FUZZ_CHECK(flags & fn_drive);
    if (dir.get()[0]) FUZZ_CHECK(flags & fn_directory);
    if (name.get()[0]) FUZZ_CHECK(flags & fn_filename);
    if (ext.get()[0]) {
        FUZZ_CHECK(flags & fn_extension);
        FUZZ_CHECK(ext.get()[0] == '.');
    }
    if (has_wildcard(name.get()) || has_wildcard(ext.get())) FUZZ_CHECK(flags & fn_wildcards);

    // Skipped parts change nothing in the others.
    buffer name2(fn_max_file);
    int flags2 = fnsplit(path.c_str(), nullptr, nullptr, name2.get(), nullptr);
    FUZZ_CHECK(flags2 == flags);
    FUZZ_CHECK(std::strcmp(name2.get(), name.get()) == 0);
}

void split_sized(const std::string& path, FuzzedDataProvider& in) {
    size_t sizes[4];
    for (size_t& s : sizes) s = in.ConsumeIntegralInRange<size_t>(0, 140);
    buffer drive(sizes[0]), dir(sizes[1]), name(sizes[2]), ext(sizes[3]);
    fnsplit_n(path.c_str(), drive.get(), drive.size, dir.get(), dir.size, name.get(), name.size, ext.get(), ext.size);
    FUZZ_CHECK(drive.terminated() && dir.terminated() && name.terminated() && ext.terminated());
}

// The extension forced on a copy of path in a buffer of its own size.
void force_extension(const std::string& path, FuzzedDataProvider& in) {
    size_t room = in.ConsumeIntegralInRange<size_t>(0, 8);
    bool with_required = in.ConsumeBool();
    std::string required = in.ConsumeRandomLengthString(8);
    std::string new_ext = in.ConsumeRandomLengthString(8);
    required.resize(std::strlen(required.c_str()));
    new_ext.resize(std::strlen(new_ext.c_str()));

    buffer buf(path.size() + 1 + room);
    std::memcpy(buf.get(), path.c_str(), path.size() + 1);
    char* result = set_extension(buf.get(), buf.size, with_required ? required.c_str() : nullptr, new_ext.c_str());
    FUZZ_CHECK(buf.terminated());

    // What the name must read afterwards: separators normalised, then the
    // extension of the last component replaced.
    std::string expect = path;
    for (char& c : expect)
        if (c == '\\') c = '/';
    size_t dot = expect.rfind('.');
    if (dot == std::string::npos || expect.find('/', dot) != std::string::npos) {
        expect += '.';
        dot = expect.size() - 1;
    }
    const std::string after_steps = expect;  // separators and dot, before the new extension
    std::string present = expect.substr(dot + 1);
    const char* ext = new_ext.c_str();
    while (*ext == '.') ++ext;
    expect = expect.substr(0, dot + 1) + std::string(ext, strnlen(ext, 3));

    if (result) {
        FUZZ_CHECK(result == buf.get());
        FUZZ_CHECK(expect == buf.get());
        if (with_required) FUZZ_CHECK(present == required);
    } else {
        // A refusal keeps what the first steps did, and comes only from a
        // wrong extension or want of room.
        FUZZ_CHECK(buf.get() == after_steps || (buf.get() + std::string(".")) == after_steps);
        if (!with_required || present == required) FUZZ_CHECK(expect.size() + 1 > buf.size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string path = in.ConsumeRandomLengthString(300);
    path.resize(strlen(path.c_str()));  // a C text ends at its first zero
    split_classic(path);
    split_sized(path, in);
    force_extension(path, in);
    return 0;
}
