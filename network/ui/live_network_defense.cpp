// The operator's defence actions on the Live Network tab and the blocked hosts manager. Every host they
// act on is one remote unicast address in its canonical form; every firewall change asks for
// administrator rights and the operator's Yes first (trusting a host needs no rights).
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>

#include "app/shell/guard.h"
#include "network/connection_table.h"
#include "network/remote_host.h"
#include "network/ui/blocked_hosts_dialog.h"
#include "network/ui/live_network_page.h"
#include "platform/management_console.h"
#include "systools/powershell_runner.h"

namespace tarvenix::network {

using namespace tarvenix::shell;

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Shared by the three actions that start from the selected row: block, trust and unblock.
const QString SELECT_ROW_FIRST =
    QStringLiteral("Select a live network row with a valid external remote host first.");

// The host of an address text ("[2001:db8::5]:443", "203.0.113.9"), when it is one remote unicast address.
std::optional<std::string> host_of(const std::string& text) {
    // Either step can refuse: first the extracted host must count as public, then it must have a
    // canonical form. Callers therefore get a spelling they can compare with stored hosts, or
    // nothing.
    const std::string host = extract_remote_host(text);
    if (!is_public_remote_host(host)) {
        return std::nullopt;
    }
    return canonical_remote_host(host);
}

}  // namespace

// State of one lockdown, shared by the completions of all its block tasks and read once by
// finish_lockdown. Each candidate ends up in blocked, in failed or, when the run is stopped, in
// neither.
struct LockdownRun {
    // Fixed when the operator says Yes; tasks refer to their host by its index here, so the order
    // must not change during the run.
    std::vector<LockdownCandidate> candidates;
    // One display line per success, "host (rule)"; failed holds "host: error". Their sizes serve
    // as the counts in the final report.
    QStringList blocked;
    QStringList failed;
    // Set when a task of the run comes back as stopped, which turns the closing report into a
    // status line without a dialog.
    bool stopped = false;
    // Set as soon as the closing step is scheduled. Completions that arrive later see it and
    // return, so the run is reported and counted as finished only once.
    bool ended = false;
};

// Shows the warning itself, so callers simply return on false. It only checks the current rights
// and does not try to raise them.
bool LiveNetworkPage::ensure_admin_for_network_defense() {
    if (shell_.system().is_admin()) {
        return true;
    }
    shell_.prompts().warning(QStringLiteral(
        "Administrator rights are required for network defense actions.\n\nUse Tools > Relaunch "
        "as Administrator and try again."));
    return false;
}

// Two lookups: selected_row_ is a position among the shown rows, and shown_rows_ turns it into an
// index into live_network_rows_. With shown_rows_ holding 0, 4, 7 and row 2 selected, the host
// comes from live row 7. A negative or outdated position gives nothing; the indexes inside
// shown_rows_ are not checked, so they must be kept in step with the live rows.
std::optional<std::string> LiveNetworkPage::selected_live_network_host() const {
    if (selected_row_ < 0 || static_cast<std::size_t>(selected_row_) >= shown_rows_.size()) {
        return std::nullopt;
    }
    return host_of(live_network_rows_[shown_rows_[static_cast<std::size_t>(selected_row_)]].remote);
}

