// The engine checks of the editor's start-up and their exit codes.
#include "common/prompt_scripted.h"
#include "gui_fixture.h"
#include "velto/ui/main_window.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <set>

using namespace velto;

namespace {

// An environment whose "Eval" fails with the given message; nothing else is used.
class EvalFailingEnvironment : public IAsifScriptEnvironment {
public:
    // Stores the one message that both Invoke and InvokeWithClipResult throw as EInvokeFailed. The
    // rows below put a version text after the "\r\n" in it, and StartEngine's exit code is checked
    // against that text. For example, "2.54" gives ExitEngineTooOld and "2.60" gives 0.
    explicit EvalFailingEnvironment(std::string message) : message_(std::move(message)) {}
    void SetVar(const std::string&, const AVSValueStruct&) override {}
    void SetGlobalVar(const std::string&, const AVSValueStruct&) override {}
    AVSValueStruct Invoke(const std::string&) override { throw EInvokeFailed(message_); }
    IAsifClipPtr InvokeWithClipResult(const std::string&) override { throw EInvokeFailed(message_); }
    void CharArg(const std::string&, const std::string&) override {}
    void IntArg(int32_t, const std::string&) override {}
    void BoolArg(bool, const std::string&) override {}
    void FloatArg(float, const std::string&) override {}
    void ClipArg(const IAsifClipPtr&, const std::string&) override {}
    void CheckVersion(int) override {}
    bool FunctionExists(const std::string&) override { return true; }
    void SetDebugSink(AsifDebugSink, void*) override {}
    // std::set keeps each distinct string once and its elements never move on later inserts, so
    // the returned pointer stays valid while the environment lives. Saving the same text twice
    // returns the pointer of the copy already stored.
    const char* SaveString(const std::string& s) override { return saved_.insert(s).first->c_str(); }

private:
    std::string message_;
    // Owns every string whose c_str() SaveString has handed out.
    std::set<std::string> saved_;
};

// One start-up row. make becomes the window's makeEnvironment factory, and a factory that throws
// stands for an engine that fails to load or to initialize. The "real engine" row passes an empty
// function instead.
struct StartCase {
    const char* name;
    std::function<std::unique_ptr<IAsifScriptEnvironment>()> make;
    int exitCode;
    const char* message; // the error box, empty for none
};

// Each row gets its own temporary folder, prompt and window, so the settings or errors of one row
// cannot reach the next.
TEST(StartUp, EngineChecksEndWithTheirExitCodes)
{
    // The thrown exception type selects the exit code, and its text is expected verbatim as the
    // single error box. The version rows map both "2.54" and the unreadable "abc" to
    // ExitEngineTooOld with the same fixed message.
    const StartCase cases[] = {
        {"engine missing", [] () -> std::unique_ptr<IAsifScriptEnvironment> {
             // Thrown by the factory itself, before any environment exists.
             throw EAsifException("Failed to load avisynth library"); },
         ExitEngineNotLoaded, "Failed to load avisynth library"},
        {"environment failed", [] () -> std::unique_ptr<IAsifScriptEnvironment> {
             throw EInitializationFailed("Avisynth 2.5 failed to initialize."); },
         ExitEnvironmentFailed, "Avisynth 2.5 failed to initialize."},
        {"too old", [] { return std::make_unique<EvalFailingEnvironment>("Failed to invoke \"Eval\"\r\n2.54"); },
         ExitEngineTooOld, "Too old avisynth version installed.\r\n2.5.5 or later required."},
        {"unreadable version", [] { return std::make_unique<EvalFailingEnvironment>("Failed\r\nabc"); },
         ExitEngineTooOld, "Too old avisynth version installed.\r\n2.5.5 or later required."},
        {"new enough", [] { return std::make_unique<EvalFailingEnvironment>("Failed to invoke \"Eval\"\r\n2.60"); },
         0, ""},
        {"real engine", nullptr, 0, ""},
    };
    for (const StartCase& c : cases) {
        // The filter list path names a file that this test never writes.
        gui_test::TempFolder folder;
        vshared::ScriptedPrompt prompt;
        TForm1::Options options;
        options.settingsPath = folder.file("velto.ini");
        options.prompt = &prompt;
        options.makeEnvironment = c.make;
        options.filterListPath = folder.file("filterlist.txt");
        TForm1 window(options);
        // The row's name is streamed into every failure so a failing row can be told apart.
        EXPECT_EQ(window.StartEngine(), c.exitCode) << c.name;
        const std::vector<std::string> errors = prompt.errors();
        // Only the rows with an empty message string take the else branch, which expects no error
        // at all and an enabled Open button.
        if (*c.message) {
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_EQ(errors[0], c.message) << c.name;
        } else {
            // On failure the first unexpected error text is printed, guarded so an empty vector is
            // never indexed.
            EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors[0]);
            EXPECT_TRUE(window.button(window.actions().open)->isEnabled()) << c.name;
        }
    }
}

