/*
 * Stamps, clears and reads a 32-bit magic number and hint word in the low bits of the first 64
 * bytes of plane 0's first row. hintVerdict turns either a Decomb stamp or a TFM stamp into a
 * single verdict.
 */
#include "filters/hints.h"

namespace asif {

namespace {
bool canHold(const Frame& frame) { return frame.rowSize(0) >= kStampBytes; }

void writeWord(uint8_t* p, uint32_t word)
{
    // Only bit 0 of each byte changes, so each stamped sample moves by at most one level.
    for (int i = 0; i < 32; ++i) p[i] = uint8_t((p[i] & 0xFE) | ((word >> i) & 1));
}

uint32_t readWord(const uint8_t* p)
{
    uint32_t word = 0;
    for (int i = 0; i < 32; ++i) word |= uint32_t(p[i] & 1) << i;
    return word;
}
} // namespace

void stampHint(Frame& frame, uint32_t magic, uint32_t hint)
{
    if (!canHold(frame)) return;
    uint8_t* p = frame.write(0);
    writeWord(p, magic);
    writeWord(p + 32, hint);
}

void clearHint(Frame& frame)
{
    if (!canHold(frame)) return;
    uint8_t* p = frame.write(0);
    writeWord(p, 0);
    writeWord(p + 32, 0);
}

std::optional<uint32_t> readHint(const Frame& frame, uint32_t magic)
{
    if (!canHold(frame)) return std::nullopt;
    const uint8_t* p = frame.read(0);
    if (readWord(p) != magic) return std::nullopt;
    return readWord(p + 32);
}

HintVerdict hintVerdict(const Frame& frame)
{
    // A Decomb stamp is checked first. Its bit marks progressive, and therefore clean, frames,
    // whereas the TFM bit marks combed ones.
    if (auto h = readHint(frame, kDecombMagic)) return (*h & kHintProgressive) ? HintVerdict::Clean : HintVerdict::Combed;
    if (auto h = readHint(frame, kTfmMagic)) return (*h & kTfmCombed) ? HintVerdict::Combed : HintVerdict::Clean;
    return HintVerdict::None;
}

} // namespace asif
