#pragma once
#include "common/asif_binding.h"
#include "velto/core/editor.h"

#include <QImage>

#include <optional>

namespace velto {

// The two clip frames a picture is woven from: the top field (image lines 0,
// 2, 4, ... counted from the top) and the bottom field. Equal frames show one
// frame whole.
struct FieldPick {
    int32_t top = 0;
    int32_t bottom = 0;
    bool operator==(const FieldPick&) const = default;
};

// The frame the view shows at `pos`: pos itself, or with `showFrozen` the
// replacement frame of the freeze range holding pos.
int32_t ShownFrame(const Project& project, int32_t pos, bool showFrozen);

// The fields of the picture at `pos`, paired as the field-hint file pairs
// them for the project's field order: match c shows the frame whole; with
// order 1, n takes the top field from f + 1 and p the bottom field from f - 1;
// with order 0, n takes the bottom field from f + 1 and p the top field from
// f - 1. During the pattern test, at or after its start, the pattern's letter
// for pos chooses the match of pos itself. Nothing when p is asked for frame 0
// or n for the last frame (the previous picture stays).
std::optional<FieldPick> PickFields(const Editor& editor, int32_t pos, bool showFrozen);

// The picture of the pick from a 32-bit RGB clip (frames stored bottom-up),
// at the clip's size.
QImage ComposeFields(IAsifClip& clip, FieldPick pick);
// The same from frames already fetched (equal for a whole frame).
QImage ComposeFields(const VideoInfo& vi, IAsifVideoFrame& top, IAsifVideoFrame& bottom);
// The same into `image`, reusing its pixels when nothing else shares them.
void ComposeFieldsInto(QImage& image, const VideoInfo& vi, IAsifVideoFrame& top, IAsifVideoFrame& bottom);

} // namespace velto
