// The Tools window's "Find", "Custom Lists" and "AVS Generation" pages over a
// collected project, driven with mouse and keys: the model, the main window's
// position and the files written.
#include "tools_harness.h"
#include "velto/core/frame_search.h"
#include "velto/core/override_files.h"
#include "velto/core/project_file.h"
#include "velto/core/script_generator.h"
#include "velto/core/tools_edits.h"
#include "velto/ui/field_marks.h"
#include "velto/ui/tools/custom_lists_page.h"
#include "velto/ui/tools/find_page.h"
#include "velto/ui/tools/script_settings_box.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>

#include <filesystem>
#include <functional>

using namespace velto;
using gui_test::ToolsHarness;

namespace {

constexpr int FindTab = 4;
constexpr int CustomListsTab = 5;

// V of every frame under its current match.
void setV(Project& p, const std::function<int(int)>& v)
{
    for (int f = 0; f < p.FrameCount(); ++f) p.Frames[size_t(f)].VMetric[p.Frames[size_t(f)].Match] = v(f);
}

// The action named `text` of a menu (a submenu path with "/").
QAction* menuAction(QMenu* menu, const QString& path)
{
    const QStringList parts = path.split('/');
    for (int i = 0; i < parts.size(); ++i) {
        emit menu->aboutToShow();
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == parts[i]) found = a;
        if (!found) return nullptr;
        if (i == parts.size() - 1) return found;
        menu = found->menu();
        if (!menu) return nullptr;
    }
    return nullptr;
}

void trigger(QMenu* menu, const QString& path)
{
    QAction* action = menuAction(menu, path);
    ASSERT_NE(action, nullptr) << path.toStdString();
    action->trigger();
}

std::vector<std::string> rowsOf(const QAbstractItemModel* model)
{
    std::vector<std::string> rows;
    for (int r = 0; r < model->rowCount(); ++r) rows.push_back(model->index(r, 0).data().toString().toStdString());
    return rows;
}

