#include "sheet/sheet_writer.h"

#include <cerrno>
#include <string>

#include "record/file_names.h"
#include "record/option_names.h"
#include "sheet/setup_block.h"
#include "sheet/sheet_format.h"

namespace {

// The sheet's whole text for form; result.setup says what became of the
// setup file.
std::string sheet_text(const form_record& form, sheet_outcome& result) {
    // The heading names the hotlap in upper case, without its folders.
    std::string upper(field_text(form.hotlap_file));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const hotlap_name_parts name = hotlap_name(upper.c_str());

    std::string text;
    put_literal(text, "Grand Prix 2 - Pitcard for %s%s\n", {std::string_view(name.base), std::string_view(name.ext)});
    put_literal(text, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n\n");
    put_literal(text, "Circuit: %s\n", {option_name(circuit_names, circuit_last, form.circuit)});
    put_literal(text, "Laptime: %s\n", {field_text(form.lap_time)});
    put_literal(text, "Performance Data: %s\n\n", {option_name(performance_names, performance_last, form.performance)});
    put_literal(text, "Control: %s\n", {option_name(control_names, control_last, form.control)});
    put_literal(text, "Steering Help: %s\n", {option_name(help_names, help_last, form.steering_help)});
    put_literal(text, "Opposite Lock Help: %s\n", {option_name(help_names, help_last, form.opposite_lock_help)});
    put_literal(text, "Throttle Help: %s\n\n", {option_name(help_names, help_last, form.throttle_help)});
    put_literal(text, "Driver: %s\n", {field_text(form.driver)});
    put_literal(text, "Email: %s\n", {field_text(form.email)});
    put_literal(text, "Url: %s\n\n", {field_text(form.url)});
    put_literal(text, "-=-=-=-\n SETUP \n-=-=-=-\n\n");
    result.setup = append_setup_block(text, form);
    put_literal(text, "\n-=-=-=-\n NOTES \n-=-=-=-\n\n%s\n", {field_text(form.comment)});
    put_literal(text, "\n-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n");
    return text;
}

// Why the sheet may not take the place of what stands at its name, or
// empty when it may; mode gets the permissions the new sheet keeps.
std::string refusal(const form_record& form, const std::string& disk, unsigned& mode) {
    platform::path_info at;
    if (const int e = platform::look_at(disk, at)) return platform::error_text(e);
    switch (at.kind) {
        case platform::file_kind::none: mode = platform::creation_mode(0666); return {};
        case platform::file_kind::link: return platform::error_text(platform::error_link);
        case platform::file_kind::folder: return platform::error_text(EISDIR);
        case platform::file_kind::other: return platform::error_text(platform::error_not_regular);
        case platform::file_kind::regular: break;
    }
    // A hard link to the hotlap or the setup file, or the same name in
    // another spelling on a file system that ignores case.
    const auto is_at = [&](std::string_view cp437_path) {
        platform::file_id id;
        return !cp437_path.empty() && platform::identity_of(disk_path(cp437_path), id) == 0 && id == at.id;
    };
    if (is_at(field_text(form.hotlap_file))) return "the same file as the hotlap";
    if (is_at(field_text(form.setup_file))) return "the same file as the setup file";
    // A sheet made read-only was made so on purpose.
    if (!at.writable) return platform::error_text(EACCES);
    mode = at.mode;
    return {};
}

}  // namespace

sheet_outcome make_sheet(const form_record& form) {
    sheet_outcome out;
    // The sheet is named after the hotlap with its next-to-last character
    // made a T (GP2MON.HLA gives GP2MON.HTA); a name too short to have one
    // gives no sheet.
    const std::string hotlap(field_text(form.hotlap_file));
    if (hotlap.size() < 2) {
        out.result = step_result::failed(hotlap, "the hotlap's name is too short to name a Pitcard");
        return out;
    }
    out.sheet_path = hotlap;
    out.sheet_path[hotlap.size() - 2] = 'T';
    const std::string& sheet = out.sheet_path;
    if (sheet == hotlap) {
        out.result = step_result::failed(sheet, "the same name as the hotlap");
        return out;
    }
    if (sheet == field_text(form.setup_file)) {
        out.result = step_result::failed(sheet, "the same name as the setup file");
        return out;
    }
    const std::string disk = disk_path(sheet);
    unsigned mode = 0666;
    if (const std::string why = refusal(form, disk, mode); !why.empty()) {
        out.result = step_result::failed(sheet, why);
        return out;
    }

    const std::string text = sheet_text(form, out);

    // The new sheet is complete and on disk before it takes the old one's
    // name. Signals wait meanwhile, so none ends the program with the
    // temporary file still there.
    platform::deferred_signals hold;
    platform::file f;
    std::string temp;
    int e = platform::create_temp_beside(disk, f, temp);
    if (e) {
        out.result = step_result::from_errno(sheet, e);
        return out;
    }
    platform::file_info info;
    e = platform::set_mode(f, mode);
    if (!e) e = platform::write_all(f, text.data(), text.size());
    if (!e) e = platform::sync_file(f);
    if (!e) e = platform::info_of(f, info);
    if (const int closed = f.close(); !e) e = closed;
    if (!e) e = platform::rename_file(temp, disk);
    if (e) {
        platform::remove_file(temp);
        out.result = step_result::failed(sheet, platform::error_text(e));
        return out;
    }
    platform::sync_folder_of(disk);
    out.written = true;
    out.id = info.id;
    out.result = step_result::done(sheet);
    return out;
}

int write_sheet(form_record form) { return make_sheet(form).written ? 0 : -1; }
