#include "core/environment.h"
#include "filters/builtins.h"
#include "filters/decimate/decimate.h"
#include "filters/decimate/tdecimate.h"

namespace asif {

namespace {
Value makeDecimate(const Args& a, Environment& env)
{
    DecimateSettings s;
    s.cycle = a.getInt("cycle", s.cycle);
    s.mode = a.getInt("mode", s.mode);
    s.threshold = a.getFloat("threshold", float(s.threshold));
    s.threshold2 = a.getFloat("threshold2", float(s.threshold2));
    s.quality = a.getInt("quality", s.quality);
    s.ovr = a.getString("ovr", "");
    s.show = a.getBool("show", s.show);
    s.debug = a.getBool("debug", s.debug);
    s.debugOutput = env.debugOutput();
    return Value(ClipPtr(std::make_shared<Decimate>(a.clip(0), s)));
}

Value makeTDecimate(const Args& a, Environment& env)
{
    TDecimateSettings s;
    s.mode = a.getInt("mode", s.mode);
    s.cycleR = a.getInt("cycleR", s.cycleR);
    s.cycle = a.getInt("cycle", s.cycle);
    s.dupThresh = a.getFloat("dupThresh", float(s.dupThresh));
    s.hybrid = a.getInt("hybrid", s.hybrid);
    s.ovr = a.getString("ovr", "");
    s.output = a.getString("output", "");
    s.nt = a.getInt("nt", s.nt);
    s.blockx = a.getInt("blockx", s.blockx);
    s.blocky = a.getInt("blocky", s.blocky);
    s.debug = a.getBool("debug", s.debug);
    s.debugOutput = env.debugOutput();
    s.display = a.getBool("display", s.display);
    s.chroma = a.getBool("chroma", s.chroma);
    s.ssd = a.getBool("ssd", s.ssd);
    return Value(ClipPtr(std::make_shared<TDecimate>(a.clip(0), s)));
}
} // namespace

void registerDecimateFunctions(FunctionTable& table)
{
    table.add("Decimate", "c[cycle]i[mode]i[threshold]f[threshold2]f[quality]i[ovr]s[show]b[debug]b", makeDecimate);
    // Accepted for compatibility; the arguments after "chroma" that the engine
    // does not act on are read but have no effect (see TDecimateSettings).
    table.add("TDecimate",
              "c[mode]i[cycleR]i[cycle]i[rate]f[dupThresh]f[vidThresh]f[sceneThresh]f[hybrid]i[vidDetect]i"
              "[conCycle]i[conCycleTP]i[ovr]s[output]s[input]s[tfmIn]s[mkvOut]s[nt]i[blockx]i[blocky]i[debug]b"
              "[display]b[vfrDec]i[batch]b[tcfv1]b[se]b[chroma]b[exPP]b[maxndl]i[m2PA]b[denoise]b[noblend]b"
              "[ssd]b[hint]b[clip2]c[sdlim]i[opt]i",
              makeTDecimate);
}

} // namespace asif
