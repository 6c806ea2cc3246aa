#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvenix::platform {

// The questions the maintenance code asks the operating system. Code under test is handed another
// implementation when it needs a different answer (administrator rights, drives, console encoding).
class SystemFacilities {
public:
    virtual ~SystemFacilities() = default;

    // Whether the process runs with administrator rights (IsUserAnAdmin on Windows; false elsewhere and
    // on any failure).
    virtual bool is_admin() const = 0;
    // Drive strings: "A:" .. "Z:" from the logical-drive mask on Windows ("C:" when none is found);
    // elsewhere the root of the home folder ("/" when it has none).
    virtual std::vector<std::string> available_drives() const = 0;
    // The encoding child console output arrives in: "cp" and the OEM code page on Windows; elsewhere the
    // locale's encoding, lower-cased ("utf-8" when the locale names none).
    virtual std::string console_encoding() const = 0;
    // The user's home folder (empty when it cannot be found).
    virtual std::filesystem::path home_folder() const = 0;
    // The computer's host name as UTF-8 (GetComputerNameExW on Windows, gethostname elsewhere); empty
    // when it cannot be read.
    virtual std::string host_name() const = 0;
};

// The real system.
const SystemFacilities& system_facilities();

// Drive letters of a logical-drive mask, bit 0 being A: and bit 25 Z:, in letter order; an empty mask
// gives the single entry "C:".
std::vector<std::string> drives_from_mask(std::uint32_t mask);

}  // namespace tarvenix::platform
