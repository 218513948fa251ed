// What one step that touches a file did, or why it could not: the one kind
// of value every such step returns, so the end of the run can say what
// happened to each file.
#pragma once
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

// What became of a step, for the lines after the run to tell apart.
enum class outcome_kind {
    done,            // the step did its work
    kept_read_only,  // the file was left as the user made it (read-only): what was asked
    absent,          // there was nothing to read (the first run, no settings yet)
    failed,          // the step could not do its work; reason says why
    declined,        // the player answered no: the step was not asked for
};

struct step_result {
    outcome_kind kind = outcome_kind::failed;
    // True when the step did what was asked of it (done, or kept as the
    // user made it); kept beside the kind for the callers that ask no more.
    bool ok = false;
    // The texts are the system's own strings, never code page 437: names
    // exactly as the system spells them (UTF-8 where it names files so),
    // the system's messages as it gives them.
    // The file the step wrote, or the one it could not write or read.
    std::string path;
    // Empty when ok; otherwise the system's error text or our own reason.
    std::string reason;
    // What the file holds, where the step says (an archive's entries, or
    // where a file read came from).
    std::string detail;

    static step_result done(std::string path, std::string detail = {}) {
        return make(outcome_kind::done, std::move(path), {}, std::move(detail));
    }
    static step_result kept_read_only(std::string path) { return make(outcome_kind::kept_read_only, std::move(path)); }
    static step_result absent(std::string path, std::string reason) {
        return make(outcome_kind::absent, std::move(path), std::move(reason));
    }
    // path: the file the step would have been about.
    static step_result declined(std::string path) { return make(outcome_kind::declined, std::move(path)); }
    static step_result failed(std::string path, std::string reason) {
        return make(outcome_kind::failed, std::move(path), std::move(reason));
    }
    // A failure with the system's text for the error number.
    static step_result from_errno(std::string path, int error) { return failed(std::move(path), std::strerror(error)); }

private:
    static step_result make(outcome_kind kind, std::string path, std::string reason = {}, std::string detail = {}) {
        step_result r;
        r.kind = kind;
        r.ok = kind == outcome_kind::done || kind == outcome_kind::kept_read_only || kind == outcome_kind::declined;
        r.path = std::move(path);
        r.reason = std::move(reason);
        r.detail = std::move(detail);
        return r;
    }
};
