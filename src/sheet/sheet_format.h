// Text of the sheet: the literals filled in without the C library's
// formatted output, so that no locale can turn the decimal point into a
// comma, and every line end written as CR LF whatever the platform.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// One value for a placeholder: an integer, a fixed-point number held as an
// integer count of 10^-decimals, or a text of code page 437 bytes. The
// value says how it is shown: a fixed-point number with its own decimals,
// never rounded.
struct sheet_value {
    enum kind_t { integer, fixed, text } kind;
    int64_t number = 0;
    int decimals = 0;
    std::string_view chars;

    sheet_value(int64_t n) : kind(integer), number(n) {}
    sheet_value(std::string_view s) : kind(text), chars(s) {}
    sheet_value(const char* s) : kind(text), chars(s) {}
    sheet_value(const std::string& s) : kind(text), chars(s) {}
    static sheet_value fixed_point(int64_t units, int decimals) {
        sheet_value v(units);
        v.kind = fixed;
        v.decimals = decimals;
        return v;
    }
};

// Appends a literal to out with its placeholders (%d, %f and %s, with a
// width, right-aligned, and the flag 0 to pad a number with zeros; %f with
// a precision that names the decimals its value has, as in %2.3f; %% for a
// percent sign) filled from values in order: the sheet's own. Each \n of
// the literal becomes CR LF; the values' own bytes are copied as they are.
void put_literal(std::string& out, const char* literal, std::initializer_list<sheet_value> values = {});

// The name to open for a path of the record (the system's own string): a
// backslash taken as the folder separator it was on the original system.
std::string disk_path(std::string_view path);
