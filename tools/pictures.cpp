// Writes the README's pictures and the example Pitcard into a folder
// (scripts/pictures.sh gives it docs/): pictures FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "picture_sessions.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures FOLDER\n");
        return 2;
    }
    std::string error;
    const std::vector<picture_file> files = make_pictures(error);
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
