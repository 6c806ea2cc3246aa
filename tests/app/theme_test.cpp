#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/palette.h"
#include "app/shell/theme.h"
#include "gui_test_support.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
namespace {

QRgb rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xffffff;
}

TEST(Theme, RulesComeInTheirOrder) {
    const QString sheet = theme_style_sheet();
    // The header takes the common panel look first and its gradient after, so the gradient wins.
    const qsizetype common = sheet.indexOf("QFrame#sidebar, QFrame#panel, QFrame#heroPanel");
    const qsizetype gradient = sheet.indexOf("QFrame#heroPanel {");
    ASSERT_GE(common, 0);
    ASSERT_GE(gradient, 0);
    EXPECT_LT(common, gradient);
    EXPECT_LT(sheet.indexOf("QMenuBar::item:selected, QMenu::item:selected"),
              sheet.indexOf("QMenuBar::item:selected {"));
    EXPECT_LT(sheet.indexOf("QPushButton {"), sheet.indexOf("QPushButton#primary {"));
}

TEST(Theme, ButtonsArePaintedInTheirColours) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* disabled = new QPushButton("Disabled", &host);
    disabled->setEnabled(false);
    auto* primary = new QPushButton("Primary", &host);
    primary->setObjectName("primary");
    auto* danger = new QPushButton("Danger", &host);
    danger->setObjectName("danger");
    layout->addWidget(disabled);
    layout->addWidget(primary);
    layout->addWidget(danger);
    apply_theme(host);
    host.resize(240, 200);
    host.ensurePolished();
    layout->activate();

    struct Case {
        QPushButton* button;
        QRgb background;
    };
    for (const Case& c : {Case{disabled, 0x132332}, Case{primary, 0x22c79a}, Case{danger, 0xc34f4f}}) {
        const QImage image = c.button->grab().toImage();
        // Just inside the top edge, clear of the rounded corners and the centred text.
        EXPECT_EQ(rgb(image, image.width() / 2, 3), c.background) << c.button->text().toStdString();
    }
}

TEST(Theme, WindowCarriesTheSheet) {
    WindowUnderTest t;
    EXPECT_EQ(t.window->styleSheet(), theme_style_sheet());
}

TEST(Theme, IconIsTheDrawnShield) {
    const QIcon icon = create_app_icon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(96, 96).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(96, 96));
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);   // transparent outside the rounded square
    EXPECT_EQ(rgb(image, 12, 48), 0x0f2234u);  // rounded square
    EXPECT_EQ(rgb(image, 48, 25), 0x22c79au);  // shield, above the inner square
    EXPECT_EQ(rgb(image, 48, 34), 0x0b1720u);  // inner square, clear of the check mark
    EXPECT_EQ(rgb(image, 47, 55), 0x97e4ffu);  // the check mark's corner
}

// The installed icons are painted at each size from the same drawing: the same marks at the same places,
// scaled, and nothing drawn outside the rounded square.
TEST(Theme, IconIsPaintedAtEverySizeFromTheSameDrawing) {
    for (const int size : {16, 24, 32, 48, 96, 256, 512}) {
        SCOPED_TRACE(size);
        const QImage image = draw_app_icon(size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        const auto at = [&](double x, double y) {
            return rgb(image, static_cast<int>(x * size / 96), static_cast<int>(y * size / 96));
        };
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0);
        if (size >= 32) {  // below that, anti-aliasing blends the thin bands
            EXPECT_EQ(at(12, 48), 0x0f2234u);
            EXPECT_EQ(at(48, 24), 0x22c79au);
            EXPECT_EQ(at(48, 34), 0x0b1720u);
        }
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

}  // namespace
}  // namespace tarvenix::test

