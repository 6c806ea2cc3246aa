// check_zip on an archive made of the fuzz input: it must answer with no message or a non-empty one,
// whatever the bytes, and never crash, hang, leak or touch undefined behaviour. The scan's own check of the
// same file (read once into memory, small entries decoded whole) must give the very same answer.
#include <cstddef>
#include <cstdint>

#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvenix;
    static const auto archive = fuzz::scratch_folder() / "input.zip";
    fuzz::write_input(archive, data, size);
    const auto message = check_zip(archive);
    if (message && message->empty()) {
        fuzz::fail("check_zip returned an empty message");
    }
    const auto scanned = inspect_file(archive);
    if (scanned.has_value() != message.has_value() || (scanned && scanned->message != *message)) {
        fuzz::fail("the scan's check and check_zip disagree");
    }
    return 0;
}
