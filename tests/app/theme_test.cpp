#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/palette.h"
#include "app/shell/theme.h"
#include "gui_test_support.h"
#include "support/gui/results_probe.h"
#include "support/temp_dir.h"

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

// The text colours whose values the product's look fixes although they read below 4.5 : 1 on their
// background. Each stays on this list only while it is in the palette's pairs and still below.
struct KeptPair {
    std::string_view text_name;
    std::string_view background_name;
};
constexpr KeptPair KEPT_BELOW_MINIMUM[] = {
    {"DISABLED_TEXT", "DISABLED"},             // disabled buttons (4.1 : 1)
    {"WHITE", "ALERT_PRIMARY_HOVER"},          // the alerts' emphasised button under the pointer (4.2)
    {"ALERT_SUBTITLE", "ALERT_PRIMARY"},       // alert subtitles where the hero's gradient ends (4.3)
    {"WHITE", "CONFIRM_DANGER"},               // the quarantine confirmation's danger button (4.2)
    {"WHITE", "CONFIRM_DANGER_HOVER"},         // the same under the pointer (3.3)
    {"TEXT", "MANAGER_DANGER"},                // the Blocked Hosts Manager's danger button (4.1)
    {"COMPACT_WHITE", "COMPACT_ACCENT"},       // the compact window's action buttons (2.3)
    {"COMPACT_WHITE", "COMPACT_ACCENT_DARK"},  // the same pressed (4.3)
};

bool kept_below_minimum(const shell::palette::TextPair& pair) {
    return std::any_of(
        std::begin(KEPT_BELOW_MINIMUM), std::end(KEPT_BELOW_MINIMUM), [&](const KeptPair& kept) {
            return kept.text_name == pair.text_name && kept.background_name == pair.background_name;
        });
}

// Every text colour of the palette on every background it is painted on, the dialogs', the coloured rows'
// and the compact window's included.
TEST(Theme, EveryTextPairOfThePaletteIsReadable) {
    for (const shell::palette::TextPair& pair : shell::palette::TEXT_PAIRS) {
        const double ratio = contrast(pair.text, pair.background);
        if (kept_below_minimum(pair)) {
            EXPECT_LT(ratio, 4.5) << pair.text_name << " on " << pair.background_name
                                  << " reads well now: take it off the kept list";
            continue;
        }
        EXPECT_GE(ratio, 4.5) << pair.where << ": " << pair.text_name << " (" << pair.text << ") on "
                              << pair.background_name << " (" << pair.background << ") is " << ratio
                              << " : 1";
    }
    for (const KeptPair& kept : KEPT_BELOW_MINIMUM) {
        const bool listed = std::any_of(shell::palette::TEXT_PAIRS.begin(), shell::palette::TEXT_PAIRS.end(),
                                        [&](const shell::palette::TextPair& pair) {
                                            return kept.text_name == pair.text_name &&
                                                   kept.background_name == pair.background_name;
                                        });
        EXPECT_TRUE(listed) << kept.text_name << " on " << kept.background_name
                            << " is no pair of the palette";
    }
}

// A colour named as text (…_TEXT, subtitles, captions, values, the compact window's ink) is checked on
// at least one background.
TEST(Theme, EveryTextColourOfThePaletteHasABackground) {
    const QRegularExpression text_name(QStringLiteral(
        "(^TEXT$|_TEXT$|SUBTITLE$|CAPTION$|_VALUE$|^COMPACT_(INK|MUTED|SAGE|GOLD|LOG_FG|WHITE)$)"));
    for (const shell::palette::Colour& colour : shell::palette::COLOURS) {
        const QString name =
            QString::fromLatin1(colour.name.data(), static_cast<qsizetype>(colour.name.size()));
        if (!text_name.match(name).hasMatch()) {
            continue;
        }
        const bool paired =
            std::any_of(shell::palette::TEXT_PAIRS.begin(), shell::palette::TEXT_PAIRS.end(),
                        [&](const shell::palette::TextPair& pair) { return pair.text_name == colour.name; });
        EXPECT_TRUE(paired) << colour.name << " is checked on no background";
    }
}

// Colour literals (hexadecimal, rgb()/rgba(), QColor(r, g, b)) in the product's sources outside the
// palette, as "path:line: literal".
std::vector<std::string> colour_literals_outside_palette(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    static const std::regex literal(
        R"re((^|[^&\w])#([0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3})\b|\brgba?\s*\(|\bQColor\s*\(\s*\d)re");
    const fs::path palette = fs::path("app") / "shell" / "palette.h";
    std::vector<std::string> found;
    for (const char* folder :
         {"app", "cli", "compact", "engine", "maintenance", "network", "platform", "security", "systools"}) {
        if (!fs::exists(root / folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            const fs::path relative = entry.path().lexically_relative(root);
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h") ||
                relative == palette) {
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (std::regex_search(line, match, literal)) {
                    found.push_back(relative.generic_string() + ":" + std::to_string(number) + ": " +
                                    match.str(0));
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(Theme, ColourLiteralsAreFoundOutsideThePalette) {
    TempDir tree;
    const auto write = [&](const std::string& path, const std::string& text) {
        std::filesystem::create_directories((tree.path() / path).parent_path());
        std::ofstream(tree.path() / path) << text;
    };
    write("app/shell/palette.h", "inline constexpr std::string_view TEXT = \"#eef5fb\";\n");
    write("systools/ui/view.cpp",
          "#include \"systools/ui/view.h\"\n#define SIZE 4\nsetStyleSheet(\"color: #fff;\");\n"
          "QColor(12, 34, 56);\nQStringLiteral(\"background: rgba(7, 18, 28, 0.5)\");\n"
          "const auto html = \"&#160; #ff00ff80\";\n");
    write("compact/style.cpp", "sheet(\"{COMPACT_INK}\");\n");
    EXPECT_EQ(
        colour_literals_outside_palette(tree.path()),
        (std::vector<std::string>{"systools/ui/view.cpp:3:  #fff", "systools/ui/view.cpp:4: QColor(1",
                                  "systools/ui/view.cpp:5: rgba(", "systools/ui/view.cpp:6:  #ff00ff80"}));
}

// Every colour the product paints comes from the one palette: no other source file spells one.
TEST(Theme, NoColourLiteralOutsideThePalette) {
    std::string found;
    for (const std::string& each : colour_literals_outside_palette(TARVENIX_SOURCE_DIR)) {
        found += each + "\n";
    }
    EXPECT_EQ(found, "");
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
