// repair_zip on an archive made of the fuzz input, in a fresh sandbox each time:
//   sandbox/case/data.zip      the damaged archive
//   sandbox/case/backups/      the backup folder
// After the repair: nothing was written outside the backup folder (wherever the entry names point), the
// one backup equals the input byte for byte, and the archive is either unchanged (repair failed) or a
// rebuilt archive that check_zip passes and that equals the rebuilt copy kept in the backup folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_checks.h"
#include "engine/zip_repair.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using tarvenix::fuzz::fail;
using tarvenix::fuzz::read_file;

bool is_inside(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

void expect_nothing_outside(const fs::path& sandbox, const fs::path& archive, const fs::path& backups) {
    for (const auto& item : fs::recursive_directory_iterator(sandbox)) {
        const fs::path& path = item.path();
        if (path == archive.parent_path() || path == archive || path == backups || is_inside(path, backups)) {
            continue;
        }
        fail("repair_zip wrote outside the backup folder: " + path.string());
    }
}

fs::path the_only_backup(const fs::path& backups) {
    fs::path found;
    for (const auto& item : fs::directory_iterator(backups)) {
        const std::string name = item.path().filename().string();
        if (item.path().extension() == ".bak") {
            if (!found.empty() || name.rfind("data.zip.", 0) != 0) {
                fail("unexpected backup " + name);
            }
            found = item.path();
        }
    }
    if (found.empty()) {
        fail("repair_zip left no backup");
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvenix;
    static const fs::path sandbox = fuzz::scratch_folder() / "repair";
    static const fs::path archive = sandbox / "case" / "data.zip";
    static const fs::path backups = sandbox / "case" / "backups";

    fs::remove_all(sandbox);
    fs::create_directories(archive.parent_path());
    fuzz::write_input(archive, data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);

    const bool repaired = repair_zip(archive, backups, [](const std::string&) {});

    expect_nothing_outside(sandbox, archive, backups);
    if (read_file(the_only_backup(backups)) != input) {
        fail("the backup differs from the original archive");
    }
    const std::string now = read_file(archive);
    if (!repaired) {
        if (now != input) {
            fail("a failed repair changed the archive");
        }
        return 0;
    }
    if (const auto message = check_zip(archive)) {
        fail("the rebuilt archive fails check_zip: " + *message);
    }
    if (now != read_file(backups / "data_rebuilt.zip")) {
        fail("the archive put in place differs from the rebuilt archive");
    }
    if (fs::exists(backups / "data_zip_repair")) {
        fail("the working folder stayed after a successful repair");
    }
    return 0;
}
