#include "network/ui/network_reset_page.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/busy_cursor.h"
#include "app/shell/guard.h"
#include "platform/system_program.h"

namespace tarvenix::network {

using namespace tarvenix::shell;

namespace {

const QString START_TEXT = QStringLiteral(
    "Manual-only network module ready.\n"
    "\n"
    "Nothing in this tab runs automatically.\n"
    "Use 'Load Network Details' only when you want to inspect adapters and IP data.\n"
    "Use 'Repair Connection' only when you want to run the full Windows network reset sequence.");

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QTableWidgetItem* cell(const std::string& text) {
    auto* item = new QTableWidgetItem(qt(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

NetworkResetPage::NetworkResetPage(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {
    setObjectName(QStringLiteral("networkResetPage"));
}

QWidget* NetworkResetPage::widget() {
    if (!built_) {
        built_ = true;
        build();
    }
    return this;
}

void NetworkResetPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(build_overview_panel());
    layout->addWidget(build_actions_panel());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    network_table_ = new QTableWidget(0, 5, splitter);
    network_table_->setObjectName(QStringLiteral("network_table"));
    network_table_->setHorizontalHeaderLabels({QStringLiteral("Adapter"), QStringLiteral("IPv4"),
                                               QStringLiteral("Gateway"), QStringLiteral("DNS"),
                                               QStringLiteral("Status")});
    network_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    network_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    network_table_->setAlternatingRowColors(true);
    QHeaderView* header = network_table_->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    header->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    splitter->addWidget(network_table_);
    splitter->addWidget(build_console_panel());
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    apply_common_sizes(this, {network_target_edit_});
}

QWidget* NetworkResetPage::build_overview_panel() {
    QFrame* panel = make_panel(
        QStringLiteral("Network Reset Center"),
        QStringLiteral("Manual-only network recovery tools. Nothing runs automatically in this tab."), this);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    host_card_ = make_stat_card(QStringLiteral("Host Name"), QStringLiteral("-"), panel);
    primary_ipv4_card_ = make_stat_card(QStringLiteral("Primary IPv4"), QStringLiteral("-"), panel);
    active_adapters_card_ = make_stat_card(QStringLiteral("Active Adapters"), QStringLiteral("0"), panel);
    for (const Card* card : {&host_card_, &primary_ipv4_card_, &active_adapters_card_}) {
        cards->addWidget(card->frame);
    }
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(cards);
    return panel;
}

QPushButton* NetworkResetPage::add_button(const QString& text, const char* where,
                                          void (NetworkResetPage::*operation)(), bool primary) {
    QPushButton* button = make_button(text, this, primary ? "primary" : nullptr);
    connect(button, &QPushButton::clicked, this, [this, where, operation] {
        run_guarded(
            where, [this, operation] { (this->*operation)(); },
            [this](const QString& message) { shell_.log(message); });
    });
    return button;
}

QWidget* NetworkResetPage::build_actions_panel() {
    QFrame* panel = make_panel(
        QStringLiteral("Manual Network Actions"),
        QStringLiteral("Run network reset and repair operations only when you explicitly choose them."),
        this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("Network Target"), panel), 0, 0);
    network_target_edit_ = new QLineEdit(QStringLiteral("8.8.8.8"), panel);
    network_target_edit_->setObjectName(QStringLiteral("network_target_edit"));
    network_target_edit_->setPlaceholderText(QStringLiteral("Host or IP for manual DNS lookup"));
    grid->addWidget(network_target_edit_, 0, 1, 1, 5);

    const struct {
        const char* text;
        void (NetworkResetPage::*operation)();
        bool primary;
    } first_row[] = {
        {"Load Network Details", &NetworkResetPage::load_network_details, true},
        {"DNS Lookup", &NetworkResetPage::lookup_network_target, false},
        {"Flush DNS Cache", &NetworkResetPage::flush_dns_cache, false},
        {"Release IP", &NetworkResetPage::release_network_ip, false},
        {"Renew IP", &NetworkResetPage::renew_network_ip, false},
    };
    int column = 0;
    for (const auto& each : first_row) {
        grid->addWidget(add_button(QString::fromLatin1(each.text), each.text, each.operation, each.primary),
                        1, column++);
    }
    const struct {
        const char* text;
        void (NetworkResetPage::*operation)();
        bool primary;
    } second_row[] = {
        {"Repair Connection", &NetworkResetPage::repair_network_connection, true},
        {"Copy Network Report", &NetworkResetPage::copy_network_report, false},
        {"Open Network Connections", &NetworkResetPage::open_network_connections, false},
    };
    column = 0;
    for (const auto& each : second_row) {
        grid->addWidget(add_button(QString::fromLatin1(each.text), each.text, each.operation, each.primary),
                        2, column, 1, 2);
        column += 2;
    }
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(grid);
    return panel;
}

QWidget* NetworkResetPage::build_console_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Network Console"),
                   QStringLiteral("Manual network reset output and operator-visible recovery logs."));
    console_ = new QTextEdit(panel);
    console_->setObjectName(QStringLiteral("detailBox"));
    console_->setReadOnly(true);
    // Tool output is shown as it is, never read as markup.
    console_->setAcceptRichText(false);
    console_->setPlainText(START_TEXT);
    panel->layout()->addWidget(console_);
    return panel;
}

void NetworkResetPage::show_text(const QString& text) {
    console_->setPlainText(text);
}

void NetworkResetPage::load_network_details() {
    widget();
    refresh_network_tools(false);
}

void NetworkResetPage::refresh_network_tools(bool silent) {
    widget();
    NetworkOverview overview;
    {
        const BusyCursor busy;
        overview = network_overview(shell_.system(), platform::system_network_adapters(), limits_.overview);
    }
    const QString host = overview.host.empty() ? QStringLiteral("-") : qt(overview.host);
    QString primary = QStringLiteral("-");
    for (const NetworkAdapterRecord& adapter : overview.adapters) {
        if (adapter.ipv4 != "-") {
            primary = qt(adapter.ipv4);
            break;
        }
    }
    const int count = static_cast<int>(overview.adapters.size());
    set_stat(host_card_, host);
    set_stat(primary_ipv4_card_, primary);
    set_stat(active_adapters_card_, QString::number(count));

    network_table_->clearContents();
    network_table_->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const NetworkAdapterRecord& adapter = overview.adapters[static_cast<std::size_t>(row)];
        network_table_->setItem(row, 0, cell(adapter.name));
        network_table_->setItem(row, 1, cell(adapter.ipv4));
        network_table_->setItem(row, 2, cell(adapter.gateway));
        network_table_->setItem(row, 3, cell(adapter.dns));
        network_table_->setItem(row, 4, cell(adapter.status));
    }
    if (silent) {
        return;
    }
    show_text(QStringList{
        QStringLiteral("Host: ") + host,
        QStringLiteral("Primary IPv4: ") + primary,
        QStringLiteral("Detected adapters: ") + QString::number(count),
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

void NetworkResetPage::run_network_command(const NetworkCommand& command, const QString& success_message) {
    widget();
    platform::TimedRun run;
    {
        const BusyCursor busy;
        run = run_network_tool(command, limits_.command, shell_.system().console_encoding());
    }
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        shell_.prompts().warning(QStringLiteral("Network command failed.\n\n") + qt(run.error));
        return;
    }
    show_text(qt(shown_output(combined_output(run))));
    const QString text = qt(command_text(command));
    if (run.exit_code == 0) {
        shell_.set_status(success_message, QStringLiteral("Network command completed successfully: ") + text);
    } else {
        shell_.set_status(QStringLiteral("Network command finished with warnings"),
                          QStringLiteral("Exit code %1: %2").arg(run.exit_code).arg(text));
    }
    refresh_network_tools(true);
}

void NetworkResetPage::lookup_network_target() {
    widget();
    const QString target = network_target_edit_->text().trimmed();
    if (target.isEmpty()) {
        shell_.prompts().information(QStringLiteral("Enter a host or IP address first."));
        return;
    }
    // Only an address or a host name reaches nslookup: anything else would be read as an option.
    if (!is_lookup_target(target.toStdString())) {
        shell_.prompts().information(QStringLiteral("Enter a valid host name or IP address."));
        return;
    }
    run_network_command({"nslookup", target.toStdString()},
                        QStringLiteral("DNS lookup completed for ") + target);
}

void NetworkResetPage::flush_dns_cache() {
    widget();
    run_network_command({"ipconfig", "/flushdns"}, QStringLiteral("DNS cache flush completed"));
}

void NetworkResetPage::release_network_ip() {
    widget();
    run_network_command({"ipconfig", "/release"}, QStringLiteral("DHCP lease release completed"));
}

void NetworkResetPage::renew_network_ip() {
    widget();
    run_network_command({"ipconfig", "/renew"}, QStringLiteral("DHCP lease renewal completed"));
}

void NetworkResetPage::repair_network_connection() {
    widget();
    RepairReport report;
    {
        const BusyCursor busy;
        report = run_network_repair(shell_.system().console_encoding(), limits_.repair_step);
    }
    show_text(qt(report.text()));
    refresh_network_tools(true);
    shell_.set_status(
        QStringLiteral("Connection repair completed"),
        report.restart_needed
            ? QStringLiteral(
                  "Network repair finished. A system restart is recommended to finalize all resets")
            : QStringLiteral("Tarvenix completed the Windows network repair sequence"));
}

void NetworkResetPage::copy_network_report() {
    widget();
    QGuiApplication::clipboard()->setText(console_->toPlainText());
    shell_.set_status(QStringLiteral("Network report copied"),
                      QStringLiteral("The current Network Console output was copied to the clipboard"));
}

void NetworkResetPage::open_network_connections() {
    widget();
    if (const auto error = platform::start_system_program("control.exe", {"ncpa.cpl"})) {
        shell_.prompts().warning(QStringLiteral("Network Connections could not be opened.\n\n") + qt(*error));
        return;
    }
    shell_.set_status(QStringLiteral("Network connections opened"),
                      QStringLiteral("Windows network adapters panel was opened"));
}

}  // namespace tarvenix::network
