// Console operations in the manner of the DOS console libraries, over the
// in-memory screen. Columns and rows are 1-based; gotoxy, clrscr, insline
// and delline work inside the current text window, gettext and puttext on
// whole-screen coordinates.
#pragma once
#include <cstdint>

#include "console/console_backend.h"
#include "console/screen_model.h"

void clrscr();
void window(int left, int top, int right, int bottom);
void gotoxy(int col, int row);
void textattr(int attr);
// The attribute the next text is written in: the tests' way to see that a
// widget gave back the attribute it was handed (the program keeps its own).
int gettextattr();
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int putch(int c);
// Cell blocks: two bytes per cell (character, attribute), row by row.
// Both return 1 on success and 0 for a rectangle outside the screen.
int gettext(int left, int top, int right, int bottom, void* dest);
int puttext(int left, int top, int right, int bottom, const void* src);
void insline();
void delline();
// A key as DOS gave it: a character's code, or 0 and then its second value
// (a scan code; for a character without a code page 437 form, the key
// code less 256).
int getch();
// Whether a key waits, without taking it. The DOS console library's own
// call, kept with the others under its name: the program's reads go
// through getch and the key reader; its tests read the console with it.
int kbhit();
// Rings the terminal's bell: a key that was refused.
void ring_bell();

// Which backend shows the screen and delivers the keys (none: getch
// answers Esc at once, so nothing can hang).
void console_attach(console_backend* backend);
// The backend attached now: for a test console that puts the one before it
// back when it ends.
console_backend* console_attached();

// Hands the screen to the backend now (getch does this before it waits).
void console_flush();

// The screen itself, for the cursor services and for tests.
screen_model& console_screen();

// Whole-screen window, attribute 7, blank screen, cursor at the top left,
// underline cursor, no key pending. For a fresh start (and for tests).
void console_reset();
