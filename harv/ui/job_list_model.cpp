/*
 * Two flat list models read the core's data through pointers and keep no copy of it. TJobListModel
 * shows the jobs of a THarvTaskList; the list's host calls its AboutTo…/…ed pairs so that rows
 * change in step with the list. TFilterListModel shows the plugins of one job, with a check box
 * for each plugin's selected state. Checking a box goes through setData to the plugin and then
 * emits SelectionToggled. A null list or task shows no rows, and any role or row the model does
 * not serve returns an empty QVariant.
 */
#include "harv/ui/job_list_model.h"

void TJobListModel::SetTaskList(THarvTaskList* list)
{
    // Resetting the model makes views drop every row of the old list before the pointer changes.
    beginResetModel();
    FList = list;
    endResetModel();
}

int TJobListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FList ? 0 : FList->Count();
}

QString TJobListModel::Hint(const THarvTask& task)
{
    return QStringLiteral("Task Id: %1\nDestination: %2")
        .arg(task.TaskId())
        .arg(QString::fromStdString(task.OutputFile()));
}

QString TJobListModel::Text(const THarvTask& task)
{
    QString state = QStringLiteral("waiting");
    if (task.Status() == tsRunning) state = QStringLiteral("running");
    else if (task.Status() == tsFailed) {
        // Only the first line of the error is shown, trimmed: "disk full\nat frame 3" becomes
        // "failed: disk full". An empty first line shows plain "failed".
        const QString why = QString::fromStdString(task.ErrorMessage()).section(QLatin1Char('\n'), 0, 0).trimmed();
        state = why.isEmpty() ? QStringLiteral("failed") : QStringLiteral("failed: ") + why;
    }
    // A waiting job reads as "in.mkv", then a new line, then "    → in.mkv.vpj (waiting)".
    return QStringLiteral("%1\n    \u2192 %2 (%3)")
        .arg(QString::fromStdString(task.InputFile()), QString::fromStdString(task.OutputFile()), state);
}

QVariant TJobListModel::data(const QModelIndex& index, int role) const
{
    if (!FList || !index.isValid() || index.row() >= FList->Count()) return {};
    const THarvTask& task = FList->GetItem(index.row());
    switch (role) {
    case Qt::DisplayRole: return Text(task);
    case Qt::ToolTipRole: return Hint(task);
    default: return {};
    }
}

void TJobListModel::Changed(int row)
{
    const QModelIndex i = index(row);
    // One row is marked as changed with no roles listed, so views re-read all of its roles.
    emit dataChanged(i, i);
}

void TFilterListModel::SetTask(THarvTask* task)
{
    beginResetModel();
    FTask = task;
    endResetModel();
}

int TFilterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FTask ? 0 : FTask->Count();
}

QVariant TFilterListModel::data(const QModelIndex& index, int role) const
{
    if (!FTask || !index.isValid() || index.row() >= FTask->Count()) return {};
    const THarvPlugin& plugin = FTask->GetItem(index.row());
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(plugin.GetName());
    case Qt::CheckStateRole: return plugin.Selected() ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

bool TFilterListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!FTask || !index.isValid() || role != Qt::CheckStateRole) return false;
    // Only a value equal to Qt::Checked selects the plugin; any other value unselects it.
    SetSelected(index.row(), value.toInt() == Qt::Checked);
    // The signal is sent after the plugin's state has already changed.
    emit SelectionToggled(index.row());
    return true;
}

Qt::ItemFlags TFilterListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid row is checkable, so clicking a box reaches setData with CheckStateRole.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void TFilterListModel::SetSelected(int row, bool selected)
{
    if (!FTask || row < 0 || row >= FTask->Count()) return;
    FTask->GetItem(row).SetSelected(selected);
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void TFilterListModel::MovePlugin(int from, int to)
{
    // An out-of-range index, or a move to the same row, changes nothing.
    if (!FTask || from == to || from < 0 || to < 0 || from >= FTask->Count() || to >= FTask->Count()) return;
    // beginMoveRows names the row the item will land before, counted in the old numbering. Moving
    // row 2 down to 3 therefore passes 4.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    FTask->MovePlugin(from, to);
    endMoveRows();
}