// Common path for blocking one host by hand. Address, allowlist, rights and the operator's answer
// are checked in that order, and each refusal returns before any task is started, so nothing has
// to be undone.
void LiveNetworkPage::block_live_network_remote_host(const std::string& text, const QString& source_label) {
    const auto canonical = canonical_remote_host(text);
    if (!canonical || !is_public_remote_host(*canonical)) {
        shell_.prompts().information(QStringLiteral("Select a valid external remote host first."));
        return;
    }
    const std::string host = *canonical;
    const QString shown = qt(host);
    // A trusted host is refused even on an explicit request; the operator learns this before being
    // asked for rights or a confirmation.
    if (host_is_allowlisted(host)) {
        shell_.prompts().information(
            QStringLiteral("%1 is currently trusted in the Tarvenix allowlist.").arg(shown));
        return;
    }
    if (!ensure_admin_for_network_defense()) {
        return;
    }
    if (!shell_.prompts().ask_yes_no(
            QStringLiteral("Block remote host %1 in Windows Firewall?\n\nSource: %2\n\n"
                           "This will create inbound and outbound block rules for that "
                           "remote address.")
                .arg(shown, source_label))) {
        return;
    }
    // The work captures just its own copy of the host, and the page is touched only in the
    // completion. What the work returns travels in a std::any and is unpacked below.
    run_operation(
        QStringLiteral("Block remote host %1").arg(shown),
        [host]() -> std::any { return create_firewall_block_rule_for_host(host); },
        [this, host, shown, source_label](const ShortTaskResult& done) {
            // Tested before the result, because a stopped task is neither a success nor a failure:
            // the blocked sets stay as they are and no value is unpacked.
            if (done.stopped) {
                operation_stopped(QStringLiteral("The block of %1").arg(shown));
                return;
            }
            // A task that failed without a value is turned into a failed FirewallResult carrying
            // its error text, so one branch below handles both kinds of failure. The cast needs
            // the exact type the work returned, otherwise it throws std::bad_any_cast.
            const FirewallResult result = done.ok() ? std::any_cast<const FirewallResult&>(done.value)
                                                    : FirewallResult(false, done.error.toStdString());
            if (!result.first) {
                shell_.prompts().warning(
                    QStringLiteral("The remote host could not be blocked.\n\n%1").arg(qt(result.second)));
                append_live_network_event(
                    QStringLiteral("warning"),
                    QStringLiteral("Failed to block remote host %1: %2").arg(shown, qt(result.second)));
                shell_.set_status(
                    QStringLiteral("Remote host not blocked"),
                    QStringLiteral("Windows Firewall rules could not be created for %1").arg(shown));
                return;
            }
            append_live_network_event(
                QStringLiteral("critical"),
                QStringLiteral("Remote host blocked in Windows Firewall: %1").arg(shown));
            // Reached only after the rules were created. Both collections are updated with the
            // canonical host, the same key the unblock actions use to remove it.
            remember_blocked_host(live_network_last_blocked_hosts_, host);
            live_network_blocked_hosts_.insert(host);
            shell_.set_status(QStringLiteral("Remote host blocked"),
                              QStringLiteral("Windows Firewall now blocks traffic for %1").arg(shown));
            shell_.show_operation_success_dialog(
                QStringLiteral("Remote Host Blocked"),
                QStringLiteral("Tarvenix created Windows Firewall rules to block the selected remote host."),
                {QStringLiteral("Remote host: %1").arg(shown),
                 QStringLiteral("Rule name: %1").arg(qt(result.second)),
                 QStringLiteral("Source: %1").arg(source_label)});
        });
}

// The selection is turned into a host once, before any question is shown, so a later change of the
// selection does not change which host is blocked.
void LiveNetworkPage::block_selected_live_network_remote() {
    const auto host = selected_live_network_host();
    if (!host) {
        shell_.prompts().information(SELECT_ROW_FIRST);
        return;
    }
    block_live_network_remote_host(*host, QStringLiteral("Selected live network row"));
}

void LiveNetworkPage::block_top_live_network_remote() {
    const auto peers = top_live_network_peers(live_network_rows_, 1);
    if (peers.empty()) {
        shell_.prompts().information(
            QStringLiteral("No external remote host concentration is available yet."));
        return;
    }
    // The peer list keeps an IPv6 peer's brackets; the firewall takes the bare address.
    const std::string host = canonical_remote_host(peers.front().first).value_or(peers.front().first);
    // A peer without a canonical form is passed on as it is; block_live_network_remote_host then
    // refuses it with its own message, so no second check is needed here.
    block_live_network_remote_host(
        host, QStringLiteral("Top remote peer with %1 connection(s)").arg(peers.front().second));
}

