// Directory search with DOS wildcards over today's file systems: the files
// of one folder whose names match a pattern, one name per call.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Attribute 0 of the DOS search: normal files only.
constexpr int fa_normal = 0;

// Longest name a search reports, in bytes: more than any name either
// system holds (255 bytes on POSIX file systems; 255 UTF-16 units on
// Windows, at most 765 bytes of UTF-8).
constexpr size_t ff_name_max = 1023;

// The state of one search. Zero-initialised blocks are ready for findfirst;
// a block runs from findfirst until a call reports the end.
struct search_block {
    char ff_name[ff_name_max + 1] = "";  // the name found, as the system spells it, no directory
    // The folder's normal files that match, read at findfirst, and the
    // next one to give; empty once the search has ended.
    std::vector<std::string> names;
    size_t next = 0;
};

// findfirst and findnext are the DOS search under its own names, one name
// per call, for a reader who knows it and for the tests of the rules every
// search keeps; the program itself lists through search_names below,
// which keeps no listing of its own.
//
// Starts a search for pattern (a system path: an optional folder, either
// separator, then a last component that may hold * and ?). Returns 0 with
// the first name in block.ff_name, exactly as the system spells it;
// non-zero when nothing matches or the folder cannot be read. attrib is
// accepted for the DOS form; every search yields normal files only
// (regular files and links to them, no dot names), whatever their length
// or script, but no name that holds a control character, *, ? or a
// backslash (a backslash is read as a folder separator later, so such a
// name leads to another file). The matching names are gathered at the
// start; the search then walks them.
int findfirst(const char* pattern, search_block* block, int attrib);

// What a search met beside the names it gives.
struct search_tally {
    // Files that match but are left out for a control character in their
    // names (bytes 1 to 31 and 127): such a name would go raw into the
    // Pitcard's heading and the archive's entries.
    size_t control_names = 0;
    // Files that match but are left out for a *, ? or backslash in their
    // names: a field takes the first two for a pattern and the backslash
    // for a folder separator.
    size_t wildcard_names = 0;
};

// The names findfirst would give for pattern, each handed to take (as the
// system spells it, with its length) as the folder is read, in the folder's
// order; no listing is kept, so the caller holds the only copy. Returns 0,
// or non-zero when the folder cannot be read or no name can match. A
// std::bad_alloc out of take ends the search, keeping what was taken.
int search_names(const char* pattern, const std::function<void(const char* name, size_t len)>& take,
                 search_tally* tally = nullptr);

// The next name of the search; 0 while a name was found, non-zero at the
// end, where the listing has been let go already.
int findnext(search_block* block);

// Whether a name matches a wildcard pattern, both system strings. The ASCII
// letters and the accented ones code page 437 held in both cases match
// either case; * matches any run of characters, ? exactly one (a UTF-8
// sequence, or a byte that starts none); a trailing ".*" also matches a
// name without a dot.
bool wildcard_match(const char* pattern, const char* name);
