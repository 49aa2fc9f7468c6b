/*
 * Tests ImportFromProject, which reads another project file, shows that file's presets in a dialog
 * and copies the chosen presets, custom list definitions and common settings into the open
 * project. The dialog used here is a ScriptedImportDialog, which returns a preset choice and
 * records the names it was shown. Each case can then check both what was offered and what ended up
 * in the project. The cases cover full and partial selection, cancel, files without presets,
 * ill-formed lists and a full preset table.
 */
#include "output_test_helpers.h"
#include "velto/core/errors.h"
#include "velto/core/project_import.h"

#include <gtest/gtest.h>

using namespace velto;
using namespace output_test;

namespace {

// Answers the dialog with a fixed choice and records what it was shown.
class ScriptedImportDialog : public PresetImportDialog {
public:
    explicit ScriptedImportDialog(PresetImportChoice choice) : choice_(std::move(choice)) {}
    PresetImportChoice Choose(const std::vector<PresetLine>& presets) override
    {
        // calls lets tests prove that the dialog was never opened. shown keeps the names in the
        // order they were passed.
        ++calls;
        for (const PresetLine& preset : presets) shown.push_back(preset.name);
        return choice_;
    }
    int calls = 0;
    std::vector<std::string> shown;

private:
    PresetImportChoice choice_;
};

// Holds three presets with ids 0, 1 and 7, including a name clash with the target's Default.
// Sharp's body joins two lines with "^", which the expected results show as CR LF after import.
// There are two custom lists, and the first has ranges. Its settings all differ from the defaults,
// so an import of them is visible.
const char* const SourceProject = "[VELTO V2]\r\n"
                                  "TYPE=1\r\n"
                                  "AUDIODELAY=-120\r\n"
                                  "RESIZER=2\r\n"
                                  "BICUBIC_B=0\r\n"
                                  "BICUBIC_C=0.75\r\n"
                                  "CROP=0\r\n"
                                  "XRES=704\r\n"
                                  "YRES=396\r\n"
                                  "X1=8\r\n"
                                  "X2=10\r\n"
                                  "Y1=2\r\n"
                                  "Y2=4\r\n"
                                  "ANAMORPHIC=-1\r\n"
                                  "DISTANCE=7\r\n"
                                  "\r\n"
                                  "[PRESETS]\r\n"
                                  "0,-16777201,\"Default\",\"Blur(0.1)\"\r\n"
                                  "1,-16777201,\"Sharp\",\"Sharpen(0.5)^Blur(0.2)\"\r\n"
                                  "7,-16777201,\"Denoise\",\"\"\r\n"
                                  "\r\n"
                                  "[Custom List 0]\r\n"
                                  "\"Credits\"\r\n"
                                  "\"Tweak(%s,%e)\"\r\n"
                                  "\"out.txt\"\r\n"
                                  "5\r\n"
                                  "10,20\r\n"
                                  "30,40\r\n"
                                  "\r\n"
                                  "[Custom List 1]\r\n"
                                  "\"File\"\r\n"
                                  "\"\"\r\n"
                                  "\"list.txt\"\r\n"
                                  "0\r\n";

// customLists is the list count expected afterwards. settings tells whether the common settings
// should have been applied.
struct ImportCase {
    std::string name;
    PresetImportChoice choice;
    std::vector<std::string> presets; // "name=id:body" after the import
    int customLists;
    bool settings;
};

// selected is indexed like the presets passed to the dialog. A short vector leaves the remaining
// presets unselected in the cases below.
PresetImportChoice choice(PresetImportChoice::Action action, std::vector<bool> selected, bool lists, bool settings)
{
    PresetImportChoice c;
    c.action = action;
    c.selected = std::move(selected);
    c.customLists = lists;
    c.commonSettings = settings;
    return c;
}

// Prints one "name=id:body" entry per preset, in the project's own preset order.
std::vector<std::string> presetSummary(const Project& p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.GetPresetCount(); ++i)
        out.push_back(p.Presets.Text(i) + "=" + std::to_string(p.GetPresetProperty(i)->FId) + ":" +
                      p.GetPresetProperty(i)->FChain);
    return out;
}

