// The main window: adding and dropping files, the letter keys and their
// enabling rules, the filter list, and the settings and job files.
#include "harv_ui_support.h"

#include "common/qt/program_names.h"
#include "harv/ui/job_list_model.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace harv_ui_test;

namespace {

std::vector<std::string> jobInputs(TMainForm& form)
{
    std::vector<std::string> inputs;
    for (int i = 0; i < form.TaskList().Count(); ++i) inputs.push_back(form.TaskList().GetItem(i).InputFile());
    return inputs;
}

void drop(TMainForm& form, const QStringList& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    // ASSERT_TRUE in a void helper returns only from this helper, so a refused drag-enter still
    // lets the calling test go on to its own checks.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &dropEvent);
}

// Looks only in the job the filter model is showing, and returns -1 when no job is shown or no
// plugin has that name.
int filterRow(TMainForm& form, const std::string& name)
{
    THarvTask* task = form.FilterModel().Task();
    for (int i = 0; task && i < task->Count(); ++i)
        if (task->GetItem(i).GetName() == name) return i;
    return -1;
}

} // namespace

// Five paths are dropped: three videos, a text file and a path that does not exist. Only the
// videos become jobs, and they keep their relative order a, b, d.
TEST(MainForm, DroppedFilesBecomeJobsInOrderAndTheLastIsSelected)
{
    Folder folder;
    Collector c(folder);
    // The tester checks the job model's consistency on every change the drop makes, and stops the
    // test at the first violation.
    QAbstractItemModelTester tester(&c.Form->JobModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::string a = folder.Video("a.mkv"), b = folder.Video("b.mkv"), d = folder.Video("d.mkv");
    folder.Write("notes.txt", "not a video\n");
    drop(*c.Form, {QString::fromStdString(a), QString::fromStdString(folder.Path("notes.txt")),
                   QString::fromStdString(b), QString::fromStdString(folder.Path("gone.mkv")),
                   QString::fromStdString(d)});

    EXPECT_EQ(jobInputs(*c.Form), (std::vector<std::string>{a, b, d}));
    // Three jobs were added, so row 2 is the last one, and the drop selects it.
    EXPECT_EQ(c.Form->SelectedJob(), 2);
    // The default output is the input path with ".vpj" appended, for example "a.mkv" gives
    // "a.mkv.vpj".
    EXPECT_EQ(c.Form->TaskList().GetItem(0).OutputFile(), a + ".vpj");
    // Each job shows its video, its project and its state.
    EXPECT_EQ(c.Form->JobList->model()->index(1, 0).data().toString().toStdString(),
              b + "\n    \u2192 " + b + ".vpj (waiting)");
    // One message names both files that could not become jobs; the others kept their place.
    ASSERT_EQ(c.Prompt.errors().size(), 1u);
    // Both rejected files are in the same message, each with its own reason.
    EXPECT_NE(c.Prompt.errors()[0].find("notes.txt\" is not a video."), std::string::npos);
    EXPECT_NE(c.Prompt.errors()[0].find("gone.mkv\" doesn't exist."), std::string::npos);
    // The hint tells the selected job.
    EXPECT_EQ(c.Form->JobList->toolTip(),
              TJobListModel::Hint(c.Form->TaskList().GetItem(2)));
}

// A file already sits at a's default output, so adding a asks first. The queued No leaves a out
// and b in.
TEST(MainForm, AnExistingOutputIsAskedAboutFirst)
{
    Folder folder;
    Collector c(folder);
    const std::string a = folder.Video("a.mkv"), b = folder.Video("b.mkv");
    folder.Write("a.mkv.vpj", "[VELTO V2]\n");
    c.NextFiles = {QString::fromStdString(a), QString::fromStdString(b)};
    // Answers are queued before the action that asks. Each question takes the next queued answer.
    c.Prompt.answerNo();
    // The A key adds files, and the files it gets are the ones placed in NextFiles.
    QTest::keyClick(c.Form->JobList, Qt::Key_A);
    EXPECT_EQ(jobInputs(*c.Form), (std::vector<std::string>{b}));
    ASSERT_FALSE(c.Prompt.records().empty());
    EXPECT_EQ(c.Prompt.records()[0].text,
              "The default output file \"" + a + ".vpj\" already exists.\nAdd the file anyway?");

    c.NextFiles = {QString::fromStdString(a)};
    c.Prompt.answerYes();
    // The Add action takes the same path as the A key. This time Yes keeps a, and it is appended
    // after b.
    c.Form->AddAction->trigger();
    EXPECT_EQ(jobInputs(*c.Form), (std::vector<std::string>{b, a}));
    // The queued Yes was taken, so the question was asked again for the second add.
    EXPECT_TRUE(c.Prompt.allAnswersUsed());
}

// Each action's enabled state follows from the number of jobs and from which row is selected.
TEST(MainForm, LetterKeysFollowTheEnablingRules)
{
    Folder folder;
    Collector c(folder);
    QAbstractItemModelTester jobTester(&c.Form->JobModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester filterTester(&c.Form->FilterModel(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Nothing to start, move, remove or configure in an empty list.
    for (QAction* action : {c.Form->StartAction, c.Form->RemoveAction, c.Form->SetOutputAction,
                            c.Form->MoveJobUpAction, c.Form->MoveJobDownAction, c.Form->ConfigureAction})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // S with no jobs starts nothing, so the main window stays visible. A real run hides it, as the
    // progress tests show.
    QTest::keyClick(c.Form->JobList, Qt::Key_S);
    EXPECT_TRUE(c.Form->isVisible());

    const std::string a = folder.Video("a.mkv"), b = folder.Video("b.mkv"), d = folder.Video("d.mkv");
    // AddFiles adds the paths directly, with no file picker and no prompt.
    c.Form->AddFiles({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(d)});
    EXPECT_TRUE(c.Form->StartAction->isEnabled());
    EXPECT_FALSE(c.Form->MoveJobDownAction->isEnabled()); // the last job is selected
    EXPECT_TRUE(c.Form->MoveJobUpAction->isEnabled());

    // Two moves up take d from row 2 to row 0: {a, b, d} becomes {a, d, b} and then {d, a, b}. The
    // selection follows d.
    QTest::keyClick(c.Form->JobList, Qt::Key_U);
    QTest::keyClick(c.Form->JobList, Qt::Key_U);
    EXPECT_EQ(jobInputs(*c.Form), (std::vector<std::string>{d, a, b}));
    EXPECT_EQ(c.Form->SelectedJob(), 0);
    EXPECT_FALSE(c.Form->MoveJobUpAction->isEnabled());
    // D moves the selected d down one row, giving {a, d, b}, with row 1 selected.
    QTest::keyClick(c.Form->JobList, Qt::Key_D);
    EXPECT_EQ(jobInputs(*c.Form), (std::vector<std::string>{a, d, b}));
    EXPECT_EQ(c.Form->SelectedJob(), 1);

    // O sets the output through the save dialog.
    c.Prompt.answerText(folder.Path("chosen.vpj"));
    // O opens the save dialog, which returns the queued text. That path becomes the output of the
    // selected row 1.
    QTest::keyClick(c.Form->JobList, Qt::Key_O);
    EXPECT_EQ(c.Form->TaskList().GetItem(1).OutputFile(), folder.Path("chosen.vpj"));
    ASSERT_FALSE(c.Prompt.records().empty());
    // The last record holds the dialog's filter: a description and a pattern, separated by '|'.
    EXPECT_EQ(c.Prompt.records().back().text, "Velto V2 projects (*.vpj)|*.vpj");

    // R removes the selected job and selects the one above.
    QTest::keyClick(c.Form->JobList, Qt::Key_R);
    // Removing row 1 (d) selects row 0, the row above it.
    EXPECT_EQ(jobInputs(*c.Form), (std::vector<std::string>{a, b}));
    EXPECT_EQ(c.Form->SelectedJob(), 0);
    QTest::keyClick(c.Form->JobList, Qt::Key_R);
    EXPECT_EQ(c.Form->SelectedJob(), 0); // the first went: the new first is selected
    QTest::keyClick(c.Form->JobList, Qt::Key_R);
    // The third R removes the last job, so nothing is selected any more.
    EXPECT_EQ(c.Form->TaskList().Count(), 0);
    // With the list empty, Start and Remove are disabled again.
    EXPECT_FALSE(c.Form->StartAction->isEnabled());
    EXPECT_FALSE(c.Form->RemoveAction->isEnabled());
}

TEST(MainForm, TheFilterListTogglesOrdersAndSelectsPlugins)
{
    Folder folder;
    Collector c(folder);
    c.Form->AddFiles({QString::fromStdString(folder.Video("a.mkv"))});
    THarvTask& task = c.Form->TaskList().GetItem(0);
    // The shown job lists nine plugins, with Telecide in row 2.
    ASSERT_EQ(c.Form->FilterModel().rowCount(), 9);
    EXPECT_EQ(c.Form->MetricFilterList->model()->index(2, 0).data().toString(), QStringLiteral("Telecide"));

    // An unchecked plugin cannot be configured; a double click selects it.
    const int telecide = filterRow(*c.Form, "Telecide");
    const QModelIndex index = c.Form->FilterModel().index(telecide);
    c.Form->MetricFilterList->setCurrentIndex(index);
    // Telecide is current but unchecked, so Configure stays disabled.
    EXPECT_FALSE(c.Form->ConfigureAction->isEnabled());
    const QRect rect = c.Form->MetricFilterList->visualRect(index);
    // Both clicks land on the centre of Telecide's row. Afterwards the plugin is selected in the
    // job and checked in the model.
    QTest::mouseClick(c.Form->MetricFilterList->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(c.Form->MetricFilterList->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(task.GetItem(telecide).Selected());
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(c.Form->ConfigureAction->isEnabled());
    // Decimate has no dialog.
    const int decimate = filterRow(*c.Form, "Decimate");
    // Checking through the model's setData selects the plugin in the job. Configure stays disabled
    // anyway, because this plugin has no dialog.
    c.Form->FilterModel().setData(c.Form->FilterModel().index(decimate), Qt::Checked, Qt::CheckStateRole);
    c.Form->MetricFilterList->setCurrentIndex(c.Form->FilterModel().index(decimate));
    EXPECT_TRUE(task.GetItem(decimate).Selected());
    EXPECT_FALSE(c.Form->ConfigureAction->isEnabled());
    // Unchecking deselects.
    c.Form->FilterModel().setData(c.Form->FilterModel().index(decimate), Qt::Unchecked, Qt::CheckStateRole);
    // Unchecking through setData clears the job's selection of the plugin.
    EXPECT_FALSE(task.GetItem(decimate).Selected());

    // Moving a filter moves the plugin in the job, with its check and the selection.
    c.Form->MetricFilterList->setCurrentIndex(c.Form->FilterModel().index(telecide));
    // Moving up takes Telecide one row higher, with its selection, and it stays current at
    // telecide - 1.
    c.Form->MoveFilterUpAction->trigger();
    EXPECT_EQ(task.GetItem(telecide - 1).GetName(), "Telecide");
    EXPECT_TRUE(task.GetItem(telecide - 1).Selected());
    EXPECT_EQ(c.Form->SelectedFilter(), telecide - 1);
    // Row 8 is the last of the nine rows, so it cannot move down.
    c.Form->MetricFilterList->setCurrentIndex(c.Form->FilterModel().index(8));
    EXPECT_FALSE(c.Form->MoveFilterDownAction->isEnabled());
    // The job's settings record the new order. Only the first four names are checked, with
    // Telecide now second.
    EXPECT_NE(task.GetSettings().find("FilterOrder=Cutter,Telecide,Crop,TFM"), std::string::npos);
}

namespace {

// Reads the whole file in binary mode, so NUL bytes and line endings come back as they are. A path
// that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a job file holding one job: version 22, the default output, an empty FilterOrder and an
// empty Telecide entry. The same text is used both to write the file and to check that it is
// unchanged.
std::string oneJobFile(const std::string& video)
{
    return "[MAIN]\nVersion=22\nProjectCount=1\n\n[Project0]\nSourceFile=" + video + "\nDestinationFile=" + video +
           ".vpj\nFilterOrder=\nTelecide=\n";
}

// The explicit length of 27 keeps the embedded NUL bytes in the string. Without it, the string
// would end at the first NUL.
const std::string binaryBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x01\x02[\x80\x81]\n=\x9f", 27);

} // namespace

// Whatever is wrong with the settings file, the defaults are used and the job
// list is neither deleted nor changed.
TEST(MainForm, DamagedSettingsGiveTheDefaultsAndKeepTheJobList)
{
    // Each case names a state of the settings file and says whether exactly one error message is
    // expected.
    const struct {
        const char* name;
        std::optional<std::string> settings; // none: no settings file; "/": a folder in its place
        bool told;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"empty", "", true},
        {"cut short", "[Harv8]\nMaxJobs=3\nLaunchVelto=1\nVers", true},
        {"NUL-filled", std::string(600, '\0'), true},
        {"binary", binaryBytes, true},
        {"another version", "[Harv8]\nVersion=21\nMaxJobs=3\nLaunchVelto=1\n[DEFAULTS]\nCrop=2,2,2,2\n", true},
        {"unreadable", "/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string video = folder.Video("a.mkv");
        folder.Write("harv.tasks", oneJobFile(video));
        // A directory named harv.ini makes the settings file exist but unreadable.
        if (c.settings == "/") std::filesystem::create_directory(folder.Path("harv.ini"));
        else if (c.settings) folder.Write("harv.ini", *c.settings);
        {
            Collector collector(folder, "");
            // Right after start, the job file must still match what was written, byte for byte.
            EXPECT_EQ(readAll(folder.Path("harv.tasks")), oneJobFile(video));
            ASSERT_EQ(collector.Form->TaskList().Count(), 1);
            EXPECT_EQ(collector.Form->TaskList().GetItem(0).InputFile(), video);
            // The defaults: one job at a time, the launch box unchecked, and no Crop default, even
            // when the other-version file set one.
            EXPECT_EQ(collector.Form->TaskList().MaxThreads(), 1);
            EXPECT_FALSE(collector.Form->LaunchWhenDoneBox->isChecked());
            EXPECT_EQ(collector.Form->Ini().readString("DEFAULTS", "Crop", ""), "");
            const auto errors = collector.Prompt.errors();
            // Only the missing file starts silently. Every damaged form gives exactly one message.
            ASSERT_EQ(errors.size(), c.told ? 1u : 0u);
            if (c.told) {
                EXPECT_NE(errors[0].find("default settings are used"), std::string::npos) << errors[0];
            }
        }
        // The job is still there for the next start.
        EXPECT_EQ(vshared::IniFile::load(folder.Path("harv.tasks")).readString("Project0", "SourceFile", ""), video);
        // Once the form is gone, harv.ini holds version 22 in every case except the directory one.
        if (c.settings != "/") {
            EXPECT_EQ(vshared::IniFile::load(folder.Path("harv.ini")).readInteger("Harv8", "Version", 0), 22);
        }
    }
}

// A job file that cannot be loaded whole is renamed aside untouched and told;
// the jobs that could be read stay in the list.
TEST(MainForm, AnUnreadableJobFileIsKeptAsideAndTold)
{
    // Each case gives the job file's content, the number of jobs that should load, and a phrase
    // the one error message must contain.
    const struct {
        const char* name;
        std::string jobs; // "/": a folder in its place
        int loaded;
        const char* told;
    } cases[] = {
        {"binary", binaryBytes, 0, "not a job file"},
        {"NUL-filled", std::string(600, '\0'), 0, "not a job file"},
        {"another version", "[MAIN]\nVersion=23\nProjectCount=1\n\n[Project0]\nSourceFile=VIDEO\nFilterOrder=\n", 0,
         "another version (23)"},
        {"damaged count", "[MAIN]\nVersion=22\nProjectCount=one\n\n[Project0]\nSourceFile=VIDEO\nFilterOrder=\n", 0,
         "is not a number of jobs"},
        {"more jobs than counted",
         "[MAIN]\nVersion=22\nProjectCount=1\n\n[Project0]\nSourceFile=VIDEO\nFilterOrder=\n\n[Project1]\nSourceFile=VIDEO\n",
         1, "more jobs than it counts"},
        {"cut short", "[MAIN]\nVersion=22\nProjectCount=2\n\n[Project0]\nSourceFile=VIDEO\nFilterOrder=\n\n[Proj", 1,
         "[Project1] is missing"},
        {"unreadable", "/", 0, "could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string video = folder.Video("a.mkv");
        std::string jobs = c.jobs;
        // Each occurrence of VIDEO is replaced with the real video path. The 5 is the length of
        // that word.
        for (size_t at; (at = jobs.find("VIDEO")) != std::string::npos;) jobs.replace(at, 5, video);
        if (jobs == "/") std::filesystem::create_directory(folder.Path("harv.tasks"));
        else folder.Write("harv.tasks", jobs);
        // A set-aside file of an earlier start is not replaced.
        folder.Write("harv.tasks.damaged", "earlier");
        {
            Collector collector(folder);
            EXPECT_EQ(collector.Form->TaskList().Count(), c.loaded);
            const auto errors = collector.Prompt.errors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.told), std::string::npos) << errors[0];
            // The name harv.tasks.damaged is already taken, so the set-aside copy must get the
            // name with -2 added.
            EXPECT_NE(errors[0].find("kept as \"" + folder.Path("harv.tasks.damaged-2") + "\""), std::string::npos)
                << errors[0];
        }
        EXPECT_EQ(readAll(folder.Path("harv.tasks.damaged")), "earlier");
        // In the directory case, the directory itself is renamed aside.
        if (jobs == "/") {
            EXPECT_TRUE(std::filesystem::is_directory(folder.Path("harv.tasks.damaged-2")));
        } else {
            EXPECT_EQ(readAll(folder.Path("harv.tasks.damaged-2")), jobs);
        }
        // The list that was loaded is saved in the job file's place.
        EXPECT_EQ(vshared::IniFile::load(folder.Path("harv.tasks")).readInteger("MAIN", "ProjectCount", -1), c.loaded);
    }
}

// MaxJobs, CloseWhenDone, the launch box and the jobs survive a restart. The default priority
// picked from the menu does not.
TEST(MainForm, JobsSettingsAndTheDefaultPriorityChoiceLastAsTheyShould)
{
    Folder folder;
    const std::string video = folder.Video("a.mkv");
    {
        Collector c(folder, "Version=22\nMaxJobs=2\nCloseWhenDone=1\nDefaultPriority=3\n");
        EXPECT_EQ(c.Form->TaskList().MaxThreads(), 2);
        EXPECT_TRUE(c.Form->CloseWhenDoneBox->isChecked());
        c.Form->AddFiles({QString::fromStdString(video)});
        // Selecting TFM in the only job makes TFM its project type after the reload.
        c.Form->FilterModel().SetSelected(filterRow(*c.Form, "TFM"), true);
        // "Idle" lasts until the program ends.
        for (QAction* item : c.Form->DefaultPriorityItems->actions())
            if (item->data().toInt() == 0) item->trigger(); // "Idle"
        // Priority 0 is the data of the "Idle" menu item triggered just above.
        EXPECT_EQ(c.Form->TaskList().DefaultPriority(), 0);
        c.Form->LaunchWhenDoneBox->setChecked(true);
    }
    // A new form on the same folder reads what the first form left behind when it was destroyed.
    Collector again(folder);
    ASSERT_EQ(again.Form->TaskList().Count(), 1);
    EXPECT_EQ(again.Form->TaskList().GetItem(0).ProjectType(), "TFM");
    // "Idle" was not saved, so the priority is 3 again, read from the settings.
    EXPECT_EQ(again.Form->TaskList().DefaultPriority(), 3);
    EXPECT_TRUE(again.Form->LaunchWhenDoneBox->isChecked());
}

TEST(MainForm, ABrokenJobFileIsToldAndTheGoodJobsLoad)
{
    Folder folder;
    const std::string video = folder.Video("a.mkv");
    // The Telecide default is damaged. Project1's video does not exist and Project2's Crop value
    // cannot be read, so only Project0 loads.
    folder.Write("harv.ini", "[Harv8]\nVersion=22\n[DEFAULTS]\nTelecide=ZZ\n");
    folder.Write("harv.tasks", "[MAIN]\nVersion=22\nProjectCount=3\n\n[Project0]\nSourceFile=" + video +
                                   "\nDestinationFile=x.vpj\nFilterOrder=\nTFM=\n\n[Project1]\nSourceFile=" +
                                   folder.Path("gone.mkv") + "\nDestinationFile=y.vpj\nFilterOrder=\n\n" +
                                   "[Project2]\nSourceFile=" + video + "\nDestinationFile=z.vpj\nFilterOrder=\nCrop=1,x\n");
    Collector c(folder);
    EXPECT_EQ(c.Form->TaskList().Count(), 1);
    const auto errors = c.Prompt.errors();
    // There are two messages: one for the damaged default, and one that gathers all the job
    // failures.
    ASSERT_EQ(errors.size(), 2u);
    // The damaged default goes first, so that new jobs can be made.
    EXPECT_NE(errors[0].find("Telecide"), std::string::npos);
    // The damaged default is cleared from the settings in memory.
    EXPECT_EQ(c.Form->Ini().readString("DEFAULTS", "Telecide", ""), "");
    EXPECT_NE(errors[1].find("gone.mkv\" doesn't exist. Failed to load task."), std::string::npos);
    // A second "Failed to load task." appears at least 30 characters after the first, so the one
    // message also reports Project2.
    EXPECT_NE(errors[1].find("Failed to load task.", errors[1].find("doesn't exist.") + 30), std::string::npos);
    c.Form->AddFiles({QString::fromStdString(video)});
    // With the damaged default cleared, adding a new job works again.
    EXPECT_EQ(c.Form->TaskList().Count(), 2);
}

// A job clicked with the mouse shows its plugins and enables its commands,
// also the only job of a job file loaded at start.
TEST(MainForm, AJobClickedWithTheMouseShowsItsPlugins)
{
    Folder folder;
    const std::string a = folder.Video("a.mkv"), b = folder.Video("b.mkv");
    // Clicks the centre of the job's row in the list's viewport, as a mouse would.
    auto click = [](TMainForm& form, int row) {
        const QRect rect = form.JobList->visualRect(form.JobModel().index(row, 0));
        QTest::mouseClick(form.JobList->viewport(), Qt::LeftButton, {}, rect.center());
    };
    auto expectShown = [](TMainForm& form, int row) {
        EXPECT_EQ(form.SelectedJob(), row);
        EXPECT_EQ(form.FilterModel().Task(), &form.TaskList().GetItem(row));
        EXPECT_GT(form.MetricFilterList->model()->rowCount(), 0);
        EXPECT_TRUE(form.RemoveAction->isEnabled());
        EXPECT_TRUE(form.SetOutputAction->isEnabled());
        EXPECT_TRUE(form.RemoveButton->isEnabled());
    };
    {
        Collector c(folder);
        c.Form->AddFiles({QString::fromStdString(a), QString::fromStdString(b)});
        // Clearing the selection first means the click alone must select the row and show its
        // plugins.
        c.Form->JobList->selectionModel()->clear();
        click(*c.Form, 0);
        expectShown(*c.Form, 0);
        click(*c.Form, 1);
        expectShown(*c.Form, 1);
        // The configure command follows the plugin then picked in the list.
        const int tfm = filterRow(*c.Form, "TFM");
        c.Form->FilterModel().SetSelected(tfm, true);
        c.Form->MetricFilterList->setCurrentIndex(c.Form->FilterModel().index(tfm));
        // TFM is checked and current, so Configure follows it.
        EXPECT_TRUE(c.Form->ConfigureAction->isEnabled());
        // Removes the selected job b, so only a is saved for the next start.
        c.Form->RemoveAction->trigger();
    }
    // The restart loads a single job. Clicking it must show it just as a job added in the session
    // is shown.
    Collector again(folder);
    ASSERT_EQ(again.Form->TaskList().Count(), 1);
    click(*again.Form, 0);
    expectShown(*again.Form, 0);
}

// Qt adds an application display name to every window's caption: none is
// set, so "Velto Metrics Collector 8.11" shows once.
TEST(MainForm, TheCaptionNamesTheProgramOnce)
{
    vshared::NameProgram(QStringLiteral("harv"), QStringLiteral("Velto Metrics Collector"));
    // The display name equals the application name, so Qt adds nothing to the captions.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(vshared::ProgramTitle(), QStringLiteral("Velto Metrics Collector"));
    Folder folder;
    Collector c(folder);
    // The main window's caption adds the version number. The progress window shows only the title.
    EXPECT_EQ(c.Form->windowTitle(), QStringLiteral("Velto Metrics Collector 8.11"));
    EXPECT_EQ(c.Form->ProgressForm().windowTitle(), QStringLiteral("Velto Metrics Collector"));
}
