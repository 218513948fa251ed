#include "sheet/sheet_writer.h"

#include <cstring>
#include <string>

#include "dos/path_split.h"
#include "platform/platform.h"
#include "record/option_names.h"
#include "sheet/setup_block.h"
#include "sheet/sheet_format.h"

char sheet_path[128] = {};

namespace {

// True when the open sheet is the file at path (a hard link, or the same
// name in another spelling on a file system that ignores case).
bool is_file_at(const platform::file_id& sheet, std::string_view cp437_path) {
    if (cp437_path.empty()) return false;
    platform::file_id id;
    return platform::identity_of(disk_path(cp437_path), id) == 0 && id == sheet;
}

// Opens the sheet for writing, emptied, unless it would be the hotlap or the
// setup file: those are compared by identity before anything is cut. A
// symbolic link at the sheet's name is not followed, and only a regular
// file is emptied. Returns a closed file when the sheet is not to be written.
platform::file create_sheet(const form_record& form) {
    const std::string_view hotlap = field_text(form.hotlap_file);
    const std::string_view setup = field_text(form.setup_file);
    const std::string_view sheet(sheet_path);
    if (sheet == hotlap || sheet == setup) return {};

    platform::file f;
    if (platform::open_for_writing(disk_path(sheet), f) != 0) return {};
    platform::file_info info;
    if (platform::info_of(f, info) != 0 || is_file_at(info.id, hotlap) || is_file_at(info.id, setup) ||
        platform::truncate_file(f, 0) != 0)
        return {};
    return f;
}

}  // namespace

int write_sheet(form_record form) {
    // The sheet is named after the hotlap with its next-to-last character
    // made a T (GP2MON.HLA gives GP2MON.HTA); a name too short to have one
    // gives no sheet.
    const std::string_view hotlap = field_text(form.hotlap_file);
    if (hotlap.size() < 2) {
        sheet_path[0] = 0;
        return -1;
    }
    char work[128];
    std::memcpy(work, hotlap.data(), hotlap.size());
    work[hotlap.size()] = 0;
    work[hotlap.size() - 2] = 'T';
    std::memcpy(sheet_path, work, sizeof sheet_path);

    platform::file f = create_sheet(form);
    if (!f.is_open()) return -1;

    // The heading names the hotlap in upper case, without its folders.
    char upper[sizeof form.hotlap_file + 1];
    std::memcpy(upper, hotlap.data(), hotlap.size());
    upper[hotlap.size()] = 0;
    for (char* p = upper; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    char name[fn_max_file], ext[fn_max_ext];
    fnsplit(upper, nullptr, nullptr, name, ext);

    std::string head;
    put_literal(head, "Grand Prix 2 - Pitcard for %s%s\n", {name, ext});
    put_literal(head, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n\n");
    put_literal(head, "Circuit: %s\n", {option_name(circuit_names, circuit_last, form.circuit)});
    put_literal(head, "Laptime: %s\n", {field_text(form.lap_time)});
    put_literal(head, "Performance Data: %s\n\n", {option_name(performance_names, performance_last, form.performance)});
    put_literal(head, "Control: %s\n", {option_name(control_names, control_last, form.control)});
    put_literal(head, "Steering Help: %s\n", {option_name(help_names, help_last, form.steering_help)});
    put_literal(head, "Opposite Lock Help: %s\n", {option_name(help_names, help_last, form.opposite_lock_help)});
    put_literal(head, "Throttle Help: %s\n\n", {option_name(help_names, help_last, form.throttle_help)});
    put_literal(head, "Driver: %s\n", {field_text(form.driver)});
    put_literal(head, "Email: %s\n", {field_text(form.email)});
    put_literal(head, "Url: %s\n\n", {field_text(form.url)});
    put_literal(head, "-=-=-=-\n SETUP \n-=-=-=-\n\n");
    append_setup_block(head, form);
    put_literal(head, "\n-=-=-=-\n NOTES \n-=-=-=-\n\n%s\n", {field_text(form.comment)});
    put_literal(head, "\n-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n");
    platform::write_all(f, head.data(), head.size());
    return 0;
}
