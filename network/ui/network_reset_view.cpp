#include "network/ui/network_reset_view.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/panels_over_content.h"
#include "network/ui/network_reset_page.h"

namespace tarvenix::network {

using namespace tarvenix::shell;

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QTableWidgetItem* cell(const std::string& text) {
    auto* item = new QTableWidgetItem(qt(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

NetworkResetView::NetworkResetView(NetworkResetPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("networkResetPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The panels above the table scroll in their own area when the tab is short.
    auto* panels = new QWidget(this);
    panels->setObjectName(QStringLiteral("networkResetPanels"));
    auto* panels_layout = new QVBoxLayout(panels);
    panels_layout->setContentsMargins(0, 0, 0, 0);
    panels_layout->setSpacing(12);
    panels_layout->addWidget(build_overview_panel());
    panels_layout->addWidget(build_actions_panel());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    network_table_ = new QTableWidget(0, 5, splitter);
    network_table_->setObjectName(QStringLiteral("network_table"));
    name_widget(network_table_, QStringLiteral("Network Adapters"));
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
    network_table_->setMinimumHeight(table_height_for_rows(network_table_, TABLE_MIN_ROWS));
    layout->addWidget(new PanelsOverContent(
                          panels, splitter,
                          [this] { return table_height_for_rows(network_table_, TABLE_ROWS_SHOWN); }, this),
                      1);
    apply_common_sizes(this, {network_target_edit_});

    connect(&page_, &NetworkResetPage::overview_changed, this, &NetworkResetView::show_overview);
    connect(&page_, &NetworkResetPage::console_changed, this, &NetworkResetView::show_console);
    connect(&page_, &NetworkResetPage::busy_changed, this, &NetworkResetView::show_busy);
    show_overview();
    show_console();
    show_busy(page_.busy());
}

QWidget* NetworkResetView::build_overview_panel() {
    QFrame* panel = make_panel(
        QStringLiteral("Network Reset Center"),
        QStringLiteral("Manual-only network recovery tools. Nothing runs automatically in this tab."), this);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    host_card_ = make_stat_card(QStringLiteral("Host Name"), QStringLiteral("-"), panel);
    primary_ipv4_card_ = make_stat_card(QStringLiteral("Primary IPv4"), QStringLiteral("-"), panel);
    active_adapters_card_ = make_stat_card(QStringLiteral("Active Adapters"), QStringLiteral("0"), panel);
    host_card_.value->setObjectName(QStringLiteral("host_name_label"));
    primary_ipv4_card_.value->setObjectName(QStringLiteral("primary_ipv4_label"));
    active_adapters_card_.value->setObjectName(QStringLiteral("active_adapters_label"));
    for (const Card* card : {&host_card_, &primary_ipv4_card_, &active_adapters_card_}) {
        cards->addWidget(card->frame);
    }
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(cards);
    return panel;
}

QPushButton* NetworkResetView::add_button(const char* text, std::function<void()> press, bool primary,
                                          bool starts_operation) {
    QPushButton* button = make_button(QString::fromLatin1(text), this, primary ? "primary" : nullptr);
    connect(button, &QPushButton::clicked, this,
            [this, text, press = std::move(press)] { run_guarded(page_.shell(), text, press); });
    if (starts_operation) {
        operation_buttons_.push_back(button);
    }
    return button;
}

QWidget* NetworkResetView::build_actions_panel() {
    QFrame* panel = make_panel(
        QStringLiteral("Manual Network Actions"),
        QStringLiteral("Run network reset and repair operations only when you explicitly choose them."),
        this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    auto* target_label = new QLabel(QStringLiteral("Network Target"), panel);
    grid->addWidget(target_label, 0, 0);
    network_target_edit_ = new QLineEdit(QStringLiteral("8.8.8.8"), panel);
    network_target_edit_->setObjectName(QStringLiteral("network_target_edit"));
    network_target_edit_->setPlaceholderText(QStringLiteral("Host or IP for manual DNS lookup"));
    label_field(target_label, network_target_edit_, QStringLiteral("Host or IP for manual DNS lookup"));
    grid->addWidget(network_target_edit_, 0, 1, 1, 5);

    NetworkResetPage& page = page_;
    grid->addWidget(add_button(
                        "Load Network Details", [&page] { page.load_network_details(); }, true, true),
                    1, 0);
    // The target is read now, as the button is pressed; the lookup runs with this text.
    grid->addWidget(
        add_button(
            "DNS Lookup", [&page, this] { page.lookup_network_target(network_target_edit_->text()); }, false,
            true),
        1, 1);
    grid->addWidget(add_button(
                        "Flush DNS Cache", [&page] { page.flush_dns_cache(); }, false, true),
                    1, 2);
    grid->addWidget(add_button(
                        "Release IP", [&page] { page.release_network_ip(); }, false, true),
                    1, 3);
    grid->addWidget(add_button(
                        "Renew IP", [&page] { page.renew_network_ip(); }, false, true),
                    1, 4);
    grid->addWidget(add_button(
                        "Repair Connection", [&page] { page.repair_network_connection(); }, true, true),
                    2, 0, 1, 2);
    grid->addWidget(add_button(
                        "Copy Network Report", [&page] { page.copy_network_report(); }, false, false),
                    2, 2, 1, 2);
    grid->addWidget(
        add_button(
            "Open Network Connections", [&page] { page.open_network_connections(); }, false, false),
        2, 4, 1, 2);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(grid);
    return panel;
}

QWidget* NetworkResetView::build_console_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Network Console"),
                   QStringLiteral("Manual network reset output and operator-visible recovery logs."));
    console_ = new QTextEdit(panel);
    console_->setObjectName(QStringLiteral("detailBox"));
    console_->setReadOnly(true);
    // Tool output is shown as it is, never read as markup.
    console_->setAcceptRichText(false);
    panel->layout()->addWidget(console_);
    return panel;
}

void NetworkResetView::show_overview() {
    const NetworkOverview& overview = page_.overview();
    const int count = static_cast<int>(overview.adapters.size());
    set_stat(host_card_, overview.host.empty() ? QStringLiteral("-") : qt(overview.host));
    set_stat(primary_ipv4_card_, qt(primary_ipv4(overview.adapters)));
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
}

void NetworkResetView::show_console() {
    console_->setPlainText(page_.console_text());
}

void NetworkResetView::show_busy(bool busy) {
    for (QPushButton* button : operation_buttons_) {
        button->setEnabled(!busy);
    }
}

}  // namespace tarvenix::network
