// velto-cli's help: asked for, it is the usage on standard output and status 0.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace {

// Runs velto-cli with the given arguments, sends its standard error to a file, reads that file
// back into `err` with cat, and returns the command's own status.
int run(const std::string& arguments, std::string* out, std::string* err)
{
    // One file per process: ctest runs the tests of this file side by side.
    const std::string errFile = testing::TempDir() + "velto_cli_help." + std::to_string(::getpid()) + ".err";
    // Only the binary path is quoted, so the shell splits `arguments` into words: "collect --help"
    // reaches the program as two arguments.
    const int status = testing_support::runCommand(std::string("'") + VELTO_CLI_PATH + "' " + arguments + " 2>'" + errFile + "'", out);
    testing_support::runCommand("cat '" + errFile + "'", err);
    return status;
}

TEST(CliHelp, HelpIsUsageOnStandardOutputAndNotAnError)
{
    const struct {
        const char* arguments;
        const char* expected; // in the output
    } cases[] = {
        {"--help", "usage: velto-cli COMMAND"}, {"-h", "usage: velto-cli COMMAND"},
        {"help", "usage: velto-cli COMMAND"},   {"collect --help", "usage: velto-cli collect VIDEO"},
        {"render -h", "usage: velto-cli render SCRIPT"}, {"guide --help", "usage: velto-cli guide PROJECT.vpj"},
        {"export --help", "usage: velto-cli export PROJECT.vpj"},
    };
    // Each case must exit with 0, print its usage on standard output and leave standard error
    // empty.
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.arguments, &out, &err), 0) << c.arguments;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.arguments << ": " << out;
        EXPECT_EQ(err, "") << c.arguments;
    }
}

TEST(CliHelp, MisuseIsStillAnError)
{
    // The empty string runs the program with no arguments at all.
    for (const char* arguments : {"", "frobnicate", "collect", "guide --bogus"}) {
        std::string out, err;
        EXPECT_NE(run(arguments, &out, &err), 0) << arguments;
        EXPECT_NE(err.find("usage: velto-cli"), std::string::npos) << arguments << ": " << err;
    }
}

} // namespace
