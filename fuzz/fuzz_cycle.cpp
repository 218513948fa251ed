// Whole hotlap cycles on the headless console, driven by any key sequence
// from any starting record: the form, the three prompts, the sheet and the
// archive they ask for, then the settings saved and read back. All of it
// happens in a scratch folder holding a hotlap, its setup and a subfolder;
// the hotlap and the setup are never changed, and the only new files are
// sheets and archives.
#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "console/conio.h"
#include "widgets/file_selector.h"
#include "record/form_record.h"
#include "record/option_names.h"
#include "driver/program.h"
#include "driver/settings_file.h"
#include "fuzz_support.h"

namespace {

const std::string hotlap_bytes = "HOTLAP-RECORDING";
const std::string setup_bytes(84, '\x21');

std::map<std::string, std::string> folder_files(const std::string& dir) {
    std::map<std::string, std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string path = dir + "/" + n, bytes;
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                if (FILE* f = std::fopen(path.c_str(), "rb")) {
                    char buf[512];
                    for (size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, k);
                    std::fclose(f);
                }
            out[path] = bytes;
        }
        closedir(d);
    }
    return out;
}

std::map<std::string, std::string> scratch_files() {
    auto all = folder_files(".");
    for (auto& [name, bytes] : folder_files("./SUB")) all[name] = bytes;
    return all;
}

// Separators would let a name reach past the scratch folder; they become
// underscores, in the starting texts and in the typed keys alike.
std::string without_separators(std::string s) {
    for (char& c : s)
        if (c == '/' || c == '\\') c = '_';
    return s;
}

void fill_text(FuzzedDataProvider& in, std::string& field, size_t longest) {
    // A text as the record holds it: up to a NUL, at most its longest.
    const std::string s = without_separators(in.ConsumeRandomLengthString(longest + 8));
    field = s.substr(0, std::min(s.find('\0'), longest));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_dir();
    mkdir("SUB", 0755);
    write_file("LAP0_59_512.HLB", hotlap_bytes.data(), hotlap_bytes.size());
    write_file("SUB/T1_23_456.HLA", hotlap_bytes.data(), hotlap_bytes.size());
    write_file("LAP.CSB", setup_bytes.data(), setup_bytes.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static const char* const hotlaps[] = {
        "LAP0_59_512.HLB", "SUB\\T1_23_456.HLA", "*.HL?", "SUB/*", "LAP0_59_512.HTB", "", nullptr};
    static const char* const setups[] = {"LAP.CSB", "*.CS?", "MISSING.CSA", "LAP0_59_512.HLB", nullptr};

    form_rec = default_form();
    const char* hotlap = in.PickValueInArray(hotlaps);
    const char* setup = in.PickValueInArray(setups);
    if (hotlap)
        form_rec.hotlap_file = hotlap;
    else
        fill_text(in, form_rec.hotlap_file, 100);
    if (setup)
        form_rec.setup_file = setup;
    else
        fill_text(in, form_rec.setup_file, 100);
    fill_text(in, form_rec.lap_time, 15);
    fill_text(in, form_rec.driver, 59);
    fill_text(in, form_rec.comment, 59);
    for (int16_t* n : {&form_rec.performance, &form_rec.control, &form_rec.steering_help, &form_rec.opposite_lock_help,
                       &form_rec.throttle_help})
        *n = in.ConsumeIntegral<int16_t>();

    headless_console con;
    headless_backend& keys = con.keys();
    keys.on_wait = [&keys](const screen_model&) { FUZZ_CHECK(keys.starved_reads < 1000); };
    std::vector<uint8_t> script = in.ConsumeRemainingBytes<uint8_t>();
    for (uint8_t& b : script)
        if (b == '/' || b == '\\') b = '_';
    push_keys(keys, script.data(), script.size());

    const auto before = scratch_files();
    clrscr();
    for (int cycle = 0; cycle < 3 && run_hotlap_cycle().another; ++cycle) {
    }
    program_end(settings_place{"pitcard.CFG"});

    check_record_texts(form_rec);
    check_record_options(form_rec);

    // The settings went out whole and come back as the record (its free
    // texts without control characters).
    form_record loaded = default_form();
    FUZZ_CHECK(load_settings("pitcard.CFG", loaded).ok);
    FUZZ_CHECK(loaded == as_loaded(form_rec));
    std::remove("pitcard.CFG");

    // The files that were there are untouched; what is new is a sheet or
    // an archive, and goes again so the next run starts alike.
    auto after = scratch_files();
    for (const auto& [name, bytes] : before) {
        FUZZ_CHECK(after.count(name) == 1);
        if (after[name] != bytes) std::fprintf(stderr, "changed: %s\n", name.c_str());
        FUZZ_CHECK(after[name] == bytes);
    }
    for (const auto& [name, bytes] : after) {
        if (before.count(name)) continue;
        const bool archive = name.size() > 4 && name.compare(name.size() - 4, 4, ".ZIP") == 0;
        const bool sheet = bytes.compare(0, 27, "Grand Prix 2 - Pitcard for ") == 0;
        if (!archive && !sheet) std::fprintf(stderr, "unexpected file: %s\n", name.c_str());
        FUZZ_CHECK(archive || sheet);
        std::remove(name.c_str());
    }
    return 0;
}