TEST(StartUp, ABadPluginListIsReportedAndStartUpGoesOn)
{
    gui_test::TempFolder folder;
    // The file's single line is not a declaration. Start-up still returns 0 after exactly one
    // reported error, and a session exists.
    gui_test::writeFile(folder.file("filterlist.txt"), "this is not a declaration\r\n");
    vshared::ScriptedPrompt prompt;
    TForm1::Options options;
    options.settingsPath = folder.file("velto.ini");
    options.prompt = &prompt;
    options.filterListPath = folder.file("filterlist.txt");
    TForm1 window(options);
    EXPECT_EQ(window.StartEngine(), 0);
    EXPECT_EQ(prompt.errors().size(), 1u);
    EXPECT_NE(window.session(), nullptr);
}

TEST(StartUp, CommandLineOpensOnlyASingleExistingFile)
{
    gui_test::EditorHarness h;
    const std::string project = gui_test::copyCollectedProject(h.folder());
    // The same path given twice, a missing file and an empty list all leave the project closed. So
    // only a list holding exactly one existing path would open anything.
    h.window().openCommandLine({QString::fromStdString(project), QString::fromStdString(project)});
    h.window().openCommandLine({QString::fromStdString(h.folder().file("missing.vpj"))});
    h.window().openCommandLine({});
    EXPECT_FALSE(h.window().project().FFileOpen);
    // records() holds every prompt, not only errors, so not even a question was shown.
    EXPECT_TRUE(h.prompt().records().empty());
}

TEST(StartUp, SettingsAreReadAtStartAndWrittenAtTheEnd)
{
    gui_test::TempFolder folder;
    // VThresh and Previous Frame are absent from this input. Their written values, 25 and 37, come
    // from the window and not from the file.
    gui_test::writeFile(folder.file("velto.ini"), "[MAIN]\r\nSpeed=12\r\nShowText=0\r\n[KEYS]\r\nNext Frame=78\r\n");
    {
        vshared::ScriptedPrompt prompt;
        TForm1::Options options;
        options.settingsPath = folder.file("velto.ini");
        options.prompt = &prompt;
        options.filterListPath = folder.file("filterlist.txt");
        TForm1 window(options);
        EXPECT_EQ(window.settings().Speed, 12);
        EXPECT_FALSE(window.overlayOptions().showText);
        EXPECT_EQ(window.keys().ShortCut(keNextFrame), 78);
    }
    const std::string written = gui_test::readFile(folder.file("velto.ini"));
    EXPECT_NE(written.find("Speed=12\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("ShowText=0\r\n"), std::string::npos);
    EXPECT_NE(written.find("VThresh=25\r\n"), std::string::npos);
    EXPECT_NE(written.find("Next Frame=78\r\n"), std::string::npos);
    EXPECT_NE(written.find("Previous Frame=37\r\n"), std::string::npos);
}

TEST(StartUp, SettingsThatCannotBeWrittenGiveOneMessageAtTheEnd)
{
    gui_test::TempFolder folder;
    // A plain file takes the place of the folder, so the settings path below it cannot be created.
    gui_test::writeFile(folder.file("not-a-folder"), "x");
    vshared::ScriptedPrompt prompt;
    {
        TForm1::Options options;
        options.settingsPath = folder.file("not-a-folder") + "/velto.ini";
        options.prompt = &prompt;
        options.filterListPath = folder.file("filterlist.txt");
        TForm1 window(options);
        // Nothing is reported while the window lives; the single message comes only when it is
        // destroyed.
        EXPECT_TRUE(prompt.errors().empty());
    }
    ASSERT_EQ(prompt.errors().size(), 1u);
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the prefix.
    EXPECT_EQ(prompt.errors()[0].rfind("The settings could not be saved: ", 0), 0u) << prompt.errors()[0];
}

} // namespace
