#pragma once
// Kernel tests: every instruction level against the plain reference.
#include "core/instruction_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

// Calls check() once per instruction level, from the widest down, with the
// kernels capped to it (filters and tables made inside take that level);
// the cap is lifted afterwards, also when a check fails.
template <typename Check>
void forEveryInstructionSet(Check&& check)
{
    struct Uncap {
        ~Uncap() { asif::capInstructionSet(asif::InstructionSet::AVX2); }
    } uncap;
    for (asif::InstructionSet level : {asif::InstructionSet::AVX2, asif::InstructionSet::SSE2, asif::InstructionSet::Plain}) {
        asif::capInstructionSet(level);
        SCOPED_TRACE("instruction set " + std::to_string(int(level)));
        check();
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
