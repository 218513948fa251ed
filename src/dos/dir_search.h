// Directory search with DOS wildcards over today's file systems: the files
// of one folder whose names match a pattern, one name per call.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Attribute 0 of the DOS search: normal files only.
constexpr int fa_normal = 0;

// Longest name a search reports, in code page 437 bytes (one byte per
// character, so any name the file system can hold fits).
constexpr size_t ff_name_max = 255;

// The state of one search. Zero-initialised blocks are ready for findfirst;
// a block runs from findfirst until a call reports the end (or findclose).
struct search_block {
    char ff_name[ff_name_max + 1] = "";  // the name found, code page 437, no directory
    // The folder's normal files that match, read at findfirst (code page
    // 437), and the next one to give; empty once the search has ended.
    std::vector<std::string> names;
    size_t next = 0;
    // The pattern's last component with runs of * made one. Half of any
    // such pattern is characters a name must supply, so a longer one
    // cannot match a name of ff_name_max characters.
    char ff_pattern[2 * ff_name_max + 4] = "";
};

// Starts a search for pattern (code page 437: an optional folder, either
// separator, then a last component that may hold * and ?). Returns 0 with
// the first name in block.ff_name, non-zero when nothing matches or the
// folder cannot be read. attrib is accepted for the DOS form; every search
// yields normal files only (regular files and links to them, no dot
// names), and only names that cross to code page 437 and back unchanged
// and hold no control character, *, ? or backslash (a backslash is read
// as a folder separator later, so such a name leads to another file). The folder is read whole at the
// start; the search then walks that listing.
int findfirst(const char* pattern, search_block* block, int attrib);

// The next name of the search; 0 while a name was found, non-zero at the
// end, where the listing has been let go already.
int findnext(search_block* block);

// Ends a search early; harmless on a finished or never-started block.
void findclose(search_block* block);

// Whether a name matches a wildcard pattern, both code page 437 texts.
// Letters match either case; * matches any run of characters, ? exactly
// one; a trailing ".*" also matches a name without a dot.
bool wildcard_match(const char* pattern, const char* name);
