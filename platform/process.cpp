#include "platform/process.h"

#include <algorithm>
#include <thread>

#include "platform/console_text.h"
#include "platform/process_internal.h"
#include "platform/stop_request.h"
#include "platform/system_facilities.h"

namespace tarvenix::platform {

std::filesystem::path program_to_start(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) {
        throw refused_start("an empty command", StartRefusal::empty_command);
    }
    auto program = find_program(arguments.front());
    if (!program) {
        throw refused_start(arguments.front(), StartRefusal::program_not_found);
    }
    return std::move(*program);
}

TimedRun run_with_time_limit(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                             const std::optional<std::string>& input, const std::string& encoding,
                             ErrorStream streams) {
    using Clock = std::chrono::steady_clock;
    TimedRun run;
    std::optional<Process> child;
    try {
        child.emplace(
            Process::start(arguments, ProcessOptions{input.has_value(), streams == ErrorStream::apart}));
    } catch (const ProcessStartError& error) {
        run.outcome = TimedRun::Outcome::could_not_start;
        run.error = error.what();
        return run;
    }

    const auto deadline = Clock::now() + limit;
    // The input goes in from a thread of its own, so a child that prints before it reads cannot block
    // the two of us on each other's pipes. The write gives up at the limit, so the join below is bounded.
    std::thread writer;
    if (input) {
        writer = std::thread([&child, &input, limit] {
            child->write_input(*input, limit);
            child->close_input();
        });
    }

    const std::string chosen = encoding.empty() ? system_facilities().console_encoding() : encoding;
    TextDecoder decoder(chosen);
    TextDecoder error_decoder(chosen);
    bool timed_out = false;
    bool stopped = false;
    // Waits are cut in slices so a stop request is seen soon.
    constexpr std::chrono::milliseconds SLICE(100);
    char buffer[8192];
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) {
            timed_out = true;
            break;
        }
        if (stop_requested()) {
            stopped = true;
            break;
        }
        const auto left =
            std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now), SLICE);
        const ReadResult result = child->read_streams(buffer, sizeof buffer, left);
        if (result.status == ReadStatus::data) {
            const std::string_view bytes(buffer, result.size);
            if (result.stream == OutputStream::error) {
                run.error_output += error_decoder.decode(bytes);
            } else {
                run.output += decoder.decode(bytes);
            }
        } else if (result.status == ReadStatus::end_of_output) {
            break;
        }
    }
    while (!timed_out && !stopped) {
        const auto now = Clock::now();
        const auto left = now < deadline
                              ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                              : std::chrono::milliseconds(0);
        if (const auto code = child->wait_for(std::min(left, SLICE))) {
            run.exit_code = *code;
            break;
        }
        if (stop_requested()) {
            stopped = true;
        } else if (Clock::now() >= deadline) {
            timed_out = true;
        }
    }
    if (timed_out || stopped) {
        child->kill();
        child->wait();
    }
    if (writer.joinable()) {
        writer.join();
    }
    run.output += decoder.finish();
    run.error_output += error_decoder.finish();
    if (stopped) {
        run.outcome = TimedRun::Outcome::stopped;
        run.error = arguments.front() + " was stopped.";
    } else if (timed_out) {
        run.outcome = TimedRun::Outcome::timed_out;
        run.error = arguments.front() + " did not finish within " + std::to_string(limit.count()) + " ms.";
    } else {
        run.outcome = TimedRun::Outcome::finished;
    }
    return run;
}

}  // namespace tarvenix::platform
