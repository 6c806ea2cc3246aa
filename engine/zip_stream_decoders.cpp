/*
 * Decompresses Zstandard, XZ and bzip2 data piece by piece behind one shared interface, so a
 * caller need not know which library does the work. A factory function returns a decoder that
 * holds its library's state between steps, so the pieces of an entry must arrive in order and
 * input not consumed must be offered again. A step reports the bytes it took and gave, and sets a
 * state only when the data ended, is damaged or needs too much memory. A library that fails to
 * start is reported by the step, not by the constructor.
 */
#include "engine/zip_stream_decoders.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace tarvenix {

namespace {

class ZstdDecoder final : public EntryDecoder {
public:
    ZstdDecoder() : context_(ZSTD_createDCtx()) {
        if (context_ != nullptr) {
            // 2^28 bytes: MAX_DECODER_MEMORY_BYTES.
            ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, 28);
        }
    }
    // Needs no check for a failed start, since ZSTD_freeDCtx accepts null.
    ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }
    // A copy would free the same context twice.
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;

    DecodeStep step(const unsigned char* input, std::size_t input_size, unsigned char* output,
                    std::size_t output_size, bool last) override {
        DecodeStep result;
        if (context_ == nullptr) {
            result.state = DecodeStep::State::damaged;
            result.reason = "cannot start the Zstandard decompressor";
            return result;
        }
        ZSTD_inBuffer in{input, input_size, 0};
        ZSTD_outBuffer out{output, output_size, 0};
        // Returns an error code, 0 at the end of a frame, or otherwise a suggested size for the
        // next input.
        const std::size_t hint = ZSTD_decompressStream(context_, &out, &in);
        result.consumed = in.pos;
        result.produced = out.pos;
        if (ZSTD_isError(hint) != 0) {
            // Kept apart from damage: the data may be intact and merely ask for a larger window
            // than the limit set in the constructor.
            if (ZSTD_getErrorCode(hint) == ZSTD_error_frameParameter_windowTooLarge) {
                result.state = DecodeStep::State::too_large;
                result.reason = "its Zstandard window is larger than 256 MiB";
            } else {
                result.state = DecodeStep::State::damaged;
                result.reason = ZSTD_getErrorName(hint);
            }
            return result;
        }
        // 0: a frame is complete and flushed; with no input left, so is the entry's data.
        if (hint == 0 && last && in.pos == input_size) {
            // If a frame ends after 60 of the last 100 bytes, the state stays unset and the next
            // step reads the other 40 as a further frame. Truncated data never brings the hint to
            // 0, so the caller must notice that input ran out without an end.
            result.state = DecodeStep::State::end;
        }
        return result;
    }

private:
    ZSTD_DCtx* context_;
};

class XzDecoder final : public EntryDecoder {
public:
    XzDecoder()
        : ready_(lzma_stream_decoder(&stream_, MAX_DECODER_MEMORY_BYTES, LZMA_CONCATENATED) == LZMA_OK) {}
    // Valid even when the start failed, because LZMA_STREAM_INIT leaves nothing to free.
    ~XzDecoder() override { lzma_end(&stream_); }
    XzDecoder(const XzDecoder&) = delete;
    XzDecoder& operator=(const XzDecoder&) = delete;

