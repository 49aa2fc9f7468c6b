/*
 * Fixtures for the window tests: a telecined clip made once by ffmpeg, a scratch folder for each
 * test, and a main window on that folder's files with a scripted prompt. Waiting loops pump events
 * until the collection threads stop. Collector's destructor cancels a running collection and
 * drains it before the window is destroyed.
 */
#include "harv_ui_support.h"

#include "fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace harv_ui_test {

std::string TelecinedClip()
{
    return testing_support::ffmpegFixture(
        "harv_ui_telecine.mkv",
        "-f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 30 -vf "
        "telecine=first_field=t:pattern=23,setfield=tff -c:v ffv1 -pix_fmt yuv420p");
}

Folder::Folder()
{
    static std::atomic<int> serial{0};
    // The process id plus a counter keeps folders apart within one run and across runs at once;
    // removing first clears anything left over.
    FPath = testing_support::fixtureDir() + "/harv_ui_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
}

Folder::~Folder()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(FPath, ignored);
}

std::string Folder::Video(const std::string& name) const
{
    const std::string path = Path(name);
    // overwrite_existing lets a name be reused.
    std::filesystem::copy_file(TelecinedClip(), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

void Folder::Write(const std::string& name, const std::string& text) const
{
    std::ofstream(Path(name), std::ios::binary) << text;
}

Collector::Collector(const Folder& folder, const std::string& settingsText)
    : SettingsFile(folder.Path("harv.ini")), JobFile(folder.Path("harv.tasks"))
{
    if (!settingsText.empty() && !std::filesystem::exists(SettingsFile)) folder.Write("harv.ini", "[Harv8]\n" + settingsText);
    TMainFormOptions options;
    options.SettingsFile = SettingsFile;
    options.JobFile = JobFile;
    options.FilterListFile = folder.Path("filterlist.txt");
    options.Prompt = &Prompt;
    // The lambda reads NextFiles when the window asks, so a test can set it after construction.
    options.ChooseSourceFiles = [this] { return NextFiles; };
    Form = std::make_unique<TMainForm>(options);
    Form->show();
    // Letter keys are window shortcuts: the window must be the active one.
    Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
}

Collector::~Collector()
{
    if (Form && Form->TaskList().RunningThreads() > 0) {
        Form->TaskList().CancelCollection();
        RunUntilIdle(*Form);
    }
}

bool RunUntilIdle(TMainForm& form, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (form.TaskList().RunningThreads() > 0) {
        // Gives up with false while threads still run once timeoutMs has passed.
        if (timer.elapsed() > timeoutMs) return false;
        form.TaskList().WaitForEvents(20);
        QCoreApplication::processEvents();
    }
    // After the threads stop, calls they queued are delivered.
    Settle();
    return true;
}

void Settle()
{
    // Three rounds, because handling one event may post more.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace harv_ui_test
