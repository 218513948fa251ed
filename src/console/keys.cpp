#include "console/keys.h"

int alt_letter_key(int ch) {
    // Scan codes of the letter keys, row by row of a PC keyboard.
    static const unsigned char scan[26] = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
    };
    if (ch >= 'a' && ch <= 'z') return 256 + scan[ch - 'a'];
    if (ch >= 'A' && ch <= 'Z') return 256 + scan[ch - 'A'];
    return 0;
}
