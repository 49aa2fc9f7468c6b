/*
 * Shows one progress entry per running job in a fixed-size window and passes the user's choices to
 * a TProgressActions owner. CreateProgress adds a TProgressListing, resizes the window and, for
 * the first entry, centres and shows it. UpdateProgress refreshes an entry's bar, status text and
 * tooltip, and DestroyProgress removes the entry and hides the window once none remain. All
 * entries share the form's single context menu: PopupMenuFor records the task id and syncs the
 * check marks before it opens, and the menu handlers act on that recorded id.
 */
#include "harv/ui/progress_form.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Base sizes at 96 dpi; fitHeight multiplies EntryHeight by the entry count, so it must agree with
// the fixed height each entry sets.
constexpr int EntryWidth = 414, EntryHeight = 60; // room for the title and a line of text

// Sizes are given at 96 dots per inch.
int scaled(const QWidget* w, int pixels) { return pixels * w->logicalDpiY() / 96; }

QString q(const std::string& s) { return QString::fromStdString(s); }

// Menu captions paired with the numbers sent to SetTaskPriority; PopupMenuFor checks an item by
// this number, not by its position.
const struct {
    const char* caption;
    int priority;
} priorityItems[] = {{"Higher", 4}, {"Normal", 3}, {"Lower", 2}, {"Lowest", 1}, {"Idle", 0}};

} // namespace

