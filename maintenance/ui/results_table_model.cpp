/*
 * Presents a filtered part of a result list to a Qt table view without copying the findings. A
 * cell's row is looked up in visible_, the number found there selects the finding in list_, and
 * the column selects the text. The list is held by reference, so it has to outlive the model, and
 * when it changes, the indexes need replacing through set_visible before the view reads again.
 */
#include "maintenance/ui/results_table_model.h"

#include "app/shell/paths.h"
#include "maintenance/finding_columns.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;

ResultsTableModel::ResultsTableModel(const ResultList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

void ResultsTableModel::set_visible(std::vector<std::size_t> visible) {
    // The swap has to sit between the two reset calls, so that attached views drop indexes and
    // selections that refer to the old rows.
    beginResetModel();
    visible_ = std::move(visible);
    endResetModel();
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FINDING_COLUMN_COUNT;
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    // The tooltip repeats the cell text, so a text too long for its column can still be read in
    // full.
    if (!index.isValid() || index.row() >= static_cast<int>(visible_.size()) ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    // Texts are made only for the rows the view paints.
    const FileIssue& issue = list_.issue(visible_[static_cast<std::size_t>(index.row())]);
    if (index.column() == 0) {
        return path_to_qstring(issue.path);
    }
    return QString::fromStdString(finding_column_text(issue, index.column()));
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        // Row headers fall to the base class, which numbers them from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const std::string_view header = finding_column_header(section);
    return header.empty() ? QVariant()
                          : QVariant(QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size())));
}

Qt::ItemFlags ResultsTableModel::flags(const QModelIndex& index) const {
    // Selectable, never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace tarvenix::maintenance
