// detect_image_format on arbitrary bytes, against the signature table written out once more here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/file_checks.h"
#include "fuzz/fuzz_support.h"

namespace {

// Each format is tried in turn and the first match decides. RIFF alone is not enough: it also
// needs "WEBP" at offset 8, after the four size bytes.
std::optional<std::string> expected_format(const std::uint8_t* data, std::size_t size) {
    const std::size_t header = size < 32 ? size : 32;  // only the first 32 bytes may count
    auto at = [&](std::size_t offset, const char* signature, std::size_t length) {
        // The length test comes before memcmp, so a short input is never read past its end. With 9
        // bytes, "WEBP" at offset 8 would need 12, so the answer is false.
        return header >= offset + length && std::memcmp(data + offset, signature, length) == 0;
    };
    if (at(0, "\xFF\xD8\xFF", 3)) {
        return "jpeg";
    }
    if (at(0, "\x89PNG\r\n\x1A\n", 8)) {
        return "png";
    }
    if (at(0, "GIF87a", 6) || at(0, "GIF89a", 6)) {
        return "gif";
    }
    if (at(0, "BM", 2)) {
        return "bmp";
    }
    if (at(0, "RIFF", 4) && at(8, "WEBP", 4)) {
        return "webp";
    }
    // These signatures contain a zero byte, so the length is passed explicitly; strlen would stop
    // at it.
    if (at(0, "II*\0", 4) || at(0, "MM\0*", 4)) {
        return "tiff";
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvenix;
    // The name ends in .png whatever the bytes are, so a verdict taken from the extension would
    // show up as a mismatch.
    static const auto image = fuzz::scratch_folder() / "input.png";
    fuzz::write_input(image, data, size);
    const auto format = detect_image_format(image);
    if (format != expected_format(data, size)) {
        fuzz::fail("detect_image_format gave " + format.value_or("<none>") + ", the table says " +
                   expected_format(data, size).value_or("<none>"));
    }
    const auto message = check_image(image);
    // A message must appear exactly when no format was found; both present or both absent breaks
    // that.
    if (format.has_value() == message.has_value()) {
        fuzz::fail("check_image disagrees with detect_image_format");
    }
    if (message && *message != IMAGE_HEADER_INVALID) {
        fuzz::fail("check_image gave another message: " + *message);
    }
    return 0;
}
