#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/conventions.h"
#include "record/form_fields.h"
#include "record/form_record.h"

namespace {

const std::string eighty_one = "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 01 Brazil/GP2BRA1_18_532.HLA";
const std::string cyrillic_folder =
    "C:\\Users\\\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\\\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8\\";
const std::string polish_lap = "GP2 \xc5\x81\xc3\xb3"
                               "d\xc5\xba 1_18_532.HLA";

form_record with_names(const std::string& hotlap, const std::string& setup, const std::string& settings) {
    form_record f = default_form();
    f.settings_path = settings;
    f.hotlap_file = hotlap;
    f.setup_file = setup;
    f.circuit = 4;
    f.lap_time = "1:18.532";
    f.driver = std::string(59, 'D');
    f.comment = "Dry \x84";  // code page 437's a with diaeresis
    return f;
}

form_record from_file(const std::string& file) {
    form_record f = default_form();
    form_from_file(f, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    return f;
}

// What an older copy of the program, which reads the image alone, makes
// of a settings file.
form_record as_older_copy_reads(const std::string& file) {
    form_record f = default_form();
    form_from_bytes(f, reinterpret_cast<const uint8_t*>(file.data()), std::min(file.size(), FORM_REC_SIZE));
    return f;
}

std::string image_field(const std::string& file, const char* name) {
    const form_field& f = *field_named(name);
    return std::string(file.c_str() + f.offset, strnlen(file.c_str() + f.offset, f.size));
}

}  // namespace

// Every name comes back exactly; the image alone is what it always was for
// a name that fits it, and for one that does not it holds what an older
// copy can best use: the file's own name where that fits, else nothing.
TEST(SettingsFile, NamesComeBackExactlyAndTheImageServesAnOlderCopy) {
    const std::string longest(platform::longest_path_bytes, 'x');
    // clang-format off
    const struct {
        const char* what;
        std::string hotlap, setup;
        bool tail;
        std::string image_hotlap;  // the image's own field (code page 437)
    } cases[] = {
        {"fits", "LAPS/GP2BRA1_18_532.HLA", "MON.CSA", false, "LAPS/GP2BRA1_18_532.HLA"},
        {"79 characters, code page 437", std::string(71, 'a') + "\xc3\xa4" "bcd.HLA",
         "", false, std::string(71, 'a') + "\x84" "bcd.HLA"},
        {"81 characters", eighty_one, "", true, "GP2BRA1_18_532.HLA"},
        {"a Cyrillic folder", cyrillic_folder + "GP2BRA1_18_532.HLA", "", true, "GP2BRA1_18_532.HLA"},
        {"a Polish file name", "\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8/" + polish_lap, polish_lap, true, ""},
        {"bytes that are no UTF-8", "LAP\xff\xfe.HLA", "", true, ""},
        // Byte 1 shows as a smiling face, but that face is no name's byte 1.
        {"a character whose code page 437 byte is a control", "\xe2\x98\xba.HLA", "", true, ""},
        {"the longest", longest, longest, true, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const form_record saved = with_names(c.hotlap, c.setup, c.tail ? c.hotlap : "/home/p/pitcard.CFG");
        const std::string file = form_to_file(saved);
        EXPECT_EQ(file.size() > FORM_REC_SIZE, c.tail);
        EXPECT_EQ(from_file(file), saved);

        EXPECT_EQ(image_field(file, "hotlap_file"), c.image_hotlap);
        const form_record older = as_older_copy_reads(file);
        EXPECT_EQ(older.driver, saved.driver);
        EXPECT_EQ(older.comment, saved.comment);
        EXPECT_EQ(older.circuit, saved.circuit);
        if (!c.tail) {
            EXPECT_EQ(older, saved);
        }
    }
}

// A tail that is damaged, cut or another program's is ignored whole, and a
// name whose image field no longer holds what the tail was written with
// gives way to the image: the image's values stand.
TEST(SettingsFile, ADamagedOrForeignTailIsIgnored) {
    const form_record saved = with_names(eighty_one, cyrillic_folder + "MON.CSA", "");
    const std::string good = form_to_file(saved);
    ASSERT_GT(good.size(), FORM_REC_SIZE + 12);
    const form_record image_only = as_older_copy_reads(good);
    ASSERT_EQ(from_file(good), saved);

    const auto changed = [&](size_t at, char to) {
        std::string f = good;
        f[at] = to;
        return f;
    };
    std::string image_changed = good;  // another program set the hotlap in the image since
    std::memcpy(&image_changed[field_named("hotlap_file")->offset], "NEW.HLA\0", 8);
    form_record image_changed_reads = image_only;
    image_changed_reads.hotlap_file = "NEW.HLA";
    image_changed_reads.setup_file = saved.setup_file;  // its own part of the tail still matches

    const struct {
        const char* what;
        std::string file;
        form_record expected;
    } cases[] = {
        {"cut by one byte", good.substr(0, good.size() - 1), image_only},
        {"cut to its mark", good.substr(0, FORM_REC_SIZE + 4), image_only},
        {"a byte more", good + "x", image_only},
        {"another mark", changed(FORM_REC_SIZE, 'Q'), image_only},
        {"a name's byte changed", changed(good.size() - 20, '#'), image_only},
        {"its check changed", changed(good.size() - 1, char(good.back() ^ 1)), image_only},
        {"a length that runs past the end", changed(FORM_REC_SIZE + 7, '\x7f'), image_only},
        {"the image changed since", image_changed, image_changed_reads},
        {"zeros after the image", good.substr(0, FORM_REC_SIZE) + std::string(40, '\0'), image_only},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(from_file(c.file), c.expected);
    }
}
