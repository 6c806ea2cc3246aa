/*
 * Picks the wording for an exception by its dynamic type, and can recover that type from whatever
 * is currently being handled.
 */
#include "engine/error_text.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix {

std::string error_text(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        std::string text = platform::describe_error(failure->code());
        if (!failure->path1().empty()) {
            text += ": " + platform::path_to_utf8(failure->path1());
        }
        if (!failure->path2().empty()) {
            text += ", " + platform::path_to_utf8(failure->path2());
        }
        return text;
    }
    std::string text = error.what();
    if (dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr) {
        // Both the prefix and a closing "] " must be present, so "[json.exception.type_error.302]
        // type must be string" becomes "type must be string" and other text stays whole.
        if (const std::size_t end = text.find("] ");
            text.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
            text.erase(0, end + 2);
        }
    }
    return text;
}

std::string current_error_text() {
    try {
        // Rethrowing recovers the type; with no exception in flight it would call std::terminate.
        throw;
    } catch (const std::exception& error) {
        return error_text(error);
    } catch (...) {
        return "Unknown error.";
    }
}

}  // namespace tarvenix
