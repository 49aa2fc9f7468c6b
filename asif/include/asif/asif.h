/* asif: the script engine's C interface.
 *
 * Programs reach the engine only through these functions. Arguments for a call
 * are appended to the environment's pending call (CharArg ... ClipArg) and
 * consumed, in order, by the next Invoke, which clears them whether it
 * succeeds or fails.
 */
#ifndef ASIF_ASIF_H
#define ASIF_ASIF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AsifLibrary AsifLibrary;
typedef struct AsifEnvironment AsifEnvironment;
typedef struct AsifClip AsifClip;
typedef struct AsifVideoFrame AsifVideoFrame;

/* Value types in AVSValueStruct.AVSType */
enum {
    ASIF_TYPE_UNDEFINED = 0,
    ASIF_TYPE_CLIP = 1,
    ASIF_TYPE_BOOL = 2,
    ASIF_TYPE_INT = 3,
    ASIF_TYPE_FLOAT = 4,
    ASIF_TYPE_STRING = 5,
    ASIF_TYPE_ARRAY = 6
};

typedef struct AVSValueStruct {
    int32_t Errors;    /* 1 = the call failed; StringVal holds the error text */
    int32_t ArraySize; /* element count for arrays, else 0 */
    int32_t AVSType;   /* ASIF_TYPE_* */
    int32_t reserved;
    union {
        AsifClip* ClipVal; /* owned by the receiver of an Invoke result */
        uint8_t BoolVal;
        int32_t IntVal;
        float FloatVal;
        const char* StringVal; /* kept alive by the environment */
        uint64_t raw;
    };
} AVSValueStruct;

typedef struct VideoInfo {
    int32_t width;
    int32_t height;
    uint32_t fps_numerator;
    uint32_t fps_denominator;
    int32_t num_frames;
    int32_t pixel_type;
    int32_t audio_samples_per_second;
    int32_t sample_type;
    int64_t num_audio_samples;
    int32_t nchannels;
    int32_t image_type;
} VideoInfo;

/* Colour spaces: a format is present when all bits of its constant are set. */
#define CS_BGR ((int32_t)(1u << 28))
#define CS_YUV ((int32_t)(1u << 29))
#define CS_INTERLEAVED ((int32_t)(1u << 30))
#define CS_PLANAR ((int32_t)(1u << 31))
#define CS_BGR24 ((int32_t)(1u << 0 | 1u << 28 | 1u << 30))
#define CS_BGR32 ((int32_t)(1u << 1 | 1u << 28 | 1u << 30))
#define CS_YUY2 ((int32_t)(1u << 2 | 1u << 29 | 1u << 30))
#define CS_YV12 ((int32_t)(1u << 3 | 1u << 29 | 1u << 31))
#define CS_I420 ((int32_t)(1u << 4 | 1u << 29 | 1u << 31))
#define CS_IYUV CS_I420

#define IT_BFF 1
#define IT_TFF 2
#define IT_FIELDBASED 4

#define SAMPLE_INT8 1
#define SAMPLE_INT16 2
#define SAMPLE_INT24 4
#define SAMPLE_INT32 8
#define SAMPLE_FLOAT 16

#define PLANAR_Y 1
#define PLANAR_U 2
#define PLANAR_V 4
#define PLANAR_ALIGNED 8
#define PLANAR_Y_ALIGNED (PLANAR_Y | PLANAR_ALIGNED)
#define PLANAR_U_ALIGNED (PLANAR_U | PLANAR_ALIGNED)
#define PLANAR_V_ALIGNED (PLANAR_V | PLANAR_ALIGNED)

/* Library and environments */
AsifLibrary* InitializeAsif(void);
void DeInitializeAsif(AsifLibrary* library);
AsifEnvironment* NewAsifScriptEnvironment(AsifLibrary* library);
void DeleteAsifScriptEnvironment(AsifEnvironment* env);

/* Variables; a clip value is shared, not taken over */
void SetVar(const char* name, const AVSValueStruct* value, AsifEnvironment* env);
void SetGlobalVar(const char* name, const AVSValueStruct* value, AsifEnvironment* env);

