// Undo and redo of the editor's edits.
#include "velto/core/crop_values.h"
#include "velto/core/editor_commands.h"
#include "velto/core/exact_timing.h"
#include "velto/core/frame_search.h"
#include "velto/core/metric_operations.h"
#include "velto/core/preset_operations.h"
#include "velto/core/project_file.h"
#include "velto/core/project_import.h"
#include "velto/core/sections_from_log.h"
#include "velto/core/tools_edits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace velto;

namespace {

// Answers OK and Yes, fills input boxes with their prefilled value, and gives
// names where a name is asked for.
class AnsweringPrompt : public vshared::UserPrompt {
public:
    // Every yes/no question is answered yes, so commands that ask before editing always go ahead.
    bool askYesNo(const std::string&) override { return true; }
    vshared::PromptAnswer askYesNoCancel(const std::string&) override { return vshared::PromptAnswer::Yes; }
    // Each OK/Cancel text is recorded before accepting, so a test can check which warning was
    // shown and how many times.
    bool askOkCancel(const std::string& text) override
    {
        warnings.push_back(text);
        return true;
    }
    // Errors are collected rather than shown.
    void showError(const std::string& message) override { errors.push_back(message); }
    void showInformation(const std::string&) override {}
    // One counter serves both titles, so "New List" and "Preset" prompts get distinct names in
    // call order, for example "New List 1" then "Preset 2". Every other input box gets back its
    // prefilled value.
    std::optional<std::string> askText(const std::string& title, const std::string&, const std::string& initial) override
    {
        if (title == "New List" || title == "Preset") return title + " " + std::to_string(++names);
        return initial;
    }
    // Returns `openFile`, which stays empty unless a test sets it.
    std::optional<std::string> askOpenFile(const std::string&, const std::string&) override { return openFile; }
    // Save dialogs are always cancelled.
    std::optional<std::string> askSaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    // Folder choices are always cancelled.
    std::optional<std::string> askDirectory(const std::string&, const std::string&) override { return {}; }