// Adds the selected host to the trusted list. Only the list changes here; this method makes no
// firewall call, neither to add nor to remove a rule.
void LiveNetworkPage::allowlist_selected_live_network_remote() {
    const auto host = selected_live_network_host();
    if (!host) {
        shell_.prompts().information(SELECT_ROW_FIRST);
        return;
    }
    const QString shown = qt(*host);
    if (host_is_allowlisted(*host)) {
        shell_.prompts().information(
            QStringLiteral("%1 is already present in the trusted host list.").arg(shown));
        return;
    }
    // Checked before the host is added, so a list one short of the limit still takes one more and
    // a full list is left unchanged. Duplicates were already answered above and do not run into
    // this message.
    if (live_network_allowlist_.size() >= LIVE_NETWORK_MAX_TRUSTED_HOSTS) {
        shell_.prompts().information(
            QStringLiteral("The trusted host list holds at most %1 hosts; %2 was not added.")
                .arg(LIVE_NETWORK_MAX_TRUSTED_HOSTS)
                .arg(shown));
        return;
    }
    if (!shell_.prompts().ask_yes_no(
            QStringLiteral("Add remote host %1 to the trusted allowlist?\n\nTrusted hosts "
                           "are excluded from Tarvenix auto-block actions.")
                .arg(shown))) {
        return;
    }
    // The new entry goes into a copy, and the member is replaced by the normalized result in one
    // step. policy_changed follows the assignment, so receivers that read the allowlist see the
    // new host.
    auto entries = live_network_allowlist_;
    entries.push_back(*host);
    live_network_allowlist_ = normalized_allowlist(entries);
    emit policy_changed();
    append_live_network_event(QStringLiteral("info"),
                              QStringLiteral("Trusted host added to allowlist: %1").arg(shown));
    shell_.set_status(QStringLiteral("Trusted host added"),
                      QStringLiteral("Auto-block defense will ignore %1").arg(shown));
}

// Shared by the unblock of a live row and the unblock in the manager. The caller supplies the
// question, the failure heading and the "removed" callback; rights, confirmation, the task and
// error reports are handled here. "removed" runs only after a successful removal and receives the
// text the firewall call returned.
void LiveNetworkPage::remove_block_rules_confirmed(const std::string& host, const QString& question,
                                                   const QString& failure,
                                                   std::function<void(const std::string& rule)> removed) {
    // The order matters: without administrator rights the short circuit returns before the
    // question, so the operator is not asked to confirm something that cannot be done.
    if (!ensure_admin_for_network_defense() || !shell_.prompts().ask_yes_no(question)) {
        return;
    }
    // host, failure and the callback are captured by value because the completion uses them after
    // the caller's locals may be gone; the callback is moved, since it is not needed here any
    // more.
    run_operation(
        QStringLiteral("Unblock remote host %1").arg(qt(host)),
        [host]() -> std::any { return remove_firewall_block_rule_for_host(host); },
        [this, host, failure, removed = std::move(removed)](const ShortTaskResult& done) {
            // A stopped removal does not call "removed", so the caller's records still show the
            // host as blocked.
            if (done.stopped) {
                operation_stopped(QStringLiteral("The unblock of %1").arg(qt(host)));
                return;
            }
            // As with blocking, a task error becomes a failed result, so both cases end in the
            // same warning.
            const FirewallResult result = done.ok() ? std::any_cast<const FirewallResult&>(done.value)
                                                    : FirewallResult(false, done.error.toStdString());
            if (!result.first) {
                shell_.prompts().warning(failure + QStringLiteral("\n\n") + qt(result.second));
                shell_.set_status(
                    QStringLiteral("Remote host not unblocked"),
                    QStringLiteral("Tarvenix firewall rules could not be removed for %1").arg(qt(host)));
                return;
            }
            removed(result.second);
        });
}

// Works on the selected row or, without a usable one, on the top remote host shown on the cards.
// The confirmation names the host, so the operator sees which of the two was taken.
void LiveNetworkPage::unblock_live_network_remote() {
    auto host = selected_live_network_host();
    if (!host) {
        // The card holds display text, so it goes through the same checks as a row; text that
        // names no remote unicast address gives nothing and leads to the prompt below.
        host = host_of(cards_.top_remote_host.toStdString());
    }
    if (!host) {
        shell_.prompts().information(SELECT_ROW_FIRST);
        return;
    }
    const QString shown = qt(*host);
    // The callback reverses what a block recorded: the host leaves both collections. It captures
    // the string itself, not the optional, which ends with this method.
    remove_block_rules_confirmed(
        *host, QStringLiteral("Remove Tarvenix firewall block rules for %1?").arg(shown),
        QStringLiteral("The remote host could not be unblocked."),
        [this, host = *host, shown](const std::string& rule) {
            forget_blocked_host(live_network_last_blocked_hosts_, host);
            live_network_blocked_hosts_.erase(host);
            append_live_network_event(
                QStringLiteral("info"),
                QStringLiteral("Remote host unblocked in Windows Firewall: %1").arg(shown));
            shell_.set_status(QStringLiteral("Remote host unblocked"),
                              QStringLiteral("Tarvenix firewall rules were removed for %1").arg(shown));
            shell_.show_operation_success_dialog(
                QStringLiteral("Remote Host Unblocked"),
                QStringLiteral("Tarvenix removed the firewall defense rules for the selected remote host."),
                {QStringLiteral("Remote host: %1").arg(shown),
                 QStringLiteral("Rule base name: %1").arg(qt(rule))});
        });
}

