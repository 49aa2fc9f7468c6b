/*
 * Wraps the engine's C interface in owning objects. The library is loaded once per process and
 * released at exit, and each TAsifScriptEnvironment creates its engine environment from it. A call
 * is built by queuing arguments with CharArg, IntArg, BoolArg, FloatArg or ClipArg, then running
 * Invoke or InvokeWithClipResult, which hand the queued arguments to the named function and turn
 * failures into EInvokeFailed. Clip results become TAsifClip objects, and GetFrame wraps each
 * frame in a shared TAsifVideoFrame; both delete their engine handle in their destructor.
 */
#include "common/asif_binding.h"
#include "common/vshared.h"

#include <mutex>

namespace {
// An empty argument name is passed as null, which makes the argument positional.
const char* orNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// The static holder calls DeInitializeAsif at process exit, and only when loading succeeded.
struct LibraryHolder {
    AsifLibrary* handle = nullptr;
    ~LibraryHolder()
    {
        if (handle) DeInitializeAsif(handle);
    }
};
} // namespace

AsifLibrary* AsifLibraryHandle()
{
    static LibraryHolder holder;
    static std::once_flag once;
    // call_once makes concurrent first callers load the library exactly once. A failed load is not
    // retried, so every later call throws again.
    std::call_once(once, [] { holder.handle = InitializeAsif(); });
    if (!holder.handle) throw EAsifException("Failed to load avisynth library");
    return holder.handle;
}

// Each wrapper deletes its engine frame once, when the last shared pointer to it is released.
TAsifVideoFrame::~TAsifVideoFrame() { DeleteAsifVideoFrame(FFrame); }
int TAsifVideoFrame::GetPitch(int plane) { return ::GetPitch(plane, FFrame); }
int TAsifVideoFrame::GetHeight(int plane) { return ::GetHeight(plane, FFrame); }
int TAsifVideoFrame::GetRowSize(int plane) { return ::GetRowSize(plane, FFrame); }
const uint8_t* TAsifVideoFrame::GetReadPtr(int plane) { return ::GetReadPtr(plane, FFrame); }

TAsifClip::~TAsifClip() { DeleteAsifClip(FClip); }

IAsifVideoFramePtr TAsifClip::GetFrame(int n)
{
    AsifVideoFrame* frame = ::GetFrame(n, FClip);
    // A null frame is reported with the engine's last error text.
    if (!frame) throw EAsifException(AsifLastError());
    return std::make_shared<TAsifVideoFrame>(frame);
}

// Only the low byte of the engine's result decides the parity.
bool TAsifClip::GetParity(int n) { return (::GetParity(n, FClip) & 0xFF) != 0; }

void TAsifClip::GetAudio(void* buffer, int64_t start, int64_t count) { ::GetAudio(buffer, start, count, FClip); }

VideoInfo TAsifClip::GetVideoInfo()
{
    // Zero-initialized, so any field the call does not fill reads as zero.
    VideoInfo vi{};
    ::GetVideoInfo(&vi, FClip);
    return vi;
}

TAsifScriptEnvironment::TAsifScriptEnvironment()
{
    FEnv = NewAsifScriptEnvironment(AsifLibraryHandle());
    // A library that fails to load has already thrown inside AsifLibraryHandle; only a null
    // environment is reported here.
    if (!FEnv) throw EInitializationFailed("Avisynth 2.5 failed to initialize.");
}

TAsifScriptEnvironment::~TAsifScriptEnvironment() { DeleteAsifScriptEnvironment(FEnv); }

void TAsifScriptEnvironment::SetVar(const std::string& name, const AVSValueStruct& value) { ::SetVar(name.c_str(), &value, FEnv); }

void TAsifScriptEnvironment::SetGlobalVar(const std::string& name, const AVSValueStruct& value)
{
    ::SetGlobalVar(name.c_str(), &value, FEnv);
}

