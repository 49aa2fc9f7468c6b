#pragma once
#include "core/clip.h"

#include <string>
#include <vector>

namespace asif {

// Builds every output frame from the fields a field-hint file names:
// entry k `top,bottom[,h]` takes the top field of input frame `top` and the
// bottom field of input frame `bottom` (clamped to the clip), and stamps a
// Decomb hint: '-' clean (PROGRESSIVE), '+' combed, none clears the hint.
class FieldHint : public FilterClip {
public:
    struct Entry {
        int top = 0;
        int bottom = 0;
        char hint = 0; // 0, '+' or '-'
    };

    FieldHint(ClipPtr child, const std::string& ovrPath, bool show);
    const std::vector<Entry>& entries() const { return entries_; }

protected:
    FramePtr frame(int n) override;

private:
    std::vector<Entry> entries_;
    bool show_;
};

} // namespace asif
