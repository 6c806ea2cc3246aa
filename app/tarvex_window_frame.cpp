// The fixed frame of the main window: sidebar, header, stat cards, status line, and the tabs that hold the
// registered pages.
#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/console_page.h"
#include "app/dashboard.h"
#include "app/pages.h"
#include "app/shell/constants.h"
#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/labels.h"
#include "app/shell/page_scroll.h"
#include "app/shell/paths.h"
#include "app/tarvex_window.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

namespace {

// Builds the main window's widget tree and ties its buttons to named QActions. build_ui drives the
// work: the sidebar and main column come first and leave the widgets that later code updates in
// frame_, then the window's own stop action is made, then the registered pages, and last the
// bindings that had to wait for those pages. page_actions_ is the shared table, keyed by object
// name, through which the frame and the pages reach one another's commands. A page's widget is not
// requested when the page is made, but when its tab is first built through build_tab_page.
QLabel* named_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

void TarvexWindow::build_ui() {
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(build_sidebar());
    layout->addWidget(build_main_column(), 1);
    setCentralWidget(central);
    // The frame's own buttons; each page sizes its widgets the same way as it builds them.
    shell::apply_common_sizes(central);
    frame_.tabs->tabBar()->setAccessibleName(QStringLiteral("Pages"));
    shell::apply_access(central);
    shell::add_page_shortcuts(frame_.tabs);

    // The frame's own commands exist before the pages, which may show them.
    connect_signals();
    publish_window_actions();
    build_pages();
    build_workspace_settings();
    build_help_center();
    publish_navigation_actions();
    bind_page_actions();
    build_menu_bar();
}

QWidget* TarvexWindow::build_sidebar() {
    auto* sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(290);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    layout->addWidget(named_label(APP_TITLE, "brand", sidebar));
    QLabel* subtitle = named_label(QStringLiteral("Integrity Operations Center"), "subtitle", sidebar);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    // Decided once: a change of rights needs a new process.
    frame_.mode_chip = named_label(
        system_->is_admin() ? QStringLiteral("Administrator mode") : QStringLiteral("Standard mode"), "chip",
        sidebar);
    layout->addWidget(frame_.mode_chip);

    auto* identity = new QFrame(sidebar);
    identity->setObjectName(QStringLiteral("identityPanel"));
    auto* identity_layout = new QVBoxLayout(identity);
    identity_layout->setContentsMargins(14, 14, 14, 14);
    identity_layout->setSpacing(10);
    auto* header_block = new QVBoxLayout();
    header_block->setSpacing(5);
    frame_.identity_welcome_label = named_label(QStringLiteral("Welcome"), "identityWelcome", identity);
    frame_.identity_welcome_label->setAlignment(Qt::AlignCenter);
    header_block->addWidget(frame_.identity_welcome_label);
    auto* info = new QFrame(identity);
    info->setObjectName(QStringLiteral("identityInfoCard"));
    auto* info_grid = new QGridLayout(info);
    info_grid->setContentsMargins(14, 12, 14, 12);
    info_grid->setHorizontalSpacing(10);
    info_grid->setVerticalSpacing(8);
    info_grid->addWidget(named_label(QStringLiteral("PC Name"), "identityCaption", info), 0, 0);
    frame_.identity_pc_name_label =
        named_label(QString::fromStdString(system_->host_name()), "identityValue", info);
    frame_.identity_pc_name_label->setWordWrap(true);
    info_grid->addWidget(frame_.identity_pc_name_label, 0, 1);
    info_grid->setColumnStretch(1, 1);
    header_block->addWidget(info);
    identity_layout->addLayout(header_block);
    layout->addWidget(identity);

    auto* quick = new QFrame(sidebar);
    quick->setObjectName(QStringLiteral("quickActionPanel"));
    quick->setMinimumHeight(146);
    auto* quick_layout = new QVBoxLayout(quick);
    quick_layout->setContentsMargins(12, 6, 12, 6);
    quick_layout->setSpacing(12);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    frame_.btn_vt_scanner = make_button(QStringLiteral("Open Antivirus Center"), quick, "quickLaunchButton");
    frame_.btn_vt_scanner->setMinimumHeight(54);
    frame_.btn_stop = make_button(QStringLiteral("Stop Current Task"), quick, "quickStopButton");
    frame_.btn_stop->setMinimumHeight(54);
    column->addWidget(frame_.btn_vt_scanner);
    column->addWidget(frame_.btn_stop);
    quick_layout->addLayout(column);
    layout->addWidget(quick);

    QFrame* insights =
        make_panel(QStringLiteral("Live Insights"), QStringLiteral("Current scan snapshot."), sidebar);
    frame_.threat_card = new QTextEdit(insights);
    frame_.threat_card->setObjectName(QStringLiteral("sidePanel"));
    frame_.threat_card->setReadOnly(true);
    frame_.threat_card->setMaximumHeight(150);
    // The sidebar's flexible part: at the window's smallest height the text scrolls in a line or two, so
    // the sidebar fits 720 pixels.
    frame_.threat_card->setMinimumHeight(12);
    insights->layout()->addWidget(frame_.threat_card);
    // The panel takes the sidebar's spare height (the box stops at its largest): the spare height goes
    // below the box, so the heading, the subtitle and the text stay together.
    static_cast<QVBoxLayout*>(insights->layout())->addStretch(1);
    layout->addWidget(insights, 1);

    QFrame* hub = make_panel(QStringLiteral("Operations Hub"),
                             QStringLiteral("Live infrastructure health and operator readiness."), sidebar);
    frame_.ops_card = new QTextEdit(hub);
    frame_.ops_card->setObjectName(QStringLiteral("sidePanel"));
    frame_.ops_card->setReadOnly(true);
    // 96 pixels would not leave the sidebar inside a 720-pixel window; at that height the text scrolls.
    frame_.ops_card->setMinimumHeight(64);
    hub->layout()->addWidget(frame_.ops_card);
    layout->addWidget(hub);
    layout->addStretch();
    return sidebar;
}

QWidget* TarvexWindow::build_main_column() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(build_header());
    layout->addLayout(build_stat_cards());
    layout->addWidget(build_status_line());
    // The tabs start empty and take the height the rows above leave over. They must exist before
    // build_pages runs.
    frame_.tabs = new QTabWidget(column);
    layout->addWidget(frame_.tabs, 1);
    return column;
}

