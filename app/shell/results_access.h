#pragma once

#include <optional>
#include <vector>

#include "engine/records.h"

namespace tarvenix::shell {

// What other pages may read of the window's current results. The page that holds the results provides
// it; the others reach it through Shell::results(), never through that page itself.
class ResultsAccess {
public:
    virtual ~ResultsAccess() = default;

    // The result list, in result order.
    virtual std::vector<FileIssue> issue_rows() const = 0;
    // The finding selected in the results view, or none.
    virtual std::optional<FileIssue> get_selected_issue() const = 0;
};

}  // namespace tarvenix::shell
