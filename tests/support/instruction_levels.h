#pragma once
// Kernel tests: every instruction level against the plain reference.
#include "core/instruction_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

// Calls check(level) once per instruction level, from the widest down (the
// kernels chosen for a level stay at or below it).
template <typename Check>
void forEveryInstructionSet(Check&& check)
{
    for (asif::InstructionSet level : {asif::InstructionSet::AVX2, asif::InstructionSet::SSE2, asif::InstructionSet::Plain}) {
        SCOPED_TRACE("instruction set " + std::to_string(int(level)));
        check(level);
    }
}

// A 0/0xFF mask of `width` bytes, two in three set.
inline std::vector<uint8_t> randomMask(int width, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> m(static_cast<size_t>(width));
    for (auto& v : m) v = (rng() % 3) ? 0xFF : 0;
    return m;
}

} // namespace testing_support
