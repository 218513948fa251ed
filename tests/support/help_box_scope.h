// Makes F1 open the program's help box for a test's lifetime, then puts
// back whatever F1 did before.
#pragma once
#include "driver/help_box.h"
#include "widgets/key_reader.h"

class help_box_scope {
public:
    explicit help_box_scope(bool cursor_shown = true)
        : previous_(set_help_handler([cursor_shown] { show_help(cursor_shown); })) {}
    ~help_box_scope() { set_help_handler(previous_); }
    help_box_scope(const help_box_scope&) = delete;
    help_box_scope& operator=(const help_box_scope&) = delete;

private:
    help_handler previous_;
};