QWidget* TarvexWindow::build_header() {
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("heroPanel"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);

    auto* text_column = new QVBoxLayout();
    text_column->setSpacing(6);
    QLabel* title =
        named_label(QStringLiteral("Enterprise Error Repair & Antivirus Command Center"), "hero", header);
    // At the window's smaller widths the title takes two lines instead of being cut.
    title->setWordWrap(true);
    text_column->addWidget(title);
    QLabel* description = named_label(
        QStringLiteral(
            "Advanced desktop recovery, antivirus response, live health telemetry, and professional "
            "incident handling in one operator console."),
        "desc", header);
    description->setWordWrap(true);
    frame_.header_description = description;
    text_column->addWidget(description);
    layout->addLayout(text_column, 1);

    auto* right = new QVBoxLayout();
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(8);
    auto* top_row = new QHBoxLayout();
    top_row->setSpacing(8);
    top_row->addStretch();
    frame_.internet_status_card = new QFrame(header);
    frame_.internet_status_card->setObjectName(QStringLiteral("internetStatusCard"));
    auto* card_layout = new QHBoxLayout(frame_.internet_status_card);
    card_layout->setContentsMargins(12, 8, 12, 8);
    card_layout->setSpacing(8);
    frame_.internet_status_dot = named_label(QString(), "internetStatusDot", frame_.internet_status_card);
    frame_.internet_status_dot->setFixedSize(12, 12);
    frame_.internet_status_label =
        named_label(QStringLiteral("Checking..."), "internetStatusLabel", frame_.internet_status_card);
    frame_.internet_status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    card_layout->addWidget(frame_.internet_status_dot);
    card_layout->addWidget(frame_.internet_status_label);
    top_row->addWidget(frame_.internet_status_card, 0, Qt::AlignRight);
    right->addLayout(top_row);
    layout->addLayout(right);
    return header;
}

