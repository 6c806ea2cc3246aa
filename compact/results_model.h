#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "engine/records.h"

namespace tarvenix::compact {

// The findings table's model: all findings of the latest folder operation, and the rows the kind filter
// and the search keep, in scan order. Each finding's searchable text is lower-cased once when the findings
// arrive, so a keystroke costs one pass of substring tests and one model reset, never a rebuild of table
// items.
class ResultsModel : public QAbstractTableModel {
public:
    explicit ResultsModel(QObject* parent = nullptr);

    // Replaces the findings; every one is visible until the next apply_filter.
    void set_results(std::vector<FileIssue> issues);
    // Keeps the findings of `kind` (none: every kind) whose path text, kind or message contains `search`
    // (trimmed, case-insensitive).
    void apply_filter(std::optional<IssueKind> kind, const QString& search);

    const std::vector<FileIssue>& results() const { return issues_; }
    std::vector<FileIssue> visible_results() const;
    std::size_t visible_count() const { return visible_.size(); }
    // The finding shown in table row `row`.
    const FileIssue& visible_issue(int row) const { return issues_[visible_[static_cast<std::size_t>(row)]]; }
    // The path text of table row `row`, as the table shows it.
    QString path_text(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<FileIssue> issues_;
    std::vector<QString> paths_;     // path text of each finding
    std::vector<QString> haystack_;  // lower-cased path text, kind and message, separated by NUL
    std::vector<std::size_t> visible_;
};

}  // namespace tarvenix::compact
