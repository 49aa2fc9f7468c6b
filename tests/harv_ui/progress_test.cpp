// Runs started from the window: progress entries, cancelling, and closing
// while jobs run.
#include "tests/harv/harv_test_support.h"
#include "harv_ui_support.h"

#include "common/text_file.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace harv_ui_test;

namespace {

// Holds two jobs that may run at the same time, with the task list's clock set to a GateClock.
// Tests wait until both workers wait at the gate, check the running state, then Open it.
struct TwoJobs {
    Folder folder;
    Collector c{folder, "Version=22\nMaxJobs=2\n"};
    std::shared_ptr<GateClock> gate = std::make_shared<GateClock>();
    std::string a, b;

    TwoJobs()
    {
        a = folder.Video("a.mkv");
        b = folder.Video("b.mkv");
        c.Form->TaskList().SetClock(gate->AsClock(gate));
        c.Form->AddFiles({QString::fromStdString(a), QString::fromStdString(b)});
        // TFM is MT-safe: both jobs run at once.
        for (int i = 0; i < 2; ++i) c.Form->TaskList().GetItem(i).GetItem(3).SetSelected(true);
    }
    // The body runs before the members are destroyed, so the gate opens while the Collector still
    // exists. A failed assertion therefore cannot leave workers waiting.
    ~TwoJobs() { gate->Open(); }
    int id(int job) { return c.Form->TaskList().GetItem(job).TaskId(); }
};

} // namespace

TEST(Progress, TwoRunningJobsStackTheirEntriesAndTheWindowShrinksAsTheyEnd)
{
    TwoJobs t;
    TProgressForm& progress = t.c.Form->ProgressForm();
    // The height with no entries is the base that the entry heights are measured against.
    const int emptyHeight = progress.height();
    const int first = t.id(0), second = t.id(1);
    QTest::keyClick(t.c.Form->JobList, Qt::Key_S);
    // Both workers are waiting at the gate, so both entries exist before anything is checked.
    ASSERT_TRUE(t.gate->WaitForWaiting(2));
    EXPECT_FALSE(t.c.Form->isVisible());
    EXPECT_TRUE(progress.isVisible());
    ASSERT_EQ(progress.EntryCount(), 2);
    TProgressListing* top = progress.Entry(first);
    TProgressListing* below = progress.Entry(second);
    ASSERT_TRUE(top && below);
    EXPECT_LT(top->y(), below->y());
    EXPECT_EQ(top->title().toStdString(), "Task #" + std::to_string(first) + ": " + t.a + ".vpj");
    EXPECT_EQ(top->toolTip(), QStringLiteral("Initializing"));
    EXPECT_EQ(top->Bar()->maximum(), 29);
    const int twoHeight = progress.height();
    const int entryHeight = top->height(); // the entries go when their jobs end
    // Each entry adds exactly its own height to the window.
    EXPECT_EQ(twoHeight - emptyHeight, 2 * entryHeight);

    // The first report (frame 0) reaches the entry through the window's queue.
    t.gate->Open();
    bool shrunk = false;
    QElapsedTimer timer;
    timer.start();
    // Pumps the task list's events and Qt's events for up to 60 s while workers run. Whenever one
    // entry is left, the window must be one entry shorter and still shown.
    while (t.c.Form->TaskList().RunningThreads() > 0 && timer.elapsed() < 60000) {
        t.c.Form->TaskList().WaitForEvents(20);
        QCoreApplication::processEvents();
        if (progress.EntryCount() == 1) {
            shrunk = true;
            EXPECT_EQ(progress.height(), twoHeight - entryHeight);
            EXPECT_TRUE(progress.isVisible());
        }
    }
    Settle();
    // If the two jobs ended between two passes, the one-entry state is never seen. That is
    // allowed, as long as no entry is left.
    EXPECT_TRUE(shrunk || progress.EntryCount() == 0);
    EXPECT_EQ(progress.EntryCount(), 0);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.height(), emptyHeight);
    EXPECT_TRUE(t.c.Form->isVisible());
    // Both projects written, both jobs gone from the list.
    EXPECT_EQ(t.c.Form->TaskList().Count(), 0);
    EXPECT_NE(vshared::readTextFile(t.a + ".vpj").find("[VELTO V2]"), std::string::npos);
    EXPECT_NE(vshared::readTextFile(t.b + ".vpj").find("SAVEDBY=Velto Metrics Collector 8.11"), std::string::npos);
    EXPECT_TRUE(t.c.Prompt.errors().empty());
}

