#pragma once
// The progress window: one entry per running job, stacked from the top; the
// window grows and shrinks with them and is shown exactly while it has any.
#include "harv/core/frame_get_thread.h"

#include <QGroupBox>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class QActionGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// What the progress window asks of the main window.
class TProgressActions {
public:
    virtual ~TProgressActions() = default;
    virtual bool CloseWhenDoneChecked() const = 0;
    virtual void SetCloseWhenDone(bool checked) = 0;
    virtual bool LaunchWhenDoneChecked() const = 0;
    virtual void SetLaunchWhenDone(bool checked) = 0;
    virtual int TaskPriority(int taskId) const = 0;
    virtual void SetTaskPriority(int taskId, int priority) = 0;
    virtual bool AskYesNo(const std::string& question) = 0;
    virtual void CancelTask(int taskId) = 0;
    virtual void CancelAllTasks() = 0;
};

class TProgressForm;

// The entry of one running job: a group box with a bar and a hint.
class TProgressListing : public QGroupBox {
    Q_OBJECT
public:
    TProgressListing(TProgressForm* parentForm, int taskId, const std::string& projectType, const std::string& inputFile,
                     const std::string& outputFile, int frameCount);
    void Update(const THarvProgressUpdate& report);

    int TaskId() const { return FTaskId; }
    QProgressBar* Bar() const { return FBar; }
    // Frames done, percent, speed and time left, beside the bar.
    QLabel* Status() const { return FStatus; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TProgressForm* FParentForm;
    int FTaskId;
    int FFrameCount;
    QString FProjectType, FInputFile, FOutputFile;
    QProgressBar* FBar;
    QLabel* FStatus;
};

class TProgressForm : public QWidget {
    Q_OBJECT
public:
    // Without a parent: a window of its own, with its own task-bar entry.
    explicit TProgressForm(TProgressActions& actions);
    ~TProgressForm() override;

    // Raises "Duplicate progress id (%d)".
    void CreateProgress(int id, const std::string& projectType, const std::string& inputFile,
                        const std::string& outputFile, int frameCount);
    void UpdateProgress(int id, const THarvProgressUpdate& report);
    // Raises "No matching progress id (%d)".
    void DestroyProgress(int id);

    // The window shown centred on this one when the first entry comes.
    void SetCentreOn(QWidget* window) { FCentreOn = window; }
    int EntryCount() const { return int(FProgressList.size()); }
    TProgressListing* Entry(int id) const;
    // The entry pop-up menu as it opens for a job (tests open it through this).
    QMenu* PopupMenuFor(int id);
    QAction* LaunchItem() const { return FLaunchItem; }
    QAction* CancelItem() const { return FCancelItem; }
    QActionGroup* PriorityItems() const { return FPriorityItems; }

    // "Task #1" hint text pieces: milliseconds as a time of day "hh:nn:ss".
    static QString TimeText(uint32_t milliseconds);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cancelAllClicked();
    void fitHeight();
    friend class TProgressListing;

    TProgressActions& FActions;
    std::vector<TProgressListing*> FProgressList; // owned as child widgets
    QVBoxLayout* FEntries;
    QWidget* FBottomPanel;
    QPushButton* FCancelButton;
    QMenu* FPopupMenu;
    QAction* FCloseWhenDoneItem;
    QAction* FLaunchItem;
    QActionGroup* FPriorityItems;
    QAction* FCancelItem;
    int FPopupTaskId = -1;
    QWidget* FCentreOn = nullptr;
};
