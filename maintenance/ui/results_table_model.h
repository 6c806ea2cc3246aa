#pragma once

#include <cstddef>
#include <vector>

#include <QAbstractTableModel>

#include "maintenance/results_list.h"

namespace tarvenix::maintenance {

// The results table's model: row N shows item N of the visible list (`filtered_rows`), an index into the
// result list. The view asks only for the rows it paints, so a list of any length costs one reset.
class ResultsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultsTableModel(const ResultList& list, QObject* parent = nullptr);

    // Replaces the visible list; the view is reset in one step.
    void set_visible(std::vector<std::size_t> visible);
    const std::vector<std::size_t>& visible() const { return visible_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ResultList& list_;
    std::vector<std::size_t> visible_;
};

}  // namespace tarvenix::maintenance
