/*
 * Argument calls queue each value as text; Invoke or InvokeWithClipResult joins the queue after
 * the command name into one entry of Calls and then empties it. Clips from NewClip and from
 * InvokeWithClipResult take ids counted from 1, so an environment's first clip prints as clip1. A
 * clip-returning call copies the video info of that call's first clip argument, or an empty one,
 * so chains keep format and frame count. No frames, audio or variables are ever provided.
 */
#pragma once
// A script environment that records every call made through it as text, for
// checking the argument lists the plugins push.
#include "common/asif_binding.h"

#include <string>
#include <deque>
#include <vector>

// Only its id and video info carry meaning: it returns no frame and no underlying clip.
class RecordingClip : public IAsifClip {
public:
    RecordingClip(int id, VideoInfo vi) : Id(id), Vi(vi) {}
    AsifClip* GetClipPointer() override { return nullptr; }
    IAsifVideoFramePtr GetFrame(int) override { return nullptr; }
    bool GetParity(int) override { return false; }
    void GetAudio(void*, int64_t, int64_t) override {}
    VideoInfo GetVideoInfo() override { return Vi; }
    int Id;
    VideoInfo Vi;
};

class RecordingEnvironment : public IAsifScriptEnvironment {
public:
    // Calls as "Name(arg, name=arg, ...)"; clips appear as "clipN".
    std::vector<std::string> Calls;

    // The frame rate is fixed at 30000/1001, and the id is taken before FNextId advances.
    IAsifClipPtr NewClip(int frames, int width = 64, int height = 48, int32_t pixelType = CS_YV12)
    {
        VideoInfo vi{};
        vi.width = width;
        vi.height = height;
        vi.num_frames = frames;
        vi.pixel_type = pixelType;
        vi.fps_numerator = 30000;
        vi.fps_denominator = 1001;
        return std::make_shared<RecordingClip>(FNextId++, vi);
    }

    void SetVar(const std::string&, const AVSValueStruct&) override {}
    void SetGlobalVar(const std::string&, const AVSValueStruct&) override {}
    AVSValueStruct Invoke(const std::string& command) override
    {
        record(command);
        return AVSValueStruct{};
    }
    IAsifClipPtr InvokeWithClipResult(const std::string& command) override
    {
        // Read before record, because record resets FFirstClip.
        VideoInfo vi = FFirstClip ? FFirstClip->Vi : VideoInfo{};
        record(command);
        auto clip = std::make_shared<RecordingClip>(FNextId++, vi);
        return clip;
    }
    void CharArg(const std::string& arg, const std::string& name = {}) override { push(name, "\"" + arg + "\""); }
    void IntArg(int32_t arg, const std::string& name = {}) override { push(name, std::to_string(arg)); }
    void BoolArg(bool arg, const std::string& name = {}) override { push(name, arg ? "true" : "false"); }
    // std::to_string prints six decimals, so 1.5f is recorded as 1.500000.
    void FloatArg(float arg, const std::string& name = {}) override { push(name, std::to_string(arg)); }
    void ClipArg(const IAsifClipPtr& video, const std::string& name = {}) override
    {
        auto* clip = dynamic_cast<RecordingClip*>(video.get());
        if (clip && !FFirstClip) FFirstClip = clip;
        push(name, clip ? "clip" + std::to_string(clip->Id) : "?");
    }
    void CheckVersion(int) override {}
    bool FunctionExists(const std::string&) override { return true; }
    // A deque keeps earlier strings in place as it grows, so pointers handed out before stay valid
    // while the environment lives.
    const char* SaveString(const std::string& s) override { return FSaved.emplace_back(s).c_str(); }
    void SetDebugSink(AsifDebugSink, void*) override {}

private:
    // Example: IntArg(3) then BoolArg(true, "interlaced") queue 3 and interlaced=true, and
    // Invoke("F") records F(3, interlaced=true).
    void push(const std::string& name, const std::string& value) { FPending.push_back(name.empty() ? value : name + "=" + value); }
    void record(const std::string& command)
    {
        std::string call = command + "(";
        for (size_t i = 0; i < FPending.size(); ++i) call += (i ? ", " : "") + FPending[i];
        Calls.push_back(call + ")");
        FPending.clear();
        FFirstClip = nullptr;
    }
    std::vector<std::string> FPending;
    std::deque<std::string> FSaved;
    // The first recording clip passed since the last record; not owned.
    RecordingClip* FFirstClip = nullptr;
    int FNextId = 1;
};
