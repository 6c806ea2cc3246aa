// The compact window as an operator sees it: both tabs at the default and the minimum size with long
// paths and 1,000 findings, its message boxes and its file dialog, walked by the layout check.
#include <gtest/gtest.h>

#include <utility>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "compact_test_support.h"
#include "support/layout/layout_check.h"

namespace tarvenix::compact {
namespace {

namespace fs = std::filesystem;
using test::check_layout;
using test::for_each_tab_state;
using test::LayoutCheckOptions;
using testing::ensure_application;
using testing::RecordingOpener;
using testing::RecordingPrompt;

// Six rounds of the loop take the 131-character start to 197: each adds 11, and after five the
// path is at 186, still short of 190. The spaces in the folder names give a text place to wrap,
// the length forces it to be cut or scrolled.
QString long_folder() {
    QString folder = QStringLiteral(
        "/home/operator/Customer Projects 2026/Northwind Regional Office/Finance and Accounting "
        "Department/Quarterly Reconciliation Archives");
    while (folder.size() < 190) {
        folder += QStringLiteral("/Sub folder");
    }
    return folder;
}

// Builds findings in memory; the paths need not exist. Indexes divisible by three become ZIP
// findings, so a count of 1000 gives 334 ZIP rows and 666 read errors, mixed from the first rows
// on. The index in the file name keeps the paths distinct.
std::vector<FileIssue> long_findings(int count) {
    std::vector<FileIssue> findings;
    const std::string folder = long_folder().toStdString();
    for (int i = 0; i < count; ++i) {
        const bool zip = i % 3 == 0;
        findings.push_back({folder + "/supplier-invoice-" + std::to_string(i) + (zip ? ".zip" : ".dat"),
                            zip ? IssueKind::ZipCorruption : IssueKind::ReadError,
                            zip ? "The ZIP archive is corrupted at entry: Invoices/2026/statement.pdf"
                                : "Permission denied while reading the file",
                            zip});
    }
    return findings;
}

// The findings table has room for 8 rows at the default size and 3 at the least at the minimum size.
LayoutCheckOptions compact_options(int min_table_rows = 0) {
    LayoutCheckOptions options;
    options.own_background_names = {QStringLiteral("mode_label")};
    options.min_table_rows = min_table_rows;
    return options;
}

// Uses EXPECT, not ASSERT, so a bad state is reported and the caller goes on to the next tab, size
// or box. `where` is what tells those states apart in the output.
void expect_sound(QWidget& top, const LayoutCheckOptions& options, const QString& where) {
    const QStringList problems = check_layout(top, options);
    EXPECT_TRUE(problems.isEmpty()) << where.toStdString() << ":\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
}

struct FilledCompactWindow {
    FilledCompactWindow() {
        // Qt needs the application object before any widget exists. The window is therefore a
        // pointer filled in here, not a direct member, which would be built before this body runs.
        ensure_application();
        app = std::make_unique<CompactRepairApp>(CompactServices{&prompt, &opener, nullptr});
        for (const char* name : {"target_edit", "report_edit", "backup_edit"}) {
            app->findChild<QLineEdit*>(QLatin1String(name))->setText(long_folder() + QStringLiteral("/x"));
        }
        app->handle_results(long_findings(1000), 25000, 3);
        app->show();
        // Runs the layout and show events that are still queued, so that a check made right after
        // construction measures final geometry.
        QApplication::processEvents();
    }
    RecordingPrompt prompt;
    RecordingOpener opener;
    // Declared last so that it is destroyed first: the window holds pointers to `prompt` and
    // `opener`.
    std::unique_ptr<CompactRepairApp> app;
};

TEST(CompactLayout, BothTabsAreSoundAtTheDefaultAndTheMinimumSize) {
    FilledCompactWindow t;
    CompactRepairApp& w = *t.app;
    // Pins the minimum itself. Without this, raising it would make the small-size pass below
    // easier and nobody would notice.
    EXPECT_EQ(w.minimumSize(), QSize(1220, 780));
    for (const auto& [size, rows] : {std::pair{QSize(1440, 920), 8}, std::pair{w.minimumSize(), 3}}) {
        w.resize(size);
        QApplication::processEvents();
        // Counted afresh for each size. A walk that visited no tab would report no problems and
        // pass, so the count of two below proves that both tabs were checked.
        int visited = 0;
        for_each_tab_state(w, [&](const QString& where) {
            ++visited;
            expect_sound(w, compact_options(rows),
                         QStringLiteral("%1x%2, %3").arg(size.width()).arg(size.height()).arg(where));
        });
        EXPECT_EQ(visited, 2);
    }
}

TEST(CompactLayout, MessageBoxesAreReadable) {
    FilledCompactWindow t;
    const struct {
        QMessageBox::Icon icon;
        const char* text;
    } shown[] = {
        {QMessageBox::Information, "Nu exista rezultate de exportat."},
        {QMessageBox::Warning, "Calea selectata nu mai exista."},
        {QMessageBox::Critical, "Permission denied: /home/operator/Customer Projects 2026/report.txt"},
        {QMessageBox::Question, "O operatiune este deja in desfasurare."},
    };
    for (const auto& each : shown) {
        // The window is the parent, so its style sheet also applies to the box. The box is shown
        // and not executed, because a modal loop would block the test.
        auto box = shell::build_message_box(t.app.get(), each.icon, QString::fromUtf8(each.text));
        box->show();
        QApplication::processEvents();
        expect_sound(*box, {}, QString::fromUtf8(each.text));
        box->hide();
    }
}

TEST(CompactLayout, FileDialogKeepsItsLabels) {
    FilledCompactWindow t;
    QFileDialog dialog(t.app.get(), QStringLiteral("Export CSV"), QDir::tempPath());
    // A native dialog has no Qt widgets to walk, so Qt's own has to be chosen before the dialog is
    // shown.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QApplication::processEvents();
    // Qt lays its own dialog out; what the window's sheet can break is whether its texts can be read.
    QStringList unreadable;
    // The problems are sorted by their wording, so these two phrases must stay in step with the
    // texts check_layout produces.
    for (const QString& problem : check_layout(dialog)) {
        if (problem.contains(QStringLiteral("hard to read")) ||
            problem.contains(QStringLiteral("own background"))) {
            unreadable << problem;
        }
    }
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(QStringLiteral("\n")).toStdString();
    int labels = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Adds one for a label that is on screen and has text. Hidden or empty labels add nothing,
        // so an unreadable-text check that met no labels cannot pass unnoticed.
        labels += label->isVisible() && !label->text().isEmpty() ? 1 : 0;
    }
    EXPECT_GE(labels, 2);  // "Look in:", "File name:", "Files of type:"
}

}  // namespace
}  // namespace tarvenix::compact