namespace {

// Every action does nothing and answers false or 0, so a progress form can be built and tested on
// its own.
struct NoActions : TProgressActions {
    bool CloseWhenDoneChecked() const override { return false; }
    void SetCloseWhenDone(bool) override {}
    bool LaunchWhenDoneChecked() const override { return false; }
    void SetLaunchWhenDone(bool) override {}
    int TaskPriority(int) const override { return 0; }
    void SetTaskPriority(int, int) override {}
    bool AskYesNo(const std::string&) override { return false; }
    void CancelTask(int) override {}
    void CancelAllTasks() override {}
};

} // namespace

TEST(Progress, TheEntryHintTellsFrameTimesAndFiles)
{
    NoActions actions;
    TProgressForm form(actions);
    form.CreateProgress(4, "TFM, TDecimate", "/v/in.mkv", "/v/in.mkv.vpj", 600);
    // A second entry with an id already in use throws.
    EXPECT_THROW(form.CreateProgress(4, "TFM", "a", "b", 1), std::runtime_error);
    THarvProgressUpdate report;
    report.CurrentFrame = 96;
    report.ElapsedTime = 4000;
    // The times are in milliseconds: 4000 is 4 s, and 3723000 is 1 h 2 min 3 s.
    report.RemainingTime = 3723000;
    form.UpdateProgress(4, report);
    form.UpdateProgress(5, report); // no entry: nothing happens
    EXPECT_EQ(form.Entry(4)->toolTip(), QStringLiteral("Task #4\nType: TFM, TDecimate\nFrame: 96/600\nElapsed: "
                                                       "00:00:04\nRemaining: 01:02:03\nInput: /v/in.mkv\nOutput: "
                                                       "/v/in.mkv.vpj"));
    EXPECT_EQ(form.Entry(4)->Bar()->value(), 96);
    // Beside the bar: frames done, percent, speed and time left.
    EXPECT_EQ(form.Entry(4)->Status()->text(), QStringLiteral("96/600, 16%, 24.0 fps, 01:02:03 left"));
    try {
        form.DestroyProgress(9);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No matching progress id (9)");
    }
    form.DestroyProgress(4);
    // With its only entry gone, the window is not visible.
    EXPECT_FALSE(form.isVisible());
}

// TimeText takes milliseconds and drops the remainder. 3723999 gives 01:02:03, and a whole day
// wraps to zero, so 86461000 gives 00:01:01.
TEST(Progress, TimesAreShownAsTimesOfDay)
{
    EXPECT_EQ(TProgressForm::TimeText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(TProgressForm::TimeText(3723999), QStringLiteral("01:02:03"));
    EXPECT_EQ(TProgressForm::TimeText(86400000 + 61000), QStringLiteral("00:01:01"));
}

TEST(Progress, CancellingOneJobFromItsEntryLeavesItFailedAndWritesNothing)
{
    TwoJobs t;
    const int first = t.id(0);
    t.c.Form->StartAction->trigger();
    ASSERT_TRUE(t.gate->WaitForWaiting(2));
    TProgressForm& progress = t.c.Form->ProgressForm();

    // The menu shows the main window's boxes and the job's priority.
    t.c.Form->LaunchWhenDoneBox->setChecked(false);
    QMenu* menu = progress.PopupMenuFor(first);
    QAction *cancel = progress.CancelItem(), *launch = progress.LaunchItem(), *normal = nullptr;
    ASSERT_TRUE(menu->actions().contains(cancel) && menu->actions().contains(launch));
    for (QAction* p : progress.PriorityItems()->actions())
        if (p->data().toInt() == 3) normal = p;
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->text(), QStringLiteral("Normal"));
    EXPECT_FALSE(launch->isChecked());
    // No priority was set for the job, so it has the default, 1.
    EXPECT_EQ(t.c.Form->TaskPriority(first), 1); // the default priority "Lowest"
    normal->trigger();
    EXPECT_EQ(t.c.Form->TaskPriority(first), 3);

    // The first cancel gets No and leaves the job running. The second gets Yes and cancels it.
    t.c.Prompt.answerNo();
    cancel->trigger();
    t.c.Prompt.answerYes();
    cancel->trigger();
    EXPECT_EQ(t.c.Prompt.records().back().text, "Do you really want to cancel this job?");
    t.gate->Open();
    // Opening the gate lets b finish and lets a see its cancel. The loop runs until nothing is
    // left running.
    ASSERT_TRUE(RunUntilIdle(*t.c.Form));

    ASSERT_EQ(t.c.Form->TaskList().Count(), 1);
    EXPECT_EQ(t.c.Form->TaskList().GetItem(0).TaskId(), first);
    // The cancelled job stays in the list as failed. The finished job b is removed.
    EXPECT_EQ(t.c.Form->TaskList().GetItem(0).Status(), tsFailed);
    // The job list tells the job that is left failed, and why.
    const QString line = t.c.Form->JobList->model()->index(0, 0).data().toString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(" (failed: Cancelled)"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QString::fromStdString(t.a + ".vpj"))) << line.toStdString();
    EXPECT_FALSE(std::filesystem::exists(t.a + ".vpj"));
    EXPECT_TRUE(std::filesystem::exists(t.b + ".vpj"));
    EXPECT_TRUE(t.c.Form->isVisible());
    EXPECT_TRUE(t.c.Prompt.errors().empty()); // a cancel needs no message
}

