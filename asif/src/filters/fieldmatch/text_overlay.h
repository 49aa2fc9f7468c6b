#pragma once
#include "core/frame.h"

#include <string>
#include <vector>

namespace asif {

// Draws lines of text (5x7 bitmap font, letters shown in capitals) in the top
// left corner of a YV12 or YUY2 frame the caller owns exclusively: white
// luma on a dark box, chroma untouched. Characters the font lacks show as blanks.
void drawTextLines(Frame& frame, const std::vector<std::string>& lines);

} // namespace asif
