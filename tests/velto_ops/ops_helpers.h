#pragma once
#include "common/prompt_scripted.h"
#include "velto/core/editor.h"
#include "velto/core/project.h"

#include <string>
#include <vector>

namespace ops_test {

// A scripted prompt that also records the title and prefill of every input box.
class RecordingPrompt : public vshared::ScriptedPrompt {
public:
    struct TextQuestion {
        std::string title, prompt, initial;
    };
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override
    {
        textQuestions.push_back({title, prompt, initial});
        return ScriptedPrompt::askText(title, prompt, initial);
    }
    std::vector<TextQuestion> textQuestions;
};

// Counts redraw requests and keeps the info lines each redraw would show.
class RecordingObserver : public velto::ProjectObserver {
public:
    velto::Editor* editor = nullptr;
    int redraws = 0;
    int sectionListChanges = 0;
    int logMessages = 0;
    std::vector<std::string> shown; // info lines of all redraws, in order
    void RedrawFrame() override
    {
        ++redraws;
        if (editor)
            for (std::string& line : editor->TakeInfoText()) shown.push_back(std::move(line));
    }
    void SectionListChanged() override { ++sectionListChanges; }
    void LogMessageAdded() override { ++logMessages; }
};

// An open project with `frames` frames of the given type, the "Default"
// preset, one section at 0, and an editor over it.
struct EditorFixture {
    explicit EditorFixture(int frames, uint8_t type = velto::ProjectTypeFieldMatching)
    {
        project.SetDefaults();
        project.FFPS = 30000.0 / 1001.0;
        project.FActualFramecount = frames;
        project.InitFrames(frames);
        project.OpenMode = type;
        project.AddPreset("Default", 0, "");
        project.AddSection(0, 0, 0);
        project.FFileOpen = true;
        project.Prompt = &prompt;
        project.Observer = &observer;
        observer.editor = &editor;
        editor.ProjectOpened();
    }
    ~EditorFixture()
    {
        project.Prompt = nullptr;
        project.Observer = nullptr;
    }

    // Matches from letters, starting at `first`.
    void setMatches(const std::string& letters, int first = 0)
    {
        for (size_t i = 0; i < letters.size(); ++i)
            project.Frames[size_t(first) + i].Match = uint8_t(velto::MatchFromLetter(letters[i]));
    }
    std::string matches(int first, int last) const
    {
        std::string letters;
        for (int f = first; f <= last; ++f) letters += velto::MatchLetter(project.Frames[size_t(f)].Match);
        return letters;
    }
    std::vector<int> decimated() const
    {
        std::vector<int> frames;
        for (int f = 0; f < project.FrameCount(); ++f)
            if (project.Frames[size_t(f)].Decimate) frames.push_back(f);
        return frames;
    }
    // The info lines shown so far, emptied.
    std::vector<std::string> shownLines()
    {
        std::vector<std::string> lines;
        lines.swap(observer.shown);
        return lines;
    }
    void addSection(int start, int preset = 0) { project.AddSection(start, preset, start / project.FFPS); }
    void goTo(int frame) { editor.GoToFrame(frame); }

    velto::Project project;
    RecordingPrompt prompt;
    RecordingObserver observer;
    velto::Editor editor{project};
};

} // namespace ops_test
