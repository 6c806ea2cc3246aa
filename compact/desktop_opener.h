#pragma once

#include <filesystem>

namespace tarvenix::compact {

// Opens a file or folder with the desktop's default handler. Tests record the request instead.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // False when the desktop could not open it.
    virtual bool open(const std::filesystem::path& path) = 0;
};

class DesktopServicesOpener : public DesktopOpener {
public:
    bool open(const std::filesystem::path& path) override;
};

}  // namespace tarvenix::compact
