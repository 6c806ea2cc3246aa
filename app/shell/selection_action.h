#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "app/shell/shell.h"
#include "engine/records.h"
#include "engine/task_context.h"

namespace tarvenix::shell {

// What became of a selection action's items.
template <class Item>
struct SelectionOutcome {
    std::vector<Item> done;              // acted on, in the selection's order
    std::optional<std::string> failure;  // the error that stopped the rest, if any
    bool cancelled = false;              // stopped by the operator before the last item
};

// The shape every list page shares: take the selected items, confirm, act on each on the background
// task, then report. The callbacks named "GUI thread" run there; `act` runs on the task's thread and must
// only touch what the item carries.
template <class Item>
struct SelectionAction {
    QString task_name;
    // Shown (information) when nothing is selected.
    QString nothing_selected;
    // GUI thread: the operator's confirmation of the whole selection; absent means no question.
    std::function<bool(const std::vector<Item>&)> confirm;
    // GUI thread, optional: a last check of one item before the task starts (it may ask); false leaves the
    // item out, and the check says why.
    std::function<bool(const Item&)> keep;
    // Task thread: acts on one item; an exception stops the rest and becomes the outcome's failure.
    std::function<void(const Item&, TaskContext&)> act;
    // GUI thread: what the page shows once the task ended (it always runs, also after a failure).
    std::function<void(const SelectionOutcome<Item>&)> report;
};

// Runs `action` on `selected`. False when nothing started: an empty selection, a refused confirmation,
// every item left out, or another task running (the shell says so).
template <class Item>
bool run_selection_action(Shell& shell, std::vector<Item> selected, SelectionAction<Item> action) {
    if (selected.empty()) {
        shell.prompts().information(action.nothing_selected);
        return false;
    }
    if (action.confirm && !action.confirm(selected)) {
        return false;
    }
    std::vector<Item> kept;
    for (Item& item : selected) {
        if (!action.keep || action.keep(item)) {
            kept.push_back(std::move(item));
        }
    }
    if (kept.empty()) {
        return false;
    }
    TaskOptions options;
    options.progress = TaskProgress::Percentage;
    options.show_console = false;
    options.on_results = [report = std::move(action.report)](const std::any& value) {
        if (const auto* outcome = std::any_cast<SelectionOutcome<Item>>(&value);
            outcome != nullptr && report) {
            report(*outcome);
        }
    };
    return shell.start_worker(
        action.task_name,
        [items = std::move(kept), act = std::move(action.act)](TaskContext& task) {
            SelectionOutcome<Item> outcome;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (task.cancelled()) {
                    outcome.cancelled = true;
                    break;
                }
                try {
                    act(items[i], task);
                } catch (const std::exception& failure) {
                    outcome.failure = failure.what();
                    break;
                }
                outcome.done.push_back(items[i]);
                task.progress(static_cast<int>((i + 1) * 100 / items.size()), std::string());
            }
            if (outcome.failure) {
                task.set_outcome(TaskOutcome::Attention);
            }
            const bool cancelled = outcome.cancelled;
            // Published whatever happened, so the page always learns which items were done.
            task.publish(std::move(outcome));
            if (cancelled) {
                throw ScanCancelledError("The operation was stopped by the user.");
            }
        },
        std::move(options));
}

}  // namespace tarvenix::shell
