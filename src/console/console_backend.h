// The seam between the console and whatever shows it: a real terminal or,
// in the tests, a headless stand-in with scripted keys.
#pragma once
#include "console/screen_model.h"

class console_backend {
public:
    virtual ~console_backend() = default;

    // Show the screen as it now stands. Called once before every wait for a
    // key, so a backend should send only what changed since the last call.
    virtual void present(const screen_model& screen) = 0;

    // The next key as a key code (see keys.h): 1..255 for a character,
    // 256 + scan code otherwise. With wait false, returns -1 at once when no
    // key is ready; with wait true, blocks until one is.
    virtual int next_key(bool wait) = 0;

    // Ring the bell (a refused key), at once or with the next present.
    virtual void bell() {}
};