// Returns a layout without a widget of its own, so the cards stay children of the window until
// build_main_column adds the grid to its layout, which moves them under the column.
QLayout* TarvexWindow::build_stat_cards() {
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Go by the captions when writing values: stat_scanned is the CPU card and stat_issues the
    // memory card.
    frame_.stat_scanned = make_stat_card(QStringLiteral("CPU Activity"), QStringLiteral("0%"), this);
    frame_.stat_issues = make_stat_card(QStringLiteral("Memory Load"), QStringLiteral("0%"), this);
    frame_.stat_repaired =
        make_stat_card(QStringLiteral("Corrupted Files Repaired"), QStringLiteral("0"), this);
    frame_.stat_state = make_stat_card(QStringLiteral("Task State"), QStringLiteral("Standby"), this);
    grid->addWidget(frame_.stat_scanned.frame, 0, 0);
    grid->addWidget(frame_.stat_issues.frame, 0, 1);
    grid->addWidget(frame_.stat_repaired.frame, 0, 2);
    grid->addWidget(frame_.stat_state.frame, 0, 3);
    return grid;
}

QWidget* TarvexWindow::build_status_line() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    frame_.progress = new QProgressBar(panel);
    // 0 to 100 is the resting range. start_worker switches to 0 to 0 for tasks without
    // percentages, and handle_complete puts this range back.
    frame_.progress->setRange(0, 100);
    frame_.status_label = named_label(QStringLiteral("System ready"), "status", panel);
    // Progress details carry file paths of any length: one line, shortened in the middle when too long.
    frame_.detail_label = new ElidingLabel(QStringLiteral("No active operation"), panel);
    frame_.detail_label->setObjectName(QStringLiteral("detail"));
    layout->addWidget(frame_.progress);
    layout->addWidget(frame_.status_label);
    layout->addWidget(frame_.detail_label);
    return panel;
}

void TarvexWindow::build_pages() {
    // Captions are never shortened: at the default width the ten tabs fit the bar, and in a narrower
    // window the bar scrolls rather than cut them.
    frame_.tabs->setElideMode(Qt::ElideNone);
    frame_.tabs->setUsesScrollButtons(true);
    for (const shell::PageFactory& make : registered_pages(services_, results_model_, news_, disk_repair_)) {
        std::unique_ptr<shell::Page> made = make(*this);
        if (made->has_tab()) {
            // Inside a scroll area: a page taller or wider than the tab at the window's smaller sizes
            // scrolls instead of being squeezed. The page's widget joins it when the tab is first shown.
            QScrollArea* area = shell::make_page_scroll_area(frame_.tabs);
            frame_.tabs->addTab(area, made->title());
            tab_slots_.push_back(TabSlot{made.get(), area, false});
        }
        for (QAction* action : made->actions()) {
            page_actions_[action->objectName()] = action;
        }
        if (auto* console = dynamic_cast<ConsolePage*>(made.get())) {
            console_page_ = console;
            frame_.console = console->console();
        }
        pages_.push_back(std::move(made));
    }
    // After the pages: the Results page's visible list follows a change before the other views hear of it.
    results_relay_ = results_model_.subscribe([this] { emit signals_.results_changed(); });
    connect(frame_.tabs, &QTabWidget::currentChanged, this, [this](int index) { build_tab_page(index); });
    build_tab_page(frame_.tabs->currentIndex());
}

