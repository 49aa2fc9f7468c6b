/*
 * Registers the field-matching script functions Telecide, TFM and FieldHint. Each function has an
 * option table that maps argument names to fields of its settings struct, some with allowed
 * ranges. optionInfos describes a table to the function table. bindOptions fills a settings struct
 * from a call's arguments. The tables are function-local statics, so the same table serves both
 * registration and binding.
 */
#include "filters/builtins.h"
#include "filters/fieldmatch/field_hint.h"
#include "filters/fieldmatch/telecide.h"
#include "filters/fieldmatch/tfm.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/options.h"

#include <filesystem>

namespace asif {

const OptionTable<TelecideSettings>& telecideOptions()
{
    using S = TelecideSettings;
    // Telecide's constructor checks these ranges with checkRanges. It checks y0 and y1 on its own.
    static const OptionTable<S> table = {
        {"back", &S::back, OptionRange{0, 2}},
        {"guide", &S::guide, OptionRange{0, 3}},
        {"gthresh", &S::gthresh, OptionRange{0, 100}},
        {"post", &S::post, OptionRange{0, 5}},
        {"chroma", &S::chroma},
        {"vthresh", &S::vthresh},
        {"bthresh", &S::bthresh},
        {"dthresh", &S::dthresh},
        {"blend", &S::blend},
        {"nt", &S::nt},
        {"y0", &S::y0},
        {"y1", &S::y1},
        {"hints", &S::hints},
        {"ovr", &S::ovr},
        {"show", &S::show},
        {"debug", &S::debug},
        {"cadence", &S::cadence},
    };
    return table;
}

const OptionTable<TfmSettings>& tfmOptions()
{
    using S = TfmSettings;
    static const OptionTable<S> table = {
        {"order", &S::order, OptionRange{-1, 1}},
        {"field", &S::field, OptionRange{-1, 1}},
        {"mode", &S::mode, OptionRange{0, 6}},
        {"PP", &S::pp, OptionRange{0, 7}},
        {"ovr", &S::ovr},
        {"input", &S::input},
        {"output", &S::output},
        Option<S>::ignored("outputC", 's'),
        {"debug", &S::debug},
        {"display", &S::display},
        {"slow", &S::slow, OptionRange{0, 2}},
        {"mChroma", &S::mChroma},
        Option<S>::ignored("cNum", 'i'),
        {"cthresh", &S::cthresh, OptionRange{-1, 255}},
        {"MI", &S::mi, OptionRange{0, kNoUpperLimit, "TFM: MI must be 0 or more"}},
        {"chroma", &S::chroma},
        {"blockx", &S::blockx},
        {"blocky", &S::blocky},
        {"y0", &S::y0},
        {"y1", &S::y1},
        {"mthresh", &S::mthresh, OptionRange{0, kNoUpperLimit, "TFM: mthresh must be 0 or more"}},
        {"clip2", &S::clip2},
        {"d2v", &S::d2v},
        Option<S>::ignored("ovrDefault", 'i'),
        Option<S>::ignored("flags", 'i'),
        Option<S>::ignored("scthresh", 'f'),
        {"micout", &S::micout, OptionRange{0, 2}},
        {"micmatching", &S::micmatching, OptionRange{0, 4}},
        Option<S>::ignored("trimIn", 's'),
        {"hint", &S::hint},
        {"metric", &S::metric, OptionRange{0, 1}},
        Option<S>::ignored("batch", 'b'),
        Option<S>::ignored("ubsco", 'b'),
        Option<S>::ignored("mmsco", 'b'),
        Option<S>::ignored("opt", 'i'),
        {"cadence", &S::cadence},
    };
    return table;
}

namespace {
// FieldHint takes only these two arguments and needs no settings struct of its own.
struct FieldHintArgs {
    std::string ovr;
    bool show = false;
};

const OptionTable<FieldHintArgs>& fieldHintOptions()
{
    static const OptionTable<FieldHintArgs> table = {{"ovr", &FieldHintArgs::ovr}, {"show", &FieldHintArgs::show}};
    return table;
}

Value makeTfm(const Args& a, Environment& env)
{
    // The mode is checked before binding, using the argument if given and otherwise the default
    // from TfmSettings.
    checkModeSupported(a.getInt("mode", TfmSettings{}.mode));
    TfmSettings s = bindOptions(a, tfmOptions());
    // The debug output and the instruction set come from the environment, not from script
    // arguments.
    s.debugOutput = env.debugOutput();
    s.instructionSet = env.instructionSet();
    // Only the DGIndex project's presence is checked; field order comes from the clip.
    std::error_code ec;
    // The error_code overload reports filesystem failures through ec, so a path that cannot be
    // checked ends in the same AsifError as a missing file.
    if (!s.d2v.empty() && !std::filesystem::is_regular_file(s.d2v, ec))
        throw AsifError("TFM: unable to open d2v file \"" + s.d2v + "\"");
    return Value(ClipPtr(std::make_shared<TFM>(a.clip(0), s)));
}
} // namespace

void registerFieldMatchFunctions(FunctionTable& table)
{
    // Telecide goes through the generic buildFilter, while TFM needs makeTfm for its extra checks.
    table.add("Telecide", "c", optionInfos(telecideOptions()),
              [](const Args& a, Environment& env) { return buildFilter<Telecide>(a, env, telecideOptions()); });
    table.add("TFM", "c", optionInfos(tfmOptions()), makeTfm);
    table.add("FieldHint", "c", optionInfos(fieldHintOptions()), [](const Args& a, Environment&) -> Value {
        FieldHintArgs h = bindOptions(a, fieldHintOptions());
        return Value(ClipPtr(std::make_shared<FieldHint>(a.clip(0), h.ovr, h.show)));
    });
}

} // namespace asif
