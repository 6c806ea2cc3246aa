#include "app/shell/theme.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "app/shell/palette.h"

namespace tarvenix::shell {

QColor colour(std::string_view hex) {
    return QColor(QLatin1String(hex.data(), static_cast<qsizetype>(hex.size())));
}

QString with_palette(QString sheet) {
    for (const palette::Colour& colour : palette::COLOURS) {
        sheet.replace(QLatin1Char('{') +
                          QLatin1String(colour.name.data(), static_cast<qsizetype>(colour.name.size())) +
                          QLatin1Char('}'),
                      QLatin1String(colour.hex.data(), static_cast<qsizetype>(colour.hex.size())));
    }
    return sheet;
}

QString control_style_rules() {
    // A border of the ring's colour in place of the usual one, so no widget changes size as it takes the
    // focus. The main window's sheet widens it to two pixels and takes the pixel from the padding.
    return with_palette(QStringLiteral(R"(
QScrollBar:vertical { background: {SCROLL_TRACK}; width: 14px; margin: 0; border: none; }
QScrollBar:horizontal { background: {SCROLL_TRACK}; height: 14px; margin: 0; border: none; }
QScrollBar::handle { background: {SCROLL_HANDLE}; border-radius: 5px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 28px; }
QScrollBar::handle:horizontal { min-width: 28px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: {SCROLL_HANDLE_HOVER}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolTip { background: {PANEL}; color: {TEXT}; border: 1px solid {FIELD_BORDER}; padding: 4px; }
QMenu { background: {PANEL}; color: {TEXT}; border: 1px solid {PANEL_BORDER}; }
QMenu::item { padding: 6px 22px 6px 14px; background: transparent; }
QMenu::item:selected { background: {MENU_SELECTED}; color: {TEXT}; }
QMenu::item:disabled { color: {CAPTION_TEXT}; }
QMenu::separator { height: 1px; background: {PANEL_BORDER}; margin: 4px 8px; }
QPushButton:focus, QPushButton#primary:focus, QPushButton#danger:focus, QPushButton#quickLaunchButton:focus,
QPushButton#quickStopButton:focus, QPushButton#alertPrimary:focus, QPushButton#confirmDanger:focus,
QPushButton#cleanupAction:focus {
    border: 1px solid {FOCUS_RING};
}
QLineEdit:focus, QComboBox:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractItemView:focus {
    border: 1px solid {FOCUS_RING};
}
QCheckBox::indicator:focus, QRadioButton::indicator:focus { border: 1px solid {FOCUS_RING}; }
QTabBar::tab:focus { border: 1px solid {FOCUS_RING}; }
)"));
}

QString theme_style_sheet() {
    return with_palette(QStringLiteral(R"(
QWidget { background: {SURFACE}; color: {TEXT}; }
QMainWindow { background: {WINDOW}; }
QLabel, QCheckBox, QRadioButton { background: transparent; }
QFrame#sidebar, QFrame#panel, QFrame#heroPanel {
    background: {PANEL}; border: 1px solid {PANEL_BORDER}; border-radius: 18px;
}
QFrame#detailCard { background: {CARD}; border: 1px solid {FIELD_BORDER}; border-radius: 10px; }
QFrame#internetStatusCard {
    background: {STATUS_CARD_FILL}; border: 1px solid {STATUS_CARD_BORDER}; border-radius: 14px;
}
QFrame#heroPanel {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {HERO_TOP}, stop:1 {HERO_BOTTOM});
}
QLabel#brand { font-size: 24px; font-weight: 700; color: {BRAND}; }
QFrame#identityPanel {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {IDENTITY_TOP}, stop:1 {IDENTITY_BOTTOM});
    border: 1px solid {IDENTITY_BORDER}; border-radius: 18px;
}
QFrame#identityInfoCard {
    background: {IDENTITY_CARD_FILL}; border: 1px solid {IDENTITY_CARD_BORDER}; border-radius: 14px;
}
QLabel#identityWelcome { color: {IDENTITY_WELCOME}; font-size: 10px; font-weight: 700; letter-spacing: 1px; }
QLabel#identityCaption { color: {IDENTITY_CAPTION}; font-size: 10px; font-weight: 600; }
QLabel#identityValue { color: {BRAND}; font-size: 11px; font-weight: 700; }
QFrame#quickActionPanel { background: transparent; border: none; border-radius: 0px; }
QPushButton#quickLaunchButton {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 {LAUNCH_START}, stop:0.55 {LAUNCH_MIDDLE}, stop:1 {LAUNCH_END});
    color: {LAUNCH_TEXT}; border: 1px solid {LAUNCH_BORDER}; border-radius: 16px; padding: 0 18px; margin-top: 2px;
    min-height: 56px; font-size: 12px; font-weight: 800; letter-spacing: 0.3px; text-align: center;
}
QPushButton#quickLaunchButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 {LAUNCH_HOVER_START}, stop:0.55 {LAUNCH_HOVER_MIDDLE}, stop:1 {LAUNCH_HOVER_END});
    border: 1px solid {LAUNCH_HOVER_BORDER};
}
QPushButton#quickLaunchButton:pressed { background: {LAUNCH_PRESSED}; padding-top: 1px; }
QPushButton#quickStopButton {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 {STOP_START}, stop:0.55 {STOP_MIDDLE}, stop:1 {STOP_END});
    color: {STOP_TEXT}; border: 1px solid {STOP_BORDER}; border-radius: 16px; padding: 0 18px; margin-top: 2px;
    min-height: 56px; font-size: 12px; font-weight: 800; letter-spacing: 0.3px; text-align: center;
}
QPushButton#quickStopButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 {STOP_HOVER_START}, stop:0.55 {STOP_HOVER_MIDDLE}, stop:1 {STOP_HOVER_END});
    border: 1px solid {STOP_HOVER_BORDER};
}
QPushButton#quickStopButton:pressed { background: {STOP_PRESSED}; padding-top: 1px; }
QLabel#subtitle, QLabel#desc, QLabel#detail, QLabel#muted { color: {MUTED_TEXT}; }
QLabel#hero { font-size: 22px; font-weight: 700; }
QLabel#internetStatusLabel { color: {TEXT}; font-size: 12px; font-weight: 700; letter-spacing: 0.2px; }
QLabel#internetStatusDot {
    min-width: 12px; max-width: 12px; min-height: 12px; max-height: 12px; border-radius: 6px;
    background: {CAPTION_TEXT}; border: 1px solid {STATUS_DOT_BORDER};
}
QLabel#chip { background: {CHIP}; color: {BRAND}; border-radius: 12px; padding: 6px 10px; font-weight: 700; }
QLabel#status { font-size: 14px; font-weight: 700; color: {STATUS_TEXT}; }
QLabel#detailCaption { color: {CAPTION_TEXT}; font-size: 10px; font-weight: 600; }
QLabel#detailValue { color: {TEXT}; font-size: 11px; font-weight: 600; }
QMenuBar, QMenu { background: {PANEL}; color: {TEXT}; border: 1px solid {PANEL_BORDER}; }
QMenuBar { spacing: 4px; padding: 2px 8px 1px 8px; }
QMenuBar::item {
    background: transparent; padding: 8px 10px 9px 10px; margin: 0 4px; border-bottom: 3px solid {FIELD_BORDER};
}
QMenuBar::item:selected, QMenu::item:selected { background: {MENU_SELECTED}; }
QMenuBar::item:selected { border-bottom: 3px solid {ACCENT}; }
QPushButton {
    background: {BUTTON}; border: 1px solid {BUTTON_BORDER}; border-radius: 9px; padding: 7px 10px; min-height: 18px;
    font-weight: 600; color: {TEXT};
}
QPushButton:hover { background: {BUTTON_HOVER}; }
QPushButton:disabled { background: {DISABLED}; color: {DISABLED_TEXT}; border: 1px solid {DISABLED_BORDER}; }
QPushButton#primary { background: {ACCENT}; color: {PRIMARY_TEXT}; border: 1px solid {PRIMARY_BORDER}; }
QPushButton#primary:hover { background: {PRIMARY_HOVER}; color: {PRIMARY_HOVER_TEXT}; }
QPushButton#danger { background: {DANGER}; border: 1px solid {DANGER_BORDER}; color: {WHITE}; }
QPushButton#danger:hover { background: {DANGER_HOVER}; }
QPushButton#primary:disabled, QPushButton#danger:disabled {
    background: {DISABLED}; color: {DISABLED_TEXT}; border: 1px solid {DISABLED_BORDER};
}
QLineEdit, QComboBox, QTextEdit, QTableWidget {
    background: {FIELD}; border: 1px solid {FIELD_BORDER}; border-radius: 9px; padding: 6px;
}
QComboBox { padding-right: 22px; }
QTextEdit#sidePanel, QTextEdit#detailBox { background: {CARD}; }
QTextEdit#console { background: {CONSOLE}; }
QScrollArea { border: none; background: transparent; }
QScrollArea > QWidget > QWidget { background: transparent; }
QTableWidget {
    gridline-color: {GRID}; alternate-background-color: {ALTERNATE_ROW}; selection-background-color: {SELECTION};
    selection-color: {WHITE};
}
QHeaderView::section { background: {HEADER}; color: {TEXT}; border: none; padding: 9px; font-weight: 600; }
QTabWidget::pane { border: 1px solid {PANEL_BORDER}; border-radius: 14px; background: {TAB_PANE}; }
QTabBar::tab {
    background: {PANEL}; border: 1px solid {PANEL_BORDER}; padding: 8px 10px; border-top-left-radius: 10px;
    border-top-right-radius: 10px; margin-right: 4px;
}
QTabBar::tab:selected { background: {BUTTON}; }
QProgressBar {
    border: 1px solid {FIELD_BORDER}; border-radius: 9px; background: {FIELD}; text-align: center; min-height: 20px;
}
QProgressBar::chunk { background: {ACCENT}; border-radius: 8px; }
QSplitter::handle { background: {SPLITTER}; width: 8px; }
QSplitter::handle:vertical { height: 8px; }
QSplitter::handle:hover { background: {PANEL_BORDER}; }
QCheckBox { color: {MUTED_TEXT}; spacing: 8px; }
QCheckBox::indicator {
    width: 14px; height: 14px; border: 1px solid {CAPTION_TEXT}; border-radius: 4px; background: {FIELD};
}
QCheckBox::indicator:hover { border: 1px solid {BRAND}; }
QCheckBox::indicator:checked { background: {ACCENT}; border: 1px solid {LAUNCH_BORDER}; }
QCheckBox::indicator:disabled { border: 1px solid {DISABLED_BORDER}; background: {DISABLED}; }
)")) + control_style_rules() +
           with_palette(QStringLiteral(R"(
QPushButton:focus, QPushButton#primary:focus, QPushButton#danger:focus, QPushButton#quickLaunchButton:focus,
QPushButton#quickStopButton:focus {
    border: 2px solid {FOCUS_RING};
}
QLineEdit:focus, QComboBox:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractItemView:focus,
QTabBar::tab:focus {
    border: 2px solid {FOCUS_RING};
}
QPushButton:focus { padding: 6px 9px; }
QPushButton#quickLaunchButton:focus, QPushButton#quickStopButton:focus { padding: 0 17px; }
QLineEdit:focus, QComboBox:focus, QTextEdit:focus, QTableWidget:focus { padding: 5px; }
QComboBox:focus { padding-right: 21px; }
QTabBar::tab:focus { padding: 7px 9px; }
)"));
}