// Blocks the most concentrated peers after one confirmation. The candidates are settled first,
// then rights and the answer are checked, and only then is the shared run created and one task
// queued per host.
void LiveNetworkPage::run_live_network_emergency_lockdown() {
    // Taken now: snapshots keep arriving while the question is open.
    const std::vector<LockdownCandidate> candidates = lockdown_candidates(
        top_live_network_peers(live_network_rows_, LOCKDOWN_CANDIDATES), live_network_allowlist_, adapters());
    if (candidates.empty()) {
        shell_.prompts().information(
            QStringLiteral("No suspicious external peers are available for emergency lockdown outside the "
                           "trusted allowlist."));
        return;
    }
    if (!ensure_admin_for_network_defense()) {
        return;
    }
    QStringList question = {
        QStringLiteral("Run emergency network lockdown for the current top remote peers?"), QString(),
        QStringLiteral(
            "This creates Windows Firewall block rules for the most concentrated external hosts in the "
            "current snapshot."),
        QString()};
    // The question names every candidate, and the same vector is copied into the run, so the
    // operator's Yes covers exactly the hosts that will be blocked.
    for (const auto& candidate : candidates) {
        question << QStringLiteral("- %1 (%2 connection(s))").arg(qt(candidate.host)).arg(candidate.count);
    }
    if (!shell_.prompts().ask_yes_no(question.join(QLatin1Char('\n')))) {
        return;
    }
    // Held by a shared pointer because this method returns while tasks are still waiting; each
    // completion keeps a reference, so the state lives until the last one is gone.
    auto run = std::make_shared<LockdownRun>();
    run->candidates = candidates;
    // One block per host, in order, each on the page's short tasks: Stop ends the running one and drops
    // the rest; the end of the sequence says what was done.
    if (++operations_pending_ == 1) {
        // The whole lockdown counts as one pending operation, however many hosts it has. The
        // controls are switched off only on the step from 0 to 1, and the single
        // operation_finished call at the end of the run balances this increment.
        set_operation_controls_enabled(false);
    }
    // All tasks are queued at once. With three candidates the indexes are 0, 1 and 2, and the
    // completion of index 2, or an earlier stop, closes the run.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        block_lockdown_candidate(run, i);
    }
}

// Queues the block of one candidate. It uses the task runner directly instead of run_operation,
// because the run as a whole was already counted as one operation.
void LiveNetworkPage::block_lockdown_candidate(std::shared_ptr<LockdownRun> run, std::size_t index) {
    const std::string host = run->candidates[index].host;
    // The pointer becomes null when the page is destroyed, so a completion arriving after that can
    // tell and do nothing.
    QPointer<LiveNetworkPage> self(this);
    shell_.short_tasks().run(
        id(), QStringLiteral("Emergency lockdown: blocking %1").arg(qt(host)),
        [host]() -> std::any { return create_firewall_block_rule_for_host(host); },
        [self, run, index, host](const ShortTaskResult& done) {
            // After a stop, further tasks of the run may still report back; without the test of
            // "ended" each of them would schedule the closing step again and lower the pending
            // count too often.
            if (self.isNull() || run->ended) {
                return;
            }
            // The stopped host goes into neither list, so the report counts it among those not
            // attempted.
            if (done.stopped) {
                run->stopped = true;
            } else {
                const FirewallResult result = done.ok() ? std::any_cast<const FirewallResult&>(done.value)
                                                        : FirewallResult(false, done.error.toStdString());
                if (result.first) {
                    self->live_network_blocked_hosts_.insert(host);
                    run->blocked << QStringLiteral("%1 (%2)").arg(qt(host), qt(result.second));
                } else {
                    // A failure does not end the run; the remaining candidates still get their
                    // turn.
                    run->failed << QStringLiteral("%1: %2").arg(qt(host), qt(result.second));
                }
            }
            // With four candidates the last index is 3, and 3 + 1 == 4 ends the run. This relies
            // on the tasks completing in the order they were queued; a stop ends it at any index.
            if (run->stopped || index + 1 == run->candidates.size()) {
                // Set before the timer fires, so a completion that comes in between already finds
                // the run closed.
                run->ended = true;
                // Outside the runner's completion: the closing dialog never holds the page's next job.
                QTimer::singleShot(0, self.data(), [self, run] {
                    // The page is the timer's context object, so the call is dropped if the page
                    // is destroyed first and self is valid here. operation_finished comes after
                    // the report, so the run counts as pending until the closing dialog has been
                    // dealt with.
                    run_guarded(self->shell_, "Emergency Lockdown", [&] { self->finish_lockdown(*run); });
                    self->operation_finished();
                });
            }
        });
}

