// The settings record loader on any bytes of any length, straight from
// memory and through a file on disk.
#include "record/form_record.h"
#include "driver/settings_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The exact bytes on the heap, so a read past the input is caught.
    uint8_t* image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(image, data, size);

    form_record direct = default_form();
    form_from_bytes(direct, image, size);
    check_record_texts(direct);

    // Bytes past the image keep their defaults.
    uint8_t out[FORM_REC_SIZE];
    form_to_bytes(direct, out);
    uint8_t defaults[FORM_REC_SIZE];
    form_to_bytes(default_form(), defaults);
    if (size < FORM_REC_SIZE) FUZZ_CHECK(std::memcmp(out + size, defaults + size, FORM_REC_SIZE - size) == 0);

    // A loaded record saved and loaded again is the same record.
    form_record again = default_form();
    form_from_bytes(again, out, sizeof out);
    uint8_t out2[FORM_REC_SIZE];
    form_to_bytes(again, out2);
    FUZZ_CHECK(std::memcmp(out, out2, sizeof out) == 0);

    // The file loader reads the same record, its free texts without
    // control characters.
    const std::string path = scratch_dir() + "/pitcard.CFG";
    write_file(path, image, size);
    form_record loaded = default_form();
    FUZZ_CHECK(load_settings(path, loaded).ok);

    // Whatever follows the image, a record is what it always was, and the
    // file it saves reads back as that record; the load from disk is that
    // record with the free texts' control characters made '?'.
    form_record with_tail = default_form();
    form_from_file(with_tail, image, size);
    check_record_texts(with_tail);
    const std::string file = form_to_file(with_tail);
    FUZZ_CHECK(file.size() >= FORM_REC_SIZE);
    form_record back = default_form();
    form_from_file(back, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    FUZZ_CHECK(back == with_tail);
    FUZZ_CHECK(loaded == as_loaded(with_tail));

    std::free(image);
    return 0;
}