namespace tarvenix::test {
namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(std::string_view a, std::string_view b) {
    const double la = luminance(QColor(QString::fromLatin1(a.data(), static_cast<qsizetype>(a.size()))));
    const double lb = luminance(QColor(QString::fromLatin1(b.data(), static_cast<qsizetype>(b.size()))));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each text colour of the palette on the backgrounds the sheet paints it on.
TEST(Theme, TextColoursOfThePaletteAreReadableOnTheirBackgrounds) {
    namespace p = shell::palette;
    struct Pair {
        std::string_view text;
        std::string_view background;
        const char* where;
    };
    const Pair pairs[] = {
        {p::TEXT, p::SURFACE, "text on the window"},
        {p::TEXT, p::PANEL, "text on a panel, menus and tooltips"},
        {p::TEXT, p::CARD, "detail card values"},
        {p::TEXT, p::FIELD, "fields"},
        {p::TEXT, p::CONSOLE, "the console"},
        {p::TEXT, p::BUTTON, "buttons"},
        {p::TEXT, p::BUTTON_HOVER, "buttons under the pointer"},
        {p::TEXT, p::HEADER, "table headers"},
        {p::TEXT, p::MENU_SELECTED, "the selected menu entry"},
        {p::WHITE, p::SELECTION, "selected table rows"},
        {p::WHITE, p::DANGER, "danger buttons"},
        {p::PRIMARY_TEXT, p::ACCENT, "primary buttons"},
        {p::PRIMARY_HOVER_TEXT, p::PRIMARY_HOVER, "primary buttons under the pointer"},
        {p::BRAND, p::PANEL, "brand and values"},
        {p::BRAND, p::CHIP, "the mode chip"},
        {p::MUTED_TEXT, p::PANEL, "subtitles and check boxes"},
        {p::MUTED_TEXT, p::SURFACE, "check boxes on the window"},
        {p::CAPTION_TEXT, p::CARD, "detail card captions"},
        {p::STATUS_TEXT, p::PANEL, "the status line"},
        {p::IDENTITY_WELCOME, p::IDENTITY_TOP, "the identity welcome"},
        {p::IDENTITY_CAPTION, p::CARD, "identity captions"},
        {p::LAUNCH_TEXT, p::LAUNCH_START, "the quick launch button"},
        {p::CAPTION_TEXT, p::PANEL, "disabled menu entries"},
    };
    for (const Pair& pair : pairs) {
        EXPECT_GE(contrast(pair.text, pair.background), 4.5)
            << pair.where << ": " << pair.text << " on " << pair.background << " is "
            << contrast(pair.text, pair.background) << " : 1";
    }
}

// Marks that are not text but must be told from what surrounds them: 3 : 1 at the least.
TEST(Theme, FocusRingAndScrollHandlesStandOut) {
    namespace p = shell::palette;
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {p::FOCUS_RING, p::PANEL},           {p::FOCUS_RING, p::SURFACE},
        {p::FOCUS_RING, p::BUTTON},          {p::FOCUS_RING, p::FIELD},
        {p::SCROLL_HANDLE, p::SCROLL_TRACK}, {p::SCROLL_HANDLE_HOVER, p::SCROLL_TRACK},
    };
    for (const auto& [mark, background] : pairs) {
        EXPECT_GE(contrast(mark, background), 3.0) << mark << " on " << background;
    }
}

TEST(Theme, SheetNamesOnlyColoursOfThePalette) {
    const QString sheet = theme_style_sheet();
    // Every name in braces was replaced; the literals that remain are the palette's.
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("\\{[A-Z_]+\\}"))));
    QStringList values;
    for (const shell::palette::Colour& colour : shell::palette::COLOURS) {
        values << QString::fromLatin1(colour.hex.data(), static_cast<qsizetype>(colour.hex.size()));
    }
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("#[0-9a-fA-F]{6}")).globalMatch(sheet);
    while (it.hasNext()) {
        const QString found = it.next().captured(0);
        EXPECT_TRUE(values.contains(found.toLower())) << found.toStdString();
    }
}

// The focus shows on every kind of widget that takes it: its border turns to the focus ring's colour.
TEST(Theme, EveryFocusableKindShowsTheFocusRing) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* other = new QPushButton("Other", &host);
    layout->addWidget(other);
    QList<QWidget*> kinds = {new QPushButton("Button", &host),
                             new QPushButton("Primary", &host),
                             new QLineEdit("text", &host),
                             new QTextEdit("text", &host),
                             new QTableWidget(2, 2, &host),
                             new QCheckBox("Check", &host),
                             new QComboBox(&host),
                             new QListWidget(&host)};
    kinds[1]->setObjectName("primary");
    for (QWidget* kind : kinds) {
        layout->addWidget(kind);
    }
    apply_theme(host);
    host.resize(400, 900);
    host.show();
    host.activateWindow();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    const QRgb ring = QColor(QString::fromLatin1(shell::palette::FOCUS_RING.data())).rgb() & 0xffffff;
    const auto ring_pixels = [ring](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += (image.pixel(x, y) & 0xffffff) == ring ? 1 : 0;
            }
        }
        return count;
    };
    for (QWidget* kind : kinds) {
        other->setFocus();
        QApplication::processEvents();
        const int unfocused = ring_pixels(kind);
        kind->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(kind->hasFocus()) << kind->metaObject()->className();
        EXPECT_GE(ring_pixels(kind), unfocused + 20) << kind->metaObject()->className();
    }
}

TEST(Theme, ScrollBarsAreDark) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* box = new QTextEdit(&host);
    box->setPlainText(QString("line\n").repeated(200));
    layout->addWidget(box);
    apply_theme(host);
    host.resize(300, 200);
    host.show();
    QApplication::processEvents();
    QScrollBar* bar = box->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QImage image = bar->grab().toImage();
    // The track, below the handle, and the handle itself are of the palette's dark colours.
    const QColor track = image.pixelColor(image.width() / 2, image.height() - 3);
    EXPECT_LT(track.lightness(), 60) << track.name().toStdString();
    EXPECT_EQ(track.name(), QString::fromLatin1(shell::palette::SCROLL_TRACK.data()));
    const QColor handle = image.pixelColor(image.width() / 2, 10);
    EXPECT_EQ(handle.name(), QString::fromLatin1(shell::palette::SCROLL_HANDLE.data()));
}

}  // namespace
}  // namespace tarvenix::test
