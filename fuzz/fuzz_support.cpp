/*
 * Gives the fuzz targets a scratch folder, plain file reads and writes, and the abort that reports
 * a broken property. The first call of scratch_folder builds the one static Scratch, which picks a
 * root, empties its folder and creates it. Failed file access also ends in fail, so a harness
 * problem stops the run instead of passing for a result.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tarvenix::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path scratch_root() {
    if (const char* chosen = std::getenv("TARVENIX_FUZZ_TMP"); chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    std::error_code error;
    if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

// Removes the folder when the process ends normally; a crash leaves it for fuzz/run to clear.
struct Scratch {
    fs::path path;
    Scratch() {
        // The process id keeps targets that run side by side out of each other's files. Ids are
        // reused, so a folder left under the same one is removed first.
        path = scratch_root() / ("tarvenix-fuzz-" + std::to_string(::getpid()));
        std::error_code error;
        fs::remove_all(path, error);
        fs::create_directories(path, error);
        // create_directories resets the error code, so only its own result is judged here, not
        // that of remove_all.
        if (error) {
            fail("cannot create the scratch folder " + path.string() + ": " + error.message());
        }
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

const fs::path& scratch_folder() {
    static const Scratch scratch;
    return scratch.path;
}

void write_input(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Checked after close, because buffered bytes may fail to reach the file only then.
    if (!out) {
        fail("cannot write the input file " + path.string());
    }
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fail(std::string_view what) {
    // A string_view need not end in a zero byte, so the length is passed as the precision.
    std::fprintf(stderr, "\n==FUZZ PROPERTY BROKEN== %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace tarvenix::fuzz
