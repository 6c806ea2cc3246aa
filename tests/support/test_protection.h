#pragma once

#include <string>
#include <string_view>

#include "platform/data_protection.h"

namespace tarvenix::test {

// Keeps the bytes as they are, for tests of what is protected rather than how (the protection's own
// tests cover that).
class PlainProtection : public platform::DataProtection {
public:
    std::string protect(std::string_view data, std::string_view, std::string_view) override {
        return std::string(data);
    }
    std::string unprotect(std::string_view data, std::string_view) override { return std::string(data); }
    std::string mode() const override { return "plain-test"; }
};

// Refuses everything, as a broken system service would.
class RefusingProtection : public platform::DataProtection {
public:
    std::string protect(std::string_view, std::string_view, std::string_view) override {
        throw platform::DataProtectionError("the protection service refused");
    }
    std::string unprotect(std::string_view, std::string_view) override {
        throw platform::DataProtectionError("the protection service refused");
    }
    std::string mode() const override { return "refusing"; }
};

}  // namespace tarvenix::test
