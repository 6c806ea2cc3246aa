#include "network/ui/network_reset_page.h"

#include <optional>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

#include "app/shell/short_tasks.h"
#include "network/ui/network_reset_view.h"
#include "platform/network_adapters.h"
#include "platform/system_program.h"

namespace tarvenix::network {

using shell::ShortTaskResult;

namespace {

// The console's text until a tool first replaces it, so copying the report before that copies
// these lines.
const QString START_TEXT = QStringLiteral(
    "Manual-only network module ready.\n"
    "\n"
    "Nothing in this tab runs automatically.\n"
    "Use 'Load Network Details' only when you want to inspect adapters and IP data.\n"
    "Use 'Repair Connection' only when you want to run the full Windows network reset sequence.");

// Expects UTF-8, since that is how QString::fromStdString reads its bytes.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// What a single command's job brings back: the tool's run and, when it ran to its end, the overview
// taken after it.
struct CommandOutcome {
    platform::TimedRun run;
    std::optional<NetworkOverview> overview;
};

// What one repair step's job brings back; the last step also takes the overview.
struct StepOutcome {
    RepairReport report;
    std::optional<NetworkOverview> overview;
};

}  // namespace

NetworkResetPage::NetworkResetPage(shell::Shell& shell, QObject* parent)
    : QObject(parent), shell_(shell), console_text_(START_TEXT) {
    setObjectName(QStringLiteral("networkReset"));
    connect(&shell_.short_tasks(), &shell::ShortTasks::busy_changed, this,
            [this](const QString& owner, bool busy) {
                if (owner == id()) {
                    emit busy_changed(busy);
                }
            });
}

NetworkResetPage::~NetworkResetPage() {
    // A view the window never took into a tab has no parent to end it.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

QWidget* NetworkResetPage::widget() {
    if (!view_) {
        view_ = new NetworkResetView(*this);
    }
    return view_;
}

bool NetworkResetPage::busy() const {
    return shell_.short_tasks().busy(id());
}

NetworkResetPage::OverviewInputs NetworkResetPage::overview_inputs() const {
    return {shell_.system().host_name(), shell_.system().console_encoding(), limits_.overview};
}

void NetworkResetPage::show_text(const QString& text) {
    console_text_ = text;
    emit console_changed();
}

void NetworkResetPage::apply_overview(NetworkOverview overview, bool silent) {
    overview_ = std::move(overview);
    emit overview_changed();
    if (silent) {
        return;
    }
    const QString host = overview_.host.empty() ? QStringLiteral("-") : qt(overview_.host);
    show_text(QStringList{
        QStringLiteral("Host: ") + host,
        QStringLiteral("Primary IPv4: ") + qt(primary_ipv4(overview_.adapters)),
        QStringLiteral("Detected adapters: ") + QString::number(static_cast<int>(overview_.adapters.size())),
        QString(),
        QStringLiteral("Available tools:"),
        QStringLiteral("1. DNS Lookup for name resolution checks."),
        QStringLiteral("2. Flush DNS Cache for stale resolver state."),
        QStringLiteral("3. Release / Renew IP for DHCP repair."),
        QStringLiteral("4. Repair Connection for a full Windows network recovery sequence."),
        QStringLiteral("5. Copy the visible network report for operator handoff."),
    }
                  .join(QLatin1Char('\n')));
    shell_.set_status(QStringLiteral("Network tools ready"),
                      QStringLiteral("Adapter inventory and local network overview were refreshed"));
}

void NetworkResetPage::load_network_details() {
    const OverviewInputs inputs = overview_inputs();
    shell_.short_tasks().run(
        id(), QStringLiteral("Load Network Details"),
        [inputs]() -> std::any {
            return network_overview(inputs.host, inputs.encoding, platform::system_network_adapters(),
                                    inputs.limits);
        },
        [self = QPointer<NetworkResetPage>(this)](const ShortTaskResult& result) {
            if (!self) {
                return;
            }
            if (result.stopped) {
                self->shell_.set_status(QStringLiteral("Network details not refreshed"),
                                        QStringLiteral("Stopped before the adapter inventory was read"));
            } else if (!result.ok()) {
                self->shell_.log(QStringLiteral("[-] ") + result.error);
                self->shell_.set_status(QStringLiteral("Network details not refreshed"), result.error);
            } else {
                self->apply_overview(std::any_cast<NetworkOverview>(result.value), false);
            }
        });
}

void NetworkResetPage::run_network_command(const QString& name, const NetworkCommand& command,
                                           const QString& success_message) {
    const OverviewInputs inputs = overview_inputs();
    const std::chrono::seconds limit = limits_.command;
    const QString text = qt(command_text(command));
    shell_.short_tasks().run(
        id(), name,
        [command, limit, inputs]() -> std::any {
            CommandOutcome outcome;
            outcome.run = run_network_tool(command, limit, inputs.encoding);
            if (outcome.run.outcome == platform::TimedRun::Outcome::finished) {
                // The cards and the table follow what the command changed.
                outcome.overview = network_overview(inputs.host, inputs.encoding,
                                                    platform::system_network_adapters(), inputs.limits);
            }
            return outcome;
        },
        [self = QPointer<NetworkResetPage>(this), success_message, text](const ShortTaskResult& result) {
            if (!self) {
                return;
            }
            if (result.stopped) {
                self->shell_.set_status(QStringLiteral("Network command stopped"),
                                        QStringLiteral("Stopped before it finished: ") + text);
                return;
            }
            const auto failed = [&self](const QString& error) {
                // The running job's name left on the status line would outlive the run.
                self->shell_.set_status(QStringLiteral("Network command failed"), error);
                self->shell_.prompts().warning(QStringLiteral("Network command failed.\n\n") + error);
            };
            if (!result.ok()) {
                failed(result.error);
                return;
            }
            const auto& outcome = std::any_cast<const CommandOutcome&>(result.value);
            const platform::TimedRun& run = outcome.run;
            if (run.outcome != platform::TimedRun::Outcome::finished) {
                failed(qt(run.error));
                return;
            }
            self->show_text(qt(shown_output(combined_output(run))));
            if (run.exit_code == 0) {
                self->shell_.set_status(success_message,
                                        QStringLiteral("Network command completed successfully: ") + text);
            } else {
                self->shell_.set_status(QStringLiteral("Network command finished with warnings"),
                                        QStringLiteral("Exit code %1: %2").arg(run.exit_code).arg(text));
            }
            if (outcome.overview) {
                self->apply_overview(*outcome.overview, true);
            }
        });
}

void NetworkResetPage::lookup_network_target(const QString& target_text) {
    const QString target = target_text.trimmed();
    if (target.isEmpty()) {
        shell_.prompts().information(QStringLiteral("Enter a host or IP address first."));
        return;
    }
    // Only an address or a host name reaches nslookup: anything else would be read as an option.
    if (!is_lookup_target(target.toStdString())) {
        shell_.prompts().information(QStringLiteral("Enter a valid host name or IP address."));
        return;
    }
    run_network_command(QStringLiteral("DNS Lookup"), {"nslookup", target.toStdString()},
                        QStringLiteral("DNS lookup completed for ") + target);
}

void NetworkResetPage::flush_dns_cache() {
    run_network_command(QStringLiteral("Flush DNS Cache"), {"ipconfig", "/flushdns"},
                        QStringLiteral("DNS cache flush completed"));
}

void NetworkResetPage::release_network_ip() {
    run_network_command(QStringLiteral("Release IP"), {"ipconfig", "/release"},
                        QStringLiteral("DHCP lease release completed"));
}

void NetworkResetPage::renew_network_ip() {
    run_network_command(QStringLiteral("Renew IP"), {"ipconfig", "/renew"},
                        QStringLiteral("DHCP lease renewal completed"));
}

void NetworkResetPage::repair_network_connection() {
    // One job per step, queued in order: each step's lines reach the console as it ends, and Stop ends
    // the running step and drops the rest.
    repair_running_ = true;
    repair_report_ = RepairReport{};
    const OverviewInputs inputs = overview_inputs();
    const std::chrono::seconds limit = limits_.repair_step;
    const std::vector<RepairStep>& steps = network_repair_steps();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const RepairStep step = steps[index];
        const bool last = index + 1 == steps.size();
        shell_.short_tasks().run(
            id(), QStringLiteral("Repair Connection: ") + qt(step.label),
            [step, last, limit, inputs]() -> std::any {
                StepOutcome outcome;
                outcome.report = run_repair_step(step, inputs.encoding, limit);
                if (last) {
                    outcome.overview = network_overview(inputs.host, inputs.encoding,
                                                        platform::system_network_adapters(), inputs.limits);
                }
                return outcome;
            },
            [self = QPointer<NetworkResetPage>(this), index](const ShortTaskResult& result) {
                if (self) {
                    self->finish_repair_step(index, result);
                }
            });
    }
}

void NetworkResetPage::finish_repair_step(std::size_t index, const ShortTaskResult& result) {
    if (!repair_running_) {
        // A step dropped after the sequence was stopped.
        return;
    }
    if (!result.ok()) {
        repair_running_ = false;
        if (!result.stopped) {
            shell_.log(QStringLiteral("[-] ") + result.error);
        }
        if (!repair_report_.lines.empty()) {
            show_text(qt(repair_report_.text()));
        }
        shell_.set_status(QStringLiteral("Connection repair stopped"),
                          QStringLiteral("The repair sequence was stopped; the remaining steps did not run"));
        return;
    }
    const auto& outcome = std::any_cast<const StepOutcome&>(result.value);
    repair_report_.lines.insert(repair_report_.lines.end(), outcome.report.lines.begin(),
                                outcome.report.lines.end());
    repair_report_.restart_needed = repair_report_.restart_needed || outcome.report.restart_needed;
    show_text(qt(repair_report_.text()));
    if (index + 1 < network_repair_steps().size()) {
        return;
    }
    repair_running_ = false;
    if (outcome.overview) {
        apply_overview(*outcome.overview, true);
    }
    shell_.set_status(
        QStringLiteral("Connection repair completed"),
        repair_report_.restart_needed
            ? QStringLiteral(
                  "Network repair finished. A system restart is recommended to finalize all resets")
            : QStringLiteral("Tarvenix completed the Windows network repair sequence"));
}

void NetworkResetPage::copy_network_report() {
    QGuiApplication::clipboard()->setText(console_text_);
    shell_.set_status(QStringLiteral("Network report copied"),
                      QStringLiteral("The current Network Console output was copied to the clipboard"));
}

void NetworkResetPage::open_network_connections() {
    if (const platform::Outcome opened = platform::start_system_program("control.exe", {"ncpa.cpl"});
        opened.failed()) {
        shell_.prompts().warning(QStringLiteral("Network Connections could not be opened.\n\n") +
                                 qt(opened.message()));
        return;
    }
    shell_.set_status(QStringLiteral("Network connections opened"),
                      QStringLiteral("Windows network adapters panel was opened"));
}

}  // namespace tarvenix::network
