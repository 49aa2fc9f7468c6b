#pragma once
// List models over the core's job list and over the plugins of one job; they
// read the core's data and copy none of it.
#include "harv/core/harv_task_list.h"

#include <QAbstractListModel>

// One row per job of the list: the source path, the hint as tool tip.
class TJobListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TJobListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void SetTaskList(THarvTaskList* list);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A job's line: its video, then its project and its state (waiting, running, failed: why).
    static QString Text(const THarvTask& task);
    // The hint of a job: "Task Id: " + id + line break + "Destination: " + output.
    static QString Hint(const THarvTask& task);

    // The job list's row changes (from the list's host), mapped onto the model's.
    void AboutToInsert(int index) { beginInsertRows({}, index, index); }
    void Inserted() { endInsertRows(); }
    void AboutToRemove(int index) { beginRemoveRows({}, index, index); }
    void Removed() { endRemoveRows(); }
    void AboutToMove(int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); }
    void Moved() { endMoveRows(); }
    // A job's text changed (its output path).
    void Changed(int row);

private:
    THarvTaskList* FList = nullptr;
};

// The plugins of one job in job order, checked when selected.
class TFilterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TFilterListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // Shows the plugins of a job, or none.
    void SetTask(THarvTask* task);
    THarvTask* Task() const { return FTask; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void SetSelected(int row, bool selected);
    // Moves a plugin one place within the job.
    void MovePlugin(int from, int to);

signals:
    void SelectionToggled(int row);

private:
    THarvTask* FTask = nullptr;
};
