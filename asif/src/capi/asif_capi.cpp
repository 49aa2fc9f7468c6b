// The C interface over the engine's C++ core.
#include "capi/handles.h"
#include "core/error.h"

#include <asif/asif.h>

#include <string>

using asif::Argument;
using asif::Value;

namespace {

// The message of the last failed GetFrame, GetParity or GetAudio on this thread. AsifLastError
// points into it, the next failure on the same thread overwrites it, and a success leaves it as it
// was.
thread_local std::string lastError;

// Converts a C value into an engine value. Null input, a null clip or string pointer, arrays and
// unknown types all become undefined. A clip value shares the handle's clip, and the handle stays
// the caller's.
Value fromStruct(const AVSValueStruct* v)
{
    if (!v) return Value();
    switch (v->AVSType) {
    case ASIF_TYPE_CLIP: return v->ClipVal ? Value(v->ClipVal->clip) : Value();
    case ASIF_TYPE_BOOL: return Value(v->BoolVal != 0);
    case ASIF_TYPE_INT: return Value(int(v->IntVal));
    case ASIF_TYPE_FLOAT: return Value(v->FloatVal);
    case ASIF_TYPE_STRING: return v->StringVal ? Value(std::string(v->StringVal)) : Value();
    default: return Value();
    }
}

// Zeroes the output first, so Errors is 0 and ArraySize is 0 except for arrays. A clip result gets
// a new handle that the caller frees with DeleteAsifClip. A string is copied into the
// environment's saved strings. An array exposes only its count. An undefined value leaves AVSType
// 0.
void toStruct(const Value& v, AVSValueStruct* out, asif::Environment& env)
{
    *out = AVSValueStruct{};
    if (v.isClip()) {
        out->AVSType = ASIF_TYPE_CLIP;
        out->ClipVal = new AsifClip{v.asClip()};
    } else if (v.isBool()) {
        out->AVSType = ASIF_TYPE_BOOL;
        out->BoolVal = v.asBool();
    } else if (v.isInt()) {
        out->AVSType = ASIF_TYPE_INT;
        out->IntVal = v.asInt();
    } else if (v.isFloat()) {
        out->AVSType = ASIF_TYPE_FLOAT;
        out->FloatVal = v.asFloat();
    } else if (v.isString()) {
        out->AVSType = ASIF_TYPE_STRING;
        out->StringVal = env.saveString(v.asString());
    } else if (v.isArray()) {
        out->AVSType = ASIF_TYPE_ARRAY;
        out->ArraySize = int32_t(v.asArray().size());
    }
}

// A null name becomes the empty name, which marks a positional argument. Without an environment
// the argument is dropped.
void pushArg(AsifEnvironment* env, const char* name, Value v)
{
    if (env) env->env.pendingArgs().push_back(Argument{name ? name : "", std::move(v)});
}

} // namespace

