#include "core/environment.h"
#include "core/error.h"
#include "filters/builtins.h"
#include "filters/deinterlace/edge_deint.h"
#include "filters/deinterlace/field_deinterlace.h"
#include "filters/deinterlace/kernel_deint.h"
#include "filters/deinterlace/tdeint.h"
#include "filters/deinterlace/telecide_hints.h"

namespace asif {

namespace {

using namespace deint;

Value kernelDeint(const Args& a, Environment& env, const std::string& name, bool leak)
{
    if (!a.has("order")) throw AsifError(name + ": order must be given (0 = bottom field first, 1 = top field first)");
    KernelDeintOptions o;
    o.name = name;
    o.order = a.getInt("order", 1);
    o.threshold = a.getInt("threshold", 10);
    o.sharp = a.getBool("sharp", false);
    o.twoway = a.getBool("twoway", false);
    o.map = a.getBool("map", false);
    o.linked = leak && a.getBool("linked", true);
    o.debug = a.getBool("debug", false);
    o.debugOutput = env.debugOutput();
    return Value(ClipPtr(std::make_shared<KernelDeintClip>(a.clip(0), o)));
}

// The names served by the edge-directed interpolator. `field` as in NNEDI3:
// -1 from parity, 0 keep bottom, 1 keep top, -2 double rate from parity,
// 2 double rate bottom first, 3 double rate top first.
Value edgeDeint(const Args& a, const std::string& name, int field, int aa)
{
    EdgeDeintOptions o;
    o.name = name;
    o.aa = aa;
    if (field < -2 || field > 3) throw AsifError(name + ": field must be -2 to 3");
    o.doubleRate = field == -2 || field >= 2;
    o.firstField = field == 2 ? 0 : field == 3 ? 1 : -1;
    o.field = o.doubleRate ? -1 : field;
    return Value(ClipPtr(std::make_shared<EdgeDeintClip>(a.clip(0), o)));
}

} // namespace

void registerDeinterlaceFunctions(FunctionTable& table)
{
    table.add("FieldDeinterlace", "c[full]b[threshold]i[dthreshold]i[map]b[blend]b[chroma]b[ovr]s[show]b[debug]b",
              [](const Args& a, Environment& env) -> Value {
                  FieldDeinterlaceOptions o;
                  o.full = a.getBool("full", true);
                  o.threshold = a.getInt("threshold", 20);
                  o.dthreshold = a.getInt("dthreshold", 7);
                  o.map = a.getBool("map", false);
                  o.blend = a.getBool("blend", true);
                  o.chroma = a.getBool("chroma", false);
                  o.ovr = a.getString("ovr", "");
                  o.show = a.getBool("show", false);
                  o.debug = a.getBool("debug", false);
                  o.debugOutput = env.debugOutput();
                  return Value(ClipPtr(std::make_shared<FieldDeinterlaceClip>(a.clip(0), o)));
              });

    table.add("TelecideHints", "cc[cleanclip]c[unknownclip]c", [](const Args& a, Environment&) -> Value {
        return Value(ClipPtr(std::make_shared<TelecideHintsClip>(a.clip(0), a.clip(1), a.getClip("cleanclip"),
                                                                 a.getClip("unknownclip"))));
    });

    table.add("KernelDeint", "c[order]i[threshold]i[sharp]b[twoway]b[map]b[debug]b",
              [](const Args& a, Environment& env) { return kernelDeint(a, env, "KernelDeint", false); });
    table.add("LeakKernelDeint", "c[order]i[threshold]i[sharp]b[twoway]b[map]b[linked]b[debug]b",
              [](const Args& a, Environment& env) { return kernelDeint(a, env, "LeakKernelDeint", true); });

    table.add("TDeint",
              "c[mode]i[order]i[field]i[mthreshL]i[mthreshC]i[map]i[type]i[debug]b[sharp]b[hints]b[clip2]c[full]b"
              "[cthresh]i[chroma]b[MI]i[blockx]i[blocky]i",
              [](const Args& a, Environment& env) -> Value {
                  TDeintOptions o;
                  o.mode = a.getInt("mode", 0);
                  o.order = a.getInt("order", -1);
                  o.field = a.getInt("field", -1);
                  o.mthreshL = a.getInt("mthreshL", 6);
                  o.mthreshC = a.getInt("mthreshC", 6);
                  o.map = a.getInt("map", 0);
                  o.type = a.getInt("type", 2);
                  o.debug = a.getBool("debug", false);
                  o.debugOutput = env.debugOutput();
                  o.sharp = a.getBool("sharp", true);
                  o.hints = a.getBool("hints", false);
                  o.clip2 = a.getClip("clip2");
                  o.full = a.getBool("full", true);
                  o.cthresh = a.getInt("cthresh", 6);
                  o.chroma = a.getBool("chroma", false);
                  o.mi = a.getInt("MI", 64);
                  o.blockx = a.getInt("blockx", 16);
                  o.blocky = a.getInt("blocky", 16);
                  return Value(ClipPtr(std::make_shared<TDeintClip>(a.clip(0), o)));
              });

    // SangNom: order 0 keeps the bottom field, 1 the top field, 2 doubles the rate.
    table.add("SangNom", "c[order]i[aa]i", [](const Args& a, Environment&) -> Value {
        int order = a.getInt("order", 1);
        int aa = a.getInt("aa", 48);
        if (order < 0 || order > 2) throw AsifError("SangNom: order must be 0, 1 or 2");
        if (aa < 0 || aa > 128) throw AsifError("SangNom: aa must be 0 to 128");
        return edgeDeint(a, "SangNom", order == 2 ? -2 : order, aa);
    });
    for (const char* name : {"NNEDI", "NNEDI2", "NNEDI3", "EEDI3"}) {
        std::string n = name;
        table.add(name, "c[field]i", [n](const Args& a, Environment&) { return edgeDeint(a, n, a.getInt("field", -1), 0); });
    }
}

} // namespace asif
