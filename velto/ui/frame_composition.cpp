/*
 * Turns a timeline position into the pair of clip frames whose fields make its picture, then
 * weaves those fields into a QImage. PickFields maps the position through ShownFrame to honour
 * freeze ranges. It then lets the field match, or the pattern test's letter, choose the
 * neighbouring frame. ComposeFields fetches the frames, and ComposeFieldsInto copies alternating
 * rows from them into one image.
 */
#include "velto/ui/frame_composition.h"

#include "velto/core/frame.h"
#include "velto/core/patterns.h"

#include <cstring>

namespace velto {

int32_t ShownFrame(const Project& project, int32_t pos, bool showFrozen)
{
    if (showFrozen)
        if (const TFreezeInfo* freeze = project.GetFreezeFrameRange(pos)) return freeze->FFrom;
    return pos;
}

std::optional<FieldPick> PickFields(const Editor& editor, int32_t pos, bool showFrozen)
{
    const Project& project = editor.project();
    if (pos < 0 || pos > project.LastFrame()) return std::nullopt;
    int32_t frame = ShownFrame(project, pos, showFrozen);
    // Checked again after the freeze mapping, because the replacement frame comes from the freeze
    // data rather than from pos.
    if (frame < 0 || frame > project.LastFrame()) return std::nullopt;
    uint8_t match = project.Frames[size_t(frame)].Match;
    if (editor.FTryPattern && pos >= editor.FPatternStartFrame) {
        // During the pattern test the freeze replacement is dropped, and the picture is built
        // around pos itself.
        frame = pos;
        switch (PatternLetter(project.MatchPattern, pos, editor.FPatternStartFrame)) {
        case 'c': match = MatchC; break;
        case 'n': match = MatchN; break;
        case 'p': match = MatchP; break;
        default: match = project.Frames[size_t(pos)].Match; break;
        }
    }
    // Example: with order 1 and match n at frame 10, the top field comes from frame 11 and the
    // bottom field from frame 10.
    const bool topFirst = project.Order == 1;
    switch (match) {
    case MatchN:
        if (frame >= project.LastFrame()) return std::nullopt;
        return topFirst ? FieldPick{frame + 1, frame} : FieldPick{frame, frame + 1};
    case MatchP:
        if (frame <= 0) return std::nullopt;
        return topFirst ? FieldPick{frame, frame - 1} : FieldPick{frame - 1, frame};
    default:
        return FieldPick{frame, frame};
    }
}

QImage ComposeFields(IAsifClip& clip, FieldPick pick)
{
    IAsifVideoFramePtr top = clip.GetFrame(pick.top);
    // A whole frame is fetched once and serves as both fields.
    IAsifVideoFramePtr bottom = pick.bottom == pick.top ? top : clip.GetFrame(pick.bottom);
    return ComposeFields(clip.GetVideoInfo(), *top, *bottom);
}

QImage ComposeFields(const VideoInfo& vi, IAsifVideoFrame& top, IAsifVideoFrame& bottom)
{
    QImage image;
    ComposeFieldsInto(image, vi, top, bottom);
    return image;
}

void ComposeFieldsInto(QImage& image, const VideoInfo& vi, IAsifVideoFrame& top, IAsifVideoFrame& bottom)
{
    // A buffer shared with another QImage is replaced instead of written, so a picture already
    // handed out never changes under its holder.
    if (image.width() != vi.width || image.height() != vi.height || image.format() != QImage::Format_RGB32 ||
        !image.isDetached())
        image = QImage(vi.width, vi.height, QImage::Format_RGB32);
    // Copies at most the narrower of the source row and the image line, so a wider clip row cannot
    // run past the image's line.
    const size_t rowBytes = size_t(std::min<qsizetype>(top.GetRowSize(0), image.bytesPerLine()));
    for (int y = 0; y < vi.height; ++y) {
        // Even image lines come from the top frame and odd lines from the bottom frame.
        IAsifVideoFrame& source = (y % 2 == 0) ? top : bottom;
        // RGB32 frames are stored bottom-up.
        const uint8_t* line = source.GetReadPtr(0) + size_t(vi.height - 1 - y) * size_t(source.GetPitch(0));
        std::memcpy(image.scanLine(y), line, rowBytes);
    }
}

} // namespace velto
