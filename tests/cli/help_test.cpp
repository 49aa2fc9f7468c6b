// Help and version of the three programs (the window programs answer without
// a display), the manual pages made from the help, and the shell completion
// of velto-cli read from it.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status;
    std::string output;
};

// Runs a program with a shell word list; standard output only.
ProgramRun run(const std::string& program, const std::string& arguments)
{
    // The program path is quoted so spaces in it survive the shell, while the arguments go in
    // unquoted so the shell splits them into words; an empty string runs the program with no
    // arguments at all.
    ProgramRun r;
    r.status = testing_support::runCommand("'" + program + "' " + arguments + " 2>/dev/null", &r.output);
    return r;
}

// One velto-cli command line and the status it must end with; for status zero the output must
// contain `line`, for any other status the output must be empty.
struct HelpCase {
    const char* arguments;
    int status;
    const char* line; // text standard output must hold ("" for none)
};

TEST(ProgramHelp, HelpAndVersionGoToStandardOutputWithStatusZero)
{
    // Built from the build's version string; "--version" must print exactly this, newline
    // included.
    const std::string version = std::string("velto-cli (velto) ") + VELTO_VERSION + "\n";
    // The status-2 cases are no arguments, an unknown help topic, two help topics, and an unknown
    // command even when --help follows it.
    const HelpCase cases[] = {
        {"--help", 0, "       velto-cli --help | --version\n\ncommands:\n  render   evaluate a script"},
        {"help collect", 0, "  --plugins LIST"},
        {"collect --help", 0, "plugins: Cutter Crop Telecide TFM"},
        {"guide --help", 0, "velto-cli guide: run pattern guidance"},
        {"--version", 0, version.c_str()},
        {"", 2, ""},
        {"help nosuch", 2, ""},
        {"help collect guide", 2, ""},
        {"nosuch --help", 2, ""},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ProgramRun r = run(VELTO_CLI_PATH, c.arguments);
        EXPECT_EQ(r.status, c.status);
        // find with an empty needle returns 0, so an empty `line` can never fail here; the failing
        // cases are checked by the else branch instead.
        if (c.status == 0) EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        else EXPECT_EQ(r.output, "");
    }
    // Both ways of asking for a command's help must print the same text byte for byte.
    EXPECT_EQ(run(VELTO_CLI_PATH, "help guide").output, run(VELTO_CLI_PATH, "guide --help").output);
    EXPECT_EQ(run(VELTO_CLI_PATH, "--version").output, version);
}

#ifdef VELTO_PATH
// With the X11 platform and no display, starting Qt would abort: the answers come first.
TEST(ProgramHelp, WindowProgramsAnswerWithoutADisplay)
{
    const struct {
        const char* program;
        const char* version;
        const char* usage;
    } programs[] = {{VELTO_PATH, "velto ", "usage: velto [PROJECT.vpj | VIDEO]"}, {HARV_PATH, "harv (velto) ", "usage: harv"}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        // Removing both display variables and forcing xcb leaves no display to open, so a zero
        // status and the expected text show the options are answered before any window setup.
        const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" + std::string(p.program) + "'";
        std::string version;
        EXPECT_EQ(testing_support::runCommand(noDisplay + " --version 2>&1", &version), 0);
        EXPECT_EQ(version, p.version + std::string(VELTO_VERSION) + "\n");
        for (const char* help : {"--help", "-h"}) {
            std::string output;
            EXPECT_EQ(testing_support::runCommand(noDisplay + " " + help + " 2>&1", &output), 0);
            // rfind from position 0 matches only at the start, so the output must begin with the
            // usage line, not merely contain it somewhere.
            EXPECT_EQ(output.rfind(p.usage, 0), 0u) << output;
        }
    }
}
#endif

// gzip -dc writes the decompressed page to standard output, which runCommand captures; a failing
// status is reported, but whatever text was read is still returned.
std::string gunzip(const std::string& path)
{
    std::string text;
    EXPECT_EQ(testing_support::runCommand("gzip -dc '" + path + "'", &text), 0) << path;
    return text;
}

