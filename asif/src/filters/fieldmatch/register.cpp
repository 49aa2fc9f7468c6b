#include "filters/builtins.h"
#include "filters/fieldmatch/field_hint.h"
#include "filters/fieldmatch/telecide.h"
#include "filters/fieldmatch/tfm.h"

#include "core/environment.h"
#include "core/error.h"

#include <filesystem>

namespace asif {

namespace {
Value makeTelecide(const Args& a, Environment& env)
{
    TelecideSettings s;
    s.back = a.getInt("back", s.back);
    s.guide = a.getInt("guide", s.guide);
    s.gthresh = a.getFloat("gthresh", float(s.gthresh));
    s.post = a.getInt("post", s.post);
    s.chroma = a.getBool("chroma", s.chroma);
    s.vthresh = a.getFloat("vthresh", float(s.vthresh));
    s.bthresh = a.getFloat("bthresh", float(s.bthresh));
    s.dthresh = a.getFloat("dthresh", float(s.dthresh));
    s.blend = a.getBool("blend", s.blend);
    s.nt = a.getInt("nt", s.nt);
    s.y0 = a.getInt("y0", s.y0);
    s.y1 = a.getInt("y1", s.y1);
    s.hints = a.getBool("hints", s.hints);
    s.ovr = a.getString("ovr", "");
    s.show = a.getBool("show", s.show);
    s.debug = a.getBool("debug", s.debug);
    s.cadence = a.getBool("cadence", s.cadence);
    s.debugOutput = env.debugOutput();
    return Value(ClipPtr(std::make_shared<Telecide>(a.clip(0), s)));
}
Value makeTfm(const Args& a, Environment& env)
{
    TfmSettings s;
    s.order = a.getInt("order", s.order);
    s.field = a.getInt("field", s.field);
    s.mode = a.getInt("mode", s.mode);
    s.pp = a.getInt("PP", s.pp);
    s.ovr = a.getString("ovr", "");
    s.input = a.getString("input", "");
    s.output = a.getString("output", "");
    s.debug = a.getBool("debug", s.debug);
    s.debugOutput = env.debugOutput();
    s.display = a.getBool("display", s.display);
    s.slow = a.getInt("slow", s.slow);
    s.mChroma = a.getBool("mChroma", s.mChroma);
    s.cthresh = a.getInt("cthresh", s.cthresh);
    s.mi = a.getInt("MI", s.mi);
    s.chroma = a.getBool("chroma", s.chroma);
    s.blockx = a.getInt("blockx", s.blockx);
    s.blocky = a.getInt("blocky", s.blocky);
    s.y0 = a.getInt("y0", s.y0);
    s.y1 = a.getInt("y1", s.y1);
    s.mthresh = a.getInt("mthresh", s.mthresh);
    s.clip2 = a.getClip("clip2");
    s.micout = a.getInt("micout", s.micout);
    s.micmatching = a.getInt("micmatching", s.micmatching);
    s.hint = a.getBool("hint", s.hint);
    s.metric = a.getInt("metric", s.metric);
    s.cadence = a.getBool("cadence", s.cadence);
    // Only the DGIndex project's presence is checked; field order comes from the clip.
    std::string d2v = a.getString("d2v", "");
    std::error_code ec;
    if (!d2v.empty() && !std::filesystem::is_regular_file(d2v, ec))
        throw AsifError("TFM: unable to open d2v file \"" + d2v + "\"");
    return Value(ClipPtr(std::make_shared<TFM>(a.clip(0), s)));
}
} // namespace

void registerFieldMatchFunctions(FunctionTable& table)
{
    table.add("Telecide",
              "c[back]i[guide]i[gthresh]f[post]i[chroma]b[vthresh]f[bthresh]f[dthresh]f[blend]b[nt]i[y0]i[y1]i"
              "[hints]b[ovr]s[show]b[debug]b[cadence]b",
              makeTelecide);
    table.add("TFM",
              "c[order]i[field]i[mode]i[PP]i[ovr]s[input]s[output]s[outputC]s[debug]b[display]b[slow]i[mChroma]b"
              "[cNum]i[cthresh]i[MI]i[chroma]b[blockx]i[blocky]i[y0]i[y1]i[mthresh]i[clip2]c[d2v]s[ovrDefault]i"
              "[flags]i[scthresh]f[micout]i[micmatching]i[trimIn]s[hint]b[metric]i[batch]b[ubsco]b[mmsco]b[opt]i"
              "[cadence]b",
              makeTfm);
    table.add("FieldHint", "c[ovr]s[show]b", [](const Args& a, Environment&) -> Value {
        return Value(ClipPtr(std::make_shared<FieldHint>(a.clip(0), a.getString("ovr", ""), a.getBool("show", false))));
    });
}

} // namespace asif