TProgressListing::TProgressListing(TProgressForm* parentForm, int taskId, const std::string& projectType,
                                   const std::string& inputFile, const std::string& outputFile, int frameCount)
    : QGroupBox(parentForm), FParentForm(parentForm), FTaskId(taskId), FFrameCount(frameCount),
      FProjectType(q(projectType)), FInputFile(q(inputFile)), FOutputFile(q(outputFile))
{
    setObjectName(QStringLiteral("Task%1").arg(taskId));
    setTitle(QStringLiteral("Task #%1: %2").arg(taskId).arg(FOutputFile));
    setFixedHeight(scaled(this, EntryHeight));
    setMinimumWidth(scaled(this, EntryWidth));
    setToolTip(QStringLiteral("Initializing"));
    FBar = new QProgressBar(this);
    // The range ends at the last frame index, frameCount-1; std::max keeps it at 0 for a zero or
    // negative count so the range is never inverted.
    FBar->setRange(0, std::max(0, frameCount - 1));
    FBar->setValue(0);
    FBar->setTextVisible(false);
    FStatus = new QLabel(QStringLiteral("Starting"), this);
    FStatus->setObjectName(QStringLiteral("ProgressText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(scaled(this, 8), scaled(this, 15), scaled(this, 8), scaled(this, 4));
    layout->addWidget(FBar, 1);
    layout->addWidget(FStatus);
}

void TProgressListing::Update(const THarvProgressUpdate& report)
{
    // The last four values go through one multi-argument arg call, which fills %5 to %8 in a
    // single pass.
    setToolTip(QStringLiteral("Task #%1\nType: %2\nFrame: %3/%4\nElapsed: %5\nRemaining: %6\nInput: %7\nOutput: %8")
                   .arg(FTaskId)
                   .arg(FProjectType)
                   .arg(report.CurrentFrame)
                   .arg(FFrameCount)
                   .arg(TProgressForm::TimeText(report.ElapsedTime), TProgressForm::TimeText(report.RemainingTime),
                        FInputFile, FOutputFile));
    // Clamped so a report past the range still draws, e.g. frame 100 of 100 sets the bar to 99;
    // the percent below uses 64 bits so CurrentFrame*100 cannot overflow, and zero frames gives
    // 0%.
    FBar->setValue(std::clamp(report.CurrentFrame, FBar->minimum(), FBar->maximum()));
    // Frames done, percent, speed and time left.
    const int percent = FFrameCount > 0 ? int(int64_t(report.CurrentFrame) * 100 / FFrameCount) : 0;
    // ElapsedTime is in milliseconds; 500 frames in 20000 ms gives "25.0" fps, and "-" is shown
    // before any time has passed.
    const double seconds = report.ElapsedTime / 1000.0;
    const QString speed = seconds > 0 ? QString::number(report.CurrentFrame / seconds, 'f', 1) : QStringLiteral("-");
    FStatus->setText(QStringLiteral("%1/%2, %3%, %4 fps, %5 left")
                        .arg(report.CurrentFrame)
                        .arg(FFrameCount)
                        .arg(percent)
                        .arg(speed, TProgressForm::TimeText(report.RemainingTime)));
}

void TProgressListing::contextMenuEvent(QContextMenuEvent* event)
{
    // Every entry opens the same menu, so PopupMenuFor first points it at this task.
    FParentForm->PopupMenuFor(FTaskId)->popup(event->globalPos());
}

TProgressForm::TProgressForm(TProgressActions& actions) : FActions(actions)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Velto Metrics Collector"));
    // A top-level window whose size is set only by fitHeight; the hint asks for a non-resizable
    // frame on Windows.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FEntries = new QVBoxLayout;
    FEntries->setContentsMargins(4, 4, 4, 0);
    FEntries->setSpacing(0);
    layout->addLayout(FEntries);
    FBottomPanel = new QWidget(this);
    auto* bottom = new QHBoxLayout(FBottomPanel);
    bottom->addStretch();
    FCancelButton = new QPushButton(QStringLiteral("&Cancel"), FBottomPanel);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    bottom->addWidget(FCancelButton);
    bottom->addStretch();
    layout->addWidget(FBottomPanel);
    connect(FCancelButton, &QPushButton::clicked, this, &TProgressForm::cancelAllClicked);
    // The cancel key of the window.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, FCancelButton,
            &QPushButton::click);

    FPopupMenu = new QMenu(this);
    FCloseWhenDoneItem = FPopupMenu->addAction(QStringLiteral("Close when done"));
    FCloseWhenDoneItem->setCheckable(true);
    FLaunchItem = FPopupMenu->addAction(QStringLiteral("Launch Velto"));
    FLaunchItem->setCheckable(true);
    FPopupMenu->addSeparator();
    QMenu* priority = FPopupMenu->addMenu(QStringLiteral("Priority"));
    FPriorityItems = new QActionGroup(this);
    for (const auto& item : priorityItems) {
        QAction* action = priority->addAction(QString::fromLatin1(item.caption));
        action->setCheckable(true);
        action->setData(item.priority);
        FPriorityItems->addAction(action);
    }
    FCancelItem = FPopupMenu->addAction(QStringLiteral("Cancel"));
    // Close-when-done and launch are options for the whole window, so these handlers ignore
    // FPopupTaskId.
    connect(FCloseWhenDoneItem, &QAction::triggered, this, [this](bool on) { FActions.SetCloseWhenDone(on); });
    connect(FLaunchItem, &QAction::triggered, this, [this](bool on) { FActions.SetLaunchWhenDone(on); });
    // Priority goes to the task whose entry opened the menu, using the number stored in the item's
    // data.
    connect(FPriorityItems, &QActionGroup::triggered, this,
            [this](QAction* item) { FActions.SetTaskPriority(FPopupTaskId, item->data().toInt()); });
    connect(FCancelItem, &QAction::triggered, this, [this] {
        // The id is copied before the question, so the task cancelled is the one the menu opened
        // for even if FPopupTaskId changes meanwhile.
        const int id = FPopupTaskId;
        if (FActions.AskYesNo("Do you really want to cancel this job?")) FActions.CancelTask(id);
    });
    // With no entries yet, this sizes the window to the bottom panel alone.
    fitHeight();
}

TProgressForm::~TProgressForm() = default;

