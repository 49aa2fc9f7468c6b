/*
 * Declares the option tables of Decimate and TDecimate and registers both filters. Each filter is
 * built from its arguments through its own table. Each table is a function-local static, built on
 * first use and shared by every later call.
 */
#include "core/environment.h"
#include "core/options.h"
#include "filters/builtins.h"
#include "filters/decimate/decimate.h"
#include "filters/decimate/tdecimate.h"

namespace asif {

const OptionTable<DecimateSettings>& decimateOptions()
{
    using S = DecimateSettings;
    // Options with an OptionRange carry their bounds and the error text for values outside them.
    static const OptionTable<S> table = {
        {"cycle", &S::cycle, OptionRange{2, 25, "Decimate: cycle out of range (2-25)"}},
        {"mode", &S::mode, OptionRange{0, 3, "Decimate: mode out of range (0-3)"}},
        {"threshold", &S::threshold},
        {"threshold2", &S::threshold2},
        {"quality", &S::quality, OptionRange{0, 3, "Decimate: quality out of range (0-3)"}},
        {"ovr", &S::ovr},
        {"show", &S::show},
        {"debug", &S::debug},
        {"repeats", &S::repeats},
    };
    return table;
}

const OptionTable<TDecimateSettings>& tdecimateOptions()
{
    using S = TDecimateSettings;
    // Entries made with Option<S>::ignored name an argument but bind it to no setting, so it
    // cannot change the filter.
    static const OptionTable<S> table = {
        {"mode", &S::mode},
        {"cycleR", &S::cycleR},
        {"cycle", &S::cycle, OptionRange{2, kNoUpperLimit}},
        Option<S>::ignored("rate", 'f'),
        {"dupThresh", &S::dupThresh},
        Option<S>::ignored("vidThresh", 'f'),
        Option<S>::ignored("sceneThresh", 'f'),
        {"hybrid", &S::hybrid, OptionRange{0, 0, "TDecimate: hybrid modes are not supported (use hybrid=0)"}},
        Option<S>::ignored("vidDetect", 'i'),
        Option<S>::ignored("conCycle", 'i'),
        Option<S>::ignored("conCycleTP", 'i'),
        {"ovr", &S::ovr},
        {"output", &S::output},
        Option<S>::ignored("input", 's'),
        Option<S>::ignored("tfmIn", 's'),
        Option<S>::ignored("mkvOut", 's'),
        {"nt", &S::nt, OptionRange{0, kNoUpperLimit}},
        {"blockx", &S::blockx},
        {"blocky", &S::blocky},
        {"debug", &S::debug},
        {"display", &S::display},
        Option<S>::ignored("vfrDec", 'i'),
        Option<S>::ignored("batch", 'b'),
        Option<S>::ignored("tcfv1", 'b'),
        Option<S>::ignored("se", 'b'),
        {"chroma", &S::chroma},
        Option<S>::ignored("exPP", 'b'),
        Option<S>::ignored("maxndl", 'i'),
        Option<S>::ignored("m2PA", 'b'),
        Option<S>::ignored("denoise", 'b'),
        Option<S>::ignored("noblend", 'b'),
        {"ssd", &S::ssd},
        Option<S>::ignored("hint", 'b'),
        Option<S>::ignored("clip2", 'c'),
        Option<S>::ignored("sdlim", 'i'),
        Option<S>::ignored("opt", 'i'),
    };
    return table;
}

void registerDecimateFunctions(FunctionTable& table)
{
    // Each call looks up the same static table that gave the function its option information.
    table.add("Decimate", "c", optionInfos(decimateOptions()), [](const Args& a, Environment& env) {
        return buildFilter<Decimate>(a, env, decimateOptions());
    });
    table.add("TDecimate", "c", optionInfos(tdecimateOptions()), [](const Args& a, Environment& env) {
        return buildFilter<TDecimate>(a, env, tdecimateOptions());
    });
}

} // namespace asif