TEST(ImportFromProject, ChosenPresetsGetFreshIdsListsComeWithoutRanges)
{
    using Action = PresetImportChoice::Action;
    const ImportCase cases[] = {
        {"all", choice(Action::ImportAll, {}, true, true),
         {"Default=0:", "Default (2)=2:Blur(0.1)", "Denoise=4:", "Mine=1:m", "Sharp=3:Sharpen(0.5)\r\nBlur(0.2)"}, 2, true},
        {"selected", choice(Action::ImportSelected, {false, true}, false, false),
         {"Default=0:", "Mine=1:m", "Sharp=2:Sharpen(0.5)\r\nBlur(0.2)"}, 0, false},
        {"nothing selected still brings the lists", choice(Action::ImportSelected, {}, true, false),
         {"Default=0:", "Mine=1:m"}, 2, false},
        {"cancel", choice(Action::Cancel, {true, true, true}, true, true), {"Default=0:", "Mine=1:m"}, 0, false},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("other.vpj"), SourceProject);
        Project p;
        newProject(p, 100, ProjectTypeFieldMatching);
        p.AddPreset("Mine", 1, "m");
        ScriptedImportDialog dialog(c.choice);
        // The result is true for every action except Cancel.
        EXPECT_EQ(ImportFromProject(p, dir.file("other.vpj"), dialog), c.choice.action != Action::Cancel);
        // All three file presets are shown, in file order, even when the choice is Cancel.
        EXPECT_EQ(dialog.shown, (std::vector<std::string>{"Default", "Sharp", "Denoise"}));
        EXPECT_EQ(presetSummary(p), c.presets);
        ASSERT_EQ(p.CustomLists.Count(), c.customLists);
        if (c.customLists) {
            const TCustomList& credits = p.CustomLists[0];
            EXPECT_EQ(p.CustomLists.Text(0), "Credits");
            EXPECT_EQ(credits.FProcessing, "Tweak(%s,%e)");
            EXPECT_EQ(credits.FOutput, "out.txt");
            EXPECT_EQ(credits.FOutputMethod, OutputPostResize);
            // Lists come with their name, processing text and output, but without their ranges.
            EXPECT_EQ(credits.Count(), 0);
            EXPECT_EQ(p.CustomLists[1].FOutputMethod, OutputExternalFile);
        }
        // Without common settings the target keeps the defaults from newProject: no audio delay,
        // resizer 1, crop on and width 640.
        EXPECT_EQ(p.FAudioDelay, c.settings ? -120 : 0);
        EXPECT_EQ(p.Resizer, c.settings ? 2 : 1);
        EXPECT_FLOAT_EQ(p.BicubicC, c.settings ? 0.75f : 1.0f / 3.0f);
        EXPECT_EQ(p.Crop, !c.settings);
        EXPECT_EQ(p.ResizeWidth, c.settings ? 704 : 640);
        EXPECT_EQ(p.CropRight, c.settings ? 10 : 0);
        EXPECT_EQ(p.CropBottom, c.settings ? 4 : 0);
        EXPECT_EQ(p.Anamorphic, c.settings);
        EXPECT_EQ(p.Distance, 5); // not a common setting
    }
}

TEST(ImportFromProject, FilesWithoutPresetsImportNothing)
{
    TempDir dir;
    // The file has no [PRESETS] section.
    writeBytes(dir.file("empty.vpj"), "[VELTO V2]\r\nAUDIODELAY=50\r\n\r\n[Custom List 0]\r\n\"L\"\r\n\"\"\r\n\"\"\r\n1\r\n");
    Project p;
    newProject(p, 10, ProjectTypeFreezeAndSections);
    ScriptedImportDialog dialog(choice(PresetImportChoice::Action::ImportAll, {}, true, true));
    // A file without presets and a file that does not exist both return false before the dialog
    // opens. Lists and settings are not copied either.
    EXPECT_FALSE(ImportFromProject(p, dir.file("empty.vpj"), dialog));
    EXPECT_FALSE(ImportFromProject(p, dir.file("missing.vpj"), dialog));
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_EQ(p.CustomLists.Count(), 0);
    EXPECT_EQ(p.FAudioDelay, 0);
    EXPECT_EQ(p.GetPresetCount(), 1);
}

TEST(ImportFromProject, IllFormedListsFailBeforeAnythingChanges)
{
    TempDir dir;
    // "x" stands where a number is expected in the list section.
    writeBytes(dir.file("bad.vpj"), "[PRESETS]\r\n0,0,\"A\",\"a\"\r\n\r\n[Custom List 0]\r\n\"L\"\r\n\"\"\r\n\"\"\r\nx\r\n");
    Project p;
    newProject(p, 10, ProjectTypeFreezeAndSections);
    ScriptedImportDialog dialog(choice(PresetImportChoice::Action::ImportAll, {}, true, true));
    // The throw leaves even the preset from the earlier [PRESETS] section unadded, so the whole
    // file is parsed before the project changes.
    EXPECT_THROW(ImportFromProject(p, dir.file("bad.vpj"), dialog), Exception);
    EXPECT_EQ(p.GetPresetCount(), 1);
    EXPECT_EQ(p.CustomLists.Count(), 0);
}

TEST(ImportFromProject, StopsAtTheFirstRefusedPresetWhenAllIdsAreTaken)
{
    TempDir dir;
    writeBytes(dir.file("other.vpj"), SourceProject);
    vshared::ScriptedPrompt prompt;
    Project p;
    newProject(p, 10, ProjectTypeFreezeAndSections);
    p.Prompt = &prompt;
    // With Default at id 0, this fills every id below MaxPresets.
    for (int id = 1; id < MaxPresets; ++id) p.AddPreset("P" + std::to_string(id), id, "");
    ScriptedImportDialog dialog(choice(PresetImportChoice::Action::ImportAll, {}, true, false));
    // The first refused preset gives a single box and no further presets are tried. The call still
    // returns true, and the custom lists are imported.
    EXPECT_TRUE(ImportFromProject(p, dir.file("other.vpj"), dialog));
    EXPECT_EQ(prompt.errors(), std::vector<std::string>{"No free slots. Only 256 presets allowed."});
    EXPECT_EQ(p.GetPresetCount(), MaxPresets);
    EXPECT_EQ(p.CustomLists.Count(), 2);
}

} // namespace
