#include "driver/settings_file.h"

#include <cerrno>
#include <vector>

#include "platform/platform.h"
#include "record/file_names.h"

const char* const no_settings_reason = "no settings file";
const char* const read_only_detail = "read-only";

namespace {

// The name of the settings file in the user's configuration folder.
const char config_folder[] = "pitcard";
const char config_name[] = "pitcard.CFG";

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string settings_path_for(const std::string& program_path) {
    std::vector<char> buf(program_path.begin(), program_path.end());
    buf.resize(buf.size() + 8, 0);
    set_extension(buf.data(), buf.size(), nullptr, ".CFG");
    return buf.data();
}

settings_place find_settings(const std::string& program_path, bool for_saving) {
    settings_place place{settings_path_for(program_path)};
    platform::path_info here, folder;
    const bool beside = (platform::look_at(place.path, here) == 0 && here.kind != platform::file_kind::none) ||
                        (platform::look_at(folder_of(place.path), folder) == 0 && folder.writable);
    if (!beside) {
        const std::string config = platform::user_config_folder();
        if (!config.empty()) {
            const std::string dir = config + "/" + config_folder;
            // A folder that cannot be made shows when the save reports it.
            if (for_saving) platform::make_folders(dir, 0700);
            place.path = dir + "/" + config_name;
        }
    }
    platform::remove_stale_replacements(place.path);
    return place;
}

step_result load_settings(const std::string& path, form_record& form) {
    platform::file f;
    if (int e = platform::open_for_reading(path, f)) {
        if (e == ENOENT || e == ENOTDIR) return step_result::failed(path, no_settings_reason);
        return step_result::failed(path, platform::error_text(e));  // "not a regular file" among them
    }
    uint8_t image[FORM_REC_SIZE];
    size_t got = 0;
    if (int e = platform::read_all(f, image, sizeof image, got)) return step_result::failed(path, platform::error_text(e));
    form_from_bytes(form, image, got);
    return step_result::done(path);
}

step_result save_settings(const std::string& path, const form_record& form) {
    uint8_t image[FORM_REC_SIZE];
    form_to_bytes(form, image);
    platform::replace_options options;
    options.link = platform::at_link::replace_target;
    options.keep_hard_links = true;  // every name of the settings file sees the save
    const platform::replace_result r = platform::replace_file(path, image, sizeof image, options);
    if (r.ok) return step_result::done(path);
    // Kept as the user made it: what was asked, so no failure.
    if (r.error == platform::error_read_only) return step_result::done(path, read_only_detail);
    return step_result::failed(path, r.reason);
}