// Writes the log entries, the status and the closing dialog from the collected lines. Blocks and
// failures are logged even for a stopped run, since rules created before the stop remain in place.
void LiveNetworkPage::finish_lockdown(const LockdownRun& run) {
    const QStringList& blocked = run.blocked;
    const QStringList& failed = run.failed;
    if (!blocked.isEmpty()) {
        append_live_network_event(
            QStringLiteral("critical"),
            QStringLiteral("Emergency lockdown applied to %1 remote host(s).").arg(blocked.size()));
    }
    if (!failed.isEmpty()) {
        append_live_network_event(QStringLiteral("warning"),
                                  QStringLiteral("Emergency lockdown had %1 failure(s).").arg(failed.size()));
    }
    if (run.stopped) {
        // With 5 candidates, 2 blocked and 1 failed, 2 are left; the host whose task was stopped
        // is one of them. The cast makes the subtraction signed, like the list sizes.
        const qsizetype left = static_cast<qsizetype>(run.candidates.size()) - blocked.size() - failed.size();
        shell_.set_status(QStringLiteral("Emergency lockdown stopped"),
                          QStringLiteral("Blocked %1 host(s) with %2 failure(s); %3 host(s) not attempted")
                              .arg(blocked.size())
                              .arg(failed.size())
                              .arg(left));
        // A stopped run ends here with its status line, without the completion dialog.
        return;
    }
    shell_.set_status(
        QStringLiteral("Emergency lockdown completed"),
        QStringLiteral("Blocked %1 host(s) with %2 failure(s)").arg(blocked.size()).arg(failed.size()));
    QStringList lines = {QStringLiteral("Blocked remote hosts: %1").arg(blocked.size()),
                         QStringLiteral("Failed block actions: %1").arg(failed.size())};
    if (!blocked.isEmpty()) {
        // At most twelve lines of each kind are shown to keep the dialog readable; the counts
        // above are taken from the full lists.
        lines << QStringLiteral("Successful rules:") << blocked.mid(0, 12);
    }
    if (!failed.isEmpty()) {
        lines << QStringLiteral("Failed rules:") << failed.mid(0, 12);
    }
    shell_.show_operation_success_dialog(
        QStringLiteral("Emergency Lockdown Completed"),
        QStringLiteral("Tarvenix completed the current network defense lockdown "
                       "sequence."),
        lines);
}

// Only starts the console and changes no rule, so it asks for neither rights nor a confirmation.
// The status is set only when the start did not fail.
void LiveNetworkPage::open_windows_firewall_console() {
    if (const platform::Outcome opened = platform::start_management_console("WF.msc"); opened.failed()) {
        shell_.prompts().warning(
            QStringLiteral("Windows Firewall could not be opened.\n\n%1").arg(qt(opened.message())));
        return;
    }
    shell_.set_status(QStringLiteral("Windows Firewall opened"),
                      QStringLiteral("Advanced Firewall console was opened for manual review"));
}

// --- The blocked hosts manager ---

void LiveNetworkPage::show_blocked_hosts_manager() {
    // Only one manager exists at a time: a second request brings the open one to the front.
    if (manager_ != nullptr) {
        manager_->raise();
        manager_->activateWindow();
        return;
    }
    // Covers the time between the request and the dialog, when manager_ is still null; a second
    // click would otherwise queue another listing and open a second dialog.
    if (manager_opening_) {
        return;
    }
    // The table is filled once before the dialog is shown: the listing first, then the dialog.
    manager_opening_ = true;
    run_operation(
        QStringLiteral("List blocked hosts"), []() -> std::any { return list_tarvex_blocked_hosts(); },
        [this](const ShortTaskResult& done) {
            if (done.stopped) {
                // No dialog follows a stopped listing, so the flag must be cleared here, or the
                // manager could not be opened again. On the other path open_blocked_hosts_dialog
                // clears it.
                manager_opening_ = false;
                operation_stopped(QStringLiteral("The listing of blocked hosts"));
                return;
            }
            // manager_ is still null at this point, so the call stores the rows without showing
            // them; the dialog is filled from them when it opens.
            apply_blocked_hosts_listing(done);
            // On the next turn, once this operation is over: the manager's own operations run inside it.
            QTimer::singleShot(0, this, [this] {
                run_guarded(shell_, "Blocked Hosts Manager", [this] { open_blocked_hosts_dialog(); });
            });
        });
}

