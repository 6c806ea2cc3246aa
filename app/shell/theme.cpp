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

namespace tarvenix::shell {

QString theme_style_sheet() {
    return QStringLiteral(R"(
QWidget { background: #0b1520; color: #eef5fb; }
QMainWindow { background: #081019; }
QLabel, QCheckBox, QRadioButton { background: transparent; }
QFrame#sidebar, QFrame#panel, QFrame#heroPanel {
    background: #102131; border: 1px solid #22394d; border-radius: 18px;
}
QFrame#detailCard { background: #0d1a26; border: 1px solid #264056; border-radius: 10px; }
QFrame#internetStatusCard {
    background: rgba(7, 18, 28, 0.78); border: 1px solid #294961; border-radius: 14px;
}
QFrame#heroPanel {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #10293d, stop:1 #15324b);
}
QLabel#brand { font-size: 24px; font-weight: 700; color: #97e4ff; }
QFrame#identityPanel {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #11283d, stop:1 #1a3f5d);
    border: 1px solid #366b8f; border-radius: 18px;
}
QFrame#identityInfoCard {
    background: rgba(7, 18, 28, 0.82); border: 1px solid #2d536f; border-radius: 14px;
}
QLabel#identityWelcome { color: #8fd7f1; font-size: 10px; font-weight: 700; letter-spacing: 1px; }
QLabel#identityCaption { color: #7ea7c3; font-size: 10px; font-weight: 600; }
QLabel#identityValue { color: #97e4ff; font-size: 11px; font-weight: 700; }
QFrame#quickActionPanel { background: transparent; border: none; border-radius: 0px; }
QPushButton#quickLaunchButton {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #12b88c, stop:0.55 #1fd5a6, stop:1 #72f0d0);
    color: #041017; border: 1px solid #9af6df; border-radius: 16px; padding: 0 18px; margin-top: 2px;
    min-height: 56px; font-size: 12px; font-weight: 800; letter-spacing: 0.3px; text-align: center;
}
QPushButton#quickLaunchButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #17c697, stop:0.55 #2ae0b2, stop:1 #84f7da);
    border: 1px solid #b8fced;
}
QPushButton#quickLaunchButton:pressed { background: #11a780; padding-top: 1px; }
QPushButton#quickStopButton {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #b84654, stop:0.55 #da5f70, stop:1 #ff96a0);
    color: #fffdfd; border: 1px solid #ffc3c9; border-radius: 16px; padding: 0 18px; margin-top: 2px;
    min-height: 56px; font-size: 12px; font-weight: 800; letter-spacing: 0.3px; text-align: center;
}
QPushButton#quickStopButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ca5261, stop:0.55 #ea7081, stop:1 #ffabb3);
    border: 1px solid #ffd3d7;
}
QPushButton#quickStopButton:pressed { background: #a5404e; padding-top: 1px; }
QLabel#subtitle, QLabel#desc, QLabel#detail, QLabel#muted { color: #91a6b9; }
QLabel#hero { font-size: 22px; font-weight: 700; }
QLabel#internetStatusLabel { color: #eef5fb; font-size: 12px; font-weight: 700; letter-spacing: 0.2px; }
QLabel#internetStatusDot {
    min-width: 12px; max-width: 12px; min-height: 12px; max-height: 12px; border-radius: 6px;
    background: #7f96ab; border: 1px solid #b6c4cf;
}
QLabel#chip { background: #16354a; color: #97e4ff; border-radius: 12px; padding: 6px 10px; font-weight: 700; }
QLabel#status { font-size: 14px; font-weight: 700; color: #2bd7aa; }
QLabel#detailCaption { color: #7f96ab; font-size: 10px; font-weight: 600; }
QLabel#detailValue { color: #eef5fb; font-size: 11px; font-weight: 600; }
QMenuBar, QMenu { background: #102131; color: #eef5fb; border: 1px solid #22394d; }
QMenuBar { spacing: 4px; padding: 2px 8px 1px 8px; }
QMenuBar::item {
    background: transparent; padding: 8px 10px 9px 10px; margin: 0 4px; border-bottom: 3px solid #264056;
}
QMenuBar::item:selected, QMenu::item:selected { background: #1a3952; }
QMenuBar::item:selected { border-bottom: 3px solid #22c79a; }
QPushButton {
    background: #17334a; border: 1px solid #284a64; border-radius: 9px; padding: 7px 10px; min-height: 18px;
    font-weight: 600; color: #eef5fb;
}
QPushButton:hover { background: #224662; }
QPushButton:disabled { background: #132332; color: #6e8498; border: 1px solid #20384a; }
QPushButton#primary { background: #22c79a; color: #0b1720; border: 1px solid #1eb58d; }
QPushButton#primary:hover { background: #1aad85; color: #08131a; }
QPushButton#danger { background: #c34f4f; border: 1px solid #b24545; color: #ffffff; }
QPushButton#danger:hover { background: #a94040; }
QPushButton#primary:disabled, QPushButton#danger:disabled {
    background: #132332; color: #6e8498; border: 1px solid #20384a;
}
QLineEdit, QComboBox, QTextEdit, QTableWidget {
    background: #09141f; border: 1px solid #264056; border-radius: 9px; padding: 6px;
}
QComboBox { padding-right: 22px; }
QTextEdit#sidePanel, QTextEdit#detailBox { background: #0d1a26; }
QTextEdit#console { background: #071019; }
QScrollArea { border: none; background: transparent; }
QScrollArea > QWidget > QWidget { background: transparent; }
QTableWidget {
    gridline-color: #1f3446; alternate-background-color: #0d1b28; selection-background-color: #1e5a79;
    selection-color: #ffffff;
}
QHeaderView::section { background: #12283a; color: #eef5fb; border: none; padding: 9px; font-weight: 600; }
QTabWidget::pane { border: 1px solid #22394d; border-radius: 14px; background: #0d1722; }
QTabBar::tab {
    background: #102131; border: 1px solid #22394d; padding: 8px 10px; border-top-left-radius: 10px;
    border-top-right-radius: 10px; margin-right: 4px;
}
QTabBar::tab:selected { background: #17334a; }
QProgressBar {
    border: 1px solid #264056; border-radius: 9px; background: #09141f; text-align: center; min-height: 20px;
}
QProgressBar::chunk { background: #22c79a; border-radius: 8px; }
QSplitter::handle { background: #152737; width: 8px; }
QSplitter::handle:vertical { height: 8px; }
QSplitter::handle:hover { background: #22394d; }
QCheckBox { color: #91a6b9; spacing: 8px; }
QCheckBox::indicator {
    width: 14px; height: 14px; border: 1px solid #7f96ab; border-radius: 4px; background: #09141f;
}
QCheckBox::indicator:hover { border: 1px solid #97e4ff; }
QCheckBox::indicator:checked { background: #22c79a; border: 1px solid #9af6df; }
QCheckBox::indicator:disabled { border: 1px solid #20384a; background: #132332; }
)");
}

void install_font_fallbacks() {
    // Where "Segoe UI" is missing (Linux), the system's default sans face is about a sixth wider, and
    // captions laid out for Segoe UI wrap or need scroll arrows. DejaVu Sans Condensed comes close to its
    // widths; where neither exists the usual fallback applies.
    if (!QFontDatabase::hasFamily(QStringLiteral("Segoe UI"))) {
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

    painter.setBrush(QColor(QStringLiteral("#0f2234")));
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
    painter.setBrush(QColor(QStringLiteral("#22c79a")));
    painter.drawPath(shield);

    painter.setBrush(QColor(QStringLiteral("#0b1720")));
    painter.drawRoundedRect(QRectF(30, 30, 36, 36), 12, 12);

    QPen check(QColor(QStringLiteral("#97e4ff")), 5, Qt::SolidLine, Qt::RoundCap);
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
