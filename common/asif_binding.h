#pragma once
// The programs' object layer over the engine's C interface: an environment,
// clips and frames as reference-counted objects behind interfaces.
#include <asif/asif.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class EAsifException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EInvokeFailed : public EAsifException {
public:
    using EAsifException::EAsifException;
    EInvokeFailed(const std::string& message, std::string engineText)
        : EAsifException(message), FEngineText(std::move(engineText))
    {
    }
    // The engine's own text of a failed call, e.g. "<what>\n(<file>, line L)",
    // for a front end that shows it without the "Failed to invoke" line.
    const std::string& EngineText() const { return FEngineText; }

private:
    std::string FEngineText;
};
class EInitializationFailed : public EAsifException {
public:
    using EAsifException::EAsifException;
};

class IAsifVideoFrame {
public:
    virtual ~IAsifVideoFrame() = default;
    virtual AsifVideoFrame* GetFramePointer() = 0;
    virtual int GetPitch(int plane = 0) = 0;
    virtual int GetHeight(int plane = 0) = 0;
    virtual int GetRowSize(int plane = 0) = 0;
    virtual const uint8_t* GetReadPtr(int plane = 0) = 0;
};
using IAsifVideoFramePtr = std::shared_ptr<IAsifVideoFrame>;

class IAsifClip {
public:
    virtual ~IAsifClip() = default;
    virtual AsifClip* GetClipPointer() = 0;
    virtual IAsifVideoFramePtr GetFrame(int n) = 0;
    virtual bool GetParity(int n) = 0;
    virtual void GetAudio(void* buffer, int64_t start, int64_t count) = 0;
    virtual VideoInfo GetVideoInfo() = 0;
};
using IAsifClipPtr = std::shared_ptr<IAsifClip>;

class IAsifScriptEnvironment {
public:
    virtual ~IAsifScriptEnvironment() = default;
    virtual void SetVar(const std::string& name, const AVSValueStruct& value) = 0;
    virtual void SetGlobalVar(const std::string& name, const AVSValueStruct& value) = 0;
    // Calls a function with the pending arguments. A clip result is released:
    // use InvokeWithClipResult to keep one.
    virtual AVSValueStruct Invoke(const std::string& command) = 0;
    virtual IAsifClipPtr InvokeWithClipResult(const std::string& command) = 0;
    // An empty name makes a positional argument.
    virtual void CharArg(const std::string& arg, const std::string& argName = {}) = 0;
    virtual void IntArg(int32_t arg, const std::string& argName = {}) = 0;
    virtual void BoolArg(bool arg, const std::string& argName = {}) = 0;
    virtual void FloatArg(float arg, const std::string& argName = {}) = 0;
    virtual void ClipArg(const IAsifClipPtr& video, const std::string& argName = {}) = 0;
    virtual void CheckVersion(int version) = 0;
    virtual bool FunctionExists(const std::string& name) = 0;
    virtual const char* SaveString(const std::string& s) = 0;
    // The environment's own debug sink (null: the process-wide one).
    virtual void SetDebugSink(AsifDebugSink sink, void* context) = 0;
};
using IAsifScriptEnvironmentPtr = std::shared_ptr<IAsifScriptEnvironment>;

class TAsifVideoFrame : public IAsifVideoFrame {
public:
    explicit TAsifVideoFrame(AsifVideoFrame* frame) : FFrame(frame) {}
    ~TAsifVideoFrame() override;
    AsifVideoFrame* GetFramePointer() override { return FFrame; }
    int GetPitch(int plane = 0) override;
    int GetHeight(int plane = 0) override;
    int GetRowSize(int plane = 0) override;
    const uint8_t* GetReadPtr(int plane = 0) override;

private:
    AsifVideoFrame* FFrame;
};

class TAsifClip : public IAsifClip {
public:
    explicit TAsifClip(AsifClip* clip) : FClip(clip) {} // takes ownership
    ~TAsifClip() override;
    AsifClip* GetClipPointer() override { return FClip; }
    IAsifVideoFramePtr GetFrame(int n) override;
    bool GetParity(int n) override;
    void GetAudio(void* buffer, int64_t start, int64_t count) override;
    VideoInfo GetVideoInfo() override;

private:
    AsifClip* FClip;
};

class TAsifScriptEnvironment : public IAsifScriptEnvironment {
public:
    TAsifScriptEnvironment();
    ~TAsifScriptEnvironment() override;
    TAsifScriptEnvironment(const TAsifScriptEnvironment&) = delete;
    TAsifScriptEnvironment& operator=(const TAsifScriptEnvironment&) = delete;

    void SetVar(const std::string& name, const AVSValueStruct& value) override;
    void SetGlobalVar(const std::string& name, const AVSValueStruct& value) override;
    AVSValueStruct Invoke(const std::string& command) override;
    IAsifClipPtr InvokeWithClipResult(const std::string& command) override;
    void CharArg(const std::string& arg, const std::string& argName = {}) override;
    void IntArg(int32_t arg, const std::string& argName = {}) override;
    void BoolArg(bool arg, const std::string& argName = {}) override;
    void FloatArg(float arg, const std::string& argName = {}) override;
    void ClipArg(const IAsifClipPtr& video, const std::string& argName = {}) override;
    void CheckVersion(int version) override;
    bool FunctionExists(const std::string& name) override;
    const char* SaveString(const std::string& s) override;
    void SetDebugSink(AsifDebugSink sink, void* context) override;

private:
    AVSValueStruct InvokeOwned(const std::string& command); // a clip result is the caller's
    AsifEnvironment* FEnv;
};

// Starts the engine once per process ("Failed to load avisynth library" on failure).
AsifLibrary* AsifLibraryHandle();

// Value records for SetVar.
AVSValueStruct AsifClipValue(const IAsifClipPtr& clip);
AVSValueStruct AsifStringValue(const char* savedText);
AVSValueStruct AsifIntValue(int32_t value);