    DecodeStep step(const unsigned char* input, std::size_t input_size, unsigned char* output,
                    std::size_t output_size, bool last) override {
        DecodeStep result;
        if (!ready_) {
            result.state = DecodeStep::State::damaged;
            result.reason = "cannot start the XZ decompressor";
            return result;
        }
        stream_.next_in = input;
        stream_.avail_in = input_size;
        stream_.next_out = output;
        stream_.avail_out = output_size;
        // With concatenated streams allowed, only the finish action tells the decoder the data ends.
        const lzma_ret status = lzma_code(&stream_, last ? LZMA_FINISH : LZMA_RUN);
        // liblzma lowers avail_in as it reads: 1000 bytes offered with 300 left means 700
        // consumed.
        result.consumed = input_size - stream_.avail_in;
        result.produced = output_size - stream_.avail_out;
        switch (status) {
            case LZMA_OK:
                break;
            case LZMA_STREAM_END:
                result.state = DecodeStep::State::end;
                break;
            case LZMA_MEMLIMIT_ERROR:
            case LZMA_MEM_ERROR:
                result.state = DecodeStep::State::too_large;
                result.reason = "its XZ data needs more than 256 MiB of memory";
                break;
            // liblzma reports this only on the second call in a row that makes no progress; the
            // first still returns LZMA_OK.
            case LZMA_BUF_ERROR:
                result.state = DecodeStep::State::damaged;
                result.reason = "compressed data is truncated";
                break;
            default:
                result.state = DecodeStep::State::damaged;
                result.reason = "invalid XZ data";
                break;
        }
        return result;
    }

private:
    // Must stay declared before ready_, whose initialiser already uses the stream.
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool ready_;
};

// bzip2 needs at most about 3.6 MiB for its largest block size (900 KiB), far below the bound; there is
// no window to refuse.
class Bzip2Decoder final : public EntryDecoder {
public:
    Bzip2Decoder() : ready_(BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK) {}
    ~Bzip2Decoder() override {
        if (ready_) {
            BZ2_bzDecompressEnd(&stream_);
        }
    }
    Bzip2Decoder(const Bzip2Decoder&) = delete;
    Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

    DecodeStep step(const unsigned char* input, std::size_t input_size, unsigned char* output,
                    std::size_t output_size, bool /*last*/) override {
        DecodeStep result;
        if (!ready_) {
            result.state = DecodeStep::State::damaged;
            result.reason = "cannot start the bzip2 decompressor";
            return result;
        }
        // libbz2 rejects calls after the end of a stream, and the switch below would report that
        // as invalid data.
        if (ended_) {
            result.state = DecodeStep::State::end;
            return result;
        }
        // libbz2 counts in unsigned int; the blocks handed here are at most a few MiB.
        stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input));  // only read
        stream_.avail_in = static_cast<unsigned int>(input_size);
        stream_.next_out = reinterpret_cast<char*>(output);
        stream_.avail_out = static_cast<unsigned int>(output_size);
        const int status = BZ2_bzDecompress(&stream_);
        result.consumed = input_size - stream_.avail_in;
        result.produced = output_size - stream_.avail_out;
        switch (status) {
            // Also returned when input runs out in mid-stream, so truncation shows only as a step
            // without progress.
            case BZ_OK:
                break;
            // The first stream ends the entry, even with input left over; the other two decoders
            // go on to concatenated data.
            case BZ_STREAM_END:  // returned only once all of the stream's output has been given
                ended_ = true;
                result.state = DecodeStep::State::end;
                break;
            case BZ_DATA_ERROR_MAGIC:
                result.state = DecodeStep::State::damaged;
                result.reason = "not a bzip2 stream";
                break;
            case BZ_MEM_ERROR:
                result.state = DecodeStep::State::damaged;
                result.reason = "not enough memory for the bzip2 decompressor";
                break;
            default:
                result.state = DecodeStep::State::damaged;
                result.reason = "invalid bzip2 data";
                break;
        }
        return result;
    }

private:
    // Zeroed so that the null allocator pointers make libbz2 use malloc and free; declared before
    // ready_ for the same reason as in XzDecoder.
    bz_stream stream_{};
    bool ready_;
    bool ended_ = false;
};

}  // namespace

// A decoder serves one entry, as ended_ is never reset.
std::unique_ptr<EntryDecoder> make_bzip2_decoder() {
    return std::make_unique<Bzip2Decoder>();
}

std::unique_ptr<EntryDecoder> make_zstd_decoder() {
    return std::make_unique<ZstdDecoder>();
}

std::unique_ptr<EntryDecoder> make_xz_decoder() {
    return std::make_unique<XzDecoder>();
}

}  // namespace tarvenix
