#pragma once
#include <cstdint>
#include <vector>

namespace velto {

// Match codes: the field taken from the next frame, the frame's own fields,
// the field taken from the previous frame.
constexpr uint8_t MatchN = 0;
constexpr uint8_t MatchC = 1;
constexpr uint8_t MatchP = 2;

// Letters of the match codes; every code-to-letter conversion goes through this.
constexpr char MatchLetters[3] = {'n', 'c', 'p'};

inline char MatchLetter(uint8_t match) { return match < 3 ? MatchLetters[match] : '?'; }

// Match code of a letter, or -1 when it is not one of "n", "c", "p".
inline int MatchFromLetter(char letter)
{
    switch (letter) {
    case 'n': return MatchN;
    case 'c': return MatchC;
    case 'p': return MatchP;
    default: return -1;
    }
}

// One source frame of the project. A new frame is c/c without marks or metrics.
struct TFrame {
    uint8_t Match = MatchC;
    uint8_t OriginalMatch = MatchC;
    bool PostProcess = false;
    bool Decimate = false;
    int32_t MMetric[3] = {0, 0, 0}; // indexed by match code
    int32_t VMetric[3] = {0, 0, 0}; // indexed by match code
    int32_t DMetric = 0;
};

using TFrames = std::vector<TFrame>;

} // namespace velto
