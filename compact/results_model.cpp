#include "compact/results_model.h"

#include "compact/result_filter.h"
#include "maintenance/finding_columns.h"
#include "platform/utf8_path.h"

namespace tarvenix::compact {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsModel::set_results(std::vector<FileIssue> issues) {
    // Views must not read the model while its vectors disagree, so the whole refill happens
    // between the begin and end of the reset.
    beginResetModel();
    issues_ = std::move(issues);
    paths_.clear();
    haystack_.clear();
    paths_.reserve(issues_.size());
    haystack_.reserve(issues_.size());
    visible_.clear();
    visible_.reserve(issues_.size());
    for (std::size_t i = 0; i < issues_.size(); ++i) {
        const FileIssue& issue = issues_[i];
        paths_.push_back(QString::fromStdString(platform::path_for_display(issue.path)));
        haystack_.push_back(search_text(issue));
        visible_.push_back(i);
    }
    endResetModel();
}

void ResultsModel::apply_filter(std::optional<IssueKind> kind, const QString& search) {
    const QString needle = search.trimmed().toLower();
    std::vector<std::size_t> kept;
    kept.reserve(issues_.size());
    for (std::size_t i = 0; i < issues_.size(); ++i) {
        if (kind && issues_[i].kind != *kind) {
            continue;
        }
        if (!needle.isEmpty() && !haystack_[i].contains(needle)) {
            continue;
        }
        kept.push_back(i);
    }
    beginResetModel();
    visible_ = std::move(kept);
    endResetModel();
}

std::vector<FileIssue> ResultsModel::visible_results() const {
    std::vector<FileIssue> rows;
    rows.reserve(visible_.size());
    for (const std::size_t index : visible_) {
        rows.push_back(issues_[index]);
    }
    return rows;
}

QString ResultsModel::path_text(int row) const {
    // No range check: `row` must be from 0 to visible_count() - 1.
    return paths_[visible_[static_cast<std::size_t>(row)]];
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : maintenance::FINDING_COLUMN_COUNT;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    // The row test turns away an index taken before a filter shortened the table.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) {
        return {};
    }
    const std::size_t source = visible_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        // Column 0 comes from the stored path text; the other columns are built from the finding
        // on each request.
        return paths_[source];
    }
    return QString::fromStdString(maintenance::finding_column_text(issues_[source], index.column()));
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const std::string_view header = maintenance::finding_column_header(section);
    // A column without a header text yields an invalid QVariant, which Qt treats as no data.
    return header.empty() ? QVariant()
                          : QVariant(QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size())));
}

}  // namespace tarvenix::compact
