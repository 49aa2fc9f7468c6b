/*
 * KeyTableModel presents the shared KeyTable as rows of event description and shortcut text, and
 * KeyGrid is the view that turns key presses on the current row into bindings. The model keeps a
 * row-to-event mapping sorted by description and writes every change straight into the KeyTable.
 * KeyGrid sends every KeyPress to keyPressEvent, which calls bind or unbinds, and the model's
 * dataChanged repaints the Key column.
 */
#include "velto/ui/settings/key_grid.h"

#include "velto/ui/key_hook.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <numeric>

namespace velto {

KeyTableModel::KeyTableModel(KeyTable& keys, QObject* parent) : QAbstractTableModel(parent), keys_(keys)
{
    // rowEvents_ maps rows to event numbers. It is filled with 0..Count-1 and then stable-sorted
    // by description, so equal descriptions keep event order. For example, descriptions "Save",
    // "Open", "Next" for events 0, 1, 2 give rows [1, 2, 0].
    rowEvents_.resize(size_t(keys_.Count()));
    std::iota(rowEvents_.begin(), rowEvents_.end(), 0);
    std::stable_sort(rowEvents_.begin(), rowEvents_.end(),
                     [this](int a, int b) { return keys_.Description(a) < keys_.Description(b); });
}

int KeyTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so the children of any valid index have no rows.
    return parent.isValid() ? 0 : int(rowEvents_.size());
}

int KeyTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant KeyTableModel::data(const QModelIndex& index, int role) const
{
    // Only display text is served, and a row past the end yields an empty QVariant, so eventAt's
    // at() never sees it.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const int event = eventAt(index.row());
    const std::string text = index.column() == 0 ? keys_.Description(event) : ShortCutToText(keys_.ShortCut(event));
    return QString::fromStdString(text);
}

QVariant KeyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return section == 0 ? QStringLiteral("Event") : QStringLiteral("Key");
}

int KeyTableModel::rowOf(int event) const
{
    // This is a linear search over the mapping and returns -1 for an event that has no row.
    const auto it = std::find(rowEvents_.begin(), rowEvents_.end(), event);
    return it == rowEvents_.end() ? -1 : int(it - rowEvents_.begin());
}

void KeyTableModel::bind(int row, TShortCut shortcut)
{
    if (row < 0 || row >= rowCount()) return;
    keys_.SetShortCut(eventAt(row), shortcut);
    // Only the Key cell of this row changed.
    emit dataChanged(index(row, 1), index(row, 1));
}

void KeyTableModel::resetAll()
{
    keys_.ResetToDefaults();
    // Defaults may change any binding, so the whole Key column is reported.
    emit dataChanged(index(0, 1), index(rowCount() - 1, 1));
}

KeyGrid::KeyGrid(KeyTableModel* model, QWidget* parent) : QTableView(parent), model_(model)
{
    setObjectName(QStringLiteral("KeyGrid"));
    setModel(model);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Tab must reach keyPressEvent as a bindable key, not move between cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The row height is the font height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

bool KeyGrid::event(QEvent* event)
{
    // Tab and Backtab are bindable keys too: keep them from moving the focus,
    // and keep application shortcuts from taking a combination being bound.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // Every key, arrows included, becomes a binding here, so the current row is not changed from
    // the keyboard.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QTableView::event(event);
}

void KeyGrid::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    // With no current row, the press is swallowed and nothing is bound.
    if (row < 0) return;
    switch (event->key()) {
    // A modifier pressed alone is ignored, so the user can hold Ctrl or Shift before pressing the
    // real key.
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
        return;
    case Qt::Key_Escape:
        model_->bind(row, 0);
        return;
    default:
        break;
    }
    const TShortCut shortcut = ShortCutFromQtKey(event->key(), event->modifiers());
    // The binding is stored only when the low byte of the converted shortcut is non-zero;
    // otherwise the press changes nothing.
    if (shortcut & 0xFF) model_->bind(row, shortcut);
}

} // namespace velto