// Runs the manager from creation to closing. The dialog lives on this method's stack, and manager_
// points to it only while run_dialog is active, so other methods must test manager_ for null
// before using it.
void LiveNetworkPage::open_blocked_hosts_dialog() {
    manager_opening_ = false;
    BlockedHostsDialog dialog(shell_.window_widget());
    manager_ = &dialog;
    // The dialog only reports requests; the work is done by this page. Each handler runs through
    // run_guarded under the name of its button.
    connect(&dialog, &BlockedHostsDialog::refresh_requested, this,
            [this] { run_guarded(shell_, "Refresh", [this] { populate_blocked_hosts_table(); }); });
    connect(&dialog, &BlockedHostsDialog::unblock_requested, this, [this] {
        run_guarded(shell_, "Unblock Selected Host", [this] { unblock_selected_blocked_host(); });
    });
    connect(&dialog, &BlockedHostsDialog::unblock_all_requested, this,
            [this] { run_guarded(shell_, "Unblock All Hosts", [this] { unblock_all_blocked_hosts(); }); });
    connect(&dialog, &BlockedHostsDialog::firewall_requested, this, [this] {
        run_guarded(shell_, "Open Firewall Rules", [this] { open_windows_firewall_console(); });
    });
    dialog.show_records(blocked_hosts_rows_);
    // Applied again now that manager_ is set: the controls are enabled only if no operation is
    // pending at this moment.
    set_operation_controls_enabled(operations_pending_ == 0);
    run_dialog(dialog);
    // Cleared before the dialog is destroyed at the end of the scope, so a listing that completes
    // later finds null and does not write to a dead table. The rows go too, since their indexes
    // had meaning only for that table.
    manager_ = nullptr;
    blocked_hosts_rows_.clear();
}

// Lists the blocks again and then calls "then", if one was given. The callback also runs when no
// manager is open and when the listing was stopped or failed, so a caller can put its closing log
// entry there without losing it.
void LiveNetworkPage::populate_blocked_hosts_table(std::function<void()> then) {
    if (manager_ == nullptr) {
        if (then) {
            then();
        }
        return;
    }
    run_operation(
        QStringLiteral("List blocked hosts"), []() -> std::any { return list_tarvex_blocked_hosts(); },
        [this, then = std::move(then)](const ShortTaskResult& done) {
            if (done.stopped) {
                operation_stopped(QStringLiteral("The listing of blocked hosts"));
            } else {
                apply_blocked_hosts_listing(done);
            }
            // Called after the listing has set its own status, so a status set by the callback is
            // the later of the two.
            if (then) {
                then();
            }
        });
}

// Takes over a finished listing: stores the rows, rebuilds the set of blocked hosts and refreshes
// an open manager. Callers handle a stopped task first, because here everything that is not ok is
// reported as a failure.
void LiveNetworkPage::apply_blocked_hosts_listing(const ShortTaskResult& done) {
    if (!done.ok()) {
        // The table keeps the last listing.
        shell_.prompts().warning(QStringLiteral("Blocked hosts could not be loaded.\n\n%1").arg(done.error));
        shell_.set_status(QStringLiteral("Blocked hosts not loaded"),
                          QStringLiteral("The Tarvenix firewall rules could not be listed"));
        return;
    }
    blocked_hosts_rows_ = std::any_cast<const std::vector<BlockedHostRecord>&>(done.value);
    // The firewall's own word on what is blocked, rules of earlier runs included.
    live_network_blocked_hosts_.clear();
    for (const auto& record : blocked_hosts_rows_) {
        live_network_blocked_hosts_.insert(canonical_remote_host(record.host).value_or(record.host));
    }
    // Null while the first listing runs before the dialog exists, and again after the dialog was
    // closed during a refresh.
    if (manager_ != nullptr) {
        manager_->show_records(blocked_hosts_rows_);
    }
    shell_.set_status(
        QStringLiteral("Blocked hosts listed"),
        QStringLiteral("%1 blocked host(s) found in Windows Firewall").arg(blocked_hosts_rows_.size()));
}

