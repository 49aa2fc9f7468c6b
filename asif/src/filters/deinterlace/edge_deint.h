#pragma once
#include "core/clip.h"

#include <string>

namespace asif::deint {

// The intra-field deinterlacer behind SangNom, NNEDI, NNEDI2, NNEDI3 and
// EEDI3: keeps one field and rebuilds the other with edge-directed
// interpolation. Double rate outputs each field of frame n as frames 2n and
// 2n+1, in temporal order.
struct EdgeDeintOptions {
    std::string name;
    int field = -1;        // 0 keep bottom, 1 keep top, -1 from the clip's parity
    bool doubleRate = false;
    int firstField = -1;   // double rate: -1 from parity, 0 bottom first, 1 top first
    int radius = 4;
    int aa = 0;            // 0..128
};

class EdgeDeintClip : public FilterClip {
public:
    EdgeDeintClip(ClipPtr child, EdgeDeintOptions options);

protected:
    FramePtr frame(int n) override;
    bool parity(int n) override { return child_->getParity(opt_.doubleRate ? n / 2 : n); }
    void audio(void* buffer, int64_t start, int64_t count) override { child_->getAudio(buffer, start, count); }

private:
    EdgeDeintOptions opt_;
};

// Rebuilds the field of `out` that is not kept from the kept field of `src`
// (which `out` must already hold).
void rebuildEdgeDirected(const Frame& src, Frame& out, bool keepTop, int radius, int aa);

} // namespace asif::deint
