#pragma once

#include <string>
#include <utility>

namespace tarvenix::platform {

// What an operation whose failure is a normal event for its caller gives back: success, or a failure
// with the operator's message (the consent prompt declined, a tool that is not there, a folder that
// cannot be made). A failure the caller cannot carry on from is an exception instead; a value that may be
// absent is a std::optional. There is deliberately no conversion to bool: `ok()` and `failed()` say which
// way round the test is.
class [[nodiscard]] Outcome {
public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(std::string message) { return Outcome(std::move(message)); }

    bool ok() const { return !failed_; }
    bool failed() const { return failed_; }
    // The operator's message of a failure; empty on success.
    const std::string& message() const { return message_; }

    friend bool operator==(const Outcome&, const Outcome&) = default;

private:
    Outcome() = default;
    explicit Outcome(std::string message) : failed_(true), message_(std::move(message)) {}

    bool failed_ = false;
    std::string message_;
};

}  // namespace tarvenix::platform
