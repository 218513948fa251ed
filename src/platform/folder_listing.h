// Folder listings (folder.cpp in posix/ and win/).
#pragma once
#include <string>

namespace platform {

// What a listing asks of its reader, entry by entry: whether it wants an
// entry, judged on the name alone, and then the wanted ones with what they
// are. Only a wanted entry may cost a look at the file.
struct folder_reader {
    virtual bool wants(const char* name) = 0;
    virtual void take(const char* name, bool regular) = 0;

protected:
    ~folder_reader() = default;
};
// Reads a folder's entries but "." and ".." in the system's order, one at a
// time, keeping none: the reader decides what to keep. A std::bad_alloc out
// of take ends the listing early, and the call succeeds.
int read_folder(const std::string& path, folder_reader& reader);

}  // namespace platform
