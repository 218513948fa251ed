// The keys that end a widget's input, each with what the widget makes of
// it: one lookup for the editor, the cycler and the selector.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

struct ending_key {
    int key;
    int16_t result;
};

// What table gives for key, or nothing when key does not end the input.
inline std::optional<int16_t> ending_result(std::span<const ending_key> table, int key) {
    for (const ending_key& e : table)
        if (e.key == key) return e.result;
    return std::nullopt;
}