    // `warnings` and `errors` hold every message text in arrival order.
    std::vector<std::string> warnings, errors;
    std::optional<std::string> openFile;
    // Numbers the names handed out by `askText`.
    int names = 0;
};

// Counts history notices and section-list notices. `restored` ORs the list bits of every
// `ListsRestored` call, so after two undos without a reset it holds both steps' lists.
class CountingObserver : public ProjectObserver {
public:
    void HistoryChanged() override { ++historyChanges; }
    void ListsRestored(unsigned lists) override { restored |= lists; }
    void SectionListChanged() override { ++sectionLists; }
    int historyChanges = 0;
    unsigned restored = 0;
    int sectionLists = 0;
};

// Answers every preset import dialog with "import all", whatever lines it offers.
class ImportAll : public PresetImportDialog {
public:
    PresetImportChoice Choose(const std::vector<PresetLine>&) override
    {
        PresetImportChoice choice;
        choice.action = PresetImportChoice::Action::ImportAll;
        return choice;
    }
};

// A private folder for the files of one test.
struct TempFolder {
    // `mkdtemp` replaces the trailing XXXXXX in place, so the writable buffer from `data()` must
    // be used; `path` gets the created name. A null result throws instead of leaving `path` unset.
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-undo-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    // The `error_code` overload keeps `remove_all` from throwing inside a destructor.
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Joins with "/", so names are plain file names inside the folder.
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Empty when equal, else the first differing line of each with its number.
std::string firstDifference(const std::string& a, const std::string& b)
{
    // Equal texts return at once, so the loop only runs when a difference exists.
    if (a == b) return "";
    std::istringstream left(a), right(b);
    std::string x, y;
    for (int line = 1;; ++line) {
        // Both streams advance by one line on every pass, so `line` numbers the same line in each.
        const bool moreLeft = bool(std::getline(left, x)), moreRight = bool(std::getline(right, y));
        // Both ran out on the same line yet the texts differ. Then only the line ends can differ,
        // for example "x" against "x\n", which `getline` reads as the same single line.
        if (!moreLeft && !moreRight) return "differ in line ends";
        // One side ending before the other counts as a difference and prints "<end>" for the
        // missing line.
        if (x != y || moreLeft != moreRight)
            return "line " + std::to_string(line) + ": \"" + (moreLeft ? x : "<end>") + "\" vs \"" +
                   (moreRight ? y : "<end>") + "\"";
    }
}

// Reads the whole file in binary, so saved projects compare byte for byte, line ends included.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A type-1 project with film and video stretches, several sections and
// presets, freeze and no-decimate ranges, custom lists and log lines.
struct UndoFixture {
    // The seed drives every random value below, so each seed builds the same project on every run.
    explicit UndoFixture(int frames, unsigned seed = 1)
    {
        project.SetDefaults();
        // NTSC rate, about 29.97 frames per second; it also turns section start frames into times
        // below.
        project.FFPS = 30000.0 / 1001.0;
        project.FActualFramecount = frames;
        project.InitFrames(frames);
        project.OpenMode = ProjectTypeFieldMatching;
        project.SourceFile = "/videos/film.d2v";
        // The prompt and observer are members, so the project points into this fixture. The
        // destructor clears both pointers.
        project.Prompt = &prompt;
        project.Observer = &observer;
        window.project = &project;
        // A private generator, separate from the test's own, so building the fixture draws nothing
        // from the test's sequence.
        std::mt19937 random(seed);
        // Inclusive on both ends: between(100, 300) is 100 plus a value from 0 to 200.
        auto between = [&](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
        // The film pattern cccnn repeats every five frames.
        static const uint8_t film[5] = {MatchC, MatchC, MatchC, MatchN, MatchN};
        for (int f = 0; f < frames; ++f) {
            TFrame& frame = project.Frames[size_t(f)];
            // Every third 60-frame block is a video stretch where C is right. For f = 123, 123 /
            // 60 = 2 and 2 % 3 = 2, so C; for f = 63 the block is 1 and the film pattern gives
            // film[3] = N.
            const uint8_t right = (f / 60) % 3 == 2 ? MatchC : film[f % 5];
            for (int m = 0; m < 3; ++m) {
                // The right match draws lower metrics, but the ranges overlap, so it is not always
                // the lowest.
                frame.MMetric[m] = m == right ? between(100, 300) : between(200, 3000);
                frame.VMetric[m] = m == right ? between(0, 30) : between(10, 200);
            }
            frame.DMetric = between(0, 2000);
            // About one frame in 20 starts with a P original match, so the original matches are
            // not all right.
            frame.OriginalMatch = random() % 20 == 0 ? MatchP : right;
            // About one frame in 7 gets a random match, which can also equal the original one.
            frame.Match = random() % 7 == 0 ? uint8_t(random() % 3) : frame.OriginalMatch;
            frame.PostProcess = random() % 25 == 0;
        }
        project.AddPreset("Default", 0, "");
        project.AddPreset("Film", 1, "TFM()\r\nTDecimate()");
        project.AddPreset("Video", 2, "Bob()");
        project.AddPreset("Spare", 5, "");
        // At least two frames per section. With 300 frames a section is 42 frames long, starting
        // at 0, 42, …, 294, which gives eight sections with presets 0, 1, 2, 0, …. Section 1
        // starts at 42 / 29.97 ≈ 1.40 seconds.
        const int sectionLength = std::max(frames / 7, 2);
        for (int s = 0; s * sectionLength < frames; ++s)
            project.AddSection(s * sectionLength, s % 3, s * sectionLength / project.FFPS);
        // Freeze range 12 to 14; a test below relies on frame 13 lying inside it.
        project.AddFreezeFrame(12, 14, 11);
        // With 300 frames this covers 150 to 152, with 153 as the third value.
        project.AddFreezeFrame(frames / 2, frames / 2 + 2, frames / 2 + 3);
        auto list = std::make_unique<TCustomList>("Denoise");
        list->FProcessing = "Trim(%s,%e).Denoise()";
        list->FOutputMethod = OutputPostDecimate;
        list->Add(20, 30);
        // With 300 frames the second entry starts at frame 260.
        list->Add(frames - 40, -10);
        project.AddCustomList(std::move(list));
        // A second list, so the commands that pick list 0 or 1 at random always have two lists to
        // choose from.
        project.AddCustomList(std::make_unique<TCustomList>("Sharpen"));
        project.AppendLogMessage("Matching failure at: 0", 0);
        project.AskOnTryPattern = true; // the pattern test asks no pattern dialog
        // Marked open before `ProjectOpened`, which also starts an empty history.
        project.FFileOpen = true;
        editor.Window = &window;
        editor.ProjectOpened();
        // Marks set straight on the frames after `ProjectOpened` form part of the starting
        // project, not an undo step. Frames 3, 48, 93, … get one wherever `CanDecimate` allows.
        for (int f = 3; f < frames; f += 45)
            if (project.CanDecimate(f)) project.Frames[size_t(f)].Decimate = true;
        // With 300 frames this covers 270 to 280.
        project.AddNoDecimate(frames - 30, frames - 20);
        // Rebuilds the frame maps after the marks and the no-decimate range, so `State` starts
        // from maps that fit the frames.
        editor.UpdateFrameMap();
        project.CustomLists.SelectOnly(0);
    }
    ~UndoFixture()
    {
        // Members are destroyed after this body runs, `prompt` and `observer` before `project`.
        // Clearing the pointers here means the project never holds them once they are gone.
        project.Prompt = nullptr;
        project.Observer = nullptr;
    }

    // The project as the file holds it, and what the file does not hold: the
    // frame maps and the entry texts of every list.
    std::string State() const
    {
        // Starts from the same text that a saved file holds.
        std::string state = BuildProjectText(project);
        // Writes one line per map: the name, then every value.
        auto numbers = [&](const char* name, const std::vector<int32_t>& values) {
            state += name;
            for (int32_t v : values) state += " " + std::to_string(v);
            state += "\n";
        };
        numbers("FrameMap", project.FrameMap);
        numbers("RevFrameMap", project.RevFrameMap);
        // Generic over the list types; each record contributes its `text` on its own line.
        auto list = [&](const char* name, const auto& records) {
            state += std::string(name) + "\n";
            for (const auto& item : records) state += item.text + "\n";
        };
        list("Sections", project.Sections);
        list("Presets", project.Presets);
        list("Freeze", project.Freeze);
        list("NoDecimate", project.NoDecimate);
        list("CustomLists", project.CustomLists);
        list("Log", project.ErrorLog);
        return state;
    }

    // The selection and current item of each list (EditList bits).
    std::string Selections(unsigned lists) const
    {
        std::string text;
        auto list = [&](unsigned bit, const char* name, const auto& records) {
            // Lists whose bit is not in `lists` add nothing, so the text covers only the lists
            // asked for.
            if (!(lists & bit)) return;
            // One line per list, starting with the list name and a space: the current index, then
            // the index of every selected item. The undo test matches lines by that leading name.
            text += std::string(name) + " current " + std::to_string(records.ItemIndex()) + " selected";
            int index = 0;
            for (const auto& item : records) {
                if (item.selected) text += " " + std::to_string(index);
                ++index;
            }
            text += "\n";
        };
        list(EditSections, "Sections", project.Sections);
        list(EditPresets, "Presets", project.Presets);
        list(EditFreeze, "Freeze", project.Freeze);
        list(EditNoDecimate, "NoDecimate", project.NoDecimate);
        list(EditCustomLists, "CustomLists", project.CustomLists);
        list(EditLog, "Log", project.ErrorLog);
        return text;
    }

    // "Set Pattern" takes new patterns from the pattern dialog.
    struct PatternDialog : EditorWindow {
        Project* project = nullptr;
        int calls = 0;
        // `calls` goes up before use, so the first call gives "ccnnc", "ooonp" and "oo+oo". The
        // three choices cycle every 4, 3 and 2 calls, so a combination comes back every 12 calls.
        bool EditPatterns() override
        {
            static const char* const matches[] = {"cccnn", "ccnnc", "cnncc", "ccccc"};
            static const char* const freezes[] = {"ooooo", "ooonp", "noooo"};
            ++calls;
            project->MatchPattern = matches[calls % 4];
            project->FreezePattern = freezes[calls % 3];
            project->PostPattern = calls % 2 ? "oo+oo" : "ooooo";
            return true;
        }
    };

    // Declaration order matters: `editor` is built last, from the already built `project`.
    Project project;
    AnsweringPrompt prompt;
    CountingObserver observer;
    PatternDialog window;
    Editor editor{project};
};

// One editing command of the random sequence: `prepare` does what the user
// does before it without editing (moving, marking, selecting), `run` edits.
struct Command {
    // A family name; it is collected only when the command adds an undo step.
    const char* name;
    // Runs before the state is taken, so anything it changes is part of the "before" state, not of
    // the edit.
    std::function<void(UndoFixture&, std::mt19937&)> prepare;
    std::function<void(UndoFixture&)> run;
};

// Uniform over 0 to FrameCount() − 1.
int randomFrame(UndoFixture& fx, std::mt19937& random)
{
    return int(random() % unsigned(fx.project.FrameCount()));
}

// Turns on range marking, with the start 0 to length − 1 frames before the current frame, clamped
// at 0. At frame 10 with length 30 and a draw of 25, the start is max(−15, 0) = 0.
void markRange(UndoFixture& fx, std::mt19937& random, int length)
{
    fx.project.FRangeOn = true;
    fx.project.FRange = std::max(fx.editor.CurrentFrame() - int(random() % unsigned(length)), 0);
}

void key(UndoFixture& fx, int event)
{
    // Runs the event as the editor's key handling would.
    RunKeyEvent(fx.editor, event);
}

// The first entry is "Switch", which the random test reuses for its first and last edits.
std::vector<Command> everyFamily(const std::string& importFile, const std::string& sectionFile)
{
    auto nothing = [](UndoFixture&, std::mt19937&) {};
    auto range = [](int length) {
        return [length](UndoFixture& fx, std::mt19937& random) { markRange(fx, random, length); };
    };
    return {
        // matches and marks
        {"Switch", nothing, [](UndoFixture& fx) { key(fx, keSwitch); }},
        {"Postprocess", nothing, [](UndoFixture& fx) { key(fx, kePostprocess); }},
        {"Postprocess range", range(30), [](UndoFixture& fx) { key(fx, kePostprocess); }},
        {"Decimate", nothing, [](UndoFixture& fx) { key(fx, keDecimate); }},
        {"Decimate range", range(40), [](UndoFixture& fx) { key(fx, keDecimate); }},
        {"Reset range", range(25), [](UndoFixture& fx) { key(fx, keReset); }},
        {"Switch to p/n", [](UndoFixture& fx, std::mt19937& r) { fx.editor.SwitchMethod = int(r() % 3); },
         [](UndoFixture& fx) { key(fx, keSwitchToPN); }},
        {"Reset Section", nothing, [](UndoFixture& fx) { key(fx, keResetSection); }},
        {"Postprocess Section", nothing, [](UndoFixture& fx) { key(fx, kePostprocessSection); }},
        {"Extend Distance to 5", nothing, [](UndoFixture& fx) { key(fx, keExtendDistanceTo5); }},
        {"Select Lowest VMetric Matches", nothing, [](UndoFixture& fx) { key(fx, keSelectLowestVMetricMatches); }},
        {"Exact Timing", nothing, [](UndoFixture& fx) { ExactTimingCommand(fx.editor); }},
        // patterns
        {"Pattern Shift In Section", nothing, [](UndoFixture& fx) { key(fx, kePatternShiftInSection); }},
        {"Set Pattern", nothing, [](UndoFixture& fx) { fx.editor.SetPattern(); }},
        {"Use Pattern",
         [](UndoFixture& fx, std::mt19937& random) {
             // The pattern is tried during preparation, then the current frame moves 0 to 29
             // frames on, so only the use of the pattern is judged as the edit.
             fx.editor.TryPattern();
             fx.editor.GoToFrame(fx.editor.CurrentFrame() + int(random() % 30));
         },
         [](UndoFixture& fx) { key(fx, keUsePattern); }},
        // no-decimate ranges
        {"NoDecimate", range(60), [](UndoFixture& fx) { key(fx, keNoDecimate); }},
        {"NoDecimate section", nothing, [](UndoFixture& fx) { key(fx, keNoDecimateSection); }},
        {"Delete ND", nothing,
         [](UndoFixture& fx) {
             // With no ranges left this does nothing, and the test then checks that the project
             // stayed unchanged.
             if (!fx.project.NoDecimate.Empty()) fx.project.DeleteNoDecimate(0);
         }},
        // freeze ranges
        {"Freezeframe Section", nothing, [](UndoFixture& fx) { key(fx, keFreezeSection); }},
        {"Freeze to section end", nothing, [](UndoFixture& fx) { key(fx, keFreezeCurrentToSectionEnd); }},
        {"Freeze from section start", nothing, [](UndoFixture& fx) { key(fx, keFreezeSectionStartToCurrent); }},
        {"Replace With Next", nothing, [](UndoFixture& fx) { key(fx, keReplaceWithNext); }},
        {"Replace With Previous", nothing, [](UndoFixture& fx) { key(fx, keReplaceWithPrevious); }},
        {"Freezeframe button",
         [](UndoFixture& fx, std::mt19937& random) {
             // The first press happens before the state is taken, and the move is −4 to +4 frames,
             // so only the second press is checked as the edit.
             FreezeFrameButton(fx.editor);
             fx.editor.GoToFrame(fx.editor.CurrentFrame() + int(random() % 9) - 4);
         },
         [](UndoFixture& fx) { FreezeFrameButton(fx.editor); }},
        {"Delete Current Freezeframe", nothing, [](UndoFixture& fx) { key(fx, keDeleteCurrentFreezeframe); }},
        // sections and presets
        {"New Section", nothing, [](UndoFixture& fx) { key(fx, keSectionStart); }},
        {"Delete Sections",
         [](UndoFixture& fx, std::mt19937& random) {
             // Each section is selected with chance one in three, so the delete may act on several
             // sections.
             for (int i = 0; i < fx.project.GetSectionCount(); ++i)
                 fx.project.Sections.SetSelected(i, random() % 3 == 0);
         },
         [](UndoFixture& fx) { key(fx, keDeleteCurrentSection); }},
        {"Toggle Preset", nothing, [](UndoFixture& fx) { key(fx, keTogglePreset); }},
        {"Toggle Preset by frequency", nothing, [](UndoFixture& fx) { key(fx, keTogglePresetByFrequency); }},
        {"Extend Preset back", nothing, [](UndoFixture& fx) { key(fx, keExtendPresetBack); }},
        {"Rename Preset", nothing,
         [](UndoFixture& fx) { RenamePresetCommand(fx.project); }},
        {"Delete Preset",
         [](UndoFixture& fx, std::mt19937& random) {
             // Selects exactly one preset, so `ItemIndex` names the one to delete.
             fx.project.Presets.SelectOnly(int(random() % unsigned(fx.project.GetPresetCount())));
         },
         [](UndoFixture& fx) { DeletePreset(fx.project, fx.project.Presets.ItemIndex()); }},
        {"New Preset", nothing, [](UndoFixture& fx) { NewPreset(fx.project, "New", "Blur(0.5)"); }},
        {"Update Preset",
         [](UndoFixture& fx, std::mt19937& random) {
             fx.project.Presets.SelectOnly(int(random() % unsigned(fx.project.GetPresetCount())));
         },
         [](UndoFixture& fx) { UpdatePresetBody(fx.project, fx.project.Presets.ItemIndex(), "Sharpen(1)"); }},
        {"Assign Preset", nothing,
         [](UndoFixture& fx) { AssignPresetPlace(fx.project, PresetPlace(fx.editor.CurrentFrame() % 5), 2); }},
        {"Clear Special Preset", nothing,
         [](UndoFixture& fx) { AssignPresetPlace(fx.project, PresetPlace(fx.editor.CurrentFrame() % 5), -1); }},
        {"Section Preset",
         [](UndoFixture& fx, std::mt19937& random) {
             for (int i = 0; i < fx.project.GetSectionCount(); ++i)
                 fx.project.Sections.SetSelected(i, random() % 2 == 0);
         },
         [](UndoFixture& fx) { SetSelectedSectionsPreset(fx.project, fx.editor.CurrentFrame() % 3); }},
        {"Delete FF",
         [](UndoFixture& fx, std::mt19937& random) {
             // Selects about a quarter of the freeze ranges; none may be selected at all.
             for (int i = 0; i < fx.project.Freeze.Count(); ++i) fx.project.Freeze.SetSelected(i, random() % 4 == 0);
         },
         [](UndoFixture& fx) { DeleteSelectedFreezeRanges(fx.project); }},
        {"Delete selected ND",
         [](UndoFixture& fx, std::mt19937& random) {
             // Selects each no-decimate range with chance one in two.
             for (int i = 0; i < fx.project.NoDecimate.Count(); ++i)
                 fx.project.NoDecimate.SetSelected(i, random() % 2 == 0);
         },
         [](UndoFixture& fx) { DeleteSelectedNoDecimates(fx.project); }},
        {"S From File", nothing,
         [sectionFile](UndoFixture& fx) { SectionsFromFile(fx.project, sectionFile, 320, 240); }},
        // custom lists
        {"Mark Start/End",
         [](UndoFixture& fx, std::mt19937& random) {
             // Picks one of the two fixture lists, then marks a range of up to 20 frames ending at
             // the current frame.
             fx.project.CustomLists.SelectOnly(int(random() % 2));
             markRange(fx, random, 20);
         },
         [](UndoFixture& fx) { key(fx, keMarkCustomListStartEnd); }},
        {"Mark Start/FrameNum",
         [](UndoFixture& fx, std::mt19937& random) {
             fx.project.CustomLists.SelectOnly(int(random() % 2));
             markRange(fx, random, 20);
         },
         [](UndoFixture& fx) { key(fx, keMarkCustomListStartCount); }},
        {"Delete Current Custom List entry",
         [](UndoFixture& fx, std::mt19937&) { fx.project.CustomLists.SelectOnly(0); },
         [](UndoFixture& fx) { key(fx, keDeleteCurrentCustomListEntry); }},
        {"New List From VMetric", nothing, [](UndoFixture& fx) { CustomListFromVMetric(fx.editor); }},
        {"New List", nothing, [](UndoFixture& fx) { NewCustomList(fx.project, "Empty"); }},
        {"Delete List",
         [](UndoFixture& fx, std::mt19937& random) {
             // Only lists beyond the first two are picked. When there are none, the selection
             // stays as it was.
             if (fx.project.CustomLists.Count() > 2)
                 fx.project.CustomLists.SelectOnly(2 + int(random() % unsigned(fx.project.CustomLists.Count() - 2)));
         },
         [](UndoFixture& fx) { DeleteSelectedCustomList(fx.project); }},
        {"Move List",
         [](UndoFixture& fx, std::mt19937& random) {
             // Any list may be moved; the direction comes from whether the current frame is even.
             fx.project.CustomLists.SelectOnly(int(random() % unsigned(fx.project.CustomLists.Count())));
         },
         [](UndoFixture& fx) { MoveSelectedCustomList(fx.project, fx.editor.CurrentFrame() % 2 == 0); }},
        {"List Placement", nothing,
         [](UndoFixture& fx) { ChooseCustomListPlacement(fx.project, uint8_t(fx.editor.CurrentFrame() % 6)); }},
        {"List Template", nothing,
         [](UndoFixture& fx) {
             // No list may be left to choose.
             const int index = fx.project.CustomLists.ItemIndex();
             // Appending "x" always makes a new template, so the edit is never a no-op. Repeats
             // may still join the step before.
             if (index >= 0)
                 SetCustomListTemplate(fx.project, fx.project.CustomLists.Object(index)->FProcessing + "x");
         }},
        {"Delete Entries", [](UndoFixture& fx, std::mt19937& random) { fx.project.CustomLists.SelectOnly(int(random() % 2)); },
         [](UndoFixture& fx) { DeleteCustomListEntries(fx.project, {fx.editor.CurrentFrame() % 3}); }},
        {"Move Entries", [](UndoFixture& fx, std::mt19937& random) { fx.project.CustomLists.SelectOnly(int(random() % 2)); },
         [](UndoFixture& fx) { MoveCustomListEntries(fx.project, {0, 1}, 1 - fx.project.CustomLists.ItemIndex(), false); }},
        {"Copy Entries", [](UndoFixture& fx, std::mt19937& random) { fx.project.CustomLists.SelectOnly(int(random() % 2)); },
         [](UndoFixture& fx) { MoveCustomListEntries(fx.project, {0, 1, 2}, int(fx.editor.CurrentFrame() % 2), true); }},
        {"Copy to Sections", [](UndoFixture& fx, std::mt19937& random) { fx.project.CustomLists.SelectOnly(int(random() % 2)); },
         [](UndoFixture& fx) { CopyCustomListEntriesToSections(fx.project, {0, 1, 2}); }},
        // "AVS Generation" and "Find" page values
        {"AVS Generation", nothing,
         [](UndoFixture& fx) {
             // The current frame picks which setting changes. At frame 77, 77 % 4 = 1, so the post
             // threshold becomes 77.
             ScriptSettings settings = ScriptSettingsOf(fx.project);
             const int32_t frame = fx.editor.CurrentFrame();
             switch (frame % 4) {
             case 0: settings.postProcessor = frame % 10; break;
             case 1: settings.postThreshold = frame; break;
             case 2: settings.resize = !settings.resize; break;
             default: settings.bicubicC = float(frame) / 100.0f; break;
             }
             SetScriptSettings(fx.project, settings);
         }},
        {"Value to use", nothing, [](UndoFixture& fx) { SetFindValueChoice(fx.project, fx.editor.CurrentFrame() % 5); }},
        // metric-driven bulk operations and pattern guidance
        {"Same As Log", nothing, [](UndoFixture& fx) { SameAsLog(fx.editor); }},
        {"Guide=0, Post=0", nothing, [](UndoFixture& fx) { GuideZeroPostZero(fx.editor); }},
        {"Match by VMetric", nothing, [](UndoFixture& fx) { MatchByVMetricCommand(fx.editor); }},
        {"Only C/N", nothing, [](UndoFixture& fx) { OnlyCNWithVThresh(fx.editor); }},
        {"Combined V and M", nothing, [](UndoFixture& fx) { CombinedVAndMMetric(fx.editor); }},
        {"Clear Decimated", nothing, [](UndoFixture& fx) { ClearDecimated(fx.editor); }},
        {"Recalculate Postprocessed", nothing, [](UndoFixture& fx) { RecalculatePostprocessed(fx.editor); }},
        {"Clear Postprocessed", nothing, [](UndoFixture& fx) { ClearPostprocessed(fx.editor); }},
        {"C Matches to VFR", nothing, [](UndoFixture& fx) { CMatchesToVFR(fx.editor); }},
        {"Lowest Vmetric at bounds", nothing, [](UndoFixture& fx) { SelectLowestVMetricAtSectionBounds(fx.editor); }},
        {"Scene Change Freezeframe", nothing, [](UndoFixture& fx) { SceneChangeFreezeframe(fx.editor); }},
        {"Scene Change Freezeframe (without thresholds)", nothing,
         [](UndoFixture& fx) { SceneChangeFreezeframeWithoutThresholds(fx.editor); }},
        {"Decimation by Pattern", nothing, [](UndoFixture& fx) { fx.editor.DecimationByPattern(); }},
        {"Pattern Guidance", nothing, [](UndoFixture& fx) { PatternGuidanceCommand(fx.editor); }},
        {"Pattern Guidance On Section", nothing, [](UndoFixture& fx) { key(fx, kePatternGuidanceOnSection); }},
        // imports and crop values
        {"Import", nothing,
         [importFile](UndoFixture& fx) {
             // A fresh dialog each time, so every import takes everything the source offers.
             ImportAll dialog;
             ImportFromProject(fx.project, importFile, dialog);
         }},
        {"Crop and Resize", nothing,
         [](UndoFixture& fx) {
             // Changes three values and toggles one, so the call always has something to change.
             CropValues values = CropValuesOf(fx.project);
             values.left += 2;
             values.height -= 8;
             values.anamorphic = !values.anamorphic;
             SetCropValues(fx.project, values);
         }},
    };
}

// Another project to import presets, custom lists and common settings from.
void writeImportSource(const std::string& path)
{
    // A 10-frame project of another type, with two presets, one list and crop, resize and audio
    // settings for "Import" to take over.
    Project other;
    other.SetDefaults();
    other.InitFrames(10);
    other.OpenMode = ProjectTypeFreezeAndSections;
    other.AddPreset("Imported", 0, "Crop(8,0,-8,0)");
    other.AddPreset("Imported too", 3, "Sharpen(0.3)");
    auto list = std::make_unique<TCustomList>("Imported list");
    list->FProcessing = "Blur(1)";
    list->FOutputMethod = OutputPreTelecide;
    other.AddCustomList(std::move(list));
    other.CropLeft = 8;
    other.CropRight = 8;
    other.ResizeWidth = 704;
    other.FAudioDelay = -120;
    other.Resizer = 4;
    SaveProject(other, path);
}

// The parameter is the seed for both the fixture and the random command sequence.
class RandomUndo : public ::testing::TestWithParam<unsigned> {};

// Random edits of every family, then undoing all of them gives back the saved
// file byte for byte, and redoing all gives the final file. Every step on the
// way also puts back the frame maps, the lists' texts and selections.
TEST_P(RandomUndo, UndoingEverythingGivesBackTheSavedFileAndRedoingTheFinalOne)
{
    // The seed also sets two flags below: odd seeds set `NodecimateC`, and seeds 1 and 4 (seed % 3
    // == 1) set `NoDecimateToSections`.
    const unsigned seed = GetParam();
    TempFolder folder;
    const std::string importFile = folder.file("import.vpj");
    writeImportSource(importFile);
    const std::string sectionFile = folder.file("sections.txt");
    // A header line and three frame numbers, read by "S From File".
    std::ofstream(sectionFile) << "simple section list\n40\n95\n170\n";

    UndoFixture fx(300, seed);
    fx.project.NodecimateC = seed % 2 == 1;
    fx.project.NoDecimateToSections = seed % 3 == 1;
    // The first "Switch" acts here, at frame 77, because it runs without a move.
    fx.editor.GoToFrame(77);
    const std::vector<Command> commands = everyFamily(importFile, sectionFile);

    const std::string savedFile = folder.file("saved.vpj");
    // Saved before any edit: undoing every step must give back this file's bytes.
    SaveProject(fx.project, savedFile);
    const std::string saved = readFile(savedFile);

    // Each kept step's state before and after it, with the selections of all
    // lists. Moving and selecting between edits are no edits: a step puts back
    // the selections of the lists it changed, the others stay as the user left them.
    struct Kept {
        // The project text and the selections of every list at one moment.
        std::string state, selections;
    };
    // One generator feeds the command choice, the moves and every `prepare`, so a seed fixes the
    // whole sequence.
    std::mt19937 random(seed);
    std::vector<Kept> before, after;
    std::set<std::string> families;
    auto run = [&](const Command& command, bool move) {
        // Moving between edits adds no step.
        if (move) fx.editor.GoToFrame(randomFrame(fx, random));
        command.prepare(fx, random);
        // Taken after `prepare`, so preparation moves and selections count as part of the state
        // before the edit.
        const Kept state{fx.State(), fx.Selections(EditAllLists)};
        const int steps = fx.editor.undoStack().UndoCount();
        const int notices = fx.observer.historyChanges;
        command.run(fx);
        // Exactly one new step: the command is kept with its before and after states.
        if (fx.editor.undoStack().UndoCount() == steps + 1) {
            before.push_back(state);
            after.push_back({fx.State(), fx.Selections(EditAllLists)});
            families.insert(command.name);
        } else if (fx.observer.historyChanges != notices && fx.editor.undoStack().UndoCount() == steps) {
            after.back() = {fx.State(), fx.Selections(EditAllLists)}; // joined the step before it
        } else if (fx.observer.historyChanges != notices && fx.editor.undoStack().UndoCount() == steps - 1) {
            before.pop_back(); // joined the step before it, and both together changed nothing
            after.pop_back();
        } else {
            // The history did not change, so the project must not have changed either.
            EXPECT_EQ(firstDifference(fx.State(), state.state), "")
                << command.name << " changed the project without an undo step";
        }
    };
    // The project and the selections of the lists the step put back match `kept`.
    auto matches = [&](const Kept& kept) {
        // `restored` is reset on every call, so each undo or redo is judged only on the lists it
        // announced.
        const unsigned lists = fx.observer.restored;
        fx.observer.restored = 0;
        std::string keptSelections;
        std::istringstream lines(kept.selections);
        // Keeps only the kept lines whose list name, with its trailing space, appears in the
        // current text for the announced lists. Lists the step did not put back keep the user's
        // selection and are not compared.
        for (std::string line; std::getline(lines, line);)
            if (fx.Selections(lists).find(line.substr(0, line.find(' ')) + " ") != std::string::npos)
                keptSelections += line + "\n";
        // Empty only when both the project and the announced selections match.
        return firstDifference(fx.State(), kept.state) + firstDifference(fx.Selections(lists), keptSelections);
    };
    const Command switchHere = commands.front();
    run(switchHere, false); // the first edit on the saved project
    // Two hundred random commands, each after a move to a random frame.
    for (int i = 0; i < 200; ++i) run(commands[random() % commands.size()], true);
    run(switchHere, false); // the last edit
    const std::string finalFile = folder.file("final.vpj");
    SaveProject(fx.project, finalFile);
    const std::string final = readFile(finalFile);
    // Guards against a sequence that left the project as it was saved.
    ASSERT_NE(final, saved);
    // Counts only families that added a step.
    EXPECT_GE(families.size(), 30u) << "the random sequence should reach most families";

    UndoStack& stack = fx.editor.undoStack();
    // One undo step for each kept step, joined ones counted once.
    ASSERT_EQ(stack.UndoCount(), int(before.size()));
    // Clears the bits gathered while editing, so the first undo is judged on its own.
    fx.observer.restored = 0;
    // Newest first: undoing step i must give the state taken before step i.
    for (int i = int(before.size()) - 1; i >= 0; --i) {
        ASSERT_TRUE(fx.editor.Undo().has_value()) << "step " << i;
        ASSERT_EQ(matches(before[size_t(i)]), "") << "undoing step " << i << " (" << stack.RedoName() << ")";
    }
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_FALSE(fx.editor.Undo().has_value());
    // Saves over the first file so the comparison below uses freshly written bytes.
    SaveProject(fx.project, savedFile);
    EXPECT_TRUE(readFile(savedFile) == saved) << "undoing all must give back the saved file byte for byte";

    // Oldest first: redoing step i must give its after state.
    for (size_t i = 0; i < after.size(); ++i) {
        ASSERT_TRUE(fx.editor.Redo().has_value()) << "step " << i;
        ASSERT_EQ(matches(after[i]), "") << "redoing step " << i << " (" << stack.UndoName() << ")";
    }
    EXPECT_FALSE(stack.CanRedo());
    SaveProject(fx.project, finalFile);
    EXPECT_TRUE(readFile(finalFile) == final) << "redoing all must give the final file byte for byte";
}

// Four seeds give four different projects and command sequences.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomUndo, ::testing::Values(1u, 2u, 3u, 4u));

TEST(Undo, StepsAreNamedAndMoveToWhereTheChangeWas)
{
    UndoFixture fx(200);
    UndoStack& stack = fx.editor.undoStack();
    // With no steps, the menu texts carry no name.
    EXPECT_EQ(stack.UndoText(), "Undo");
    EXPECT_EQ(stack.RedoText(), "Redo");
    fx.editor.GoToFrame(60);
    // A command called directly, not through a key; its step is named after the command, as the
    // texts below show.
    PatternGuidanceOnSection(fx.editor);
    fx.editor.GoToFrame(150);
    key(fx, keSwitch);
    EXPECT_EQ(stack.UndoText(), "Undo Switch");
    fx.editor.GoToFrame(5);
    // `Undo` returns the frame where the change was and moves there, here from frame 5 back to
    // 150.
    EXPECT_EQ(fx.editor.Undo(), std::optional<int32_t>(150));
    EXPECT_EQ(fx.editor.CurrentFrame(), 150);
    EXPECT_EQ(stack.UndoText(), "Undo Pattern Guidance On Section");
    EXPECT_EQ(stack.RedoText(), "Redo Switch");
    EXPECT_EQ(fx.editor.Undo(), std::optional<int32_t>(60));
    EXPECT_EQ(stack.RedoText(), "Redo Pattern Guidance On Section");
    // A new edit drops what could be redone.
    key(fx, kePostprocess);
    EXPECT_FALSE(stack.CanRedo());
    EXPECT_EQ(stack.UndoText(), "Undo Postprocess");
    EXPECT_GT(fx.observer.historyChanges, 0);
}

TEST(Undo, CommandsThatChangeNothingKeepNoStep)
{
    UndoFixture fx(100);
    fx.editor.GoToFrame(13); // inside the freeze range 12-14
    // Both commands are refused, so neither may leave a step.
    key(fx, keReplaceWithNext); // refused: overlapping
    fx.editor.GoToFrame(5);
    key(fx, keExtendPresetBack); // no earlier section
    EXPECT_EQ(fx.editor.undoStack().UndoCount(), 0);
    // With nothing to undo, the undo key reports it as not handled.
    EXPECT_FALSE(RunKeyEvent(fx.editor, keUndo)) << "nothing to undo lets the key pass on";
}

TEST(Undo, KeysReachUndoAndRedoAfterTheEditorsOwnEvents)
{
    UndoFixture fx(100);
    KeyTable keys;
    fx.editor.GoToFrame(40);
    const uint8_t match = fx.project.Frames[40].Match;
    // 'S' without a modifier is bound to a match edit in the default table.
    ASSERT_TRUE(DispatchKey(fx.editor, keys, 'S', 0));
    ASSERT_NE(fx.project.Frames[40].Match, match);
    fx.editor.GoToFrame(80);
    // Ctrl+Z undoes from frame 80 and moves back to frame 40, where the change was.
    EXPECT_TRUE(DispatchKey(fx.editor, keys, 'Z', CtrlModifier));
    EXPECT_EQ(fx.project.Frames[40].Match, match);
    EXPECT_EQ(fx.editor.CurrentFrame(), 40);
    // Ctrl+Shift+Z redoes.
    EXPECT_TRUE(DispatchKey(fx.editor, keys, 'Z', CtrlModifier | ShiftModifier));
    EXPECT_NE(fx.project.Frames[40].Match, match);
    EXPECT_FALSE(DispatchKey(fx.editor, keys, 'Z', CtrlModifier | ShiftModifier)) << "nothing left to redo";

    // A key bound to an event of the editor's own keeps doing that event.
    keys.SetShortCut(keNextFrame, TShortCut(CtrlModifier | 'Z'));
    EXPECT_TRUE(DispatchKey(fx.editor, keys, 'Z', CtrlModifier));
    // The key moved one frame on and undid nothing, so the step is still there.
    EXPECT_EQ(fx.editor.CurrentFrame(), 41);
    EXPECT_TRUE(fx.editor.undoStack().CanUndo());
}

TEST(Undo, TheWarningsStayAndSavingKeepsTheHistory)
{
    UndoFixture fx(120);
    TempFolder folder;
    // A whole-project command asks one OK/Cancel question before acting, and the answer is kept as
    // a warning.
    ClearPostprocessed(fx.editor);
    ASSERT_EQ(fx.prompt.warnings.size(), 1u);
    EXPECT_EQ(fx.prompt.warnings.front(), WholeProjectQuestion);
    SaveProject(fx.project, folder.file("p.vpj"));
    // Saving leaves the history as it is.
    EXPECT_EQ(fx.editor.undoStack().UndoText(), "Undo Clear Postprocessed");
    // Opening or closing a project forgets the steps.
    fx.editor.ProjectOpened();
    EXPECT_FALSE(fx.editor.undoStack().CanUndo());
    key(fx, keSwitch);
    ASSERT_TRUE(fx.editor.undoStack().CanUndo());
    fx.project.FreeProject();
    EXPECT_FALSE(fx.editor.undoStack().CanUndo());
    EXPECT_FALSE(fx.editor.Undo().has_value());
}

TEST(Undo, RestoredListsAreAnnounced)
{
    UndoFixture fx(150);
    fx.editor.GoToFrame(70);
    // Two steps, the freeze step last. `restored` is not reset between the undos, so the bits
    // accumulate.
    key(fx, keSectionStart);
    key(fx, keReplaceWithNext);
    fx.observer.restored = 0;
    fx.editor.Undo();
    // Undoing the freeze step puts back only the freeze list.
    EXPECT_EQ(fx.observer.restored, unsigned(EditFreeze));
    const int sectionNotices = fx.observer.sectionLists;
    fx.editor.Undo();
    EXPECT_EQ(fx.observer.restored, unsigned(EditFreeze | EditSections));
    // Undoing the section step also sends one section-list notice.
    EXPECT_EQ(fx.observer.sectionLists, sectionNotices + 1);
}

TEST(Undo, TypingInAListTemplateUndoesAtOnce)
{
    UndoFixture fx(50);
    fx.project.CustomLists.SelectOnly(1);
    // Four template changes in a row join into one step.
    for (const char* text : {"B", "Bl", "Blu", "Blur"}) SetCustomListTemplate(fx.project, text);
    SetCustomListOutput(fx.project, "x.txt");
    // The output change is a step of its own.
    EXPECT_EQ(fx.editor.undoStack().UndoCount(), 2);
    fx.editor.Undo();
    fx.editor.Undo();
    // Both undone: the template is back to the empty text of the "Sharpen" list.
    EXPECT_EQ(fx.project.CustomLists[1].FProcessing, "");
    fx.editor.Redo();
    EXPECT_EQ(fx.project.CustomLists[1].FProcessing, "Blur");
    // Redoing only the template step leaves the output unset.
    EXPECT_EQ(fx.project.CustomLists[1].FOutput, "");
    // Typed back to where it started: no step is left.
    fx.editor.Undo();
    SetCustomListTemplate(fx.project, "A");
    SetCustomListTemplate(fx.project, "");
    // The template ends where it started, so the joined step is dropped and the count is zero.
    EXPECT_EQ(fx.editor.undoStack().UndoCount(), 0);
}

TEST(Undo, CropValuesChangedInSmallMovesUndoAtOnce)
{
    UndoFixture fx(50);
    const CropValues start = CropValuesOf(fx.project);
    // Six crop moves in a row, then the width change, join into one step.
    for (int left = 1; left <= 6; ++left) {
        CropValues values = CropValuesOf(fx.project);
        values.left = left;
        SetCropValues(fx.project, values);
    }
    CropValues values = CropValuesOf(fx.project);
    values.width = 99999; // clamped
    SetCropValues(fx.project, values);
    // A width of 99999 is stored clamped, as a resize width of 4096.
    EXPECT_EQ(fx.project.ResizeWidth, 4096);
    EXPECT_EQ(fx.editor.undoStack().UndoCount(), 1);
    // One undo takes back all seven changes.
    fx.editor.Undo();
    EXPECT_EQ(CropValuesOf(fx.project), start);
    // Another edit between two crop changes keeps them apart.
    values = start;
    values.top = 4;
    SetCropValues(fx.project, values);
    key(fx, keSwitch);
    values.top = 6;
    SetCropValues(fx.project, values);
    // The top crop, the switch, and the top crop again give three separate steps.
    EXPECT_EQ(fx.editor.undoStack().UndoCount(), 3);
}

// A list changed past the history (by code that records no step) is never
// overwritten by a step that no longer fits it: the history is dropped.
TEST(Undo, AStepThatNoLongerFitsItsListDropsTheHistory)
{
    UndoFixture fx(100);
    fx.editor.GoToFrame(40);
    key(fx, keReplaceWithNext);
    ASSERT_TRUE(fx.editor.undoStack().CanUndo());
    const int ranges = fx.project.Freeze.Count();
    // Clears the list directly, so no step records the change.
    fx.project.Freeze.Clear();
    // The freeze step no longer fits the list, so undo refuses and drops the whole history.
    EXPECT_FALSE(fx.editor.Undo().has_value());
    EXPECT_FALSE(fx.editor.undoStack().CanUndo());
    EXPECT_EQ(fx.project.Freeze.Count(), 0);
    EXPECT_GT(ranges, 0);
}

// On a feature-length project a step keeps what changed, not the frames.
TEST(UndoMemory, StepsOnALongProjectKeepOnlyWhatChanged)
{
    constexpr int Frames = 200000;
    UndoFixture fx(Frames);
    UndoStack& stack = fx.editor.undoStack();
    // The size that a copy of the whole frame table would take.
    const size_t frameTable = size_t(Frames) * sizeof(TFrame);

    fx.editor.GoToFrame(123456);
    key(fx, keSwitch);
    EXPECT_LT(stack.LastStepMemory(), 1024u);
    // 200000 / 7 is about 28,571 frames, so the bound allows about one byte per frame plus 1 KiB.
    key(fx, kePostprocessSection); // one section of about 28,000 frames
    EXPECT_LT(stack.LastStepMemory(), 30000u + 1024u);
    // With a mark every 45th frame, about 4,445 frames change, and the step must stay under a
    // twentieth of the table.
    ClearDecimated(fx.editor); // a mark in every 45th frame
    EXPECT_LT(stack.LastStepMemory(), frameTable / 20);
    GuideZeroPostZero(fx.editor); // many matches change: about a byte per changed frame
    // Under two bytes per frame, and also under a sixteenth of the table.
    EXPECT_LT(stack.LastStepMemory(), size_t(Frames) * 2);
    EXPECT_LT(stack.LastStepMemory(), frameTable / 16);
    key(fx, keReplaceWithNext);
    EXPECT_LT(stack.LastStepMemory(), 1024u);

    // The oldest steps go beyond the step limit, so memory stays bounded.
    for (int i = 0; i < UndoStack::MaxSteps + 20; ++i) {
        // Frames 1000, 1007, 1014, … keep every switch at a frame of its own.
        fx.editor.GoToFrame(1000 + 7 * i);
        key(fx, keSwitch);
    }
    // The oldest steps were dropped, leaving exactly `MaxSteps`.
    EXPECT_EQ(stack.UndoCount(), UndoStack::MaxSteps);
    EXPECT_GE(UndoStack::MaxSteps, 200);
    // On average under 1 KiB per kept step.
    EXPECT_LT(stack.MemoryUsed(), size_t(UndoStack::MaxSteps) * 1024u);
    // Undoing them all still works.
    while (fx.editor.Undo()) {
    }
    // Every kept step can be redone after undoing all of them.
    EXPECT_EQ(stack.RedoCount(), UndoStack::MaxSteps);
}

} // namespace

// The saved state: reached again by undo or redo, lost when no step leads back.
TEST(Undo, ModifiedFollowsTheSavedState)
{
    UndoFixture fx(120);
    UndoStack& stack = fx.editor.undoStack();
    // A freshly opened project counts as unmodified.
    EXPECT_FALSE(stack.Modified());
    fx.editor.GoToFrame(40);
    key(fx, keSwitch);
    EXPECT_TRUE(stack.Modified());
    fx.editor.Undo();
    // Undoing back to the opened state is unmodified again.
    EXPECT_FALSE(stack.Modified());
    fx.editor.Redo();
    // The redone switch becomes the saved state.
    stack.MarkClean(); // saved
    EXPECT_FALSE(stack.Modified());
    fx.editor.Undo();
    // Undoing past the saved state counts as modified.
    EXPECT_TRUE(stack.Modified());
    // A new edit after undoing past the save drops the way back to it.
    fx.editor.GoToFrame(50);
    // This new edit drops the redo step that led to the saved state, so no state is unmodified any
    // more.
    key(fx, kePostprocess);
    fx.editor.Undo();
    EXPECT_TRUE(stack.Modified());
    fx.editor.Redo();
    EXPECT_TRUE(stack.Modified());

    // A repeated edit joins the saved step: the file no longer matches.
    fx.project.CustomLists.SelectOnly(1);
    // The template edit is saved, then a second one joins that same step.
    SetCustomListTemplate(fx.project, "B");
    stack.MarkClean();
    SetCustomListTemplate(fx.project, "Bl");
    EXPECT_EQ(stack.UndoName(), "List Template");
    // The joined step now holds text that differs from the file, so it counts as modified.
    EXPECT_TRUE(stack.Modified());
    fx.editor.Undo(); // before both
    // Undoing the joined step goes to the state before both edits, which also differs from the
    // file.
    EXPECT_TRUE(stack.Modified());

    // Steps dropped from the far end: the saved state stays in reach while
    // the step after it is kept.
    for (const int steps : {UndoStack::MaxSteps, UndoStack::MaxSteps + 1}) {
        // After `Clear`, the current state counts as unmodified, so undoing every step can reach
        // it again.
        stack.Clear();
        for (int i = 0; i < steps; ++i) key(fx, kePostprocess);
        EXPECT_TRUE(stack.Modified());
        while (stack.CanUndo()) fx.editor.Undo();
        // With `MaxSteps` steps nothing was dropped, and undoing all reaches the cleared state.
        // With one more, the oldest step is gone and undo stops one step short.
        EXPECT_EQ(stack.Modified(), steps > UndoStack::MaxSteps) << steps;
    }

    // Opening or closing a project: as its file holds it.
    key(fx, keSwitch);
    // Opening a project counts it as unmodified even after an edit.
    fx.editor.ProjectOpened();
    EXPECT_FALSE(stack.Modified());
    key(fx, keSwitch);
    fx.project.FreeProject();
    // Freeing the project also counts as unmodified.
    EXPECT_FALSE(stack.Modified());
}
