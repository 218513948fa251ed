// Writes the README's pictures and the example Pitcard into a folder, from
// the example lap in another (scripts/pictures.sh gives them docs/ and
// examples/): pictures FOLDER EXAMPLES
#include <cstdio>
#include <fstream>
#include <string>

#include "picture_sessions.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pictures FOLDER EXAMPLES\n");
        return 2;
    }
    std::string error;
    const std::vector<picture_file> files = make_pictures(argv[2], error);
    if (files.empty()) {
        std::fprintf(stderr, "pictures: %s\n", error.c_str());
        return 1;
    }
    for (const picture_file& f : files) {
        const std::string path = std::string(argv[1]) + "/" + f.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << f.bytes;
        if (!out.flush()) {
            std::fprintf(stderr, "pictures: could not write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
