#include "filters/builtins.h"
#include "filters/resize/resize_clip.h"

namespace asif {

namespace {

// The four src_* parameters of every resizer.
constexpr const char* kArea = "[src_left]f[src_top]f[src_width]f[src_height]f";

SourceArea sourceArea(const Args& a)
{
    SourceArea area;
    area.left = a.getFloat("src_left", 0.0f);
    area.top = a.getFloat("src_top", 0.0f);
    if (a.has("src_width")) area.width = a.getFloat("src_width", 0.0f);
    if (a.has("src_height")) area.height = a.getFloat("src_height", 0.0f);
    return area;
}

Value resize(const char* name, const Args& a, const ResamplingKernel& kernel)
{
    return Value(resizeClip(name, a.clip(0), a.intAt(1, 0), a.intAt(2, 0), kernel, sourceArea(a)));
}

} // namespace

void registerResizeFunctions(FunctionTable& table)
{
    const std::string area = kArea;
    table.add("BilinearResize", "cii" + area,
              [](const Args& a, Environment&) { return resize("BilinearResize", a, bilinearKernel()); });
    table.add("BicubicResize", "cii[b]f[c]f" + area, [](const Args& a, Environment&) {
        return resize("BicubicResize", a, bicubicKernel(a.getFloat("b", 1.0f / 3.0f), a.getFloat("c", 1.0f / 3.0f)));
    });
    table.add("LanczosResize", "cii" + area + "[taps]i", [](const Args& a, Environment&) {
        return resize("LanczosResize", a, lanczosKernel(a.getInt("taps", 3)));
    });
    table.add("Lanczos4Resize", "cii" + area,
              [](const Args& a, Environment&) { return resize("Lanczos4Resize", a, lanczosKernel(4)); });
    table.add("Spline16Resize", "cii" + area,
              [](const Args& a, Environment&) { return resize("Spline16Resize", a, spline16Kernel()); });
    table.add("Spline36Resize", "cii" + area,
              [](const Args& a, Environment&) { return resize("Spline36Resize", a, spline36Kernel()); });
    table.add("GaussResize", "cii" + area + "[p]f", [](const Args& a, Environment&) {
        return resize("GaussResize", a, gaussKernel(a.getFloat("p", 30.0f)));
    });
}

} // namespace asif
