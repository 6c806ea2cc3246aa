#include "engine/collected_output.h"

#include <algorithm>
#include <utility>

namespace tarvenix {

CollectedOutput::CollectedOutput(std::size_t budget, LineKeeper keeper)
    : budget_(budget), keeper_(std::move(keeper)) {
    kept_budget_ = std::min(COMMAND_OUTPUT_KEPT_LINES, budget_ / 8);
    head_budget_ = (budget_ - kept_budget_) / 2;
    tail_budget_ = budget_ - kept_budget_ - head_budget_;
}

void CollectedOutput::add(std::string_view line) {
    if (!head_full_) {
        if (head_.size() + line.size() + 1 <= head_budget_) {
            head_.append(line);
            head_ += '\n';
            return;
        }
        // From here on the head is closed, so the kept lines stay in their order.
        head_full_ = true;
    }
    tail_.append(line);
    tail_ += '\n';
    while (tail_.size() - tail_start_ > tail_budget_) {
        drop_oldest_tail_line();
    }
    // The dead front is given back once it is as large as the live part: each byte moves at most once
    // more, so the tail costs a constant per byte and at most twice its budget in memory.
    if (tail_start_ > tail_budget_ / 2 && tail_start_ >= tail_.size() - tail_start_) {
        tail_.erase(0, tail_start_);
        tail_start_ = 0;
    }
}

void CollectedOutput::drop_oldest_tail_line() {
    const std::size_t end = tail_.find('\n', tail_start_);
    const std::string_view line = std::string_view(tail_).substr(tail_start_, end - tail_start_);
    if (keeper_ && kept_.size() + line.size() + 1 <= kept_budget_ && keeper_(line)) {
        kept_.append(line);
        kept_ += '\n';
    } else {
        ++dropped_;
    }
    tail_start_ = end + 1;
}

std::string CollectedOutput::take() {
    std::string out = std::move(head_);
    out.append(kept_);
    out.append(tail_, tail_start_);
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    head_.clear();
    kept_.clear();
    tail_.clear();
    tail_start_ = 0;
    return out;
}

}  // namespace tarvenix
