/*
 * Holds constant word tables for numbered options and looks words up by index behind a range
 * check.
 */
#include "record/option_names.h"

// Order follows the hotlap name's last letter: C gives 3, San Marino.
const char* const circuit_names[circuit_last + 1] = {
    "Unknown", "Brazil",  "Pacific", "San Marino", "Monaco",   "Spain",  "Canada", "France",    "Great Britain",
    "Germany", "Hungary", "Belgium", "Italy",      "Portugal", "Europe", "Japan",  "Australia",
};
const char* const performance_names[performance_last + 1] = {"Unknown", "Yes", "No"};
const char* const control_names[control_last + 1] = {"Unknown", "Keyboard", "Joystick", "Wheel"};
const char* const help_names[help_last + 1] = {"Unknown", "On", "Off"};

const char* option_name(const char* const* names, int last, int index) {
    // last is itself a valid index: with circuit_last, 16 gives Australia, 17 Unknown.
    if (index < 0 || index > last) return "Unknown";
    return names[index];
}
