// The two kinds of text the program holds, kept apart by type so that one
// cannot be passed where the other belongs:
// - a system_path: a file name or path exactly as the system spells it
//   (the command line's or the folder listing's bytes on POSIX, which need
//   not be valid UTF-8; UTF-8 on Windows, UTF-16 only at the system's
//   calls). It is never cut, converted or cleaned on its way through the
//   program; only what shows it on screen or in the Pitcard converts.
// - a cp437_text: text in code page 437, one byte a character: the record's
//   free texts, the screen's cells, the Pitcard's lines.
// Conversions between them live in dos/cp437.h and happen at the edges.
#pragma once
#include <string>
#include <utility>

class system_path {
public:
    system_path() = default;
    explicit system_path(std::string bytes) : bytes_(std::move(bytes)) {}
    const std::string& str() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    friend bool operator==(const system_path&, const system_path&) = default;

private:
    std::string bytes_;
};

class cp437_text {
public:
    cp437_text() = default;
    explicit cp437_text(std::string bytes) : bytes_(std::move(bytes)) {}
    const std::string& str() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    size_t size() const { return bytes_.size(); }
    friend bool operator==(const cp437_text&, const cp437_text&) = default;

private:
    std::string bytes_;
};
