#include "console/terminal_backend.h"

// Placeholder until the terminal backend is built.
console_backend* terminal_open(std::string& error) {
    error = "no terminal support built in";
    return nullptr;
}
void terminal_close() {}
