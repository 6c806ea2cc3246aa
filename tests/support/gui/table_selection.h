#pragma once

#include <vector>

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace tarvenix::test {

// Selects whole rows of `table` in the order given, as control-clicks would; the last one is current.
inline void select_rows(QAbstractItemView& table, const std::vector<int>& rows) {
    table.clearSelection();
    for (const int row : rows) {
        table.selectionModel()->setCurrentIndex(table.model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

}  // namespace tarvenix::test