TEST(Progress, TheCancelButtonAndClosingTheMainWindowAskThenCancelEverything)
{
    TwoJobs t;
    t.c.Form->StartAction->trigger();
    ASSERT_TRUE(t.gate->WaitForWaiting(2));
    TProgressForm& progress = t.c.Form->ProgressForm();
    // Closing the progress window never closes it; "No" keeps the jobs.
    t.c.Prompt.answerNo();
    // Closing asks first, and No keeps both the jobs and the window.
    progress.close();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(t.c.Prompt.records().back().text, "Do you really want to cancel all jobs in progress?");
    t.c.Prompt.answerNo();
    progress.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    // The Cancel button also got No, so both workers still run.
    EXPECT_EQ(t.c.Form->TaskList().RunningThreads(), 2);

    // Closing the program asks, then cancels and waits for the workers.
    bool closed = false;
    QObject::connect(t.c.Form.get(), &TMainForm::Closed, [&] { closed = true; });
    t.c.Prompt.answerYes();
    // The gate opens before close, so the cancelled workers can end and close can wait for them.
    t.gate->Open();
    t.c.Form->close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(t.c.Form->TaskList().RunningThreads(), 0);
    // Both jobs were cancelled, so both stay in the list and a's project is not written.
    EXPECT_EQ(t.c.Form->TaskList().Count(), 2);
    EXPECT_FALSE(std::filesystem::exists(t.a + ".vpj"));
    EXPECT_FALSE(progress.isVisible());
}

TEST(Progress, AQueueWithABrokenFileFinishesTheOthersAndTellsIt)
{
    Folder folder;
    Collector c(folder);
    const std::string a = folder.Video("a.mkv"), b = folder.Video("b.mkv");
    // Four kilobytes of one repeated byte give a file that AddFiles accepts but that fails in the
    // run.
    folder.Write("broken.mkv", std::string(4096, '\x1a'));
    const std::string broken = folder.Path("broken.mkv");
    c.Form->AddFiles({QString::fromStdString(a), QString::fromStdString(broken), QString::fromStdString(b)});
    ASSERT_EQ(c.Form->TaskList().Count(), 3);
    // Plugin 3 is selected in each of the three jobs.
    for (int i = 0; i < 3; ++i) c.Form->TaskList().GetItem(i).GetItem(3).SetSelected(true);
    std::filesystem::remove(b); // gone before Start
    c.Form->StartAction->trigger();
    ASSERT_TRUE(RunUntilIdle(*c.Form));
    EXPECT_TRUE(std::filesystem::exists(a + ".vpj"));
    // a finished and left the list. broken and the deleted b failed and stay, with broken first.
    ASSERT_EQ(c.Form->TaskList().Count(), 2);
    EXPECT_EQ(c.Form->TaskList().GetItem(0).InputFile(), broken);
    const auto errors = c.Prompt.errors();
    ASSERT_FALSE(errors.empty());
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find("Video file not found."), std::string::npos) << all;
    EXPECT_NE(all.find("broken.mkv"), std::string::npos) << all;
    EXPECT_TRUE(c.Form->isVisible());
}