AVSValueStruct TAsifScriptEnvironment::InvokeOwned(const std::string& command)
{
    if (!FunctionExists(command)) {
        // Pending arguments belong to this call; drop them like a failed call does.
        AVSValueStruct discard{};
        ::Invoke(&discard, "", FEnv);
        throw EInvokeFailed("Function \"" + command + "\" does not exist.");
    }
    AVSValueStruct result{};
    ::Invoke(&result, command.c_str(), FEnv);
    // The error text may be null, in which case it is treated as empty. It is kept separately so
    // that EngineText can give it without the "Failed to invoke" line.
    if (result.Errors == 1) {
        std::string engineText = vshared::errorMessage(result.StringVal ? result.StringVal : "");
        throw EInvokeFailed("Failed to invoke \"" + command + "\"\r\n" + engineText, engineText);
    }
    return result;
}

AVSValueStruct TAsifScriptEnvironment::Invoke(const std::string& command)
{
    // The clip result is deleted at once, so callers that run a function only for its effect do
    // not leak a clip.
    AVSValueStruct result = InvokeOwned(command);
    if (result.AVSType == ASIF_TYPE_CLIP) {
        DeleteAsifClip(result.ClipVal);
        result.ClipVal = nullptr;
    }
    return result;
}

IAsifClipPtr TAsifScriptEnvironment::InvokeWithClipResult(const std::string& command)
{
    AVSValueStruct result = InvokeOwned(command);
    if (result.AVSType != ASIF_TYPE_CLIP) {
        // Types 0 to 5 are named from this table; any other value reads "no clip".
        static const char* const kinds[] = {"nothing", "a clip", "a bool", "an int", "a float", "a string"};
        const int type = result.AVSType;
        std::string detail = std::string(": it gave ") + (type >= 0 && type < 6 ? kinds[type] : "no clip");
        // For Import or Eval, an undefined result gets a hint about the likely shape of the
        // script.
        if ((command == "Import" || command == "Eval") && type == ASIF_TYPE_UNDEFINED)
            detail += " (the script is empty, or its last statement is an assignment or a definition)";
        throw EInvokeFailed("Clip not returned for \"" + command + "\"" + detail);
    }
    // Ownership of the engine clip passes to TAsifClip.
    return std::make_shared<TAsifClip>(result.ClipVal);
}

void TAsifScriptEnvironment::CharArg(const std::string& arg, const std::string& argName) { ::CharArg(arg.c_str(), orNull(argName), FEnv); }
void TAsifScriptEnvironment::IntArg(int32_t arg, const std::string& argName) { ::IntArg(arg, orNull(argName), FEnv); }
void TAsifScriptEnvironment::BoolArg(bool arg, const std::string& argName) { ::BoolArg(arg, orNull(argName), FEnv); }
void TAsifScriptEnvironment::FloatArg(float arg, const std::string& argName) { ::FloatArg(arg, orNull(argName), FEnv); }
// A null clip pointer is passed on to the engine as a null clip.
void TAsifScriptEnvironment::ClipArg(const IAsifClipPtr& video, const std::string& argName)
{
    ::ClipArg(video ? video->GetClipPointer() : nullptr, orNull(argName), FEnv);
}
void TAsifScriptEnvironment::CheckVersion(int version) { ::CheckVersion(version, FEnv); }
bool TAsifScriptEnvironment::FunctionExists(const std::string& name) { return ::FunctionExists(name.c_str(), FEnv) != 0; }

void TAsifScriptEnvironment::SetDebugSink(AsifDebugSink sink, void* context)
{
    asif_set_environment_debug_sink(FEnv, sink, context);
}
// Passes the text with its size, so the whole string, not just the part before its first null,
// goes to the engine. The returned pointer is what AsifStringValue takes.
const char* TAsifScriptEnvironment::SaveString(const std::string& s) { return ::SaveString(s.data(), int32_t(s.size()), FEnv); }

// The record holds the raw clip pointer without changing the shared pointer's count, so the
// IAsifClip has to outlive every use of the record.
AVSValueStruct AsifClipValue(const IAsifClipPtr& clip)
{
    AVSValueStruct v{};
    v.AVSType = ASIF_TYPE_CLIP;
    v.ClipVal = clip ? clip->GetClipPointer() : nullptr;
    return v;
}

AVSValueStruct AsifStringValue(const char* savedText)
{
    AVSValueStruct v{};
    v.AVSType = ASIF_TYPE_STRING;
    v.StringVal = savedText;
    return v;
}

AVSValueStruct AsifIntValue(int32_t value)
{
    AVSValueStruct v{};
    v.AVSType = ASIF_TYPE_INT;
    v.IntVal = value;
    return v;
}
