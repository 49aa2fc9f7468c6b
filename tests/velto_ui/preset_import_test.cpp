// The Project Settings Import dialog over ImportFromProject.
#include "gui_fixture.h"
#include "velto/core/project_file.h"
#include "velto/core/project_import.h"
#include "velto/ui/settings/preset_import_dialog.h"

#include <QCheckBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>
#include <set>

using namespace velto;
using gui_test::EditorHarness;

namespace {

// Saves a picture of the window when VELTO_UI_SCREENSHOTS names a folder
// (screenshots under a virtual X server).
void screenshot(QWidget* window, const char* name)
{
    if (const char* dir = std::getenv("VELTO_UI_SCREENSHOTS"))
        window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Opens a fresh copy of the collected project, answering the default-settings question.
void openFresh(EditorHarness& h, bool importDefaults)
{
    static std::vector<std::unique_ptr<gui_test::TempFolder>> copies; // one folder per copy, kept to the end
    copies.push_back(std::make_unique<gui_test::TempFolder>());
    importDefaults ? h.prompt().answerYes() : h.prompt().answerNo();
    h.open(gui_test::copyCollectedProject(*copies.back()));
    ASSERT_TRUE(h.window().project().FFileOpen);
}

// Writes a project of the collected film with presets "Default" (id 0, as in
// the collected project), "Sharp" (1) and "Soft" (2), a custom list and a crop.
std::string writeSettingsProject(EditorHarness& h)
{
    openFresh(h, false);
    Project& p = h.window().project();
    p.AddPreset("Sharp", 1, "LimitedSharpen()");
    p.AddPreset("Soft", 2, "Blur(0.5)");
    p.AddCustomList(std::make_unique<TCustomList>("Credits"));
    p.CropLeft = 8;
    p.ResizeWidth = 704;
    const std::string path = h.folder().file("defaults.vpj");
    SaveProject(p, path);
    p.FreeProject();
    return path;
}

// Runs `drive` once the dialog is shown.
void whenShown(TPresetImportForm& form, std::function<void()> drive)
{
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, &form, drive] {
        if (!form.isVisible()) return;
        poll->deleteLater();
        poll->stop();
        drive();
    });
    poll->start(10);
}

// Runs the import with `drive` working the dialog while it is shown.
bool importWith(Project& p, const std::string& file, TPresetImportForm& form, std::function<void()> drive)
{
    whenShown(form, std::move(drive));
    return ImportFromProject(p, file, form);
}

std::vector<std::string> presetNames(const Project& p)
{
    std::vector<std::string> names;
    for (int i = 0; i < p.GetPresetCount(); ++i) names.push_back(p.Presets.Text(i));
    return names;
}

TEST(PresetImport, ImportsTheSelectedPresetsWithFreshIds)
{
    EditorHarness h("[MAIN]\r\nPluginDir=/p/\r\n");
    const std::string file = writeSettingsProject(h);
    openFresh(h, false);
    Project& p = h.window().project();
    const std::vector<std::string> before = presetNames(p);
    TPresetImportForm form(&h.window());

    const bool imported = importWith(p, file, form, [&] {
        QListView* list = form.presetList();
        EXPECT_EQ(list->model()->rowCount(), 3);
        EXPECT_TRUE(form.customLists()->isChecked());
        EXPECT_TRUE(form.commonSettings()->isChecked());
        const QModelIndex soft = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, "Soft").value(0);
        const QModelIndex sharp = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, "Sharp").value(0);
        list->selectionModel()->select(soft, QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(form.contents()->toPlainText(), "Blur(0.5)");
        list->selectionModel()->select(sharp, QItemSelectionModel::Select);
        EXPECT_EQ(form.contents()->toPlainText(), "") << "two presets selected";
        screenshot(&form, "preset-import");
        form.commonSettings()->setChecked(false);
        form.button(PresetImportChoice::Action::ImportSelected)->click();
    });
    EXPECT_TRUE(imported);
    std::vector<std::string> names = presetNames(p);
    EXPECT_EQ(names.size(), before.size() + 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Sharp"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Soft"), 1);
    std::set<int> ids;
    for (int i = 0; i < p.GetPresetCount(); ++i) ids.insert(p.GetPresetProperty(i)->FId);
    EXPECT_EQ(ids.size(), size_t(p.GetPresetCount())) << "every preset keeps an id of its own";
    EXPECT_EQ(p.CropLeft, 0) << "common settings not chosen";
    EXPECT_EQ(p.CustomLists.Count(), 1);
    EXPECT_EQ(form.presetList()->model()->rowCount(), 0) << "the dialog keeps no copy";

    // Cancel changes nothing; "Import All" takes every preset without a selection.
    EXPECT_FALSE(importWith(p, file, form, [&] { form.button(PresetImportChoice::Action::Cancel)->click(); }));
    EXPECT_EQ(presetNames(p).size(), before.size() + 2);
    EXPECT_TRUE(importWith(p, file, form, [&] { form.button(PresetImportChoice::Action::ImportAll)->click(); }));
    EXPECT_EQ(presetNames(p).size(), before.size() + 5);
    // Presets imported again under names already taken get names of their own.
    names = presetNames(p);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(std::count(names.begin(), names.end(), "Sharp (2)"), 1);
    EXPECT_EQ(p.CropLeft, 8);
    EXPECT_EQ(p.ResizeWidth, 704);
    EXPECT_EQ(p.CustomLists.Count(), 2);

    // A file without presets, or not a project at all, imports nothing and shows no dialog.
    gui_test::writeFile(h.folder().file("empty.vpj"), "[VELTO V2]\r\nCROP=1\r\nX1=4\r\n");
    gui_test::writeFile(h.folder().file("notes.txt"), "hello\r\n");
    for (const char* name : {"empty.vpj", "notes.txt", "missing.vpj"})
        EXPECT_FALSE(ImportFromProject(p, h.folder().file(name), form)) << name;
    EXPECT_EQ(p.CropLeft, 8);
    EXPECT_EQ(presetNames(p).size(), before.size() + 5);
}

TEST(PresetImport, TheQuestionAfterOpeningUsesTheDialog)
{
    EditorHarness h;
    const std::string file = writeSettingsProject(h);
    h.window().settings().DefaultSettingsProject = file;
    auto* form = new TPresetImportForm(&h.window());
    h.window().setPresetImportDialog(form);
    whenShown(*form, [form] { form->button(PresetImportChoice::Action::ImportAll)->click(); });
    openFresh(h, true);
    Project& p = h.window().project();
    const std::vector<std::string> names = presetNames(p);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Soft"), 1);
    EXPECT_EQ(p.CropLeft, 8);
}

} // namespace
