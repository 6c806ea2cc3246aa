/*
 * Runs a console program, logging its output as clean lines and returning a bounded copy of them.
 * run_command_detailed checks rights, starts the process, writes any initial input and hands over
 * to stream_process_output, which reads chunks, decodes them, cuts them into lines and answers
 * prompts. Finished lines pass through normalize_command_line before they are logged and
 * collected. A stop travels as ScanCancelledError: the streaming code asks a running child to
 * terminate and throws, then run_command_detailed waits out the grace period, kills the child if
 * needed and rethrows.
 */
#include "engine/command_runner.h"

#include <deque>

#include "engine/collected_output.h"
#include "engine/command_output.h"
#include "platform/ascii_text.h"
#include "platform/console_text.h"
#include "platform/stop_request.h"

namespace tarvenix {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for output lasts before the cancel callback is asked again.
constexpr std::chrono::milliseconds POLL_INTERVAL{50};
// Lines of context handed to a prompt responder besides the unfinished one.
constexpr std::size_t PROMPT_CONTEXT_LINES = 4;
constexpr std::string_view VISIBLE_PUNCTUATION = " .,:;/\\-_()[]%+";
constexpr std::string_view PROGRESS_CHARACTERS = "[]=.%";

// One code point of a UTF-8 string and where the next one starts; a stray byte counts as U+FFFD.
struct CodePoint {
    char32_t value;
    std::size_t next;
};

// `i` must lie inside the text. The returned `next` is always greater than `i`, even for malformed
// bytes, so loops that follow it come to an end.
CodePoint code_point_at(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Length 0 marks a continuation byte standing where a character should start.
    int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        return {0xFFFD, i + 1};
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three
    // or four bytes. For C3 A9 that is 3, and (3 << 6) | 0x29 gives 0xE9.
    char32_t value = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            return {0xFFFD, i + 1};
        }
        value = (value << 6) | (next & 0x3F);
    }
    return {value, i + static_cast<std::size_t>(length)};
}

std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto point = code_point_at(text, i);
        points.push_back(point.value);
        i = point.next;
    }
    return points;
}

// White space as Unicode defines it (what the tools' own text uses, no-break spaces included).
bool is_space(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const auto point = code_point_at(text, begin);
        if (!is_space(point.value)) {
            break;
        }
        begin = point.next;
    }
    // Walk back over whole characters: find the start of the last one each time.
    while (end > begin) {
        std::size_t start = end - 1;
        // A no-break space is the two bytes C2 A0; stepping back from A0 to C2 lets it be
        // recognised and removed whole.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (!is_space(code_point_at(text, start).value)) {
            break;
        }
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string without_zeros(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\0') {
            out += c;
        }
    }
    return out;
}

// A percent sign is required, so "[=== 45.0% ===]" counts as progress while a line holding just a
// number or a row of "=" does not.
bool is_progress_only(const std::vector<char32_t>& points) {
    bool has_percent = false;
    for (const char32_t c : points) {
        has_percent = has_percent || c == '%';
        // The range test must come before the cast: U+0125 cut down to one byte would be 0x25, the
        // percent sign.
        const bool allowed =
            (c >= '0' && c <= '9') || is_space(c) ||
            (c < 0x80 && PROGRESS_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos);
        if (!allowed) {
            return false;
        }
    }
    return has_percent;
}

bool is_visible(char32_t c) {
    if (c < 0x80 && VISIBLE_PUNCTUATION.find(static_cast<char>(c)) != std::string_view::npos) {
        return true;
    }
    return platform::is_letter_or_digit(c);
}

}  // namespace

bool is_admin(const platform::SystemFacilities& system) {
    return system.is_admin();
}

std::vector<std::string> available_drives(const platform::SystemFacilities& system) {
    return system.available_drives();
}

std::string console_encoding(const platform::SystemFacilities& system) {
    return system.console_encoding();
}

std::string normalize_command_line(std::string_view line) {
    // Zeros go first because trim does not treat them as white space; one at the edge would shield
    // the blanks behind it.
    const std::string trimmed = trim(without_zeros(line));
    if (trimmed.empty()) {
        return {};
    }
    // The checks below count code points rather than bytes, so a letter that takes several bytes
    // in UTF-8 weighs no more than an ASCII one.
    const auto points = code_points(trimmed);
    if (is_progress_only(points)) {
        return {};
    }
    if (points.size() >= 16) {
        std::size_t visible = 0;
        for (const char32_t c : points) {
            visible += is_visible(c) ? 1 : 0;
        }
        // With 16 characters, 6 visible ones give 0.375 and the line is dropped, while 7 give
        // 0.4375 and it stays.
        if (static_cast<double>(visible) / static_cast<double>(points.size()) < 0.38) {
            return {};
        }
    }
    return trimmed;
}

