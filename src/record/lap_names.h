// Everything the program makes of a lap's two names, in one place: whether
// the hotlap's name can name a Pitcard at all, the Pitcard's path, the name
// its heading shows, the ZIP's name and its entries, and the circuit and
// lap time the form derives. A pure function of the names: nothing here
// looks at the disk. The form, the run without it, the sheet writer and
// the archive read only its result.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "dos/texts.h"
#include "dos/name_rules.h"  // platform::paths_have_drives

struct lap_names {
    // Why the names give no Pitcard (and so no ZIP), or empty when they
    // do: a name that cannot be a lap's (lap_name_refusal), or a Pitcard
    // whose name would be the hotlap's or the setup file's.
    std::string refusal;
    // The Pitcard: the hotlap's path with its next-to-last character made
    // a T, a lower-case t when the hotlap's extension is all lower case
    // (GP2MON.HLA gives GP2MON.HTA, lap1.hla gives lap1.hta). Empty when
    // the hotlap's name cannot be a lap's; set, beside the refusal, when it
    // is the hotlap's or the setup file's own name.
    system_path pitcard;
    // The name the Pitcard's heading gives the lap, after "Grand Prix 2 -
    // Pitcard for ": the hotlap's file name whole, without its folders,
    // a to z made upper case, a character code page 437 has no form for
    // shown as cp437_replacement.
    cp437_text heading;
    // The ZIP in the current folder: the hotlap's base name whole, case
    // kept, with the extension .ZIP (.zip for a hotlap whose extension is
    // all lower case). Empty for a hotlap with no base name.
    system_path archive;
    // The names the hotlap and the Pitcard go into the ZIP under: their
    // file names whole, exactly as the system spells them.
    system_path hotlap_entry;
    system_path pitcard_entry;
    // The circuit from the last character of the hotlap's name: A to P, in
    // either case, give 1 to 16; anything else, and an empty name, 0.
    int16_t circuit = 0;
    // The lap time from the digits of the hotlap's file name after its
    // first "GP2" (in any case): d:dd.ddd..., at most 15 characters.
    // Nothing when the file name leaves nothing to scan (empty, or ending
    // in that "GP2"): the lap time then keeps its text.
    std::optional<cp437_text> lap_time;
};

// The names for a hotlap and its setup, as the player gave them (already
// settled: quotes taken off). drives: whether C: starts a path here.
lap_names names_of_lap(const system_path& hotlap, const system_path& setup, bool drives = platform::paths_have_drives);
