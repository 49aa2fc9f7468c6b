#pragma once
#include "core/clip.h"
#include "core/debug_output.h"

#include <string>
#include <vector>

namespace asif::deint {

struct FieldDeinterlaceOptions {
    bool full = true;
    int threshold = 20;
    int dthreshold = 7;
    bool map = false;
    bool blend = true;
    bool chroma = false;
    std::string ovr;
    bool show = false;
    bool debug = false;
    DebugOutput debugOutput; // the building environment's
};

// FieldDeinterlace: deinterlaces the combed areas of frames that a hint marks
// combed, that `ovr` forces, or (without hint) every frame (`full`) or the
// frames detected as combed. A sample is in the motion map when
// (above - self) * (below - self) > dthreshold; blending replaces mapped
// samples by (above + 2 self + below) / 4, interpolation rebuilds mapped
// samples of the odd rows as (above + below) / 2.
class FieldDeinterlaceClip : public FilterClip {
public:
    FieldDeinterlaceClip(ClipPtr child, FieldDeinterlaceOptions options);

protected:
    FramePtr frame(int n) override;

private:
    enum class Force : char { None, Process, Keep };
    void readOverrides(const std::string& path);

    FieldDeinterlaceOptions opt_;
    std::vector<Force> overrides_; // by frame
};

} // namespace asif::deint