TEST(ProgramHelp, ManualPagesHoldEachCommandsHelp)
{
    const std::string page = gunzip(std::string(VELTO_MAN_DIR) + "/velto-cli.1.gz");
    // The page writes hyphens as troff's \- escape, which is why they appear as "\\-" in these C++
    // strings.
    for (const char* line : {".TH VELTO-CLI 1 \"\" \"velto ", ".SH SYNOPSIS\n.br\nvelto\\-cli COMMAND [ARGS]\n",
                             ".SS collect\n", ".SS render\n", ".SS guide\n", ".SS export\n",
                             "  \\-\\-plugins LIST  plugins in chain order", ".SH EXIT STATUS\n"})
        EXPECT_NE(page.find(line), std::string::npos) << line;
    // No line of text may start a troff request by accident.
    size_t start = 0;
    while (start < page.size()) {
        const size_t end = page.find('\n', start);
        const std::string line = page.substr(start, end - start);
        // Lines starting with a dot or a quote are troff control lines; each must be one of these
        // requests, so help text that starts with either character must come out escaped.
        if (line.starts_with(".") || line.starts_with("'")) {
            EXPECT_TRUE(line.starts_with(".TH ") || line.starts_with(".SH ") || line.starts_with(".SS ") ||
                        line == ".PP" || line == ".RS 2" || line == ".RE" || line == ".nf" || line == ".fi" ||
                        line == ".br")
                << line;
        }
        // When the last line has no newline, find gives npos, substr takes the rest, and start
        // jumps to the end, which ends the loop.
        start = end == std::string::npos ? page.size() : end + 1;
    }
#ifdef VELTO_PATH
    EXPECT_NE(gunzip(std::string(VELTO_MAN_DIR) + "/velto.1.gz").find("\nvelto [PROJECT.vpj | VIDEO]\n"), std::string::npos);
    EXPECT_NE(gunzip(std::string(VELTO_MAN_DIR) + "/harv.1.gz").find(".SH NAME\nharv \\- "), std::string::npos);
#endif
}

struct CompletionCase {
    const char* line; // the words typed, the last one being completed
    const char* expected; // the completions, one per line, sorted
};

TEST(ProgramHelp, BashCompletionOffersCommandsOptionsValuesPluginsAndFileTypes)
{
    // The folder is rebuilt each run, so only these files can show up among the file completions.
    const fs::path folder = fs::path(testing_support::fixtureDir()) / "completion";
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    // B2.VOB is offered for collect, so the extension match ignores case; d.txt is offered only
    // for "render -o", which lists every file.
    for (const char* name : {"a.vpj", "b.mkv", "B2.VOB", "c.avs", "d.txt"}) std::ofstream(folder / name) << "x";

    // "collect --plugins TFM,TD" shows that only the last item of a comma list is completed, with
    // the items before it kept.
    const CompletionCase cases[] = {
        {"co", "collect\n"},
        {"", "--help\n--version\ncollect\nexport\nguide\nhelp\nrender\n"},
        {"help g", "guide\n"},
        {"collect --pl", "--plugin-dir\n--plugins\n"},
        {"collect --plugins TFM,TD", "TFM,TDecimate\n"},
        {"collect --plugins Tele", "Telecide\n"},
        {"collect --order ", "bff\nsource\ntff\n"},
        {"guide --with-decimation o", "off\non\n"},
        {"guide --sections ", "all\n"},
        {"guide ", "a.vpj\nsub\n"},
        {"export ", "a.vpj\nsub\n"},
        {"collect ", "B2.VOB\nb.mkv\nsub\n"},
        {"collect -o ", "a.vpj\nsub\n"},
        {"render ", "c.avs\nsub\n"},
        {"render -o ", "B2.VOB\na.vpj\nb.mkv\nc.avs\nd.txt\nsub\n"},
        {"collect --plugin-dir ", "sub\n"},
        {"collect --jobs ", ""},
    };
    // Bash completes the words as typed, the last one (maybe empty) at the cursor.
    const fs::path driver = folder.parent_path() / "complete.sh";
    // The driver takes the script, the program name as COMP_WORDS[0], and the typed line; an empty
    // line or a trailing space adds an empty word for the cursor. Output is sorted with LC_ALL=C,
    // so "B2.VOB" comes before "b.mkv", and an empty COMPREPLY prints nothing, as the --jobs case
    // expects.
    std::ofstream(driver) << "source \"$1\"; read -ra words <<< \"$3\"; COMP_WORDS=(\"$2\" \"${words[@]}\")\n"
                             "[[ -z $3 || $3 == *' ' ]] && COMP_WORDS+=('')\n"
                             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _velto_cli\n"
                             "[ ${#COMPREPLY[@]} = 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string output;
        // Run from inside the folder, so file completions list its contents.
        ASSERT_EQ(testing_support::runCommand("cd '" + folder.string() + "' && bash '" + driver.string() + "' '" +
                                                  VELTO_SOURCE_DIR + "/completion/velto-cli.bash' '" + VELTO_CLI_PATH +
                                                  "' '" + c.line + "'",
                                              &output),
                  0);
        EXPECT_EQ(output, c.expected);
    }
}

} // namespace
