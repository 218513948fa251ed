// The line editor, the option cycler, the file selector and the whole entry
// form on the headless console, driven by any key sequence (plain keys, and
// a zero byte before the scan code of an extended one), in a folder that
// holds a few matching files. However the keys go, every run ends, leaves
// texts terminated inside their buffers and option indices inside their
// tables, and puts back the screen cells its boxes covered.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "console/conio.h"
#include "widgets/file_selector.h"
#include "widgets/key_reader.h"
#include "widgets/line_editor.h"
#include "widgets/option_cycler.h"
#include "driver/entry_form.h"
#include "driver/help_box.h"
#include "record/form_fields.h"
#include "record/form_record.h"
#include "driver/main_screen.h"
#include "record/option_names.h"
#include "fuzz_support.h"

namespace {

// Enough hotlaps to scroll the selector's twelve lines, names it must not
// list whole (too long for 8.3, a folder, bytes that are not UTF-8), and a
// subfolder for patterns with a directory.
const char* const scratch_files[] = {
    "LAP01.HLA",       "LAP02.HLB",    "lap03.hlc",    "T1_23_456.HLA", "GP2MON.HLD",
    "A_.HLA",          "AZ.HLA",       "AB.HLA",       "ABC.HLA",       "0_59_512.HLB",
    "Z9.HLP",          "MONACO.HLD",   "X.HLE",        "Y.HLF",         "A_VERY_LONG_NAME_OF_A_HOTLAP.HLA",
    "caf\xc3\xa9.HLA", "bad\xff.HLB",  "SETUP.CSA",    "setup.csb",     "S1.CSC",
    "README.TXT",      "SUB/LAP9.HLA", "SUB/SET9.CSA",
};

void make_scratch_folder() {
    enter_scratch_dir();
    mkdir("SUB", 0755);
    mkdir("FOLDER.HLA", 0755);  // a folder the selector must leave out
    for (const char* name : scratch_files) write_file(name, "x", 1);
}

// Cells outside a rectangle, which a call must leave as it found them.
std::vector<cell> cells_outside(int left, int top, int right, int bottom) {
    std::vector<cell> out;
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_cols; ++c)
            if (c < left || c > right || r < top || r > bottom) out.push_back(cell_at(c, r));
    return out;
}

// Compares the cells outside a rectangle with a copy taken before, naming
// the first cell that changed.
void check_outside(const std::vector<cell>& before, int left, int top, int right, int bottom) {
    size_t i = 0;
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_cols; ++c) {
            if (c >= left && c <= right && r >= top && r <= bottom) continue;
            const cell& now = cell_at(c, r);
            if (!(now == before[i]))
                std::fprintf(stderr, "cell %d,%d was %d/%d, is %d/%d\n", c, r, before[i].ch, before[i].attr, now.ch,
                             now.attr);
            FUZZ_CHECK(now == before[i]);
            ++i;
        }
}

void fuzz_line_editor(FuzzedDataProvider& in, headless_backend& keys) {
    static const int rows[] = {4, 5, 8, 16};
    static const file_lookup lookups[] = {{"Hotlap Files", "*.HL?"}, {"Setup Files", "*.CS?"}};
    static const size_t sizes[] = {16, 60, 80, 128};
    const int row = in.PickValueInArray(rows);
    const size_t size = in.PickValueInArray(sizes);
    const int width = in.ConsumeIntegralInRange<int>(1, int(size) - 1 < 79 ? int(size) - 1 : 79);
    const int column = in.ConsumeIntegralInRange<int>(1, 81 - width);
    std::string start = in.ConsumeRandomLengthString(size - 1);
    start.resize(std::strlen(start.c_str()));

    std::string text = start;
    std::vector<uint8_t> script = in.ConsumeRemainingBytes<uint8_t>();
    push_keys(keys, script.data(), script.size());

    const auto around = cells_outside(column, row, column + width - 1, row);
    const file_lookup* lookup = row <= 5 ? &lookups[row - 4] : nullptr;
    const text_kind kind = lookup ? text_kind::file_name : text_kind::free_text;
    int ended = edit_field(column, row, text, kind, size - 1, width, 112, 31, lookup);
    FUZZ_CHECK(ended == 9 || ended == 13 || ended == 27 || ended == 316 || ended == 324 || ended == 328 ||
               ended == 336);
    FUZZ_CHECK(text.size() <= size - 1);
    if (ended == 27) FUZZ_CHECK(start == text);  // Esc keeps the text it began with
    FUZZ_CHECK(gettextattr() == 31);
    // Whatever the typing mode was, the edit leaves the underline, on a
    // cell of the field.
    FUZZ_CHECK(console_screen().cursor_visible() && console_screen().cursor_start == 6);
    FUZZ_CHECK(console_screen().cursor_row + 1 == row && console_screen().cursor_col + 1 >= column &&
               console_screen().cursor_col + 1 < column + width);
    check_outside(around, column, row, column + width - 1, row);
}

