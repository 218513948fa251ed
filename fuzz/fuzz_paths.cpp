// The path functions on any text: the split into drive, folder, name and
// extension, the forced extension, the archive's name and the sheet's path
// beside a hotlap. Every buffer is its exact size on the heap, so one byte
// written past it is caught.
#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>

#include "dos/path_split.h"
#include "record/file_names.h"
#include "record/lap_names.h"
#include "fuzz_support.h"
#include "sheet/archive.h"
#include "sheet/sheet_format.h"
#include "sheet/sheet_writer.h"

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

// What is made of a lap's names: the archive and the entries in the
// current folder, the Pitcard beside the hotlap and never the hotlap.
void name_archive(const std::string& path, FuzzedDataProvider& in) {
    const lap_names n =
        names_of_lap(system_path(path), system_path(in.ConsumeRandomLengthString(40)), in.ConsumeBool());
    const std::string& name = n.archive.str();
    if (!name.empty()) {
        FUZZ_CHECK(name.size() >= 5);
        const std::string ext = name.substr(name.size() - 4);
        FUZZ_CHECK(ext == ".ZIP" || ext == ".zip");
        FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
    }
    for (const system_path* entry : {&n.hotlap_entry, &n.pitcard_entry})
        FUZZ_CHECK(entry->str().find_first_of("/\\") == std::string::npos);
    if (!n.pitcard.empty()) {
        FUZZ_CHECK(n.pitcard.str().size() <= path.size() + 3);
        FUZZ_CHECK(n.refusal.empty() || n.refusal.rfind("the same name", 0) == 0);
        FUZZ_CHECK(n.pitcard.str() != path || !n.refusal.empty());
    } else {
        FUZZ_CHECK(!n.refusal.empty());
    }
    (void)disk_path(path);
}

std::set<std::string> folder_names(const char* folder) {
    std::set<std::string> out;
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d)) out.insert(e->d_name);
        closedir(d);
    }
    return out;
}

std::string contents(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The sheet for a hotlap of any name in the scratch folder (or its
// subfolder): the hotlap and setup files are never touched, and the one
// file written is the sheet at the path the writer gives.
void write_sheet_beside(std::string name, FuzzedDataProvider& in) {
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';  // the scratch folder is the only place written
    static const char* const folders[] = {"", "SUB/", "SUB\\", "./"};
    const std::string hotlap = std::string(in.PickValueInArray(folders)) + name;
    form_record form = default_form();
    form.hotlap_file = hotlap.c_str();
    form.setup_file = in.ConsumeBool() ? "SETUP.CSA" : form.hotlap_file;
    const std::string hotlap_disk = disk_path(form.hotlap_file);
    bool made_hotlap = false;
    if (in.ConsumeBool() && contents(hotlap_disk).empty()) {
        // Where the name allows a file (not a folder, not the setup file).
        if (FILE* f = std::fopen(hotlap_disk.c_str(), "wbx")) {
            made_hotlap = std::fputs("HOTLAP", f) >= 0;
            std::fclose(f);
        }
    }

    const auto before = folder_names("."), before_sub = folder_names("SUB");
    const sheet_outcome sheet = make_sheet(form);
    const int result = sheet.written ? 0 : -1;
    FUZZ_CHECK(sheet.written == sheet.result.ok);
    FUZZ_CHECK(sheet.sheet_path.size() <= form.hotlap_file.size());
    FUZZ_CHECK(contents("SETUP.CSA") == std::string(84, '\x11'));
    if (made_hotlap) FUZZ_CHECK(contents(hotlap_disk) == "HOTLAP");

    std::string sheet_disk;
    if (result == 0) {
        sheet_disk = disk_path(sheet.sheet_path);
        struct stat st;
        FUZZ_CHECK(stat(sheet_disk.c_str(), &st) == 0 && S_ISREG(st.st_mode));
    }
    // Nothing else appeared.
    auto after = folder_names("."), after_sub = folder_names("SUB");
    for (auto* names : {&after, &after_sub})
        for (auto it = names->begin(); it != names->end();) {
            const std::string here = (names == &after ? "" : "SUB/") + *it;
            if (here == sheet_disk || "./" + here == sheet_disk)
                it = names->erase(it);
            else
                ++it;
        }
    for (const auto& n : before) after.erase(n);
    for (const auto& n : before_sub) after_sub.erase(n);
    FUZZ_CHECK(after.empty() && after_sub.empty());

    if (!sheet_disk.empty()) std::remove(sheet_disk.c_str());
    if (made_hotlap) std::remove(hotlap_disk.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_dir();
    mkdir("SUB", 0755);
    write_file("SETUP.CSA", std::string(84, '\x11').data(), 84);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string path = in.ConsumeRandomLengthString(300);
    path.resize(strlen(path.c_str()));  // a C text ends at its first zero
    split_classic(path);
    split_sized(path, in);
    force_extension(path, in);
    name_archive(path, in);
    write_sheet_beside(path, in);
    return 0;
}
