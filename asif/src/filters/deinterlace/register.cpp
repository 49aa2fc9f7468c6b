/*
 * Declares the argument tables of the deinterlacing filters and registers each filter by name with
 * a function that binds script arguments onto an options struct and builds the clip. Each table is
 * a function-local static, built on first use and handed both to the registered argument list and
 * to the later binding, so the two agree. KernelDeint and LeakKernelDeint share one options struct
 * but get separate tables, and only the second accepts linked. SangNom and the NNEDI/EEDI names
 * all reach the same edge-directed clip, with their own field or order arguments translated into
 * EdgeDeintOptions.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/options.h"
#include "filters/builtins.h"
#include "filters/deinterlace/edge_deint.h"
#include "filters/deinterlace/field_deinterlace.h"
#include "filters/deinterlace/kernel_deint.h"
#include "filters/deinterlace/tdeint.h"
#include "filters/deinterlace/telecide_hints.h"

namespace asif {

namespace deint {

const OptionTable<KernelDeintOptions>& kernelDeintOptions(std::string_view name)
{
    using S = KernelDeintOptions;
    // Options appear in insertion order; linked sits between map and debug, and only in the leak
    // table.
    auto tableFor = [](bool leak) {
        OptionTable<S> t = {
            {"order", &S::order, OptionRange{0, 1}},
            {"threshold", &S::threshold, OptionRange{0, 255}},
            {"sharp", &S::sharp},
            {"twoway", &S::twoway},
            {"map", &S::map},
        };
        if (leak) t.push_back({"linked", &S::linked});
        t.push_back({"debug", &S::debug});
        return t;
    };
    // Both tables are built once; any name other than LeakKernelDeint gets the plain table, which
    // has no linked option.
    static const OptionTable<S> plain = tableFor(false), leak = tableFor(true);
    return name == "LeakKernelDeint" ? leak : plain;
}

const OptionTable<TDeintOptions>& tdeintOptions()
{
    using S = TDeintOptions;
    // mthreshL and mthreshC share one error message, so either one out of range reports both.
    static const OptionTable<S> table = {
        {"mode", &S::mode, OptionRange{0, 1}},
        {"order", &S::order, OptionRange{-1, 1}},
        {"field", &S::field, OptionRange{-1, 1}},
        {"mthreshL", &S::mthreshL, OptionRange{0, 255, "TDeint: mthreshL and mthreshC must be 0 to 255"}},
        {"mthreshC", &S::mthreshC, OptionRange{0, 255, "TDeint: mthreshL and mthreshC must be 0 to 255"}},
        {"map", &S::map},
        {"type", &S::type, OptionRange{0, 5}},
        {"debug", &S::debug},
        {"sharp", &S::sharp},
        {"hints", &S::hints},
        {"clip2", &S::clip2},
        {"full", &S::full},
        {"cthresh", &S::cthresh},
        {"chroma", &S::chroma},
        {"MI", &S::mi},
        {"blockx", &S::blockx},
        {"blocky", &S::blocky},
    };
    return table;
}

} // namespace deint

namespace {

using namespace deint;

const OptionTable<FieldDeinterlaceOptions>& fieldDeinterlaceOptions()
{
    using S = FieldDeinterlaceOptions;
    static const OptionTable<S> table = {
        {"full", &S::full},     {"threshold", &S::threshold}, {"dthreshold", &S::dthreshold},
        {"map", &S::map},       {"blend", &S::blend},         {"chroma", &S::chroma},
        {"ovr", &S::ovr},       {"show", &S::show},           {"debug", &S::debug},
    };
    return table;
}

// The optional clean and unknown clips, bound by name beyond the two positional clips.
struct TelecideHintsArgs {
    ClipPtr cleanclip, unknownclip;
};

const OptionTable<TelecideHintsArgs>& telecideHintsOptions()
{
    using S = TelecideHintsArgs;
    static const OptionTable<S> table = {{"cleanclip", &S::cleanclip}, {"unknownclip", &S::unknownclip}};
    return table;
}

// SangNom: order 0 keeps the bottom field, 1 the top field, 2 doubles the rate.
struct SangNomArgs {
    int order = 1;
    int aa = 48;
};

const OptionTable<SangNomArgs>& sangNomOptions()
{
    using S = SangNomArgs;
    static const OptionTable<S> table = {
        {"order", &S::order, OptionRange{0, 2}},
        {"aa", &S::aa, OptionRange{0, 128}},
    };
    return table;
}

// The names served by the edge-directed interpolator without SangNom's
// arguments. `field` as in NNEDI3: -1 from parity, 0 keep bottom, 1 keep top,
// -2 double rate from parity, 2 double rate bottom first, 3 double rate top first.
struct EdgeArgs {
    int field = -1;
};

const OptionTable<EdgeArgs>& edgeOptions()
{
    static const OptionTable<EdgeArgs> table = {{"field", &EdgeArgs::field, OptionRange{-2, 3}}};
    return table;
}

Value kernelDeint(const Args& a, Environment& env, const std::string& name, bool leak)
{
    // order has a default in the options struct, yet a call must still name it or it fails here.
    if (!a.has("order")) throw AsifError(name + ": order must be given (0 = bottom field first, 1 = top field first)");
    KernelDeintOptions start;
    start.name = name;
    // LeakKernelDeint starts with linked on, so chroma follows luma motion unless the script sets
    // linked=false; KernelDeint has no linked option to turn it on.
    start.linked = leak;
    return buildFilter<KernelDeintClip>(a, env, kernelDeintOptions(name), start);
}

Value edgeDeint(const Args& a, const std::string& name, int field, int aa)
{
    EdgeDeintOptions o;
    o.name = name;
    o.aa = aa;
    // Maps the NNEDI3-style field code. Field -2, 2 and 3 mean double rate; 2 starts with the
    // bottom field, 3 with the top, and the rest leave firstField at -1. For example, field 3
    // gives doubleRate true, firstField 1 and field -1, while field 0 keeps the bottom field at
    // single rate.
    o.doubleRate = field == -2 || field >= 2;
    o.firstField = field == 2 ? 0 : field == 3 ? 1 : -1;
    o.field = o.doubleRate ? -1 : field;
    return Value(ClipPtr(std::make_shared<EdgeDeintClip>(a.clip(0), o)));
}

} // namespace

void registerDeinterlaceFunctions(FunctionTable& table)
{
    table.add("FieldDeinterlace", "c", optionInfos(fieldDeinterlaceOptions()), [](const Args& a, Environment& env) {
        return buildFilter<FieldDeinterlaceClip>(a, env, fieldDeinterlaceOptions());
    });

    // Two positional clips ("cc"), plus the optional named clean and unknown clips.
    table.add("TelecideHints", "cc", optionInfos(telecideHintsOptions()), [](const Args& a, Environment&) {
        TelecideHintsArgs h = bindOptions(a, telecideHintsOptions());
        return Value(ClipPtr(std::make_shared<TelecideHintsClip>(a.clip(0), a.clip(1), h.cleanclip, h.unknownclip)));
    });

    table.add("KernelDeint", "c", optionInfos(kernelDeintOptions("KernelDeint")),
              [](const Args& a, Environment& env) { return kernelDeint(a, env, "KernelDeint", false); });
    table.add("LeakKernelDeint", "c", optionInfos(kernelDeintOptions("LeakKernelDeint")),
              [](const Args& a, Environment& env) { return kernelDeint(a, env, "LeakKernelDeint", true); });

    table.add("TDeint", "c", optionInfos(tdeintOptions()),
              [](const Args& a, Environment& env) { return buildFilter<TDeintClip>(a, env, tdeintOptions()); });

    table.add("SangNom", "c", optionInfos(sangNomOptions()), [](const Args& a, Environment&) {
        SangNomArgs s = bindOptions(a, sangNomOptions());
        // SangNom's order 2 becomes field -2 (double rate from parity); orders 0 and 1 pass
        // through as keep bottom and keep top.
        return edgeDeint(a, "SangNom", s.order == 2 ? -2 : s.order, s.aa);
    });
    for (const char* name : {"NNEDI", "NNEDI2", "NNEDI3", "EEDI3"}) {
        std::string n = name;
        // The name is copied into a std::string captured by value, so each registered function
        // carries its own name; these names always pass aa 0.
        table.add(name, "c", optionInfos(edgeOptions()), [n](const Args& a, Environment&) {
            EdgeArgs e = bindOptions(a, edgeOptions());
            return edgeDeint(a, n, e.field, 0);
        });
    }
}

} // namespace asif