void install_font_fallbacks() {
    // Where "Segoe UI" is missing (Linux), the system's default sans face is about a sixth wider, and
    // captions laid out for Segoe UI wrap or need scroll arrows. DejaVu Sans Condensed comes close to its
    // widths; where neither exists the usual fallback applies.
    if (!QFontDatabase::hasFamily(QStringLiteral("Segoe UI"))) {
        // The substitution belongs to the whole process, not to one window, and code goes on
        // asking for "Segoe UI" by name.
        QFont::insertSubstitutions(QStringLiteral("Segoe UI"), {QStringLiteral("DejaVu Sans Condensed")});
    }
}

void prepare_application_look() {
    install_font_fallbacks();
    // The style made here, until the application replaces it (which deletes it).
    static QPointer<QStyle> fusion;
    if (fusion.isNull() || QApplication::style() != fusion.data()) {
        QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
        QApplication::setStyle(style);
        fusion = style;
    }
    // The theme's base font is the application's: it reaches every widget that sets none of its own, the
    // views a page builds after the window took its sheet included, and it replaces the fonts Qt's
    // platform themes give classes of widgets (Windows: its menu and message fonts for menus, item views,
    // headers, message boxes, tool tips), which would win over a window's font. Setting the application's
    // font clears every class font.
    static const char* const themed_classes[] = {
        "QMenu",
        "QMenuBar",
        "QMenuItem",
        "QMessageBox",
        "QLabel",
        "QTipLabel",
        "QStatusBar",
        "QMdiSubWindowTitleBar",
        "QDockWidgetTitle",
        "QPushButton",
        "QCheckBox",
        "QRadioButton",
        "QToolButton",
        "QAbstractItemView",
        "QListView",
        "QHeaderView",
        "QListBox",
        "QComboMenuItem",
        "QComboLineEdit",
        "QSmallFont",
        "QMiniFont",
    };
    const QFont base = theme_base_font();
    bool differs = QApplication::font() != base;
    for (const char* name : themed_classes) {
        differs = differs || QApplication::font(name) != base;
    }
    if (differs) {
        QApplication::setFont(base);
    }
}

