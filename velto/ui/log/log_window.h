#pragma once
#include "velto/ui/side_windows.h"

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

namespace velto {

class Project;
class TForm1;

// The project's log (ErrorLog) as a list: each row a message, its frame in
// Qt::UserRole. The log stays in the project; the model reads it.
class LogModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LogModel(Project& project, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The log was changed by the core: show it again.
    void reload();
    // The core's log no longer has the rows shown.
    bool stale() const;
    // Deletes the rows (each frees its project log entry).
    void removeRows(QList<int> rows);

private:
    Project& project_;
    int shownRows_ = 0; // the rows the views were told of
};

// The "Log" window: newest entries first, several can be selected; a
// double-click goes to an entry's frame and the "Generic Delete" key deletes
// the selected entries (every entry when none is selected).
class TLogwindow : public QWidget, public SideWindow {
    Q_OBJECT
public:
    explicit TLogwindow(TForm1& mainWindow);

    void Open() override;

    QListView* list() const { return list_; }
    LogModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goToEntry(const QModelIndex& index);
    void deleteSelected();

    TForm1& main_;
    LogModel* model_ = nullptr;
    QListView* list_ = nullptr;
};

} // namespace velto