std::string stream_process_output(platform::Process& process, const LogCallback& logger,
                                  const CancelCallback& cancel_callback, const StreamOptions& options) {
    // Without an output pipe there is nothing to read; this returns without waiting for the child,
    // which run_command_detailed does afterwards.
    if (!process.has_output()) {
        return {};
    }
    // A stop of the job this thread runs (platform/stop_request.h) ends the tool as the task's own stop
    // request does.
    auto check_cancel = [&] {
        // The exception is thrown even when the child has already exited, so a stopped run never
        // returns as a finished one. Terminating is just a request here; waiting and killing are
        // left to the caller.
        if ((cancel_callback && cancel_callback()) || platform::stop_requested()) {
            if (!process.has_exited()) {
                emit_log("[!] Stop requested. Attempting to stop the current command...", logger);
                process.terminate();
            }
            throw ScanCancelledError(std::string(COMMAND_STOPPED_MESSAGE));
        }
    };

    // UTF-16 output is recognised by its bytes before the console encoding is applied.
    CommandOutputDecoder decoder(options.encoding);
    CollectedOutput collected(options.output_budget, options.keep_line);
    std::deque<std::string> recent;  // context for the prompt responder
    std::string buffer;
    bool answered = false;  // the unfinished line's question has been answered

    // Closes the line in `buffer`. The state is reset before the early return, so a blank line
    // also clears the buffer and lets the next line's question be answered.
    auto end_line = [&] {
        const std::string line = trim(buffer);
        buffer.clear();
        answered = false;
        if (line.empty()) {
            return;
        }
        const std::string cleaned = normalize_command_line(line);
        if (!cleaned.empty()) {
            emit_log(cleaned, logger);
            collected.add(cleaned);
        }
        if (options.prompt_responder) {
            // The context is built from the line before normalize_command_line filtered it, so a
            // responder also sees progress lines that never reach the log.
            if (std::string context = trim(without_zeros(line)); !context.empty()) {
                recent.push_back(std::move(context));
                if (recent.size() > PROMPT_CONTEXT_LINES) {
                    recent.pop_front();
                }
            }
        }
    };

    // Characters one by one: CR and LF end a line (so CR LF, bare CR and blank lines all end up as
    // line breaks and never as empty lines); a UTF-8 character never contains either byte.
    auto consume = [&](const std::string& text) {
        for (const char c : text) {
            // Continuation bytes are skipped, so the stop check runs once per character.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                check_cancel();
            }
            if (c == '\r' || c == '\n') {
                end_line();
                continue;
            }
            // A line without an end is ended at the limit, between two characters, so neither the log
            // nor the kept output ever holds a line longer than that.
            if (const auto byte = static_cast<unsigned char>(c); (byte & 0xC0) != 0x80) {
                // The whole character's length is counted at its first byte. With 4094 bytes held,
                // a three-byte character would make 4097, so the line ends first and the character
                // opens the next one.
                const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                if (buffer.size() + length > COMMAND_LINE_LIMIT) {
                    end_line();
                }
            }
            buffer += c;
        }
    };

    // Offers the unfinished line to the responder. `answered` keeps one question from being
    // answered again when more of the same line arrives; end_line resets it.
    auto answer_prompt = [&] {
        if (!options.prompt_responder || answered || !process.input_open()) {
            return;
        }
        const std::string unfinished = trim(without_zeros(buffer));
        if (unfinished.empty()) {
            return;
        }
        std::string context;
        for (const auto& line : recent) {
            context += line;
            context += ' ';
        }
        context += unfinished;
        // No answer leaves `answered` false, so the responder is asked again once the line has
        // grown.
        if (const auto answer = options.prompt_responder(context)) {
            answered = true;
            // The responder returns its text without a line end; the line feed added here submits
            // it, converted to the platform's form before encoding.
            const std::string bytes =
                platform::encode_text(platform::to_platform_line_ends(*answer + "\n"), options.encoding);
            if (!process.write_input(bytes, std::chrono::milliseconds(2000))) {
                // The child did not take the answer within two seconds, so its input is closed
                // rather than left waiting for more.
                process.close_input();
            }
        }
    };

    char chunk[4096];
    auto last_output = Clock::now();
    for (;;) {
        check_cancel();
        // The wait is bounded so that the loop returns to check_cancel about every 50 ms even when
        // the child prints nothing.
        const auto read = process.read_output(chunk, sizeof chunk, POLL_INTERVAL);
        if (read.status == platform::ReadStatus::data) {
            // Only arriving data restarts the silence clock; timeouts and answers leave it
            // running.
            last_output = Clock::now();
            consume(decoder.decode(std::string_view(chunk, read.size)));
            answer_prompt();
        } else if (read.status == platform::ReadStatus::timed_out) {
            // A question may be waiting among the first bytes held back to judge the encoding.
            if (const std::string settled = decoder.settle(); !settled.empty()) {
                // Settled text takes the same path as a fresh chunk, so a short question such as
                // "Y/N?" held back by the decoder can still be answered.
                consume(settled);
                answer_prompt();
            }
            if (options.prompt_responder && process.input_open() &&
                Clock::now() - last_output >= options.prompt_silence_limit) {
                process.close_input();
            }
        } else {
            // Flushes bytes the decoder still holds. A last line without a line end stays in
            // `buffer` until end_line runs after the child has exited.
            consume(decoder.finish());
            break;
        }
    }
    // The output has ended; the child may still be finishing.
    for (;;) {
        // A child can close its output and go on working, so stop requests are still honoured
        // during this wait.
        check_cancel();
        if (process.wait_for(POLL_INTERVAL)) {
            break;
        }
    }
    end_line();
    // The notice goes to the log alone and is not part of the returned text.
    if (collected.dropped_lines() > 0) {
        emit_log("[!] The output exceeded " + std::to_string(collected.budget() / (1024 * 1024)) +
                     " MiB: " + std::to_string(collected.dropped_lines()) +
                     " lines from its middle were dropped from the copy kept for the summary (the console "
                     "shows every line).",
                 logger);
    }
    return collected.take();
}

