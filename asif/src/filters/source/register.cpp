#include "core/environment.h"
#include "core/error.h"
#include "filters/builtins.h"
#include "filters/source/d2v_project.h"
#include "filters/source/ffms_source.h"
#include "filters/source/joined_clip.h"

namespace asif {

namespace {

Value ffVideoSource(const Args& a, Environment&)
{
    MediaSourceOptions o;
    o.function = "FFVideoSource";
    o.path = a.stringAt(0, "");
    o.videoTrack = a.getInt("track", -1);
    if (o.videoTrack < -1) throw AsifError("FFVideoSource: track must be -1 (first video track) or a track number");
    o.cache = a.getBool("cache", true);
    o.cacheFile = a.getString("cachefile", "");
    o.fpsNum = a.getInt("fpsnum", -1);
    o.fpsDen = a.getInt("fpsden", 1);
    o.threads = a.getInt("threads", -1);
    o.timecodes = a.getString("timecodes", "");
    o.seekMode = a.getInt("seekmode", 1);
    o.rffMode = a.getInt("rffmode", 0);
    o.width = a.getInt("width", -1);
    o.height = a.getInt("height", -1);
    o.resizer = a.getString("resizer", "BICUBIC");
    o.colorspace = a.getString("colorspace", "");
    // Paths are UTF-8 bytes on this platform whatever "utf8" says.
    return Value(MediaSourceClip::open(o));
}

Value ffmpegSource(const Args& a, Environment&)
{
    MediaSourceOptions o;
    o.function = "FFmpegSource";
    o.path = a.stringAt(0, "");
    o.videoTrack = a.getInt("vtrack", -1);
    o.audioTrack = a.getInt("atrack", -2);
    if (o.videoTrack < -2 || o.audioTrack < -2)
        throw AsifError("FFmpegSource: vtrack and atrack must be -1 (first track), -2 (none) or a track number");
    if (o.videoTrack == -2 && o.audioTrack == -2) throw AsifError("FFmpegSource: vtrack and atrack are both -2 (none)");
    o.timecodes = a.getString("timecodes", "");
    o.cache = a.getBool("vcache", true);
    o.cacheFile = a.getString("vcachefile", "");
    o.seekMode = a.getInt("seekmode", 1);
    return Value(MediaSourceClip::open(o));
}

Value aviSource(const Args& a, Environment&)
{
    std::vector<std::string> paths;
    for (const Value& v : a[0].asArray()) paths.push_back(v.asString());
    std::string pixelType = a.getString("pixel_type", "FULL");
    std::string colorspace;
    if (!equalsNoCase(pixelType, "FULL") && !equalsNoCase(pixelType, "AUTO")) {
        if (!pixelTypeFromName(pixelType))
            throw AsifError("AviSource: pixel_type must be FULL, AUTO, YV12, YUY2, RGB32 or RGB24");
        colorspace = pixelType;
    }
    bool withAudio = a.getBool("audio", true);
    std::vector<ClipPtr> pieces;
    for (const std::string& path : paths) {
        MediaSourceOptions o;
        o.function = "AviSource";
        o.path = path;
        o.colorspace = colorspace;
        o.audioTrack = withAudio ? -1 : -2;
        o.audioRequired = false;
        pieces.push_back(MediaSourceClip::open(o));
    }
    return Value(JoinedClip::join("AviSource", std::move(pieces)));
}

Value mpeg2Source(const std::string& function, const Args& a)
{
    std::string path = a.stringAt(0, "");
    D2vProject project = readD2vProject(function, path);
    int rffMode = project.fieldOperation == D2vProject::FieldOperation::HonourPulldown ? 1
                  : project.fieldOperation == D2vProject::FieldOperation::ForceFilm    ? 2
                                                                                       : 0;
    // upConv 1 asks for 4:2:2 output and 2 for RGB24; the other arguments tune the decoder.
    int upConv = a.getInt("upConv", 0);
    std::vector<ClipPtr> pieces;
    for (const std::string& file : project.files) {
        MediaSourceOptions o;
        o.function = function;
        o.path = file;
        o.rffMode = rffMode;
        o.colorspace = upConv == 1 ? "YUY2" : upConv == 2 ? "RGB24" : "YV12";
        pieces.push_back(MediaSourceClip::open(o));
    }
    return Value(JoinedClip::join(function, std::move(pieces)));
}

} // namespace

void registerSourceFunctions(FunctionTable& table)
{
    table.add("FFVideoSource",
              "s[track]i[cache]b[cachefile]s[fpsnum]i[fpsden]i[threads]i[timecodes]s[seekmode]i[rffmode]i"
              "[width]i[height]i[resizer]s[colorspace]s[utf8]b",
              ffVideoSource);
    table.add("FFmpegSource", "s[vtrack]i[atrack]i[timecodes]s[vcache]b[vcachefile]s[seekmode]i", ffmpegSource);
    table.add("AviSource", "s+[audio]b[pixel_type]s", aviSource);
    const char* mpeg2Params = "s[cpu]i[idct]i[iPP]b[moderate_h]i[moderate_v]i[showQ]b[fastMC]b[cpu2]s[info]i"
                              "[upConv]i[i420]b[iCC]b";
    table.add("DGDecode_Mpeg2Source", mpeg2Params,
              [](const Args& a, Environment&) { return mpeg2Source("DGDecode_Mpeg2Source", a); });
    table.add("MPEG2Source", mpeg2Params,
              [](const Args& a, Environment&) { return mpeg2Source("MPEG2Source", a); });
}

} // namespace asif
