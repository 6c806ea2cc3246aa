#include "compact/compact_style.h"

#include "compact/palette.h"

namespace tarvenix::compact {

namespace {

// QSS has no variables; names in braces are replaced by the palette.
QString with_palette(QString sheet) {
    using namespace palette;
    const std::pair<const char*, const char*> colours[] = {
        {"{bg}", BG},
        {"{surface}", SURFACE},
        {"{surface_alt}", SURFACE_ALT},
        {"{surface_deep}", SURFACE_DEEP},
        {"{card}", CARD},
        {"{gold}", GOLD},
        {"{white}", WHITE},
        {"{log_fg}", LOG_FG},
        {"{ink}", INK},
        {"{muted}", MUTED},
        {"{accent}", ACCENT},
        {"{accent_dark}", ACCENT_DARK},
        {"{accent_soft}", ACCENT_SOFT},
        {"{sage}", SAGE},
        {"{line}", LINE},
        {"{log_bg}", LOG_BG},
        {"{entry}", ENTRY},
    };
    for (const auto& [name, value] : colours) {
        sheet.replace(QLatin1String(name), QLatin1String(value));
    }
    return sheet;
}

}  // namespace

QString compact_style_sheet() {
    return with_palette(QStringLiteral(R"(
#compactRepairApp { background: {bg}; }
QLabel { color: {ink}; font: 10pt "Segoe UI"; background: transparent; }
QLabel#title_label { font: bold 30pt "Georgia"; }
QLabel#subtitle_label { color: {muted}; font: 11pt "Segoe UI"; }
QLabel#mode_label { background: #123652; color: {sage}; font: 600 10pt "Segoe UI Semibold";
                    padding: 10px 16px; }
QLabel[role="section"] { font: 600 14pt "Segoe UI Semibold"; }
QLabel[role="muted"] { color: {muted}; }

#left_panel { background: {surface_deep}; }
QLabel#core_title_label { color: #f5ede4; font: 600 16pt "Segoe UI Semibold"; }
QLabel#core_text_label { color: #b7c7ca; }
#insight_card { background: #153952; }
QLabel#insight_detail_label { color: {sage}; font: 9pt "Consolas"; }
QLabel[role="count"] { color: {gold}; font: 16pt "Consolas"; }

#main_panel { background: {surface}; }
QFrame[role="stat_card"] { background: {card}; border: 1px solid {line}; }
QFrame[role="stat_card"] QLabel { border: none; }
QLabel[role="card_value"] { font: 600 24pt "Segoe UI Semibold"; }
QLabel[role="card_caption"] { color: {muted}; }
#config_block { background: {surface_alt}; }
QScrollArea#panelsScroll, QScrollArea#panelsScroll > QWidget > QWidget { background: transparent; border: none; }

QPushButton { background: {surface_alt}; color: {ink}; border: none; padding: 11px 16px; font: 10pt "Segoe UI"; }
QPushButton[variant="action"] { background: {accent}; color: {white}; font: 600 10pt "Segoe UI Semibold"; }
QPushButton[variant="action"]:pressed { background: {accent_dark}; }
QPushButton[variant="disk"] { background: #294f57; color: {white}; font: 600 10pt "Segoe UI Semibold"; }
QPushButton[variant="disk"]:pressed { background: #395d64; }
QPushButton[variant="ghost"] { background: {surface_alt}; color: {ink}; border: 1px solid {line}; }
QPushButton[variant="ghost"]:pressed { background: #1a4564; }
QPushButton[variant="warning"] { background: #c94c4c; color: {white}; font: 600 10pt "Segoe UI Semibold"; }
QPushButton[variant="warning"]:pressed { background: #a73838; }

QLineEdit, QComboBox { background: {entry}; color: {ink}; font: 10pt "Consolas"; border: 1px solid {line};
                       padding: 6px 8px; selection-background-color: #174968; }
QComboBox QAbstractItemView { background: {entry}; color: {ink}; selection-background-color: #174968; }

QProgressBar { background: {entry}; border: none; max-height: 12px; }
QProgressBar::chunk { background: {accent}; }

QTabWidget::pane { border: none; }
QTabBar::tab { background: {surface_alt}; color: {muted}; font: 10pt "Segoe UI"; padding: 8px 18px;
               margin-right: 2px; }
QTabBar::tab:selected { background: {accent}; color: #031019; }

QTableView { background: {entry}; color: {ink}; font: 10pt "Consolas"; border: none; gridline-color: {line};
               selection-background-color: #174968; selection-color: {ink}; }
QHeaderView::section { background: {surface_alt}; color: {ink}; font: 600 10pt "Segoe UI Semibold";
                       border: none; padding: 6px; }
QTableCornerButton::section { background: {surface_alt}; border: none; }

QScrollBar { background: {entry}; border: none; }
QScrollBar:vertical { width: 12px; }
QScrollBar:horizontal { height: 12px; }
QScrollBar::handle { background: {accent_soft}; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

/* Message boxes and file dialogs are children of the window, so these rules reach them too: they get
   the window's dark surface, or its light text would sit on the platform's light background. */
QDialog, QMessageBox { background: {bg}; }
QDialog QWidget { color: {ink}; }
QAbstractItemView { background: {entry}; color: {ink}; selection-background-color: #174968;
                    selection-color: {ink}; }
QToolButton { background: transparent; color: {ink}; border: none; padding: 4px; }
QToolButton:hover { background: {surface_alt}; }
QMenu { background: {surface}; color: {ink}; border: 1px solid {line}; }
QMenu::item:selected { background: #174968; }
QCheckBox { color: {ink}; background: transparent; }

QPlainTextEdit#console_edit { background: {log_bg}; color: {log_fg}; font: 10pt "Consolas"; border: none;
                              padding: 12px; }
)"));
}

}  // namespace tarvenix::compact
