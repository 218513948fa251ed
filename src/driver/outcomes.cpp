#include "driver/outcomes.h"

#include "dos/cp437.h"
#include "driver/locale_text.h"

namespace {

// Control characters (which a file name may hold) shown as '?', so that no
// name acts on the terminal: C0 and DEL, and C1 (U+0080 to U+009F), which a
// terminal in an 8-bit locale takes as controls as well, like a byte of
// that range that is no part of a UTF-8 character.
std::string without_controls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const utf8_char u = decode_utf8_at(text, i);
        if (u.length == 0) {
            const unsigned char b = static_cast<unsigned char>(text[i++]);
            out += b >= 0x80 && b <= 0x9F ? '?' : char(b);
        } else {
            if (u.cp < 32 || u.cp == 127 || (u.cp >= 0x80 && u.cp <= 0x9F))
                out += '?';
            else
                out.append(text, i, u.length);
            i += u.length;
        }
    }
    return out;
}

// A text of the outcome for the terminal: paths, reasons and details are
// all the system's own strings (UTF-8 where the system names files so,
// the system's messages as it gives them), never code page 437.
std::string shown(const run_outcome&, const std::string& text) { return without_controls(text); }

const char* what_done(step_kind kind) {
    switch (kind) {
    case step_kind::settings_read: return "Settings read";
    case step_kind::sheet: return "Pitcard written";
    case step_kind::archive: return "ZIP written";
    case step_kind::settings_save: return "Settings saved";
    }
    return "";
}

const char* what_failed(step_kind kind) {
    switch (kind) {
    case step_kind::settings_read: return "Settings not read";
    case step_kind::sheet: return "Pitcard not written";
    case step_kind::archive: return "ZIP not written";
    case step_kind::settings_save: return "Settings not saved";
    }
    return "";
}

const char* what_declined(step_kind kind) {
    switch (kind) {
    case step_kind::sheet: return "No Pitcard made";
    case step_kind::archive: return "No ZIP made";
    case step_kind::settings_read:
    case step_kind::settings_save: break;
    }
    return "";
}

// A named setup file that could not be read: the Pitcard stands, with the
// notice in place of its SETUP section.
bool setup_not_read(const run_outcome& o) { return o.setup && o.setup->kind == outcome_kind::failed; }

// Reading the settings is told only when it went wrong, or when it read
// another file than the one this user saves (a shared install's starting
// values): the save's line names the user's own.
bool nothing_to_tell(const run_outcome& o) {
    if (o.kind != step_kind::settings_read) return false;
    switch (o.result.kind) {
    case outcome_kind::done: return o.result.detail.empty();
    case outcome_kind::kept_read_only:
    case outcome_kind::absent:
    case outcome_kind::declined: return true;
    case outcome_kind::failed: return false;
    }
    return false;
}

}  // namespace

std::string outcome_line(const run_outcome& o, platform::user_conventions as) {
    if (nothing_to_tell(o)) return {};
    const std::string path = platform::shown_path(shown(o, o.result.path), as);
    switch (o.result.kind) {
    case outcome_kind::kept_read_only: return "Settings left as they were: " + path + " (read-only)";
    case outcome_kind::done: {
        std::string line = std::string(what_done(o.kind)) + ": " + path;
        if (!o.result.detail.empty()) line += " (" + shown(o, o.result.detail) + ")";
        if (o.setup && o.setup->kind == outcome_kind::absent) line += " (no setup given)";
        if (setup_not_read(o))
            line +=
                " (setup " + platform::shown_path(shown(o, o.setup->path), as) + ": " + shown(o, o.setup->reason) + ")";
        return line;
    }
    case outcome_kind::declined:
        return std::string(what_declined(o.kind)) + (path.empty() ? "" : " for " + path) + " (the answer was not Y)";
    case outcome_kind::absent:
    case outcome_kind::failed: break;
    }
    std::string line = std::string(what_failed(o.kind)) + ": ";
    if (!path.empty()) line += path + ": ";
    return line + (o.result.reason.empty() ? std::string("failed") : shown(o, o.result.reason));
}

bool outcome_failed(const run_outcome& o) { return (!o.result.ok && !nothing_to_tell(o)) || setup_not_read(o); }

int exit_status(const run_report& report) {
    for (const run_outcome& o : report)
        if (outcome_failed(o)) return 1;
    return 0;
}

void print_outcomes(const run_report& report, std::FILE* out, std::FILE* err) {
    for (const run_outcome& o : report) {
        const std::string line = outcome_line(o);
        if (line.empty()) continue;
        if (outcome_failed(o)) {
            std::fflush(out);
            std::fprintf(err, "%s\n", to_locale_encoding(line).c_str());
            std::fflush(err);
        } else {
            std::fprintf(out, "%s\n", to_locale_encoding(line).c_str());
        }
    }
    std::fflush(out);
}
