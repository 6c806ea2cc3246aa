#include "maintenance/ui/results_table_model.h"

#include "app/shell/paths.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;

namespace {

constexpr int COLUMN_COUNT = 4;

}  // namespace

ResultsTableModel::ResultsTableModel(const ResultList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

void ResultsTableModel::set_visible(std::vector<std::size_t> visible) {
    beginResetModel();
    visible_ = std::move(visible);
    endResetModel();
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(visible_.size()) ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    // Texts are made only for the rows the view paints.
    const FileIssue& issue = list_.issue(visible_[static_cast<std::size_t>(index.row())]);
    switch (index.column()) {
        case 0:
            return path_to_qstring(issue.path);
        case 1:
            return QString::fromStdString(issue.kind);
        case 2:
            return issue.repairable ? QStringLiteral("Yes") : QStringLiteral("No");
        case 3:
            return QString::fromStdString(issue.message);
        default:
            return {};
    }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case 0:
            return QStringLiteral("Path");
        case 1:
            return QStringLiteral("Issue Type");
        case 2:
            return QStringLiteral("Auto Repair");
        case 3:
            return QStringLiteral("Details");
        default:
            return {};
    }
}

Qt::ItemFlags ResultsTableModel::flags(const QModelIndex& index) const {
    // Selectable, never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace tarvenix::maintenance
