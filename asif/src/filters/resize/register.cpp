/*
 * Registers the scaling functions with the script function table. Each one takes a clip and two
 * integers, the target width and height, plus named options that are bound into one
 * ResizeSettings. resizeOptions builds each function's option list, placing the four src_* entries
 * between the kernel options that come before and after them. addResizer wraps that list in a
 * function that turns the bound settings into a ResamplingKernel and passes everything to
 * resizeClip at the environment's instruction set.
 */
#include "core/options.h"
#include "filters/builtins.h"
#include "filters/resize/resize_clip.h"

namespace asif {

namespace {

// The arguments of every resizer besides the target size: the source area
// and each kernel's parameters.
struct ResizeSettings : SourceArea {
    // These defaults apply whenever the script leaves an option out; b and c reach only the
    // bicubic kernel, taps only Lanczos, and p only Gauss.
    double b = 1.0 / 3.0, c = 1.0 / 3.0; // bicubic
    int taps = 3;                         // Lanczos
    double p = 30.0;                      // Gauss
};

using S = ResizeSettings;

// The src_* arguments, followed by the kernel's own.
OptionTable<S> resizeOptions(OptionTable<S> before, const OptionTable<S>& after = {})
{
    OptionTable<S> table = std::move(before);
    table.emplace_back("src_left", &S::left);
    table.emplace_back("src_top", &S::top);
    table.emplace_back("src_width", &S::width);
    table.emplace_back("src_height", &S::height);
    table.insert(table.end(), after.begin(), after.end());
    return table;
}

using KernelOf = ResamplingKernel (*)(const S&);

void addResizer(FunctionTable& table, const char* name, OptionTable<S> options, KernelOf kernel)
{
    auto infos = optionInfos(options);
    // The lambda captures name, kernel and its own copy of the option table, so the registered
    // function keeps working after addResizer returns; "cii" declares a clip and two integers as
    // positional arguments.
    table.add(name, "cii", std::move(infos), [name, options = std::move(options), kernel](const Args& a, Environment& env) {
        const S s = bindOptions(a, options);
        return Value(resizeClip(name, a.clip(0), a.intAt(1, 0), a.intAt(2, 0), kernel(s), s, env.instructionSet()));
    });
}

} // namespace

void registerResizeFunctions(FunctionTable& table)
{
    addResizer(table, "BilinearResize", resizeOptions({}), [](const S&) { return bilinearKernel(); });
    addResizer(table, "BicubicResize", resizeOptions({{"b", &S::b}, {"c", &S::c}}),
               [](const S& s) { return bicubicKernel(s.b, s.c); });
    addResizer(table, "LanczosResize", resizeOptions({}, {{"taps", &S::taps}}),
               [](const S& s) { return lanczosKernel(s.taps); });
    // The lobe count is fixed at four, so this function takes no taps option.
    addResizer(table, "Lanczos4Resize", resizeOptions({}), [](const S&) { return lanczosKernel(4); });
    addResizer(table, "Spline16Resize", resizeOptions({}), [](const S&) { return spline16Kernel(); });
    addResizer(table, "Spline36Resize", resizeOptions({}), [](const S&) { return spline36Kernel(); });
    addResizer(table, "GaussResize", resizeOptions({}, {{"p", &S::p}}),
               [](const S& s) { return gaussKernel(s.p); });
}

} // namespace asif
