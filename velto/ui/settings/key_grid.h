#pragma once
#include "velto/core/key_table.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

namespace velto {

// The key table as a two-column table "Event" / "Key", rows sorted by event
// name. It reads the table itself; nothing is copied.
class KeyTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KeyTableModel(KeyTable& keys, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Event number of a row, and the row of an event.
    int eventAt(int row) const { return rowEvents_.at(size_t(row)); }
    int rowOf(int event) const;
    // Binds the row's event (0 unbinds).
    void bind(int row, TShortCut shortcut);
    // Every binding back to its default.
    void resetAll();

private:
    KeyTable& keys_;
    std::vector<int> rowEvents_;
};

// The grid of the "Key Associations" page: pressing a combination on the
// selected row binds it; Shift, Ctrl or Alt alone do nothing; Escape unbinds.
// Nothing typed is ever edited into a cell.
class KeyGrid : public QTableView {
    Q_OBJECT
public:
    explicit KeyGrid(KeyTableModel* model, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeyTableModel* model_;
};

} // namespace velto