// Maps the table's current row straight to blocked_hosts_rows_, so the table must keep the order
// of the listing; sorting it on its own would pick the wrong host.
std::optional<std::string> LiveNetworkPage::selected_blocked_host() const {
    if (manager_ == nullptr) {
        return std::nullopt;
    }
    const int row = manager_->table()->currentRow();
    // currentRow is -1 when nothing is selected, and that must be tested before the cast to an
    // unsigned index.
    if (row < 0 || static_cast<std::size_t>(row) >= blocked_hosts_rows_.size()) {
        return std::nullopt;
    }
    // The host is returned as listed, apart from outer white space, and not in canonical form. A
    // blank host counts as no selection, so no removal is started with an empty name.
    QString host = qt(blocked_hosts_rows_[static_cast<std::size_t>(row)].host).trimmed();
    if (host.isEmpty()) {
        return std::nullopt;
    }
    return host.toStdString();
}

void LiveNetworkPage::unblock_selected_blocked_host() {
    const auto host = selected_blocked_host();
    if (!host) {
        shell_.prompts().information(QStringLiteral("Select a blocked host first."));
        return;
    }
    const QString shown = qt(*host);
    remove_block_rules_confirmed(
        *host, QStringLiteral("Remove Tarvenix firewall rules for blocked host %1?").arg(shown),
        QStringLiteral("The blocked host could not be removed."),
        [this, host = *host, shown](const std::string&) {
            // The rules were removed under the listed text, but both collections hold canonical
            // hosts, so the key is converted before it is erased.
            const std::string canonical = canonical_remote_host(host).value_or(host);
            forget_blocked_host(live_network_last_blocked_hosts_, canonical);
            live_network_blocked_hosts_.erase(canonical);
            // The table is read again from the firewall instead of just dropping the row; the log
            // entry and the final status follow once that listing is over.
            populate_blocked_hosts_table([this, shown] {
                append_live_network_event(
                    QStringLiteral("info"),
                    QStringLiteral("Blocked host manager removed firewall rules for: %1").arg(shown));
                shell_.set_status(QStringLiteral("Blocked host removed"),
                                  QStringLiteral("Firewall rules removed for %1").arg(shown));
            });
        });
}

// Rights are checked before the question, as in the other actions. There is one removal task for
// all rules, so it does not depend on the rows now in the table.
void LiveNetworkPage::unblock_all_blocked_hosts() {
    if (!ensure_admin_for_network_defense()) {
        return;
    }
    if (!shell_.prompts().ask_yes_no(QStringLiteral("Remove every Tarvenix firewall block rule?"))) {
        return;
    }
    run_operation(
        QStringLiteral("Unblock all hosts"), []() -> std::any { return remove_all_firewall_block_rules(); },
        [this](const ShortTaskResult& done) {
            if (done.stopped) {
                operation_stopped(QStringLiteral("The removal of every block"));
                return;
            }
            const FirewallResult result = done.ok() ? std::any_cast<const FirewallResult&>(done.value)
                                                    : FirewallResult(false, done.error.toStdString());
            // On failure both collections and the table stay as they were, and no new listing is
            // started.
            if (!result.first) {
                shell_.prompts().warning(
                    QStringLiteral("The blocked hosts could not be removed.\n\n%1").arg(qt(result.second)));
                shell_.set_status(QStringLiteral("Blocked hosts not removed"),
                                  QStringLiteral("The Tarvenix firewall rules could not be removed"));
                return;
            }
            // Both records are emptied at once, since the call reported success for all rules; the
            // listing that follows fills live_network_blocked_hosts_ again from what the firewall
            // returns.
            live_network_last_blocked_hosts_.clear();
            live_network_blocked_hosts_.clear();
            // The callback only writes the log entry; the status left showing is the one from the
            // new listing, with its count of hosts.
            populate_blocked_hosts_table([this] {
                append_live_network_event(
                    QStringLiteral("info"),
                    QStringLiteral("Blocked host manager removed all Tarvenix firewall rules."));
            });
        });
}

}  // namespace tarvenix::network
