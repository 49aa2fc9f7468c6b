// A project file with more presets than there are ids: the ones without a
// free id are told in one message that counts them.
#include "test_helpers.h"

#include "common/prompt_scripted.h"
#include "velto/core/project_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velto;

TEST(PresetSlots, PresetsBeyondTheIdsAreToldOnceWithTheirCount)
{
    const struct {
        int presets;
        std::vector<std::string> told;
    } cases[] = {
        {256, {}},
        {257, {"No free slots. Only 256 presets allowed. 1 preset was not loaded."}},
        {10000, {"No free slots. Only 256 presets allowed. 9744 presets were not loaded."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presets);
        Project saved;
        newProject(saved, 6, 1);
        std::string text = BuildProjectText(saved);
        std::string presets = "[PRESETS]\r\n";
        for (int i = 0; i < c.presets; ++i) presets += "-1,0,\"p" + std::to_string(i) + "\",\r\n";
        const size_t at = text.find("[PRESETS]\r\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find("\r\n\r\n", at) + 2 - at, presets);

        Project project;
        vshared::ScriptedPrompt prompt;
        project.Prompt = &prompt;
        openEmptyProject(project, 6, ProjectTypeNone);
        ProjectFileReader(vshared::IniDocument::fromText(text)).ReadStage2(project);
        EXPECT_EQ(project.GetPresetCount(), 256);
        EXPECT_EQ(prompt.errors(), c.told);
    }
}
