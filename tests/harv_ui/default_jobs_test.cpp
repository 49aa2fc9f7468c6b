// Jobs made in the window with the plugins' default settings give the same
// projects as the headless collector.
#include "harv_ui_support.h"

#include "common/text_file.h"
#include "harv/ui/job_list_model.h"
#include "fixtures.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace harv_ui_test;

namespace {

// The lines of one section of a project text, without the line ends.
std::vector<std::string> section(const std::string& text, const std::string& name)
{
    // Finds the header followed by CRLF, then gathers lines until an empty line, a line starting
    // with "[" or the end of the text. For example, "[A]\r\nx\r\ny\r\n\r\n[B]" gives {"x", "y"}. A
    // missing header gives an empty list.
    std::vector<std::string> lines;
    size_t at = text.find("[" + name + "]\r\n");
    if (at == std::string::npos) return lines;
    // Skips past the header's own line end.
    at = text.find('\n', at) + 1;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '[') break;
        lines.push_back(line);
        // A last line without a newline moves at to the end, which ends the loop.
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace

TEST(DefaultJobs, TfmWithItsDefaultsCollectsWhatTheHeadlessCollectorDoes)
{
    for (const char* matcher : {"TFM", "TFM+TelecideMetrics"}) {
        SCOPED_TRACE(matcher);
        Folder folder;
        Collector c(folder);
        const std::string video = folder.Video("film.mkv");
        c.Form->AddFiles({QString::fromStdString(video)});
        TFilterListModel& filters = c.Form->FilterModel();
        // Only the matcher under test and TDecimate are checked; every other filter is unchecked.
        for (int row = 0; row < filters.rowCount(); ++row) {
            const std::string name = filters.Task()->GetItem(row).GetName();
            const bool wanted = name == matcher || name == "TDecimate";
            filters.setData(filters.index(row), wanted ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
        c.Form->StartAction->trigger();
        ASSERT_TRUE(RunUntilIdle(*c.Form));
        ASSERT_TRUE(c.Prompt.errors().empty()) << c.Prompt.errors().front();
        // The window's run writes its project next to the video as video + ".vpj".
        const std::string window = vshared::readTextFile(video + ".vpj");

        std::string output;
        const std::string cli = VELTO_CLI_PATH;
        // Runs the command-line collector with the same plugins on the same video. Stderr is
        // merged so a failure prints it.
        const int rc = testing_support::runCommand("'" + cli + "' collect '" + video + "' -o '" + folder.Path("cli.vpj") +
                                                       "' --plugins '" + matcher + ",TDecimate' 2>&1",
                                                   &output);
        ASSERT_EQ(rc, 0) << output;
        const std::string headless = vshared::readTextFile(folder.Path("cli.vpj"));

        // The film's p matches are found; two frames of five are not left combed.
        const std::vector<std::string> matches = section(window, "MATCHES");
        // One match line for each of the clip's 30 frames.
        ASSERT_EQ(matches.size(), 30u);
        EXPECT_GE(std::count(matches.begin(), matches.end(), "p"), 10);
        EXPECT_LE(section(window, "POSTPROCESS").size(), 2u);
        // Each section must match line for line between the window's project and the headless one.
        for (const char* name : {"MATCHES", "ORIGINALMATCHES", "POSTPROCESS", "METRICS", "DECIMATEMETRICS"})
            EXPECT_EQ(section(window, name), section(headless, name)) << name;
    }
}