void TarvexWindow::build_workspace_settings() {
    platform::DataProtection& protection = services_.data_protection != nullptr
                                               ? *services_.data_protection
                                               : platform::default_data_protection();
    const auto pages = [this] {
        std::vector<shell::Page*> list;
        for (const auto& page : pages_) {
            list.push_back(page.get());
        }
        return list;
    };
    settings_ =
        std::make_unique<WorkspaceSettings>(*this, pages, protection, [this] { refresh_identity_profile(); });
    for (QAction* action : settings_->actions()) {
        page_actions_[action->objectName()] = action;
    }
    // A page that changed settings it owns (live protection's watch folders) saves without a dialog.
    connect(&signals_, &ShellSignals::workspace_save_requested, this,
            [this] { run_guarded("Save Workspace", [this] { settings_->save_settings(true); }); });
}

void TarvexWindow::build_help_center() {
    help_ = std::make_unique<HelpCenter>(*this);
    for (QAction* action : help_->actions()) {
        page_actions_[action->objectName()] = action;
    }
}

void TarvexWindow::build_tab_page(int tab_index) {
    if (tab_index < 0 || static_cast<std::size_t>(tab_index) >= tab_slots_.size()) {
        return;
    }
    TabSlot& slot = tab_slots_[static_cast<std::size_t>(tab_index)];
    if (slot.built) {
        return;
    }
    slot.built = true;
    shell::set_page_content(slot.area, slot.page->widget());
    shell::apply_access(slot.area);
}

shell::Page* TarvexWindow::built_page(const QString& id) {
    shell::Page* found = page(id);
    for (std::size_t i = 0; i < tab_slots_.size(); ++i) {
        if (found != nullptr && tab_slots_[i].page == found) {
            build_tab_page(static_cast<int>(i));
        }
    }
    return found;
}

// Builds the tabs not opened so far without changing the current one; those already built are
// skipped.
void TarvexWindow::build_every_page() {
    for (int i = 0; i < static_cast<int>(tab_slots_.size()); ++i) {
        build_tab_page(i);
    }
}

// Makes the button trigger the action and follow its enabled state; with no action it is left
// disabled. Bind a button once only: a second call adds a second connection, and one click would
// then trigger twice.
void TarvexWindow::bind_action(QAbstractButton* button, QAction* action) {
    button->setEnabled(action != nullptr && action->isEnabled());
    if (action == nullptr) {
        return;
    }
    connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
    // changed is sent for other properties too, such as the text, so the enabled state is read
    // afresh each time. With the button as context, the connection ends when the button is
    // destroyed.
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
}

// Pages can call this at any time while they build their widgets, whatever the order of
// registration.
void TarvexWindow::show_action_on(QAbstractButton* button, const QString& action_name) {
    if (pages_registered_) {
        bind_action(button, page_action(action_name));
    } else {
        // A page built before the one that publishes the action: bound once every page is registered.
        button->setEnabled(false);
        // The button must still exist when bind_page_actions runs.
        pending_bindings_.emplace_back(button, action_name);
    }
}

void TarvexWindow::bind_page_actions() {
    pages_registered_ = true;
    // The sidebar's quick button shows the Security Center's action.
    bind_action(frame_.btn_vt_scanner, page_action(QStringLiteral("open_antivirus_setup")));
    for (const auto& [button, name] : pending_bindings_) {
        bind_action(button, page_action(name));
    }
    pending_bindings_.clear();
}

void TarvexWindow::connect_signals() {
    // Before the pages, so it hears the counts they send while they are built.
    dashboard_ = std::make_unique<Dashboard>(
        *this,
        DashboardWidgets{frame_.stat_scanned, frame_.stat_repaired, frame_.ops_card,
                         frame_.internet_status_card, frame_.internet_status_dot,
                         frame_.internet_status_label, frame_.status_label, frame_.detail_label},
        results_model_, DashboardNews{news_.security, news_.maintenance, disk_repair_},
        services_.cpu_times != nullptr ? *services_.cpu_times : platform::cpu_times(),
        [this] {
            for (const auto& page : pages_) {
                page->metrics_tick();
            }
        },
        services_.internet_targets);
    memory_load_card_ = news_.systools.memory_load_changed.subscribe(
        [this](int percent) { set_stat(frame_.stat_issues, QStringLiteral("%1%").arg(percent)); });
}

}  // namespace tarvenix::app
