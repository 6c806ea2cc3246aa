#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarvenix {

// What a run keeps of its tool's output for its callers. Every line reaches the log as it arrives; the
// copy returned at the end is what the summaries read, and a tool that prints without end must not make
// it grow without end. The first half of the budget keeps the first lines, the rest the last lines, and
// a line that falls out of the middle is offered to the caller's keeper first.
inline constexpr std::size_t COMMAND_OUTPUT_BUDGET = 8 * 1024 * 1024;
// Room, within the budget, for middle lines a keeper asks for.
inline constexpr std::size_t COMMAND_OUTPUT_KEPT_LINES = 256 * 1024;
// Bytes (UTF-8) of a line that has not ended yet, after which the runner ends it there, as a console
// window wraps a long line: no line the runner logs or keeps is longer.
inline constexpr std::size_t COMMAND_LINE_LIMIT = 4096;

// Asked about a line that is about to be dropped from the middle of the kept output; true keeps it.
// A keeper should accept only what its reader still lacks (a summary needs each of its phrases once):
// what it keeps shares COMMAND_OUTPUT_KEPT_LINES and is dropped after all beyond that.
using LineKeeper = std::function<bool(std::string_view line)>;

class CollectedOutput {
public:
    explicit CollectedOutput(std::size_t budget = COMMAND_OUTPUT_BUDGET, LineKeeper keeper = {});

    void add(std::string_view line);
    // The kept lines, in the order they came, joined with '\n'. Leaves the collection empty.
    std::string take();

    // Lines that are not in the kept output.
    std::size_t dropped_lines() const { return dropped_; }
    // Bytes of text held now (never more than the budget, plus the room of one line being moved).
    std::size_t held_bytes() const { return head_.size() + kept_.size() + (tail_.size() - tail_start_); }
    std::size_t budget() const { return budget_; }

private:
    void drop_oldest_tail_line();

    std::size_t budget_;
    std::size_t head_budget_;
    std::size_t tail_budget_;
    std::size_t kept_budget_;
    LineKeeper keeper_;
    std::string head_;  // each line followed by '\n'
    bool head_full_ = false;
    std::string kept_;  // middle lines the keeper asked for
    // The last lines: a window [tail_start_, end) of one string, compacted when the dead front grows.
    std::string tail_;
    std::size_t tail_start_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace tarvenix
