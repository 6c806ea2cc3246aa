// load_quarantine_entries on an arbitrary index file: a clean QuarantineError or a list, never a crash or
// another kind of exception. A list it returns must survive being saved and loaded again unchanged, and the
// saved index must be ASCII (every other character escaped), as the index format requires.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/quarantine_store.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvenix;
    static const auto folder = fuzz::scratch_folder() / "quarantine";
    static const auto copy_folder = fuzz::scratch_folder() / "quarantine-copy";
    static const bool made = std::filesystem::create_directories(folder);
    (void)made;
    fuzz::write_input(quarantine_index_path(folder), data, size);

    std::vector<QuarantineEntry> entries;
    try {
        entries = load_quarantine_entries(folder);
    } catch (const QuarantineError& error) {
        if (std::string(error.what()).empty()) {
            fuzz::fail("load_quarantine_entries failed without a message");
        }
        return 0;
    } catch (const std::exception& error) {
        fuzz::fail(std::string("load_quarantine_entries let another error escape: ") + error.what());
    }

    try {
        save_quarantine_entries(copy_folder, entries);
    } catch (const QuarantineError&) {
        return 0;  // a clean refusal to write what cannot be written is fine too
    }
    const std::string saved = fuzz::read_file(quarantine_index_path(copy_folder));
    for (const char c : saved) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            fuzz::fail("the saved index holds a character that is not ASCII");
        }
    }
    std::vector<QuarantineEntry> again;
    try {
        again = load_quarantine_entries(copy_folder);
    } catch (const std::exception& error) {
        fuzz::fail(std::string("an index the store saved itself cannot be loaded: ") + error.what());
    }
    if (again != entries) {
        fuzz::fail("entries changed between save and load");
    }
    return 0;
}
