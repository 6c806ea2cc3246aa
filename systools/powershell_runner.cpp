#include "systools/powershell_runner.h"

#include <nlohmann/json.hpp>

#include "platform/ascii_text.h"
#include "platform/scripting_shell.h"
#include "systools/clixml.h"
#include "systools/encoded_command.h"

namespace tarvenix::systools {

namespace {

// The UTF-8 forms of U+2018 to U+201B share their first two bytes.
bool is_typographic_single_quote(std::string_view text, std::size_t at) {
    // The length test comes first, so a mark cut off at the end of the text is never read past.
    // The third byte is compared as unsigned because a plain char may be signed, which would make
    // 0x98 negative. U+2019, for example, is E2 80 99 and matches.
    return at + 3 <= text.size() && text[at] == '\xE2' && text[at + 1] == '\x80' &&
           static_cast<unsigned char>(text[at + 2]) >= 0x98 &&
           static_cast<unsigned char>(text[at + 2]) <= 0x9B;
}

std::string json_value_text(const nlohmann::ordered_json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "True" : "False";
    }
    if (value.is_null()) {
        return {};
    }
    // Numbers land here, and so do nested objects and arrays, which become compact JSON text: 42
    // gives "42" and [1, 2] gives "[1,2]".
    return value.dump();
}

PowerShellRecord record_from(const nlohmann::ordered_json& object) {
    PowerShellRecord record;
    if (object.is_object()) {
        for (const auto& [name, value] : object.items()) {
            record.set(name, json_value_text(value));
        }
    }
    return record;
}

}  // namespace

std::string powershell_literal(std::string_view value) {
    std::string out = "'";
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\'') {
            out += "''";
        } else if (is_typographic_single_quote(value, i)) {
            const std::string_view mark = value.substr(i, 3);
            out += mark;
            out += mark;
            // Skips two bytes of the mark; the loop's own increment skips the third.
            i += 2;
        } else {
            out += value[i];
        }
    }
    out += '\'';
    return out;
}

std::vector<std::string> powershell_command_line(std::string_view script) {
    if (script.find('\0') != std::string_view::npos) {
        throw PowerShellError("The PowerShell script holds a NUL character and was not started.");
    }
    // The prelude ends with a line break, so the script starts on a line of its own.
    std::string full(POWERSHELL_PRELUDE);
    full += script;
    const auto encoded = encoded_command(full);
    if (!encoded) {
        throw PowerShellError("The PowerShell script is not valid UTF-8 and was not started.");
    }
    return {platform::scripting_shell_program(), "-NoProfile", "-NonInteractive", "-EncodedCommand",
            *encoded};
}

platform::TimedRun run_powershell(std::string_view script, std::chrono::seconds limit) {
    std::vector<std::string> arguments;
    try {
        arguments = powershell_command_line(script);
    } catch (const PowerShellError& refused) {
        platform::TimedRun run;
        run.outcome = platform::TimedRun::Outcome::could_not_start;
        run.error = refused.what();
        return run;
    }
    // An empty, closed standard input: the shell never waits for the operator's console.
    auto run =
        platform::run_with_time_limit(arguments, limit, std::string(), "utf-8", platform::ErrorStream::apart);
    run.error_output = plain_error_text(run.error_output);
    return run;
}

void PowerShellRecord::set(std::string name, std::string value) {
    // A repeated name overwrites the value where it stands and keeps its place: setting a=1, b=2,
    // a=3 leaves a=3, b=2.
    for (auto& member : members_) {
        if (member.first == name) {
            member.second = std::move(value);
            return;
        }
    }
    members_.emplace_back(std::move(name), std::move(value));
}

std::string PowerShellRecord::text(std::string_view name) const {
    for (const auto& member : members_) {
        if (member.first == name) {
            return member.second;
        }
    }
    return {};
}

std::vector<PowerShellRecord> parse_powershell_json(std::string_view text) {
    const std::string trimmed = platform::trimmed(text);
    if (trimmed.empty()) {
        return {};
    }
    nlohmann::ordered_json value;
    try {
        value = nlohmann::ordered_json::parse(trimmed);
    } catch (const nlohmann::ordered_json::exception& error) {
        throw PowerShellError(error.what());
    }
    std::vector<PowerShellRecord> records;
    if (value.is_object()) {
        records.push_back(record_from(value));
    } else if (value.is_array()) {
        for (const auto& element : value) {
            records.push_back(record_from(element));
        }
    }
    return records;
}

std::vector<PowerShellRecord> run_powershell_json(std::string_view script, std::chrono::seconds timeout) {
    const auto run = run_powershell(script, timeout);
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        throw PowerShellError(run.error);
    }
    if (run.exit_code != 0 && platform::trimmed(run.output).empty()) {
        std::string message = platform::trimmed(run.error_output);
        if (message.empty()) {
            message = "PowerShell command failed with exit code " + std::to_string(run.exit_code) + ".";
        }
        throw PowerShellError(message);
    }
    return parse_powershell_json(run.output);
}

}  // namespace tarvenix::systools