/* Pending call; a null name makes a positional argument */
void CharArg(const char* value, const char* name, AsifEnvironment* env);
void IntArg(int32_t value, const char* name, AsifEnvironment* env);
void BoolArg(uint8_t value, const char* name, AsifEnvironment* env);
void FloatArg(float value, const char* name, AsifEnvironment* env);
void ClipArg(AsifClip* clip, const char* name, AsifEnvironment* env);
void Invoke(AVSValueStruct* result, const char* name, AsifEnvironment* env);
uint8_t FunctionExists(const char* name, AsifEnvironment* env);
void CheckVersion(int32_t version, AsifEnvironment* env);
const char* SaveString(const char* text, int32_t length, AsifEnvironment* env);

/* Clips */
void GetVideoInfo(VideoInfo* info, AsifClip* clip);
AsifVideoFrame* GetFrame(int32_t n, AsifClip* clip); /* null on failure: see AsifLastError */
uint8_t GetParity(int32_t n, AsifClip* clip);
void GetAudio(void* buffer, int64_t start, int64_t count, AsifClip* clip);
void DeleteAsifClip(AsifClip* clip);
AsifClip* CopyAsifClip(AsifClip* clip); /* a second handle to the same clip */

/* Frames */
void DeleteAsifVideoFrame(AsifVideoFrame* frame);
int32_t GetPitch(int32_t plane, AsifVideoFrame* frame);
int32_t GetHeight(int32_t plane, AsifVideoFrame* frame);
int32_t GetRowSize(int32_t plane, AsifVideoFrame* frame);
const uint8_t* GetReadPtr(int32_t plane, AsifVideoFrame* frame);

/* The text of the last failure of this thread (GetFrame, GetAudio). */
const char* AsifLastError(void);

/* Debug output: one process-wide sink; null discards. Filters print one line per call. */
typedef void (*AsifDebugSink)(const char* line, void* context);
void asif_set_debug_sink(AsifDebugSink sink, void* context);
void asif_debug_output(const char* line);
/* One environment's own sink: the filters it builds print there, from any
 * thread, one call at a time; with none (null) they print to the process-wide
 * sink. Once this call or DeleteAsifScriptEnvironment returns, the previous
 * sink of the environment is not called any more. */
void asif_set_environment_debug_sink(AsifEnvironment* env, AsifDebugSink sink, void* context);
/* Prints one line as a filter of the environment would. */
void asif_environment_debug_output(AsifEnvironment* env, const char* line);

/* Files read so far by scripts and filters of this process (imported
 * scripts, sources and every existing file a function argument names,
 * overrides, plugins), each once as an absolute path: a program that writes
 * files refuses to write over one of them. */
typedef void (*AsifFileVisitor)(const char* path, void* context);
void asif_files_read(AsifFileVisitor visit, void* context);

/* Plugins: a shared object loaded by LoadPlugin exports asif_plugin_init.
 * It registers functions through the host; each function receives its bound
 * arguments (one per parameter of its parameter string, undefined when not
 * given) and fills the result (Errors = 1 and StringVal for a failure). */
typedef void (*AsifPluginFunction)(AVSValueStruct* result, const AVSValueStruct* args, int32_t count,
                                   void* user_data);
typedef struct AsifPluginHost {
    int32_t version;
    void* context;
    int32_t (*add_function)(void* context, const char* name, const char* params, AsifPluginFunction fn,
                            void* user_data);
} AsifPluginHost;
#define ASIF_PLUGIN_HOST_VERSION 1
typedef int32_t (*AsifPluginInit)(AsifPluginHost* host);

#ifdef __cplusplus
}
static_assert(sizeof(AVSValueStruct) == 24, "AVSValueStruct is 24 bytes");
static_assert(offsetof(AVSValueStruct, ClipVal) == 16, "value slot at offset 16");
static_assert(sizeof(VideoInfo) == 48, "VideoInfo is 48 bytes");
static_assert(offsetof(VideoInfo, num_audio_samples) == 32, "num_audio_samples at offset 32");
#endif

#endif