void fuzz_option_cycler(FuzzedDataProvider& in, headless_backend& keys) {
    struct table {
        const char* label;
        int16_t column, last, width;
        const char* const* names;
    };
    // The form's choices as its table of fields describes them, and a
    // table of one name.
    static const std::vector<table> tables = [] {
        static const char* const one_name[] = {"Only"};
        std::vector<table> out;
        for (const form_field& f : form_fields)
            if (f.kind == field_kind::choice)
                out.push_back({f.label, int16_t(label_column(f)), int16_t(f.last), int16_t(f.width), f.names});
        out.push_back({"One", 20, 0, 2, one_name});
        return out;
    }();
    const table& t = tables[in.ConsumeIntegralInRange<size_t>(0, tables.size() - 1)];
    const int16_t row = in.ConsumeIntegralInRange<int16_t>(7, 14);
    int16_t index = in.ConsumeIntegral<int16_t>();
    std::vector<uint8_t> script = in.ConsumeRemainingBytes<uint8_t>();
    push_keys(keys, script.data(), script.size());

    const auto around = cells_outside(1, row, 80, row);
    int16_t ended = cycle_option(t.column, row, t.label, t.last, t.width, t.names, &index);
    FUZZ_CHECK(ended == 1 || ended == 0 || ended == -1 || ended == 255);
    FUZZ_CHECK(index >= 0 && index <= t.last);
    check_outside(around, 1, row, 80, row);
}

void fuzz_file_selector(FuzzedDataProvider& in, headless_backend& keys) {
    static const char* const patterns[] = {"*.HL?", "*.CS?",      "SUB/*.HL?", "NOWHERE/*.HL?", "*", "*.*", "?.HL?",
                                           "*.hl?", "FOLDER.HLA", "",          nullptr};
    const char* chosen = in.PickValueInArray(patterns);
    std::string pattern;
    if (chosen) {
        pattern = chosen;
    } else {
        // Any last component; the search stays inside the scratch folder.
        pattern = in.ConsumeRandomLengthString(40);
        pattern.resize(std::strlen(pattern.c_str()));
        for (char& c : pattern)
            if (c == '/') c = '_';
    }
    const size_t size = in.ConsumeBool() ? 13 : 80;
    std::unique_ptr<char[]> destination(new char[size]);
    std::memcpy(destination.get(), "UNTOUCHED", 10);
    std::vector<uint8_t> script = in.ConsumeRemainingBytes<uint8_t>();
    push_keys(keys, script.data(), script.size());

    const auto before = cells_outside(0, 0, -1, -1);  // the whole screen
    int16_t picked = select_file("Hotlap Files", pattern.c_str(), destination.get(), size);
    FUZZ_CHECK(picked == 0 || picked == 1);
    if (picked) {
        FUZZ_CHECK(text_terminated(destination.get(), size));
        FUZZ_CHECK(std::strchr(destination.get(), '/') == nullptr);
        FUZZ_CHECK(destination[0] != 0);
    } else {
        FUZZ_CHECK(std::strcmp(destination.get(), "UNTOUCHED") == 0);
    }
    check_outside(before, 0, 0, -1, -1);
    FUZZ_CHECK(gettextattr() == 112);
    FUZZ_CHECK(console_screen().cursor_visible());
}

void fill_text(FuzzedDataProvider& in, std::string& field, size_t longest) {
    // A text as the record holds it: up to a NUL, at most its longest.
    const std::string s = in.ConsumeRandomLengthString(longest + 8);
    field = s.substr(0, std::min(s.find('\0'), longest));
}

void fuzz_entry_form(FuzzedDataProvider& in, headless_backend& keys) {
    static const char* const hotlaps[] = {"LAP01.HLA",     "*.HL?", "SUB/*", "D:\\GP2\\GP2LAP\\12.HLA",
                                          "NOWHERE/*.HLA", "",      nullptr};
    form_rec = default_form();
    const char* hotlap = in.PickValueInArray(hotlaps);
    if (hotlap)
        form_rec.hotlap_file = hotlap;
    else
        fill_text(in, form_rec.hotlap_file, 100);
    fill_text(in, form_rec.setup_file, 100);
    fill_text(in, form_rec.lap_time, 15);
    fill_text(in, form_rec.driver, 59);
    fill_text(in, form_rec.comment, 59);
    for (int16_t* n : {&form_rec.circuit, &form_rec.performance, &form_rec.control, &form_rec.steering_help,
                       &form_rec.opposite_lock_help, &form_rec.throttle_help})
        *n = in.ConsumeIntegral<int16_t>();
    std::vector<uint8_t> script = in.ConsumeRemainingBytes<uint8_t>();
    push_keys(keys, script.data(), script.size());

    puttext(1, 1, 80, 25, main_screen);
    textattr(31);
    const auto frame = cells_outside(4, 4, 75, 21);
    run_entry_form(form_rec);

    check_record_texts(form_rec);
    check_record_options(form_rec);
    // The prompts that follow the form rely on these.
    FUZZ_CHECK(console_screen().cursor_visible() && console_screen().cursor_start == 6);
    FUZZ_CHECK(gettextattr() == 31);
    check_outside(frame, 4, 4, 75, 21);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    headless_console con;
    headless_backend& keys = con.keys();
    // Once the script is used up every read answers Esc; a widget still
    // waiting long after that would never end.
    keys.on_wait = [&keys](const screen_model&) { FUZZ_CHECK(keys.starved_reads < 1000); };
    use_help_box(false);
    // Keys typed ahead, already waiting before the first read.
    for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) {
        const int k = in.ConsumeIntegralInRange(1, 511);
        keys.push_ahead({k});
    }

    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: fuzz_line_editor(in, keys); break;
    case 1: fuzz_option_cycler(in, keys); break;
    case 2: fuzz_file_selector(in, keys); break;
    default: fuzz_entry_form(in, keys); break;
    }
    return 0;
}
