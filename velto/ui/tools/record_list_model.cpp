/*
 * Implements the row model and the selection link. The model keeps its own row count, rows_, and
 * changes it only between Qt's begin/end calls, so views never see a count that was not announced.
 * SelectionLink listens to the view's selection model and pushes user changes into the core. A
 * model reset makes it pull the core's flags back into the view, and busy_ stops one direction
 * from re-triggering the other.
 */
#include "velto/ui/tools/record_list_model.h"

#include <QAbstractItemView>

namespace velto {

RecordListModel::RecordListModel(std::function<int()> count, std::function<std::string(int)> text, QObject* parent)
    : QAbstractListModel(parent), count_(std::move(count)), text_(std::move(text)), rows_(count_())
{
}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    // Both counts are checked because rows_ can exceed the core's count between a core deletion
    // and refresh(). Such rows return nothing instead of asking text_ for a missing entry.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ || index.row() >= count_()) return {};
    return QString::fromStdString(text_(index.row()));
}

void RecordListModel::insertRow(int row, const std::function<void()>& insert)
{
    beginInsertRows({}, row, row);
    // While changing_ is set, refresh() calls made by core notices during insert() return at once,
    // so the row is announced only once.
    changing_ = true;
    insert();
    changing_ = false;
    rows_ = count_();
    endInsertRows();
}

void RecordListModel::removeRow(int row, const std::function<void()>& remove)
{
    beginRemoveRows({}, row, row);
    changing_ = true;
    remove();
    changing_ = false;
    rows_ = count_();
    endRemoveRows();
}

void RecordListModel::refresh()
{
    if (changing_) return; // a notice from inside our own announced change
    // For example, if the views know 4 rows and the core has 5, the model resets. If both have 4,
    // rows 0..3 are re-read through dataChanged.
    if (rows_ != count_()) {
        beginResetModel();
        rows_ = count_();
        endResetModel();
    } else if (rows_ > 0) {
        emit dataChanged(index(0), index(rows_ - 1), {Qt::DisplayRole});
    }
}

void RecordListModel::reset()
{
    beginResetModel();
    rows_ = count_();
    endResetModel();
}

SelectionLink::SelectionLink(QAbstractItemView* view, Core core) : QObject(view), view_(view), core_(std::move(core))
{
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { push(); });
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { push(); });
    // A reset drops the view's selection, so the core's flags are copied back in.
    connect(view->model(), &QAbstractItemModel::modelReset, this, [this] { pull(); });
}

void SelectionLink::pull()
{
    if (busy_) return;
    busy_ = true;
    QAbstractItemModel* model = view_->model();
    const int rows = model->rowCount();
    QItemSelection selection;
    // Each run of consecutive selected rows becomes one range. For example, flags on rows 1, 2, 3
    // and 6 give the ranges 1–3 and 6–6.
    for (int row = 0; row < rows;) {
        if (!core_.selected(row)) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < rows && core_.selected(row)) ++row;
        selection.select(model->index(first, 0), model->index(row - 1, 0));
    }
    QItemSelectionModel* sm = view_->selectionModel();
    // This select and setCurrentIndex fire the signals that call push(); busy_ makes those calls
    // return.
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
    const int current = core_.current();
    if (current >= 0 && current < rows) {
        // NoUpdate moves the current row without altering the selection just built.
        sm->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
        view_->scrollTo(model->index(current, 0));
    }
    busy_ = false;
}

void SelectionLink::push()
{
    if (busy_) return;
    busy_ = true;
    QItemSelectionModel* sm = view_->selectionModel();
    const int rows = view_->model()->rowCount();
    // Every flag is cleared before the selected rows are set, so rows deselected in the view lose
    // their flag. With no current index, the core's current becomes -1.
    for (int row = 0; row < rows; ++row) core_.setSelected(row, false);
    for (const QModelIndex& index : sm->selectedRows()) core_.setSelected(index.row(), true);
    core_.setCurrent(sm->currentIndex().isValid() ? sm->currentIndex().row() : -1);
    busy_ = false;
}

} // namespace velto
