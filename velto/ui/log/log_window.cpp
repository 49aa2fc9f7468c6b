/*
 * Shows the project's ErrorLog in a list window. LogModel reads entries straight from the project,
 * and TLogwindow connects the main window's signals to it. The model keeps shownRows_, the row
 * count the views were last told of, so stale() can detect a log changed by the core and reload()
 * resyncs it with a full reset. A new message reloads the model and opens the window; each drawn
 * frame reloads only when the model is stale; opening a project reloads; closing one reloads and
 * hides the window. A double-click jumps to the entry's frame, and the Generic Delete key removes
 * rows through the model.
 */
#include "velto/ui/log/log_window.h"

#include "velto/ui/key_hook.h"
#include "velto/ui/main_window.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velto {

LogModel::LogModel(Project& project, QObject* parent) : QAbstractListModel(parent), project_(project) {}

// The count comes from shownRows_, not from the live log, so views keep the size they were last
// told of until the next reload or removal.
int LogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

QVariant LogModel::data(const QModelIndex& index, int role) const
{
    // A row past the live log's end yields an empty value. This covers the gap between a change in
    // the core and the next reload.
    if (!index.isValid() || index.row() >= project_.ErrorLog.Count()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(project_.ErrorLog.Text(index.row()));
    if (role == Qt::UserRole) return project_.ErrorLog[index.row()];
    return {};
}

void LogModel::reload()
{
    beginResetModel();
    shownRows_ = project_.ErrorLog.Count();
    endResetModel();
}

bool LogModel::stale() const { return shownRows_ != project_.ErrorLog.Count(); }

void LogModel::removeRows(QList<int> rows)
{
    // Rows are deleted from the highest down, so the indices still waiting stay valid; rows {2, 5}
    // delete 5 first, then 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        // Skips any row outside the shown count or the live log.
        if (row < 0 || row >= rowCount() || row >= project_.ErrorLog.Count()) continue;
        beginRemoveRows({}, row, row);
        project_.ErrorLog.Delete(row);
        // shownRows_ drops with each deletion, so stale() stays false after the view has been told
        // of it.
        --shownRows_;
        endRemoveRows();
    }
}

TLogwindow::TLogwindow(TForm1& mainWindow) : QWidget(&mainWindow, Qt::Window), main_(mainWindow)
{
    setObjectName(QStringLiteral("Logwindow"));
    setWindowTitle(QStringLiteral("Log"));
    model_ = new LogModel(main_.project(), this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("LogList"));
    list_->setModel(model_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    // The filter on the list lets eventFilter see the delete key before the list view handles it.
    list_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    resize(360, 260);

    connect(list_, &QListView::doubleClicked, this, &TLogwindow::goToEntry);
    // AddLogMessage shows the window; the other changes of the log
    // (DeleteLogMessage, ClearLog, opening and closing) end with a redraw.
    connect(&main_, &TForm1::logMessageAdded, this, [this] {
        model_->reload();
        Open();
    });
    connect(&main_, &TForm1::frameDrawn, this, [this] {
        if (model_->stale()) model_->reload();
    });
    connect(&main_, &TForm1::projectOpened, model_, &LogModel::reload);
    connect(&main_, &TForm1::projectClosed, this, [this] {
        model_->reload();
        hide();
    });
}

void TLogwindow::Open()
{
    show();
    raise();
}

void TLogwindow::goToEntry(const QModelIndex& index)
{
    // An entry's frame is only usable while a project is open.
    if (!index.isValid() || !main_.project().FFileOpen) return;
    main_.editor().GoToFrame(index.data(Qt::UserRole).toInt());
}

void TLogwindow::deleteSelected()
{
    // With nothing selected, every row is selected first, so the delete clears the whole log.
    if (!list_->selectionModel()->hasSelection()) list_->selectAll();
    QList<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.append(index.row());
    model_->removeRows(rows);
}

bool TLogwindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const TShortCut shortcut = ShortCutFromQtKey(key->key(), key->modifiers());
        // The key is split into key byte and modifier bits the same way the shortcut hook does,
        // then matched against the key table's keGenericDelete entry.
        if (main_.keys().Matches(keGenericDelete, shortcut & 0xFF, TShortCut(shortcut & ModifierMask))) {
            deleteSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velto