CommandResult run_command_detailed(const std::vector<std::string>& command, const CommandOptions& options,
                                   const platform::SystemFacilities& system) {
    // Checked before anything is started, so the exit code 1 returned here does not come from a
    // child.
    if (options.require_admin && !system.is_admin()) {
        emit_log("[-] This step requires Administrator privileges.", options.logger);
        emit_log("    Run PowerShell or CMD as Administrator and try again.", options.logger);
        return {1, std::string(ADMIN_REQUIRED_MESSAGE)};
    }
    emit_log("[>] Running: " + platform::join(command, " "), options.logger);

    const bool keep_input_open = static_cast<bool>(options.prompt_responder);
    platform::ProcessOptions process_options;
    // The child needs an input pipe for text written at the start, for later answers, or for both.
    process_options.input_pipe = options.stdin_text.has_value() || keep_input_open;
    platform::Process process = platform::Process::start(command, process_options);

    const std::string encoding = system.console_encoding();
    if (options.stdin_text) {
        const std::string bytes =
            platform::encode_text(platform::to_platform_line_ends(*options.stdin_text), encoding);
        // A child that exits without reading its input is not an error of ours.
        if (!process.write_input(bytes, std::chrono::milliseconds(10000)) || !keep_input_open) {
            // Closing the pipe tells the child that no more input will come. It stays open only
            // when the text was written and a responder may still have to answer.
            process.close_input();
        }
    }

    StreamOptions stream_options;
    stream_options.encoding = encoding;
    stream_options.prompt_responder = options.prompt_responder;
    stream_options.prompt_silence_limit = options.prompt_silence_limit;
    stream_options.keep_line = options.keep_line;
    stream_options.output_budget = options.output_budget;
    std::string output;
    try {
        output = stream_process_output(process, options.logger, options.cancel_callback, stream_options);
    } catch (const ScanCancelledError&) {
        // The child has already been asked to terminate if it was running. After the grace period
        // it is killed and waited for, so it is no longer running when the exception reaches the
        // caller.
        if (!process.wait_for(options.stop_grace)) {
            process.kill();
            process.wait();
        }
        throw;
    }
    // After a streamed run the child has already exited and this fetches its code; for a child
    // without an output pipe, this is where the run waits for it.
    const int exit_code = process.wait();
    emit_log("[i] Command finished with exit code: " + std::to_string(exit_code), options.logger);
    return {exit_code, std::move(output)};
}

CommandResult run_command_detailed(const std::vector<std::string>& command, bool require_admin,
                                   const LogCallback& logger, const std::optional<std::string>& stdin_text,
                                   const CancelCallback& cancel_callback) {
    // Fields not set here keep their defaults, so this form has no prompt responder or line keeper
    // and uses the standard output budget and grace period.
    CommandOptions options;
    options.require_admin = require_admin;
    options.logger = logger;
    options.stdin_text = stdin_text;
    options.cancel_callback = cancel_callback;
    return run_command_detailed(command, options);
}

int run_command(const std::vector<std::string>& command, const CommandOptions& options,
                const platform::SystemFacilities& system) {
    // The output is still collected and then discarded; the logger is the caller's only view of
    // it. A result of 1 can also mean that administrator rights were missing.
    return run_command_detailed(command, options, system).exit_code;
}

int run_command(const std::vector<std::string>& command, bool require_admin, const LogCallback& logger,
                const std::optional<std::string>& stdin_text, const CancelCallback& cancel_callback) {
    return run_command_detailed(command, require_admin, logger, stdin_text, cancel_callback).exit_code;
}

}  // namespace tarvenix
