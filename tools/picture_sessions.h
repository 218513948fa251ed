// The sessions behind the README's pictures: the real program on the
// headless console, its keys scripted, each run in a scratch folder of its
// own. A picture is the screen at the moment the script has run out (the
// program waits for the next key); the example Pitcard is the file a run
// writes, byte for byte.
#pragma once
#include <string>
#include <vector>

struct picture_file {
    std::string name;   // file name in docs/, "form.svg"
    std::string bytes;  // its whole contents
};

// form.svg, help.svg, selector.svg and example.HTA, in that order, from the
// example hotlap and setup in the folder examples (the repository's
// examples/). Empty, with the reason in error, when a session could not run
// (no example files, no scratch folder, a file that could not be made, no
// Pitcard written).
std::vector<picture_file> make_pictures(const std::string& examples, std::string& error);
