#pragma once
#include "core/frame.h"

#include <cstdint>
#include <optional>

namespace asif {

// Hints travel in the least significant bits of the first 64 bytes of the
// luma (or only) plane's first row: bytes 0-31 hold a 32-bit magic number
// (bit i in byte i), bytes 32-63 the hint word.
constexpr int kStampBytes = 64;
constexpr uint32_t kDecombMagic = 0xDEADBEEF;
constexpr uint32_t kTfmMagic = 0xDEADFEED;

// Decomb hint bits
constexpr uint32_t kHintProgressive = 0x1;
constexpr uint32_t kHintInPattern = 0x2;

// TFM hint word: match in the low 3 bits, then these flags
constexpr uint32_t kTfmTopFieldKept = 0x08;
constexpr uint32_t kTfmCombed = 0x10;
constexpr uint32_t kTfmD2vFilm = 0x20;

// Writes magic and hint into a frame the caller owns exclusively.
// Frames whose first row is shorter than 64 bytes are left alone.
void stampHint(Frame& frame, uint32_t magic, uint32_t hint);
// Clears the stamp (restores bit 0 of the 64 bytes to 0).
void clearHint(Frame& frame);
// The hint word when the frame carries the given magic.
std::optional<uint32_t> readHint(const Frame& frame, uint32_t magic);

// What a postprocessor should do with a frame, from either kind of hint.
enum class HintVerdict { None, Clean, Combed };
HintVerdict hintVerdict(const Frame& frame);

} // namespace asif
