/*
 * Builds the shared collected-project fixture once per process, gives each test a temporary
 * folder, and wraps the real main window and the engine's frame reader for the GUI tests.
 * collectedFixture encodes a telecined clip, runs the command-line collector on it in a
 * per-process scratch folder, and publishes the result by renaming that folder, so parallel test
 * processes can share it. EditorHarness builds a TForm1 whose settings, filter list and prompt all
 * point into its own TempFolder. EngineFrames opens a video through the engine and converts it to
 * RGB32 the way the editor does, so tests can compare picture lines byte for byte.
 */
#include "gui_fixture.h"

#include "common/source_clip.h"
#include "fixtures.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace gui_test {

const CollectedFixture& collectedFixture()
{
    // A function-local static is initialised by this lambda on the first call only, and C++ makes
    // that initialisation thread-safe; later calls return the same object.
    static const CollectedFixture fixture = [] {
        CollectedFixture f;
        const std::string encoded = testing_support::ffmpegFixture(
            "velto_ui_telecined.mkv", "-f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 40 "
                                      "-vf telecine=first_field=t:pattern=23,setfield=tff -c:v ffv1 -field_order tt");
        const fs::path folder = fs::path(testing_support::fixtureDir()) / "velto_ui_collected";
        f.video = (folder / "film.mkv").string();
        f.project = f.video + ".vpj";
        // The project appears in `folder` only through the rename below, after the collector has
        // finished, so its presence means a complete fixture.
        if (!fs::exists(f.project)) {
            // The process id keeps concurrent test processes from building in the same scratch
            // folder.
            const fs::path building = folder.string() + ".tmp" + std::to_string(getpid());
            fs::remove_all(building);
            fs::create_directories(building);
            fs::copy_file(encoded, building / "film.mkv");
            std::string output;
            // The collector runs inside the scratch folder so the relative names film.mkv and
            // film.mkv.vpj land there; 2>&1 puts its error output into `output` for the failure
            // message.
            const int rc = testing_support::runCommand(
                "cd '" + building.string() + "' && '" VELTO_CLI_PATH
                "' collect film.mkv -o film.mkv.vpj --plugins Telecide,Decimate 2>&1",
                &output);
            EXPECT_EQ(rc, 0) << output;
            std::error_code ec;
            // The error-code overload keeps a failed rename from throwing.
            fs::rename(building, folder, ec);
            if (ec) fs::remove_all(building); // another test process made it first
        }
        // The frame count is read through the engine rather than taken from the encoder's
        // arguments.
        EngineFrames frames(f.video);
        f.frames = frames.frames();
        return f;
    }();
    return fixture;
}

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "velto-ui-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // Owner permissions are added back first so a test that restricted files can't block removal;
    // error codes keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string copyCollectedProject(const TempFolder& folder)
{
    const CollectedFixture& fixture = collectedFixture();
    // copy_file with default options fails if the target exists, so each folder can take the
    // project only once.
    fs::copy_file(fixture.video, folder.file("film.mkv"));
    fs::copy_file(fixture.project, folder.file("film.mkv.vpj"));
    return folder.file("film.mkv.vpj");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

EditorHarness::EditorHarness(const std::string& settingsText)
{
    const std::string settings = folder_.file("velto.ini");
    if (!settingsText.empty()) writeFile(settings, settingsText);
    velto::TForm1::Options options;
    options.settingsPath = settings;
    // prompt_ is declared before window_, so it outlives the window that points to it.
    options.prompt = &prompt_;
    options.filterListPath = folder_.file("filterlist.txt");
    window_ = std::make_unique<velto::TForm1>(options);
    EXPECT_EQ(window_->StartEngine(), 0);
    window_->show();
    window_->activateWindow();
    // Waits for activation so the key clicks sent by press reach this window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

EditorHarness::~EditorHarness()
{
    // Close without the quit question: the tests that need it ask for it.
    if (window_->project().FFileOpen) window_->project().FreeProject();
    // The window goes before folder_ and prompt_, whose files and answers it still uses.
    window_.reset();
}

void EditorHarness::open(const std::string& path)
{
    window_->openCommandLine({QString::fromStdString(path)});
}

void EditorHarness::press(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Sending to the QWindow rather than the widget makes the key take the application's own event
    // path.
    QTest::keyClick(window_->windowHandle(), Qt::Key(qtKey), modifiers);
}

bool EditorHarness::waitForPicture()
{
    return QTest::qWaitFor([this] { return window_->pictureCurrent() && window_->shownPick().has_value(); }, 5000);
}

struct EngineFrames::Impl {
    TAsifScriptEnvironment env;
    IAsifClipPtr clip;
};

EngineFrames::EngineFrames(const std::string& video) : impl_(std::make_unique<Impl>())
{
    IAsifClipPtr source = InvokeSourceFunction(impl_->env, "", video);
    impl_->env.ClipArg(source);
    impl_->env.BoolArg(true, "interlaced");
    impl_->clip = impl_->env.InvokeWithClipResult("ConvertToRGB32");
    // Dimensions and count come from the converted clip.
    const VideoInfo vi = impl_->clip->GetVideoInfo();
    width_ = vi.width;
    height_ = vi.height;
    frames_ = vi.num_frames;
}

EngineFrames::~EngineFrames() = default;

QByteArray EngineFrames::line(int n, int y)
{
    IAsifVideoFramePtr frame = impl_->clip->GetFrame(n);
    // RGB32 frames are stored bottom-up.
    const uint8_t* row = frame->GetReadPtr(0) + size_t(height_ - 1 - y) * size_t(frame->GetPitch(0));
    return QByteArray(reinterpret_cast<const char*>(row), width_ * 4);
}

} // namespace gui_test
