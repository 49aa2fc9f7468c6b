#include "filters/builtins.h"
#include "filters/fieldmatch/field_hint.h"
#include "filters/fieldmatch/telecide.h"

namespace asif {

namespace {
Value makeTelecide(const Args& a, Environment&)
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
    return Value(ClipPtr(std::make_shared<Telecide>(a.clip(0), s)));
}
} // namespace

void registerFieldMatchFunctions(FunctionTable& table)
{
    table.add("Telecide",
              "c[back]i[guide]i[gthresh]f[post]i[chroma]b[vthresh]f[bthresh]f[dthresh]f[blend]b[nt]i[y0]i[y1]i"
              "[hints]b[ovr]s[show]b[debug]b",
              makeTelecide);
    table.add("FieldHint", "c[ovr]s[show]b", [](const Args& a, Environment&) -> Value {
        return Value(ClipPtr(std::make_shared<FieldHint>(a.clip(0), a.getString("ovr", ""), a.getBool("show", false))));
    });
}

} // namespace asif
