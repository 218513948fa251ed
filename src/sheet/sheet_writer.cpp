#include "sheet/sheet_writer.h"

#include <string>

#include "platform/conventions.h"
#include "platform/replace.h"
#include "record/lap_names.h"
#include "record/option_names.h"
#include "sheet/setup_block.h"
#include "sheet/sheet_format.h"

namespace {

// The sheet's whole text for form; result.setup says what became of the
// setup file.
std::string sheet_text(const form_record& form, const lap_names& names, sheet_outcome& result) {
    std::string text;
    put_literal(text, "Grand Prix 2 - Pitcard for %s\n", {std::string_view(names.heading.str())});
    put_literal(text, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n\n");
    put_literal(text, "Circuit: %s\n", {option_name(circuit_names, circuit_last, form.circuit)});
    put_literal(text, "Laptime: %s\n", {form.lap_time});
    put_literal(text, "Performance Data: %s\n\n", {option_name(performance_names, performance_last, form.performance)});
    put_literal(text, "Control: %s\n", {option_name(control_names, control_last, form.control)});
    put_literal(text, "Steering Help: %s\n", {option_name(help_names, help_last, form.steering_help)});
    put_literal(text, "Opposite Lock Help: %s\n", {option_name(help_names, help_last, form.opposite_lock_help)});
    put_literal(text, "Throttle Help: %s\n\n", {option_name(help_names, help_last, form.throttle_help)});
    put_literal(text, "Driver: %s\n", {form.driver});
    put_literal(text, "Email: %s\n", {form.email});
    put_literal(text, "Url: %s\n\n", {form.url});
    put_literal(text, "-=-=-=-\n SETUP \n-=-=-=-\n\n");
    result.setup = append_setup_block(text, form);
    put_literal(text, "\n-=-=-=-\n NOTES \n-=-=-=-\n\n%s\n", {form.comment});
    put_literal(text, "\n-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n");
    return text;
}

// Why the sheet may not take the place of what stands at its name, or
// empty when it may: an existing file that is the hotlap or the setup file
// under another name (a hard link, or another spelling on a file system
// that ignores case), or one with more than one name in a folder others
// may write. What else may not be replaced the replace says.
std::string refusal(const form_record& form, const std::string& disk) {
    platform::path_info at;
    if (platform::look_at(disk, at) != 0 || at.kind != platform::file_kind::regular) return {};
    const auto is_at = [&](const std::string& path) {
        platform::file_id id;
        return !path.empty() && platform::identity_of(disk_path(path), id) == 0 && id == at.id;
    };
    if (is_at(form.hotlap_file)) return "the same file as the hotlap";
    if (is_at(form.setup_file)) return "the same file as the setup file";
    // A name another user may have made for one of the user's files is
    // left to its maker, as the settings and the archive are.
    if (const int e = platform::second_name_refusal(disk, at.names)) return platform::left_alone_text(e);
    return {};
}

// Whether the hotlap can be opened as the regular file a lap is: 0, or the
// error that tells why not (missing, a folder, a device, unreadable).
int hotlap_error(const std::string& path) {
    platform::file f;
    return platform::open_for_reading(disk_path(path), f);
}

}  // namespace

sheet_outcome make_sheet(const form_record& form) {
    sheet_outcome out;
    const std::string& hotlap = form.hotlap_file;
    const lap_names names = names_of_lap(system_path(hotlap), system_path(form.setup_file));
    out.sheet_path = names.pitcard.str();
    const std::string& sheet = out.sheet_path;
    if (!names.refusal.empty()) {
        out.result = step_result::failed(sheet.empty() ? hotlap : sheet, names.refusal);
        return out;
    }
    // A Pitcard is about a lap that is there: a typing slip in a script
    // leaves no stray file behind it and no success in the lines.
    if (const int e = hotlap_error(hotlap)) {
        // The name as the system shows paths, as the outcome line shows the Pitcard's.
        out.result =
            step_result::failed(sheet, "hotlap " + platform::shown_path(hotlap) + ": " + platform::error_text(e));
        return out;
    }
    const std::string disk = disk_path(sheet);
    if (const std::string why = refusal(form, disk); !why.empty()) {
        out.result = step_result::failed(sheet, why);
        return out;
    }

    const std::string text = sheet_text(form, names, out);

    // The new sheet is complete and on disk before it takes the old one's
    // name: an old Pitcard is replaced whole or kept as it was, never
    // emptied in place (a folder that takes no new file gets no Pitcard),
    // and a link at its name is left alone.
    platform::replace_options how;
    how.link = platform::at_link::refuse;
    how.in_place_when_folder_is_closed = false;
    const platform::replace_result r = platform::replace_file(disk, text.data(), text.size(), how);
    if (!r.ok) {
        out.result = step_result::failed(sheet, r.reason);
        return out;
    }
    // The identity the archive checks its sheet against: that of the file
    // written, so that nothing swapped in at the name after the rename can
    // pass for the sheet.
    out.id = r.id;
    out.written = true;
    out.result = step_result::done(sheet);
    return out;
}

int write_sheet(form_record form) { return make_sheet(form).written ? 0 : -1; }
