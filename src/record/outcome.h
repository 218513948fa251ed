// What one step that touches a file did, or why it could not: the one kind
// of value every such step returns, so the end of the run can say what
// happened to each file.
#pragma once
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

struct step_result {
    // True when the step did what was asked of it.
    bool ok = false;
    // The file the step wrote, or the one it could not write or read.
    std::string path;
    // Empty when ok; otherwise the system's error text or our own reason.
    std::string reason;
    // What the file holds, where the step says (an archive's entries).
    std::string detail;

    static step_result done(std::string path, std::string detail = {}) {
        step_result r;
        r.ok = true;
        r.path = std::move(path);
        r.detail = std::move(detail);
        return r;
    }
    static step_result failed(std::string path, std::string reason) {
        step_result r;
        r.path = std::move(path);
        r.reason = std::move(reason);
        return r;
    }
    // A failure with the system's text for the error number.
    static step_result from_errno(std::string path, int error) {
        return failed(std::move(path), std::strerror(error));
    }
};
