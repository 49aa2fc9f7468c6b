#pragma once
#include "velto/core/editor.h"
#include "velto/ui/frame_view.h"

#include <string>
#include <vector>

namespace velto {

// The switches that decide what the overlay shows (the pop-up menu's "Show
// Text" and the Settings window's check boxes).
struct OverlayOptions {
    bool showText = true;
    bool showFrozen = true;
    bool showMetric = true;
    bool showSection = true;
    bool showPattern = true;
    bool showFreezeframes = true;
    bool showFrameNumber = false;
    bool showCustomListInfo = true;
};

// The overlay of the frame at the current position: the section line, the
// lines the last commands added (`commandLines`), the pattern test, replace,
// range-list, decimate/postprocess, frozen, no-decimate and custom-list lines,
// the head line with the metrics and the match strip.
OverlayText BuildOverlay(const Editor& editor, const OverlayOptions& options, std::vector<std::string> commandLines);

// The status bar text of the current position.
std::string StatusText(const Editor& editor);

} // namespace velto
