#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvenix {

// What one step of a streaming decoder did.
struct DecodeStep {
    enum class State {
        more,       // goes on with more input or more room
        end,        // the stream is complete (every frame or stream the input holds)
        damaged,    // the data cannot be decoded; `reason` says why
        too_large,  // the data asks for more memory than is granted; `reason` says so
    };
    State state = State::more;
    std::size_t consumed = 0;  // bytes of input taken
    std::size_t produced = 0;  // bytes written to the output
    std::string reason;
};

// The self-terminating compressed stream of one ZIP entry, decoded a block at a time.
class EntryDecoder {
public:
    virtual ~EntryDecoder() = default;
    // Decodes from `input` into `output`; `last` says that no input follows this block.
    virtual DecodeStep step(const unsigned char* input, std::size_t input_size, unsigned char* output,
                            std::size_t output_size, bool last) = 0;
};

// A window or dictionary larger than this is not granted, so a few bytes of header cannot make a check
// allocate gigabytes; such an entry is left undecoded (the bound of the LZMA entries too).
inline constexpr std::uint64_t MAX_DECODER_MEMORY_BYTES = 256u << 20;

// Method 93: one or more Zstandard frames (libzstd).
std::unique_ptr<EntryDecoder> make_zstd_decoder();
// Method 95: one or more XZ streams (liblzma).
std::unique_ptr<EntryDecoder> make_xz_decoder();
// Method 12: one bzip2 stream (libbz2). Its end ends the entry's data, as the common readers take it.
std::unique_ptr<EntryDecoder> make_bzip2_decoder();

}  // namespace tarvenix
