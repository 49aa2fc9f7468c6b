// The editor's frame worker: which frames it asks the clip for, and when.
#include "velto/ui/frame_source.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Passes every call on to a clip and notes the frames asked for.
class RecordingClip : public IAsifClip {
public:
    explicit RecordingClip(IAsifClipPtr clip) : clip_(std::move(clip)) {}

    AsifClip* GetClipPointer() override { return clip_->GetClipPointer(); }
    IAsifVideoFramePtr GetFrame(int n) override
    {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(n);
        }
        return clip_->GetFrame(n);
    }
    bool GetParity(int n) override { return clip_->GetParity(n); }
    void GetAudio(void* buffer, int64_t start, int64_t count) override { clip_->GetAudio(buffer, start, count); }
    VideoInfo GetVideoInfo() override { return clip_->GetVideoInfo(); }

    std::vector<int> asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    IAsifClipPtr clip_;
    mutable std::mutex mutex_;
    std::vector<int> asked_;
};

} // namespace

TEST(FrameSource, WarmsTheClipUpForJumpsOnceAfterTheFirstPicture)
{
    TAsifScriptEnvironment env;
    env.IntArg(1000, "length");
    env.CharArg("RGB32", "pixel_type");
    auto clip = std::make_shared<RecordingClip>(env.InvokeWithClipResult("BlankClip"));
    velto::FrameSource source;
    QSignalSpy ready(&source, &velto::FrameSource::frameReady);
    source.setClip(clip);
    source.request({10, 10});
    ASSERT_TRUE(ready.wait(5000));
    // The frames read ahead, then a frame far from the position and the position again.
    const std::vector<int> warmedUp{10, 11, 12, 13, 14, 628, 10};
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip->asked().size() >= warmedUp.size(); }, 5000)) << clip->asked().size();
    EXPECT_EQ(clip->asked(), warmedUp);

    // A step reads one frame further ahead, and nothing is warmed up again.
    source.request({11, 11});
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip->asked().size() > warmedUp.size(); }, 5000));
    std::vector<int> stepped = warmedUp;
    stepped.push_back(15);
    EXPECT_EQ(clip->asked(), stepped);
}
