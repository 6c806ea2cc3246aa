#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

#include "app/shell/theme.h"
#include "gui_test_support.h"
#include "support/gui/results_probe.h"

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

// Windows starts a program with its own style, which draws the system's light scroll bars and table
// corner, and with fonts of its own for menu bars, item views and headers, which win over a window's font.
// A themed window takes the one style and its base font reaches those widgets as well.
TEST(Theme, WindowTakesItsStyleAndFontOverThePlatforms) {
    QApplication::setStyle(QStringLiteral("Windows"));
    const QFont platform_font(QStringLiteral("Courier"), 15);
    for (const char* name : {"QMenuBar", "QAbstractItemView", "QHeaderView"}) {
        QApplication::setFont(platform_font, name);
    }
    WindowUnderTest t;
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));

    t.window->show();
    ASSERT_TRUE(t.window->show_page(QStringLiteral("results")));
    QApplication::processEvents();
    QTableView* table = ResultsProbe(*t.window).widgets().results;
    ASSERT_NE(table, nullptr);
    const QFont base = theme_base_font();
    struct Case {
        const char* what;
        QWidget* widget;
    };
    for (const Case& c : {Case{"menu bar", t.window->menuBar()}, Case{"results table", table},
                          Case{"table header", table->horizontalHeader()}}) {
        EXPECT_EQ(c.widget->font().family(), base.family()) << c.what;
        EXPECT_EQ(c.widget->font().pixelSize(), base.pixelSize()) << c.what;
    }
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