// A click on a radio button or check box, on its indicator.
void clickBox(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

struct FindHarness : ToolsHarness {
    FindPage* page() { return tools->findPage(); }
    FindHarness()
    {
        tools->pages()->setCurrentIndex(FindTab);
        // V 10 everywhere except 100 at frame 7, 60 at 25 and 0 at 11.
        setV(project(), [](int f) { return f == 7 ? 100 : f == 25 ? 60 : f == 11 ? 0 : 10; });
    }
};

TEST(FindPage, NextAndPreviousMoveTheMainWindowByTheChosenValue)
{
    FindHarness t;
    Project& p = t.project();
    ASSERT_TRUE(t.tools->pages()->isTabVisible(FindTab));
    EXPECT_TRUE(t.page()->choice(3)->isChecked()); // "V Difference on both sides" preselected
    EXPECT_EQ(t.page()->thresholdEdit()->text(), QString::number(p.VThreshold));

    struct Case {
        int choice;
        const char* threshold;
        int from;
        bool next;
        int expected; // -1: stays
        const char* label;
    };
    const Case cases[] = {
        {0, "50", 0, true, 7, "Value (V)"},      {0, "50", 7, true, 25, "Value (V)"},
        {0, "50", 25, false, 7, "Value (V)"},    {0, "100", 0, true, -1, "Value (V)"},
        {1, "40", 7, true, 25, "Value (V)"},     {3, "45", 26, false, 25, "Value (V)"},
        {3, "55", 26, false, 7, "Value (V)"},
        {3, "45", 8, true, 25, "Value (V)"},     {3, "55", 8, true, -1, "Value (V)"},
        // V(11) = 0: frame 12 gets 79999 from the previous frame.
        {2, "1000", 8, true, 12, "Value (%)"},   {2, "79999", 8, true, -1, "Value (%)"},
        {4, "400", 0, true, 7, "Value (%)"},     {4, "400", 8, true, 25, "Value (%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " threshold " << c.threshold << " from " << c.from);
        clickBox(t.page()->choice(c.choice));
        EXPECT_EQ(p.VSetting, c.choice);
        EXPECT_EQ(t.page()->thresholdLabel()->text(), c.label);
        typeInto(t.page()->thresholdEdit(), c.threshold);
        EXPECT_EQ(p.VThreshold, std::stoi(c.threshold));
        t.goTo(c.from);
        if (c.next) QTest::keyClick(t.page()->thresholdEdit(), Qt::Key_Return); // "&Next" is the default button
        else t.click("FindPrevious");
        EXPECT_EQ(p.CurrentFrame, c.expected < 0 ? c.from : c.expected);
        EXPECT_EQ(t.h.window().trackBar()->value(), p.CurrentFrame);
    }

    // A value that is no integer >= 0 turns the edit yellow and keeps the old one.
    for (const char* bad : {"-3", "x1", ""}) {
        typeInto(t.page()->thresholdEdit(), bad);
        EXPECT_TRUE(fieldMarked(t.page()->thresholdEdit())) << bad;
        EXPECT_EQ(p.VThreshold, 400);
    }
    // Shown again, the page shows the stored value.
    t.tools->pages()->setCurrentIndex(0);
    t.tools->pages()->setCurrentIndex(FindTab);
    EXPECT_EQ(t.page()->thresholdEdit()->text(), "400");
    EXPECT_FALSE(fieldMarked(t.page()->thresholdEdit()));

    // Without field matching the page is not there.
    p.OpenMode = ProjectTypeFreezeAndSections;
    t.goTo(3);
    EXPECT_FALSE(t.tools->pages()->isTabVisible(FindTab));
}

TEST(FindPage, VfrSearchesAndTheirThresholds)
{
    FindHarness t;
    Project& p = t.project();
    auto& prompt = t.h.prompt();
    // DMetric above 500 on 20..30 only; matches alternate except a run of c on 30..35.
    for (int f = 0; f < p.FrameCount(); ++f) {
        p.Frames[size_t(f)].DMetric = f >= 20 && f <= 30 ? 900 : 100;
        p.Frames[size_t(f)].Match = f >= 30 && f <= 35 ? MatchC : f % 2 ? MatchN : MatchC;
    }
    t.goTo(0);
    t.click("FindMethod1");
    EXPECT_EQ(p.CurrentFrame, 20); // 20 .. 30 with the window length 10
    t.click("FindMethod1");
    EXPECT_EQ(p.CurrentFrame, 20); // nothing after it

    // "Set Thresholds": window 3, threshold 50; then a cancel keeps the second.
    prompt.answerText("3");
    prompt.answerText("50");
    t.click("SetThresholds");
    EXPECT_EQ(t.h.window().editor().VfrWindow, 3);
    EXPECT_EQ(t.h.window().editor().VfrThreshold, 50);
    EXPECT_EQ(prompt.records().back().text, "Limit:");
    EXPECT_EQ(t.page()->vfrValues()->text(), "Length: 3  Threshold: 50");
    prompt.answerText("4");
    prompt.answerText(std::nullopt);
    t.click("SetThresholds");
    EXPECT_EQ(t.h.window().editor().VfrWindow, 4);
    EXPECT_EQ(t.h.window().editor().VfrThreshold, 50);
    prompt.answerText("x");
    t.click("SetThresholds");
    EXPECT_EQ(t.h.window().editor().VfrWindow, 4);

    t.goTo(0);
    t.click("FindMethod1");
    EXPECT_EQ(p.CurrentFrame, 1); // every DMetric is above 50 now
    t.goTo(0);
    t.click("FindMethod2");
    EXPECT_EQ(p.CurrentFrame, 30); // 30 .. 34 share the match c
    EXPECT_TRUE(prompt.errors().empty());
}

struct ListsHarness : ToolsHarness {
    CustomListsPage* page() { return tools->customListsPage(); }
    ListsHarness()
    {
        tools->pages()->setCurrentIndex(CustomListsTab);
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            page()->listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            page()->entryModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    void newList(const char* name)
    {
        h.prompt().answerText(name);
        trigger(page()->listsMenu(), "New List/Empty");
    }
    // Marks first..last in the main window with its keys (Shift: count form).
    void mark(int first, int last, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The keys reach the editor when it has the focus, as after a click on it.
        h.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&h.window()));
        h.window().trackBar()->setFocus();
        goTo(first);
        h.press(Qt::Key_C, modifiers);
        goTo(last);
        h.press(Qt::Key_C, modifiers);
    }
    std::vector<std::string> entries() { return rowsOf(page()->entryModel()); }
    void selectEntries(std::initializer_list<int> rows)
    {
        bool first = true;
        for (int row : rows) {
            clickRow(page()->entries(), row, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
};

TEST(CustomListsPage, ListsAreMadeNamedAndOrderedThroughTheMenu)
{
    ListsHarness t;
    Project& p = t.project();
    auto& prompt = t.h.prompt();
    t.newList("Denoise");
    t.newList("Sharpen");
    EXPECT_EQ(rowsOf(t.page()->listModel()), (std::vector<std::string>{"Denoise", "Sharpen"}));
    EXPECT_EQ(p.CustomLists.ItemIndex(), 1);
    EXPECT_EQ(t.viewSelection(t.page()->lists()), std::vector<int>{1});

    // An empty name is refused with a message, a cancel quietly.
    t.newList("  ");
    EXPECT_EQ(prompt.errors().back(), "A custom list needs a name.");
    prompt.answerText(std::nullopt);
    trigger(t.page()->listsMenu(), "New List/Empty");
    EXPECT_EQ(p.CustomLists.Count(), 2);

    trigger(t.page()->listsMenu(), "Move Up");
    EXPECT_EQ(rowsOf(t.page()->listModel()), (std::vector<std::string>{"Sharpen", "Denoise"}));
    EXPECT_EQ(t.viewSelection(t.page()->lists()), std::vector<int>{0});

    // "From VMetric": a run of six frames above 50 is kept, one of five is not.
    setV(p, [](int f) { return (f >= 5 && f <= 10) || (f >= 20 && f <= 24) ? 80 : 10; });
    prompt.answerText("Combed");
    prompt.answerText("50");
    prompt.answerText("5");
    trigger(t.page()->listsMenu(), "New List/From VMetric");
    ASSERT_EQ(p.CustomLists.Count(), 3);
    EXPECT_EQ(p.CustomLists.ItemIndex(), 2);
    EXPECT_EQ(t.entries(), std::vector<std::string>{"5,10"});
    prompt.answerText("Bad");
    prompt.answerText("lots");
    trigger(t.page()->listsMenu(), "New List/From VMetric");
    EXPECT_EQ(prompt.errors().back(), "'lots' is not a valid integer value");
    EXPECT_EQ(p.CustomLists.Count(), 3);

    // Clicking a list shows its entries; "Delete List" frees it.
    t.clickRow(t.page()->lists(), 1);
    EXPECT_EQ(p.CustomLists.ItemIndex(), 1);
    EXPECT_TRUE(t.entries().empty());
    trigger(t.page()->listsMenu(), "Delete List");
    EXPECT_EQ(rowsOf(t.page()->listModel()), (std::vector<std::string>{"Sharpen", "Combed"}));
    // Undo brings it back, in its place.
    ASSERT_TRUE(t.h.window().editor().Undo());
    EXPECT_EQ(rowsOf(t.page()->listModel()), (std::vector<std::string>{"Sharpen", "Denoise", "Combed"}));
}

TEST(CustomListsPage, TemplateOutputAndPlacementWithTheirChecks)
{
    ListsHarness t;
    Project& p = t.project();
    auto& prompt = t.h.prompt();
    t.newList("Blur");
    // An undo puts back copies of the lists: the list is looked up each time.
    auto list = [&]() -> TCustomList& { return p.CustomLists[0]; };
    EXPECT_FALSE(t.page()->outputEdit()->isEnabled()); // no placement yet

    typeInto(t.page()->templateEdit(), "Blur(1.0, %S, %e)");
    EXPECT_EQ(list().FProcessing, "Blur(1.0, %S, %e)");
    // Typing undoes as one step.
    ASSERT_TRUE(t.h.window().editor().Undo());
    EXPECT_EQ(list().FProcessing, "");
    EXPECT_EQ(t.page()->templateEdit()->text(), "");
    ASSERT_TRUE(t.h.window().editor().Redo());
    EXPECT_EQ(t.page()->templateEdit()->text(), "Blur(1.0, %S, %e)");

    // A template without %s is not taken: yellow, then a message when the edit ends.
    typeInto(t.page()->templateEdit(), "Blur(1.0)");
    EXPECT_TRUE(fieldMarked(t.page()->templateEdit()));
    EXPECT_EQ(list().FProcessing, "Blur(1.0, %S, %e)");
    QTest::keyClick(t.page()->templateEdit(), Qt::Key_Return);
    EXPECT_NE(prompt.errors().back().find("does not contain %s"), std::string::npos);
    EXPECT_EQ(t.page()->templateEdit()->text(), "Blur(1.0, %S, %e)");
    EXPECT_FALSE(fieldMarked(t.page()->templateEdit()));

    // Placement "External File" enables the file; choosing it again clears it.
    clickBox(t.page()->placement(0));
    EXPECT_EQ(list().FOutputMethod, OutputExternalFile);
    EXPECT_TRUE(t.page()->outputEdit()->isEnabled());
    EXPECT_TRUE(t.page()->placement(0)->isChecked());
    clickBox(t.page()->placement(0));
    EXPECT_EQ(list().FOutputMethod, OutputNone);
    EXPECT_FALSE(t.page()->placement(0)->isChecked());
    clickBox(t.page()->placement(0));

    // An output file in a folder that cannot be written is not taken.
    typeInto(t.page()->outputEdit(), "/proc/velto-nowhere/list.txt");
    EXPECT_TRUE(fieldMarked(t.page()->outputEdit()));
    QTest::keyClick(t.page()->outputEdit(), Qt::Key_Return);
    EXPECT_NE(prompt.errors().back().find("cannot be written"), std::string::npos);
    EXPECT_EQ(list().FOutput, "");

    // Entries in both forms from the main window's keys; "Save" writes the file.
    t.mark(5, 9);
    t.mark(20, 23, Qt::ShiftModifier);
    EXPECT_EQ(t.entries(), (std::vector<std::string>{"5,9", "20,-4"}));
    const std::string out = t.h.folder().file("list.txt");
    typeInto(t.page()->outputEdit(), QString::fromStdString(out));
    EXPECT_FALSE(fieldMarked(t.page()->outputEdit()));
    QTest::keyClick(t.page()->outputEdit(), Qt::Key_Return);
    EXPECT_EQ(list().FOutput, out);
    trigger(t.page()->listsMenu(), "Save");
    EXPECT_EQ(gui_test::readFile(out), "Blur(1.0, 5, 9)\r\nBlur(1.0, 20, -4)\r\n");

    // Placed "Pre Telecide", the lines go into the script in source frames.
    clickBox(t.page()->placement(1));
    EXPECT_EQ(list().FOutputMethod, OutputPreTelecide);
    EXPECT_FALSE(t.page()->outputEdit()->isEnabled());
    const std::string script = FullScriptText(p, t.h.window().pluginContext());
    EXPECT_NE(script.find("\r\nBlur(1.0, 5, 9)\r\nBlur(1.0, 20, -4)\r\n"), std::string::npos);
    trigger(t.page()->listsMenu(), "Save");
    EXPECT_EQ(prompt.errors().back(), "Only custom lists of the file type may be explicitly saved.");
}

TEST(CustomListsPage, EntriesMenuDeletesMovesCopiesAndMakesSections)
{
    ListsHarness t;
    Project& p = t.project();
    t.newList("Other");
    t.newList("Main");
    t.mark(30, 34);
    t.mark(5, 9);
    t.mark(12, 14, Qt::ShiftModifier);
    EXPECT_EQ(t.entries(), (std::vector<std::string>{"5,9", "12,-3", "30,34"}));

    // Double-click moves the main window to the entry's start.
    t.doubleClickRow(t.page()->entries(), 2);
    EXPECT_EQ(p.CurrentFrame, 30);
    // The jump keys move through the entries and the box follows.
    t.h.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.h.window()));
    t.h.window().trackBar()->setFocus();
    t.h.press(Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(p.CurrentFrame, 12);
    EXPECT_EQ(t.viewSelection(t.page()->entries()), std::vector<int>{1});

    // "Copy to Sections": count form 12,-3 gives starts 12 and 15.
    const int32_t preset = p.SectionInfo(12).Preset;
    t.selectEntries({0, 1});
    trigger(t.page()->entriesMenu(), "Copy to Sections");
    EXPECT_EQ(t.sectionStarts(), (std::vector<int32_t>{0, 5, 10, 12, 15}));
    EXPECT_EQ(p.GetSection(3)->FPreset, preset);
    EXPECT_EQ(t.tools->sectionModel()->rowCount(), 5);

    // "Copy To" keeps them, "Move To" takes them; the target is sorted.
    t.selectEntries({2});
    trigger(t.page()->entriesMenu(), "Copy To/Other");
    t.selectEntries({0, 1});
    trigger(t.page()->entriesMenu(), "Move To/Other");
    EXPECT_EQ(t.entries(), std::vector<std::string>{"30,34"});
    t.clickRow(t.page()->lists(), 0);
    EXPECT_EQ(t.entries(), (std::vector<std::string>{"5,9", "12,-3", "30,34"}));

    // "Delete" frees the selected entries; undo puts them back.
    t.selectEntries({0, 2});
    trigger(t.page()->entriesMenu(), "Delete");
    EXPECT_EQ(t.entries(), std::vector<std::string>{"12,-3"});
    ASSERT_TRUE(t.h.window().editor().Undo());
    EXPECT_EQ(t.entries(), (std::vector<std::string>{"5,9", "12,-3", "30,34"}));
    EXPECT_EQ(t.h.window().editor().undoStack().UndoName(), "Move Entries");
    // The "Generic Delete" key in the entries box does the same.
    t.selectEntries({1});
    QTest::keyClick(t.page()->entries(), Qt::Key_Delete);
    EXPECT_EQ(t.entries(), (std::vector<std::string>{"5,9", "30,34"}));
}

TEST(CustomListsPage, WindowAndCoreGiveTheSameProjectFileAndScript)
{
    // Custom lists and script settings made through the window, and the same
    // through the core, saved: the project files and scripts are the same.
    auto run = [](bool throughWindow) {
        ListsHarness t;
        Project& p = t.project();
        if (throughWindow) {
            t.newList("Grain");
            t.newList("Deband");
            t.mark(6, 11);
            t.mark(30, 33, Qt::ShiftModifier);
            typeInto(t.page()->templateEdit(), "Trim(%s,%e).AssumeTFF()");
            clickBox(t.page()->placement(4));
            t.tools->pages()->setCurrentIndex(2);
            ScriptSettingsBox* box = t.tools->scriptSettings();
            clickBox(box->postProcessor(5));
            typeInto(box->thresholdEdit(), "2");
            clickBox(box->resizer(4));
            clickBox(box->crop());
        } else {
            NewCustomList(p, "Grain");
            NewCustomList(p, "Deband");
            p.CustomLists[1].Add(6, 11);
            p.CustomLists[1].Add(30, -4);
            SetCustomListTemplate(p, "Trim(%s,%e).AssumeTFF()");
            ChooseCustomListPlacement(p, OutputPostDecimate);
            ScriptSettings settings = ScriptSettingsOf(p);
            settings.postProcessor = 5;
            settings.postThreshold = 2;
            settings.resizer = 4;
            settings.crop = !settings.crop;
            SetScriptSettings(p, settings);
            t.goTo(33); // where the window's marking ended
        }
        return t.savedFiles();
    };
    const auto window = run(true);
    const auto core = run(false);
    EXPECT_EQ(window.first, core.first);
    EXPECT_EQ(window.second, core.second);
    EXPECT_NE(window.first.find("[Custom List 1]"), std::string::npos);
    EXPECT_NE(window.second.find("TDeint(clip2=VeltoPreMatchClip,hints=true,order="), std::string::npos);
    EXPECT_NE(window.second.find("Spline36Resize("), std::string::npos);
}

TEST(AvsGenerationPage, ControlsStoreTheProjectValuesAndShowTheirOwnFields)
{
    ToolsHarness t;
    Project& p = t.project();
    t.tools->pages()->setCurrentIndex(2);
    ScriptSettingsBox* box = t.tools->scriptSettings();
    EXPECT_TRUE(box->postProcessorGroup()->isVisible());

    // Per postprocessor: the threshold's label, and which boxes show.
    struct Case {
        int choice;
        const char* label; // nullptr: no threshold
        bool sharp, twoWay;
    };
    const Case cases[] = {{0, "DThresh", false, false},  {1, "DThresh", false, false}, {2, "AA", false, false},
                          {3, "Threshold", true, true}, {4, "Threshold", true, true}, {5, "Type", true, false},
                          {6, nullptr, false, false},    {9, nullptr, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        clickBox(box->postProcessor(c.choice));
        EXPECT_EQ(p.PostProcessor, c.choice);
        EXPECT_EQ(box->thresholdEdit()->isVisible(), c.label != nullptr);
        if (c.label) {
            EXPECT_EQ(box->thresholdLabel()->text(), c.label);
        }
        EXPECT_EQ(box->sharp()->isVisible(), c.sharp);
        EXPECT_EQ(box->twoWay()->isVisible(), c.twoWay);
    }
    clickBox(box->postProcessor(3));
    typeInto(box->thresholdEdit(), "12");
    EXPECT_EQ(p.PostThreshold, 12);
    typeInto(box->thresholdEdit(), "x");
    EXPECT_TRUE(fieldMarked(box->thresholdEdit()));
    EXPECT_EQ(p.PostThreshold, 12);
    const bool sharp = p.SharpKernel, twoWay = p.TwoWayKernel;
    clickBox(box->sharp());
    clickBox(box->twoWay());
    EXPECT_EQ(p.SharpKernel, !sharp);
    EXPECT_EQ(p.TwoWayKernel, !twoWay);
    auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    EXPECT_NE(FullScriptText(p, t.h.window().pluginContext())
                  .find("KernelDeint(order=" + std::to_string(p.Order) + ",sharp=" + flag(!sharp) +
                        ",twoway=" + flag(!twoWay) + ",threshold=12)"),
              std::string::npos);

    // Bicubic's b and c show for "Bicubic" only and take "." decimals.
    EXPECT_FALSE(box->bicubicB()->isVisible());
    clickBox(box->resizer(2));
    EXPECT_EQ(p.Resizer, 2);
    EXPECT_TRUE(box->bicubicB()->isVisible());
    EXPECT_EQ(box->bicubicB()->text(), "0.333");
    typeInto(box->bicubicB(), "0.5");
    typeInto(box->bicubicC(), "b=1");
    EXPECT_FLOAT_EQ(p.BicubicB, 0.5f);
    EXPECT_FLOAT_EQ(p.BicubicC, 1.0f / 3.0f);
    EXPECT_TRUE(fieldMarked(box->bicubicC()));

    // "Resize" sets the crop dialog's "Anamorphic" to its opposite; "Crop" and "Decimation".
    const bool resize = p.Resize;
    clickBox(box->resize());
    EXPECT_EQ(p.Resize, !resize);
    EXPECT_EQ(p.Anamorphic, resize);
    clickBox(box->crop());
    EXPECT_FALSE(p.Crop);
    clickBox(box->decimation(1));
    EXPECT_EQ(p.DecimateType, 1);
    EXPECT_NE(FullScriptText(p, t.h.window().pluginContext()).find("TDecimate(mode=1,cycle="), std::string::npos);

    // Each change is an undo step; the controls follow an undo.
    EXPECT_EQ(t.h.window().editor().undoStack().UndoName(), "Decimation");
    ASSERT_TRUE(t.h.window().editor().Undo());
    EXPECT_EQ(p.DecimateType, 0);
    EXPECT_TRUE(box->decimation(0)->isChecked());
    // The keystrokes of one edit undo together.
    ASSERT_TRUE(t.h.window().editor().Undo()); // "Crop"
    ASSERT_TRUE(t.h.window().editor().Undo()); // "Resize"
    EXPECT_EQ(t.h.window().editor().undoStack().UndoName(), "Bicubic b");
    ASSERT_TRUE(t.h.window().editor().Undo());
    EXPECT_EQ(box->bicubicB()->text(), "0.333");
}

TEST(AvsGenerationPage, SaveSmallAvsAndSaveAllOverridesWriteTheirFiles)
{
    ToolsHarness t;
    Project& p = t.project();
    t.tools->pages()->setCurrentIndex(2);
    const std::string small = t.h.folder().file("small.avs");
    t.h.prompt().answerText(small);
    t.click("SaveSmallAvs");
    EXPECT_EQ(gui_test::readFile(small), SmallScriptText(p, t.h.window().pluginContext()));
    // It saves all overrides beside the project too.
    EXPECT_EQ(gui_test::readFile(t.h.folder().file("film.mkv.fh.txt")), FieldHintText(p));

    std::filesystem::remove(t.h.folder().file("film.mkv.fh.txt"));
    t.click("SaveAllOverrides");
    EXPECT_EQ(gui_test::readFile(t.h.folder().file("film.mkv.fh.txt")), FieldHintText(p));
    EXPECT_EQ(gui_test::readFile(t.h.folder().file("film.mkv.dec.txt")), DecimationOverrideText(p));
    EXPECT_EQ(gui_test::readFile(t.h.folder().file("film.mkv.avs")), FullScriptText(p, t.h.window().pluginContext()));

    // A cancelled dialog writes nothing; without a project path the message comes.
    std::filesystem::remove(small);
    t.h.prompt().answerText(std::nullopt);
    t.click("SaveSmallAvs");
    EXPECT_FALSE(std::filesystem::exists(small));
    p.ProjectFileName.clear();
    t.click("SaveAllOverrides");
    EXPECT_EQ(t.h.prompt().errors().back(), "You have to save the project before saving all overrides.");
}

} // namespace