QFont theme_base_font() {
    QFont font(QStringLiteral("Segoe UI"));
    // A pixel size, like the px sizes in the sheet, keeps text in proportion to the fixed paddings
    // and heights there; a point size would vary with the screen's logical DPI.
    font.setPixelSize(11);
    return font;
}

void apply_theme(QWidget& window) {
    // The base font is the window's font, not a rule of the sheet: a font rule reaching every widget
    // would replace the fonts that panel headings and stat values set in code, while a window font only
    // reaches the widgets that set none of their own.
    window.setFont(theme_base_font());
    // Setting a sheet already re-polishes whatever is polished (the window and each child); no second
    // round of polishing is needed on top.
    window.setStyleSheet(theme_style_sheet());
}

// style() is asked for only after setStyleSheet, because that call can replace the widget's style
// object. Unpolish comes first so the old styling is dropped before polish evaluates the rules
// again. These two calls reach this widget alone, not its children.
void apply_style_sheet(QWidget& widget, const QString& sheet) {
    widget.setStyleSheet(sheet);
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
}

QImage draw_app_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in the 96-pixel design's coordinates and scaled, so every size is painted, not resampled.
    painter.scale(size / 96.0, size / 96.0);
    painter.setPen(Qt::NoPen);

    painter.setBrush(colour(palette::ICON_TILE));
    painter.drawRoundedRect(QRectF(8, 8, 80, 80), 24, 24);

    QPainterPath shield;
    shield.moveTo(48, 18);
    shield.cubicTo(60, 22, 69, 24, 76, 28);
    shield.lineTo(76, 47);
    shield.cubicTo(76, 63, 66, 77, 48, 85);
    shield.cubicTo(30, 77, 20, 63, 20, 47);
    shield.lineTo(20, 28);
    shield.cubicTo(27, 24, 36, 22, 48, 18);
    shield.closeSubpath();
    painter.setBrush(colour(palette::ICON_SHIELD));
    painter.drawPath(shield);

    painter.setBrush(colour(palette::ICON_CORE));
    painter.drawRoundedRect(QRectF(30, 30, 36, 36), 12, 12);

    QPen check(colour(palette::ICON_CHECK), 5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(check);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(40, 49), QPointF(47, 56));
    painter.drawLine(QPointF(47, 56), QPointF(60, 40));
    painter.end();
    return image;
}

QIcon create_app_icon() {
    // Painted once per process: the application, the window, the tray and every dialog show it. The image
    // is kept rather than a pixmap, which must not outlive the application object.
    static const QImage painted = draw_app_icon(APP_ICON_SIZE);
    return QIcon(QPixmap::fromImage(painted));
}

}  // namespace tarvenix::shell
