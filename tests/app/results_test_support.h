#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QUrl>

#include "engine/records.h"
#include "maintenance/ui/results_page.h"
#include "security/ui/quarantine_page.h"

namespace tarvenix::test {

using namespace tarvenix::maintenance;
using namespace tarvenix::security;

// Catches what open_path hands to the desktop while it lives, so tests see the opened path and no file
// manager starts.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;

    QStringList paths;

public slots:
    void open(const QUrl& url);
};

// The texts of one column of the results table, top to bottom.
QStringList results_column(const ResultsPage& page, int column);
// Makes `row` of the results table the current, selected row, as a click would.
void select_result_row(const ResultsPage& page, int row);
// Selects the given rows of the quarantine table in the order given, as control-clicks would.
void select_quarantine_rows(const QuarantinePage& page, const std::vector<int>& rows);

// A ZIP archive with one empty stored entry "a.txt": valid, and small enough to write by hand.
std::string valid_zip_bytes();

}  // namespace tarvenix::test
