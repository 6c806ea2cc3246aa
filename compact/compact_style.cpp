#include "compact/compact_style.h"

#include "app/shell/theme.h"

namespace tarvenix::compact {

QString compact_style_sheet() {
    // Colours by name from the shared palette ("{COMPACT_INK}"), as every sheet of the product names them.
    return shell::with_palette(QStringLiteral(R"(
#compactRepairApp { background: {COMPACT_BG}; }
QLabel { color: {COMPACT_INK}; font: 10pt "Segoe UI"; background: transparent; }
QLabel#title_label { font: bold 30pt "Georgia"; }
QLabel#subtitle_label { color: {COMPACT_MUTED}; font: 11pt "Segoe UI"; }
QLabel#mode_label { background: {COMPACT_MODE_CHIP}; color: {COMPACT_SAGE}; font: 600 10pt "Segoe UI Semibold";
                    padding: 10px 16px; }
QLabel[role="section"] { font: 600 14pt "Segoe UI Semibold"; }
QLabel[role="muted"] { color: {COMPACT_MUTED}; }

#left_panel { background: {COMPACT_SURFACE_DEEP}; }
QLabel#core_title_label { color: {COMPACT_CORE_TITLE}; font: 600 16pt "Segoe UI Semibold"; }
QLabel#core_text_label { color: {COMPACT_CORE_TEXT}; }
#insight_card { background: {COMPACT_INSIGHT}; }
QLabel#insight_detail_label { color: {COMPACT_SAGE}; font: 9pt "Consolas"; }
QLabel[role="count"] { color: {COMPACT_GOLD}; font: 16pt "Consolas"; }

#main_panel { background: {COMPACT_SURFACE}; }
QFrame[role="stat_card"] { background: {COMPACT_CARD}; border: 1px solid {COMPACT_LINE}; }
QFrame[role="stat_card"] QLabel { border: none; }
QLabel[role="card_value"] { font: 600 24pt "Segoe UI Semibold"; }
QLabel[role="card_caption"] { color: {COMPACT_MUTED}; }
#config_block { background: {COMPACT_SURFACE_ALT}; }
QScrollArea#panelsScroll, QScrollArea#panelsScroll > QWidget > QWidget { background: transparent; border: none; }

QPushButton { background: {COMPACT_SURFACE_ALT}; color: {COMPACT_INK}; border: none; padding: 11px 16px; font: 10pt "Segoe UI"; }
QPushButton[variant="action"] { background: {COMPACT_ACCENT}; color: {COMPACT_WHITE}; font: 600 10pt "Segoe UI Semibold"; }
QPushButton[variant="action"]:pressed { background: {COMPACT_ACCENT_DARK}; }
QPushButton[variant="disk"] { background: {COMPACT_DISK}; color: {COMPACT_WHITE}; font: 600 10pt "Segoe UI Semibold"; }
QPushButton[variant="disk"]:pressed { background: {COMPACT_DISK_PRESSED}; }
QPushButton[variant="ghost"] { background: {COMPACT_SURFACE_ALT}; color: {COMPACT_INK}; border: 1px solid {COMPACT_LINE}; }
QPushButton[variant="ghost"]:pressed { background: {COMPACT_GHOST_PRESSED}; }
QPushButton[variant="warning"] { background: {COMPACT_WARNING}; color: {COMPACT_WHITE}; font: 600 10pt "Segoe UI Semibold"; }
QPushButton[variant="warning"]:pressed { background: {COMPACT_WARNING_PRESSED}; }

QLineEdit, QComboBox { background: {COMPACT_ENTRY}; color: {COMPACT_INK}; font: 10pt "Consolas"; border: 1px solid {COMPACT_LINE};
                       padding: 6px 8px; selection-background-color: {COMPACT_SELECTION}; }
QComboBox QAbstractItemView { background: {COMPACT_ENTRY}; color: {COMPACT_INK}; selection-background-color: {COMPACT_SELECTION}; }

QProgressBar { background: {COMPACT_ENTRY}; border: none; max-height: 12px; }
QProgressBar::chunk { background: {COMPACT_ACCENT}; }

QTabWidget::pane { border: none; }
QTabBar::tab { background: {COMPACT_SURFACE_ALT}; color: {COMPACT_MUTED}; font: 10pt "Segoe UI"; padding: 8px 18px;
               margin-right: 2px; }
QTabBar::tab:selected { background: {COMPACT_ACCENT}; color: {COMPACT_TAB_SELECTED_TEXT}; }

QTableView { background: {COMPACT_ENTRY}; color: {COMPACT_INK}; font: 10pt "Consolas"; border: none; gridline-color: {COMPACT_LINE};
               selection-background-color: {COMPACT_SELECTION}; selection-color: {COMPACT_INK}; }
QHeaderView::section { background: {COMPACT_SURFACE_ALT}; color: {COMPACT_INK}; font: 600 10pt "Segoe UI Semibold";
                       border: none; padding: 6px; }
QTableCornerButton::section { background: {COMPACT_SURFACE_ALT}; border: none; }

QScrollBar { background: {COMPACT_ENTRY}; border: none; }
QScrollBar:vertical { width: 12px; }
QScrollBar:horizontal { height: 12px; }
QScrollBar::handle { background: {SCROLL_HANDLE}; min-height: 24px; min-width: 24px; margin: 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: {SCROLL_HANDLE_HOVER}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

/* Message boxes and file dialogs are children of the window, so these rules reach them too: they get
   the window's dark surface, or its light text would sit on the platform's light background. */
QDialog, QMessageBox { background: {COMPACT_BG}; }
QDialog QWidget { color: {COMPACT_INK}; }
QAbstractItemView { background: {COMPACT_ENTRY}; color: {COMPACT_INK}; selection-background-color: {COMPACT_SELECTION};
                    selection-color: {COMPACT_INK}; }
QToolButton { background: transparent; color: {COMPACT_INK}; border: none; padding: 4px; }
QToolButton:hover { background: {COMPACT_SURFACE_ALT}; }
QMenu { background: {COMPACT_SURFACE}; color: {COMPACT_INK}; border: 1px solid {COMPACT_LINE}; }
QMenu::item:selected { background: {COMPACT_SELECTION}; }
QCheckBox { color: {COMPACT_INK}; background: transparent; }

QPlainTextEdit#console_edit { background: {COMPACT_LOG_BG}; color: {COMPACT_LOG_FG}; font: 10pt "Consolas"; border: none;
                              padding: 12px; }

/* The focus ring: the focused control's border turns to the ring's colour. Borderless controls trade two
   pixels of padding for it, so nothing moves as the focus passes. */
QPushButton:focus { border: 2px solid {FOCUS_RING}; padding: 9px 14px; }
QLineEdit:focus, QComboBox:focus { border: 1px solid {FOCUS_RING}; }
QTableView:focus, QPlainTextEdit:focus { border: 1px solid {FOCUS_RING}; }
QPlainTextEdit#console_edit:focus { border: 1px solid {FOCUS_RING}; padding: 11px; }
QTabBar::tab:focus { border: 2px solid {FOCUS_RING}; padding: 6px 16px; }
QCheckBox:focus { border: 1px solid {FOCUS_RING}; }
QToolButton:focus { border: 1px solid {FOCUS_RING}; padding: 3px; }
)"));
}

}  // namespace tarvenix::compact