QString TProgressForm::TimeText(uint32_t milliseconds)
{
    // Wraps at one day: 90061000 ms is 90061 s, which mod 86400 leaves 3661 s and shows as
    // 01:01:01.
    const uint32_t seconds = milliseconds / 1000 % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TProgressListing* TProgressForm::Entry(int id) const
{
    // A linear search by task id; null when no entry matches.
    auto it = std::find_if(FProgressList.begin(), FProgressList.end(), [id](auto* e) { return e->TaskId() == id; });
    return it == FProgressList.end() ? nullptr : *it;
}

void TProgressForm::CreateProgress(int id, const std::string& projectType, const std::string& inputFile,
                                   const std::string& outputFile, int frameCount)
{
    // Ids must be unique because every later lookup goes through Entry, which returns only the
    // first match.
    if (Entry(id)) throw std::runtime_error("Duplicate progress id (" + std::to_string(id) + ")");
    auto* entry = new TProgressListing(this, id, projectType, inputFile, outputFile, frameCount);
    FProgressList.push_back(entry);
    FEntries->addWidget(entry);
    entry->show();
    fitHeight();
    // Only the first entry positions and shows the window; later entries only make it taller.
    if (FProgressList.size() == 1) {
        // Centres on FCentreOn only while that window is visible, otherwise on the screen's
        // available area.
        const QWidget* centre = FCentreOn && FCentreOn->isVisible() ? FCentreOn : nullptr;
        const QRect area = centre ? centre->frameGeometry() : screen()->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
        show();
    }
}

void TProgressForm::UpdateProgress(int id, const THarvProgressUpdate& report)
{
    // An unknown id is ignored here, whereas DestroyProgress throws for one.
    if (TProgressListing* entry = Entry(id)) entry->Update(report);
}

void TProgressForm::DestroyProgress(int id)
{
    TProgressListing* entry = Entry(id);
    if (!entry) throw std::runtime_error("No matching progress id (" + std::to_string(id) + ")");
    // Erased from the list before deletion, so fitHeight counts only the remaining entries and no
    // lookup can reach the deleted widget.
    FProgressList.erase(std::find(FProgressList.begin(), FProgressList.end(), entry));
    FEntries->removeWidget(entry);
    delete entry;
    // Closes the shared menu when it is open for this task, so its actions no longer point at an
    // id with no entry.
    if (FPopupMenu->isVisible() && FPopupTaskId == id) FPopupMenu->close();
    fitHeight();
    // Losing the last entry is the only thing that hides the window, since closeEvent ignores the
    // close.
    if (FProgressList.empty()) hide();
}

void TProgressForm::fitHeight()
{
    // The client height is the bottom panel plus one entry height per entry.
    const int entries = int(FProgressList.size()) * scaled(this, EntryHeight);
    // Example at 96 dpi with two entries: height is 4 + 120 + the panel's hint height, and width
    // is 414 + 8.
    const int height = FEntries->contentsMargins().top() + entries + FBottomPanel->sizeHint().height();
    setFixedSize(scaled(this, EntryWidth) + 8, height);
    // Activated now so the new fixed size is applied at once.
    layout()->activate();
}

QMenu* TProgressForm::PopupMenuFor(int id)
{
    // Must run before the menu pops up, because the priority and cancel handlers read
    // FPopupTaskId.
    FPopupTaskId = id;
    FCloseWhenDoneItem->setChecked(FActions.CloseWhenDoneChecked());
    FLaunchItem->setChecked(FActions.LaunchWhenDoneChecked());
    const int priority = FActions.TaskPriority(id);
    // Checks the item whose data equals the task's priority; a priority outside 0 to 4 leaves no
    // item checked.
    for (QAction* item : FPriorityItems->actions()) item->setChecked(item->data().toInt() == priority);
    return FPopupMenu;
}

void TProgressForm::cancelAllClicked()
{
    // Reached from the button, from Escape through the shortcut, and from the window's close
    // button.
    if (FActions.AskYesNo("Do you really want to cancel all jobs in progress?")) FActions.CancelAllTasks();
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    // The window never closes itself: it goes when its last entry goes.
    event->ignore();
    cancelAllClicked();
}
