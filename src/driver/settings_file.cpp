#include "driver/settings_file.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "dos/cp437.h"
#include "dos/name_rules.h"
#include "platform/config_folder.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/replace.h"

const char* const no_settings_reason = "no settings file";
const char* const starting_values_detail = "starting values";
const char* const no_settings_folder_reason = "no configuration folder is known: HOME is not set";

namespace {

// The name of the settings file in the user's configuration folder.
const char config_folder[] = "pitcard";
const char config_name[] = "pitcard.CFG";

// Whose the file at path is, a link there followed: the less trusted of the
// links' owners and the file's; a link to nothing is its owner's file to
// be. Nothing when nothing stands there.
std::optional<platform::file_owner> owner_at(const std::string& path) {
    std::string target;
    platform::file_owner owner = platform::file_owner::user;
    platform::path_info at;
    if (platform::follow_links(path, target, owner) != 0 || platform::look_at(target, at) != 0) {
        // Something stands there that cannot be looked into: whose its name is.
        if (platform::look_at(path, at) != 0 || at.kind == platform::file_kind::none) return std::nullopt;
        return at.owner;
    }
    if (at.kind == platform::file_kind::none) {
        if (target == path) return std::nullopt;
        return owner;
    }
    // A second name that others may have made is not the user's file.
    if (platform::second_name_refusal(target, at.names)) return platform::file_owner::other;
    return platform::less_trusted(owner, at.owner);
}

// A settings file made by hand may hold anything in its texts: a line end
// in the driver's name would break the Pitcard's line and a terminal's
// control would act on the screen. The free texts keep only what can be
// typed into the form; a control character becomes the stand-in the
// screen and the Pitcard show for what cannot be shown. The file names
// stay exact: they name the files they name (a hotlap's name with a
// control character in it gives no Pitcard, see names_of_lap).
void without_control_characters(form_record& form) {
    for (std::string* text : {&form.lap_time, &form.driver, &form.email, &form.url, &form.comment}) {
        for (char& c : *text)
            if (is_control_byte(static_cast<unsigned char>(c))) c = cp437_replacement;
    }
}

}  // namespace

std::string settings_path_for(const std::string& program_path) {
    // The program's path is the system's own: only the system's separators
    // part it (on POSIX a backslash is a character of a name), and its
    // folder stays as the system spells it. The program's name keeps what
    // stands before its last dot and takes the extension CFG.
    const std::string name = platform::name_of(program_path);
    const std::string folder = program_path.substr(0, program_path.size() - name.size());
    return folder + name.substr(0, name.rfind('.')) + ".CFG";
}

namespace {

// The user's own settings in the configuration folder (its folders made as
// needed when the run saves), and whether a file stands there; an empty
// path when no configuration folder is known.
struct own_settings {
    std::string path;
    bool there = false;
};
own_settings settings_in_config_folder(bool for_saving) {
    const std::string config = platform::user_config_folder();
    if (config.empty()) return {};
    const std::string dir = config + "/" + config_folder;
    // A folder that cannot be made shows when the save reports it.
    if (for_saving) platform::make_folders(dir, 0700);
    own_settings mine{dir + "/" + config_name};
    platform::path_info at;
    mine.there = platform::look_at(mine.path, at) == 0 && at.kind != platform::file_kind::none;
    return mine;
}

// Whether something stands at a name (a link to nothing counts).
bool stands_at(const std::string& path) {
    platform::path_info at;
    return platform::look_at(path, at) == 0 && at.kind != platform::file_kind::none;
}

}  // namespace

settings_place find_settings(const std::string& program_path, bool for_saving, const settings_layout& layout) {
    if (layout.system_install) {
        const own_settings mine = settings_in_config_folder(for_saving);
        const bool defaults = !mine.there && !layout.system_defaults.empty() && stands_at(layout.system_defaults);
        settings_place place{mine.path, defaults ? layout.system_defaults : mine.path};
        if (for_saving && !place.path.empty()) platform::remove_stale_replacements(place.path);
        return place;
    }
    const std::string beside = settings_path_for(program_path);
    const std::optional<platform::file_owner> there = owner_at(beside);
    platform::path_info folder;
    const bool own = there ? *there == platform::file_owner::user
                           : platform::look_at(platform::folder_of(beside), folder) == 0 && folder.writable;
    settings_place place{beside};
    if (!own) {
        const own_settings mine = settings_in_config_folder(for_saving);
        // The file beside the program gives the starting values until the
        // user has settings of their own; another user's is then refused by
        // the load, which says so.
        if (!mine.path.empty()) place = settings_place{mine.path, mine.there || !there ? mine.path : beside};
    }
    if (for_saving) platform::remove_stale_replacements(place.path);
    return place;
}

step_result load_settings(const std::string& path, form_record& form) {
    if (path.empty()) return step_result::absent(path, no_settings_reason);
    // The links are followed here, each looked at, and the file they lead
    // to is opened as a name that is no link, then checked as opened.
    std::string target;
    platform::file_owner owner = platform::file_owner::user;
    if (int e = platform::follow_links(path, target, owner)) return step_result::failed(path, platform::error_text(e));
    if (owner == platform::file_owner::other)
        return step_result::failed(path, platform::error_text(platform::error_not_own));
    platform::file f;
    if (int e = platform::open_for_reading(target, f, false)) {
        if (e == ENOENT || e == ENOTDIR) return step_result::absent(path, no_settings_reason);
        return step_result::failed(path, platform::error_text(e));  // "not a regular file" among them
    }
    platform::file_info info;
    if (int e = platform::info_of(f, info)) return step_result::failed(path, platform::error_text(e));
    if (info.owner == platform::file_owner::other)
        return step_result::failed(path, platform::error_text(platform::error_not_own));
    if (const int e = platform::second_name_refusal(target, info.names))
        return step_result::failed(path, platform::error_text(e));
    // One byte past the longest file with a tail tells a longer one, whose
    // tail is then not read.
    std::vector<uint8_t> bytes(settings_file_max + 1);
    size_t got = 0;
    if (int e = platform::read_all(f, bytes.data(), bytes.size(), got))
        return step_result::failed(path, platform::error_text(e));
    form_from_file(form, bytes.data(), got);
    without_control_characters(form);
    return step_result::done(path);
}

step_result load_settings(const settings_place& place, form_record& form) {
    step_result r = load_settings(place.read_path, form);
    if (r.kind == outcome_kind::done && place.read_path != place.path) r.detail = starting_values_detail;
    return r;
}

step_result save_settings(const std::string& path, const form_record& form) {
    if (path.empty()) return step_result::failed(path, no_settings_folder_reason);
    const std::string image = form_to_file(form);
    platform::replace_options options;
    options.link = platform::at_link::replace_target;
    options.keep_hard_links = true;  // every name of the settings file sees the save
    options.only_own = true;         // another's file or link may lead anywhere the user may write
    const platform::replace_result r = platform::replace_file(path, image.data(), image.size(), options);
    if (r.ok) return step_result::done(path);
    // Kept as the user made it: what was asked, so no failure.
    if (r.error == platform::error_read_only) return step_result::kept_read_only(path);
    return step_result::failed(path, r.reason);
}
