// The main screen picture: 80x25 cells, character then attribute.
#pragma once
#include <cstdint>

extern const uint8_t* const main_screen;
