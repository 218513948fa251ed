#include "sheet/setup_block.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "sheet/sheet_format.h"

namespace {

// The decoded part of a setup file is its first 84 bytes.
constexpr size_t setup_rec_size = 84;

// Anti-roll bar stiffness for each of the game's 11 settings.
constexpr int16_t front_arb_table[11] = {0, 500, 1000, 1500, 2000, 3000, 4000, 5500, 7500, 10000, 12500};
constexpr int16_t rear_arb_table[11] = {0, 50, 100, 150, 200, 300, 400, 550, 750, 1000, 1250};

// Per-wheel values come in groups of four in this order.
enum wheel : size_t { rear_left = 0, rear_right = 1, front_left = 2, front_right = 3 };

struct setup_rec {
    uint8_t bytes[setup_rec_size];

    int64_t byte(size_t offset) const { return bytes[offset]; }
    int64_t wheel_byte(size_t group, wheel w) const { return bytes[group + w]; }
    int16_t word(size_t offset) const { return int16_t(uint16_t(bytes[offset] | (bytes[offset + 1] << 8))); }
};

constexpr size_t front_wing = 32, rear_wing = 33, gears = 34, brake_bias = 41;
constexpr size_t packers = 48, fast_bump = 52, fast_rebound = 56, slow_bump = 60, slow_rebound = 64;
constexpr size_t spring_rate = 68, ride_height = 72, rear_arb = 76, front_arb = 78;

// A damaged file may hold any bar index; the tables are never read past
// their ends, and such an index is shown as a question mark in its column.
sheet_value arb_value(const int16_t (&table)[11], int16_t index) {
    if (index < 0 || index > 10) return sheet_value("?");
    return sheet_value(int64_t(table[index]));
}

// Brake bias in thousandths of a percent: byte x 0.125 + 50.0 exactly.
sheet_value brake_percent(int64_t b) { return sheet_value::fixed_point(50000 + b * 125, 3); }
// Ride height in tenths of a millimetre: byte x 0.5 exactly.
sheet_value ride_mm(int64_t b) { return sheet_value::fixed_point(b * 5, 1); }
sheet_value spring_lb_in(int64_t b) { return sheet_value(b * 10); }

// Reads the first bytes of the setup file without changing it. Only a
// regular file counts (a pipe or device would block or mislead), and only
// one that holds all 84 bytes: no value is ever made up. Gives 0 or the
// error.
int read_setup(const std::string& path, setup_rec& rec) {
    platform::file f;
    if (const int e = platform::open_for_reading(path, f)) return e;
    size_t got = 0;
    if (const int e = platform::read_all(f, rec.bytes, setup_rec_size, got)) return e;
    return got == setup_rec_size ? 0 : platform::error_short;
}

std::string block_text(const setup_rec& r) {
    std::string out;
    const auto fl = [&](size_t g) { return r.wheel_byte(g, front_left); };
    const auto fr = [&](size_t g) { return r.wheel_byte(g, front_right); };
    const auto rl = [&](size_t g) { return r.wheel_byte(g, rear_left); };
    const auto rr = [&](size_t g) { return r.wheel_byte(g, rear_right); };

    put_literal(out, "Wings:  %02dF/%02dR ", {r.byte(front_wing), r.byte(rear_wing)});
    put_literal(
        out, " Gears:  %02d,%02d,%02d,%02d,%02d,%02d ",
        {r.byte(gears), r.byte(gears + 1), r.byte(gears + 2), r.byte(gears + 3), r.byte(gears + 4), r.byte(gears + 5)});
    put_literal(out, " Brake Bias: %2.3f %%F\n\n", {brake_percent(r.byte(brake_bias))});
    put_literal(out, "                       Front Left     Anti-rollbars     Front Right\n");
    put_literal(out, "Packers (mm)              %4d           %6d            %4d\n",
                {fl(packers), arb_value(front_arb_table, r.word(front_arb)), fr(packers)});
    put_literal(out, "Damper Fast Bump          %4d          |---^---|          %4d\n", {fl(fast_bump), fr(fast_bump)});
    put_literal(out, "Fast Rebound              %4d        --|--/ \\--|--        %4d\n",
                {fl(fast_rebound), fr(fast_rebound)});
    put_literal(out, "Slow Bump                 %4d       |  |\\ | | /|  |       %4d\n",
                {fl(slow_bump), fr(slow_bump)});
    put_literal(out, "Slow Rebound              %4d       |  |/ | | \\|  |       %4d\n",
                {fl(slow_rebound), fr(slow_rebound)});
    put_literal(out, "Spring Rate (lb/in)       %4d        --  |   |  --        %4d\n",
                {spring_lb_in(fl(spring_rate)), spring_lb_in(fr(spring_rate))});
    put_literal(out, "Ride Height (mm)          %3.1f            |   |            %3.1f\n",
                {ride_mm(fl(ride_height)), ride_mm(fr(ride_height))});
    put_literal(out, "                                       --/  -  \\--  \n");
    put_literal(out, "                                      /  | / \\ |  \\ \n");
    put_literal(out, "                        Rear Left     |  ||   ||  |      Rear Right\n");
    put_literal(out, "Packers (mm)              %4d        |  |\\___/|  |        %4d\n", {rl(packers), rr(packers)});
    put_literal(out, "Damper Fast Bump          %4d        \\  \\ | | /  /        %4d\n",
                {rl(fast_bump), rr(fast_bump)});
    put_literal(out, "Fast Rebound              %4d         \\  | | |  /         %4d\n",
                {rl(fast_rebound), rr(fast_rebound)});
    put_literal(out, "Slow Bump                 %4d      --- |   |   | ---      %4d\n", {rl(slow_bump), rr(slow_bump)});
    put_literal(out, "Slow Rebound              %4d     |   ||-------||   |     %4d\n",
                {rl(slow_rebound), rr(slow_rebound)});
    put_literal(out, "Spring Rate (lb/in)       %4d     |   || ----- ||   |     %4d\n",
                {spring_lb_in(rl(spring_rate)), spring_lb_in(rr(spring_rate))});
    put_literal(out, "Ride Height (mm)          %3.1f      --- |-------| ---      %3.1f\n",
                {ride_mm(rl(ride_height)), ride_mm(rr(ride_height))});
    put_literal(out, "                                        %6d               \n",
                {arb_value(rear_arb_table, r.word(rear_arb))});
    put_literal(out, "\n");
    return out;
}

}  // namespace

step_result append_setup_block(std::string& out, const form_record& form) {
    // Only read, never written: a read-only setup file (copied from a CD or
    // out of an archive) is as good as any other.
    const std::string& path = form.setup_file;
    if (path.empty()) {
        put_literal(out, "Setup Details not Available\n");
        return step_result::absent(path, "no setup file named");
    }
    setup_rec rec;
    if (const int e = read_setup(disk_path(path), rec)) {
        put_literal(out, "Setup Details not Available\n");
        return step_result::failed(path, platform::error_text(e));
    }
    out += block_text(rec);
    return step_result::done(path);
}