extern "C" {

AsifLibrary* InitializeAsif(void) { return new AsifLibrary{}; }

void DeInitializeAsif(AsifLibrary* library) { delete library; }

// Returns null for a null library or when building the environment throws. The library is not used
// otherwise.
AsifEnvironment* NewAsifScriptEnvironment(AsifLibrary* library)
{
    if (!library) return nullptr;
    try {
        return new AsifEnvironment{};
    } catch (...) {
        return nullptr;
    }
}

void DeleteAsifScriptEnvironment(AsifEnvironment* env) { delete env; }

void asif_set_debug_sink(AsifDebugSink sink, void* context) { asif::setProcessDebugSink(sink, context); }

void asif_debug_output(const char* line)
{
    if (line) asif::processDebugOutput(line);
}

void asif_set_environment_debug_sink(AsifEnvironment* env, AsifDebugSink sink, void* context)
{
    if (env) env->env.setDebugSink(sink, context);
}

// A null line is ignored. Without an environment the line goes to the process-wide sink.
void asif_environment_debug_output(AsifEnvironment* env, const char* line)
{
    if (!line) return;
    if (env) env->env.debugOutput()(line);
    else asif::processDebugOutput(line);
}

void SetVar(const char* name, const AVSValueStruct* value, AsifEnvironment* env)
{
    if (env && name) env->env.setVar(name, fromStruct(value));
}

void SetGlobalVar(const char* name, const AVSValueStruct* value, AsifEnvironment* env)
{
    if (env && name) env->env.setGlobalVar(name, fromStruct(value));
}

// A null string is passed as an empty string.
void CharArg(const char* value, const char* name, AsifEnvironment* env) { pushArg(env, name, Value(std::string(value ? value : ""))); }
void IntArg(int32_t value, const char* name, AsifEnvironment* env) { pushArg(env, name, Value(int(value))); }
void BoolArg(uint8_t value, const char* name, AsifEnvironment* env) { pushArg(env, name, Value(value != 0)); }
void FloatArg(float value, const char* name, AsifEnvironment* env) { pushArg(env, name, Value(value)); }
void ClipArg(AsifClip* clip, const char* name, AsifEnvironment* env)
{
    // A null handle passes an undefined value in its place.
    pushArg(env, name, clip ? Value(clip->clip) : Value());
}

void Invoke(AVSValueStruct* result, const char* name, AsifEnvironment* env)
{
    if (!result) return;
    *result = AVSValueStruct{};
    // On this early return the pending arguments stay in place, and the message is a static
    // string, not a saved one.
    if (!env || !name) {
        result->Errors = 1;
        result->AVSType = ASIF_TYPE_STRING;
        result->StringVal = "Invoke: no environment";
        return;
    }
    std::vector<Argument> args;
    // Swapping before the call empties the pending list even when call throws, so a failed Invoke
    // cannot leave arguments for the next one.
    args.swap(env->env.pendingArgs()); // cleared whatever happens
    try {
        Value v = env->env.call(name, args);
        toStruct(v, result, env->env);
    } catch (const std::exception& e) {
        *result = AVSValueStruct{};
        result->Errors = 1;
        result->AVSType = ASIF_TYPE_STRING;
        result->StringVal = env->env.saveString(asif::messageOf(e));
    }
}

uint8_t FunctionExists(const char* name, AsifEnvironment* env) { return env && name && env->env.functionExists(name); }

void CheckVersion(int32_t, AsifEnvironment*) {}

const char* SaveString(const char* text, int32_t length, AsifEnvironment* env)
{
    if (!env || !text) return nullptr;
    // A negative length copies up to the terminating zero. Otherwise exactly length bytes are
    // copied, zeros included, and the returned pointer lives as long as the environment.
    return env->env.saveString(length >= 0 ? std::string(text, size_t(length)) : std::string(text));
}

void GetVideoInfo(VideoInfo* info, AsifClip* clip)
{
    if (info && clip) *info = clip->clip->vi();
}

AsifVideoFrame* GetFrame(int32_t n, AsifClip* clip)
{
    if (!clip) return nullptr;
    try {
        // The handle shares the frame and is freed with DeleteAsifVideoFrame.
        return new AsifVideoFrame{clip->clip->getFrame(n)};
    } catch (const std::exception& e) {
        lastError = asif::messageOf(e);
        return nullptr;
    }
}

uint8_t GetParity(int32_t n, AsifClip* clip)
{
    if (!clip) return 0;
    try {
        // A failure reads as 0, which is also the bottom-field-first answer, so callers check
        // AsifLastError to tell them apart.
        return clip->clip->getParity(n);
    } catch (const std::exception& e) {
        lastError = asif::messageOf(e);
        return 0;
    }
}

void GetAudio(void* buffer, int64_t start, int64_t count, AsifClip* clip)
{
    // With a null clip or buffer nothing is written and lastError is left unchanged.
    if (!clip || !buffer) return;
    try {
        clip->clip->getAudio(buffer, start, count);
    } catch (const std::exception& e) {
        lastError = asif::messageOf(e);
    }
}

void DeleteAsifClip(AsifClip* clip) { delete clip; }

AsifClip* CopyAsifClip(AsifClip* clip) { return clip ? new AsifClip{clip->clip} : nullptr; }

void DeleteAsifVideoFrame(AsifVideoFrame* frame) { delete frame; }

int32_t GetPitch(int32_t plane, AsifVideoFrame* frame) { return frame ? frame->frame->pitch(plane) : 0; }
int32_t GetHeight(int32_t plane, AsifVideoFrame* frame) { return frame ? frame->frame->height(plane) : 0; }
int32_t GetRowSize(int32_t plane, AsifVideoFrame* frame) { return frame ? frame->frame->rowSize(plane) : 0; }
const uint8_t* GetReadPtr(int32_t plane, AsifVideoFrame* frame) { return frame ? frame->frame->read(plane) : nullptr; }

const char* AsifLastError(void) { return lastError.c_str(); }

} // extern "C"
