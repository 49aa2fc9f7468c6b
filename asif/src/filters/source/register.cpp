/*
 * Registers the script functions that open media files: FFVideoSource, FFmpegSource, AviSource and
 * the two MPEG2Source names. Each handler builds a MediaSourceOptions from its script arguments
 * and passes it to MediaSourceClip::open. The named arguments go through a static option table and
 * bindOptions. AviSource and MPEG2Source open one clip per file and join the clips with
 * JoinedClip::join. Each table is a function-local static built on first use, so one table both
 * describes the arguments given to table.add and binds them at call time.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/options.h"
#include "filters/builtins.h"
#include "filters/source/d2v_project.h"
#include "filters/source/ffms_source.h"
#include "filters/source/joined_clip.h"

namespace asif {

namespace {

using S = MediaSourceOptions;

// Maps FFVideoSource's named arguments to option fields. A track below -1 fails with the message
// in its range. "utf8" is accepted but changes no field.
const OptionTable<S>& ffVideoSourceOptions()
{
    static const OptionTable<S> table = {
        {"track", &S::videoTrack,
         OptionRange{-1, kNoUpperLimit, "FFVideoSource: track must be -1 (first video track) or a track number"}},
        {"cache", &S::cache},
        {"cachefile", &S::cacheFile},
        {"fpsnum", &S::fpsNum},
        {"fpsden", &S::fpsDen},
        {"threads", &S::threads},
        {"timecodes", &S::timecodes},
        {"seekmode", &S::seekMode},
        {"rffmode", &S::rffMode},
        {"width", &S::width},
        {"height", &S::height},
        {"resizer", &S::resizer},
        {"colorspace", &S::colorspace},
        // Paths are UTF-8 bytes on this platform whatever "utf8" says.
        Option<S>::ignored("utf8", 'b'),
    };
    return table;
}

const OptionTable<S>& ffmpegSourceOptions()
{
    // Shared by vtrack and atrack. Unlike FFVideoSource's range, this one also allows -2, which
    // the message names as no track.
    static const OptionRange track{
        -2, kNoUpperLimit, "FFmpegSource: vtrack and atrack must be -1 (first track), -2 (none) or a track number"};
    static const OptionTable<S> table = {
        {"vtrack", &S::videoTrack, track},
        {"atrack", &S::audioTrack, track},
        {"timecodes", &S::timecodes},
        {"vcache", &S::cache},
        {"vcachefile", &S::cacheFile},
        {"seekmode", &S::seekMode},
    };
    return table;
}

// The first positional argument is the path, or "" when absent. bindOptions then fills in the
// named arguments on top of an options value that already holds function and path.
Value openSource(const char* function, const Args& a, const OptionTable<S>& table)
{
    S o;
    o.function = function;
    o.path = a.stringAt(0, "");
    o = bindOptions(a, table, std::move(o));
    // Checked after binding, so both tracks hold the values the script asked for.
    if (o.videoTrack == -2 && o.audioTrack == -2) throw AsifError("FFmpegSource: vtrack and atrack are both -2 (none)");
    return Value(MediaSourceClip::open(o));
}

// Defaults used when the script leaves out audio or pixel_type.
struct AviSourceSettings {
    bool audio = true;
    std::string pixelType = "FULL";
};

const OptionTable<AviSourceSettings>& aviSourceOptions()
{
    using A = AviSourceSettings;
    static const OptionTable<A> table = {{"audio", &A::audio}, {"pixel_type", &A::pixelType}};
    return table;
}

// a[0] is the list of paths that the "s+" signature collects, one or more strings.
Value aviSource(const Args& a, Environment&)
{
    std::vector<std::string> paths;
    for (const Value& v : a[0].asArray()) paths.push_back(v.asString());
    const AviSourceSettings settings = bindOptions(a, aviSourceOptions());
    const std::string& pixelType = settings.pixelType;
    std::string colorspace;
    // FULL and AUTO, in any case, leave colorspace empty. Any other name must be one that
    // pixelTypeFromName accepts, and that name then becomes the colorspace of every file.
    if (!equalsNoCase(pixelType, "FULL") && !equalsNoCase(pixelType, "AUTO")) {
        if (!pixelTypeFromName(pixelType))
            throw AsifError("AviSource: pixel_type must be FULL, AUTO, YV12, YUY2, RGB32 or RGB24");
        colorspace = pixelType;
    }
    const bool withAudio = settings.audio;
    std::vector<ClipPtr> pieces;
    for (const std::string& path : paths) {
        MediaSourceOptions o;
        o.function = "AviSource";
        o.path = path;
        o.colorspace = colorspace;
        // With audio off the track is -2. With audio on it is -1, which the FFmpegSource message
        // names as the first track.
        o.audioTrack = withAudio ? -1 : -2;
        o.audioRequired = false;
        pieces.push_back(MediaSourceClip::open(o));
    }
    // The pieces are joined in the order the paths were given.
    return Value(JoinedClip::join("AviSource", std::move(pieces)));
}

// upConv 1 asks for 4:2:2 output and 2 for RGB24; the other arguments tune
// the decoder and mean nothing here.
struct Mpeg2SourceSettings {
    int upConv = 0;
};

// Only upConv is bound to a field. The other arguments are declared so that scripts passing them
// still bind, and their values are dropped.
const OptionTable<Mpeg2SourceSettings>& mpeg2SourceOptions()
{
    using M = Mpeg2SourceSettings;
    static const OptionTable<M> table = {
        Option<M>::ignored("cpu", 'i'),    Option<M>::ignored("idct", 'i'),   Option<M>::ignored("iPP", 'b'),
        Option<M>::ignored("moderate_h", 'i'), Option<M>::ignored("moderate_v", 'i'), Option<M>::ignored("showQ", 'b'),
        Option<M>::ignored("fastMC", 'b'), Option<M>::ignored("cpu2", 's'),   Option<M>::ignored("info", 'i'),
        {"upConv", &M::upConv},
        Option<M>::ignored("i420", 'b'),   Option<M>::ignored("iCC", 'b'),
    };
    return table;
}

Value mpeg2Source(const std::string& function, const Args& a)
{
    std::string path = a.stringAt(0, "");
    // The .d2v project gives the list of files and the field operation. The operation picks
    // rffMode: 1 for HonourPulldown, 2 for ForceFilm and 0 otherwise.
    D2vProject project = readD2vProject(function, path);
    int rffMode = project.fieldOperation == D2vProject::FieldOperation::HonourPulldown ? 1
                  : project.fieldOperation == D2vProject::FieldOperation::ForceFilm    ? 2
                                                                                       : 0;
    const int upConv = bindOptions(a, mpeg2SourceOptions()).upConv;
    std::vector<ClipPtr> pieces;
    for (const std::string& file : project.files) {
        MediaSourceOptions o;
        o.function = function;
        o.path = file;
        o.rffMode = rffMode;
        // upConv 1 gives YUY2 and 2 gives RGB24. Every other value, including the default 0, gives
        // YV12.
        o.colorspace = upConv == 1 ? "YUY2" : upConv == 2 ? "RGB24" : "YV12";
        pieces.push_back(MediaSourceClip::open(o));
    }
    return Value(JoinedClip::join(function, std::move(pieces)));
}

} // namespace

void registerSourceFunctions(FunctionTable& table)
{
    table.add("FFVideoSource", "s", optionInfos(ffVideoSourceOptions()), [](const Args& a, Environment&) {
        return openSource("FFVideoSource", a, ffVideoSourceOptions());
    });
    table.add("FFmpegSource", "s", optionInfos(ffmpegSourceOptions()), [](const Args& a, Environment&) {
        return openSource("FFmpegSource", a, ffmpegSourceOptions());
    });
    table.add("AviSource", "s+", optionInfos(aviSourceOptions()), aviSource);
    // Both MPEG2Source names share one option table and handler. The lambda captures the name, so
    // the options and the joined clip carry the name the script used.
    for (const char* name : {"DGDecode_Mpeg2Source", "MPEG2Source"})
        table.add(name, "s", optionInfos(mpeg2SourceOptions()),
                  [name](const Args& a, Environment&) { return mpeg2Source(name, a); });
}

} // namespace asif
