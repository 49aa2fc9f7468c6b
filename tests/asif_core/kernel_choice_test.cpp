/*
 * Tests how kernels are picked for an instruction-set cap and how each `Environment` keeps its own
 * cap. `chooseKernels` takes the cap, a plain family and optional SSE2 and AVX2 families. It fills
 * each kernel from the widest allowed level that has a non-null pointer for it, and falls back to
 * plain. Each fake kernel returns its level number, so calling the chosen function shows where it
 * came from.
 */
#include "core/environment.h"
#include "core/instruction_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace asif;

namespace {
// Return values tag the level: 0 plain, 1 SSE2, 2 AVX2.
int plainOne() { return 0; }
int plainTwo() { return 0; }
int sse2One() { return 1; }
int sse2Two() { return 1; }
int avx2One() { return 2; }

struct Family {
    int (*one)();
    int (*two)();
    // std::tie gives both pointers as one tuple of references, one element per kernel.
    auto members() { return std::tie(one, two); }
};
using Single = int (*)();
} // namespace

TEST(KernelChoice, EachKernelComesFromTheWidestLevelUpToTheCapThatHasIt)
{
    const Family plain{plainOne, plainTwo};
    const Family sse2{sse2One, sse2Two};
    const Family avx2{avx2One, nullptr}; // leaves `two` to the level below
    struct Case {
        InstructionSet level;
        const Family* sse2;
        const Family* avx2;
        int one, two;
    };
    // Each case lists the cap, which families exist and the expected level of each kernel. With
    // cap AVX2 and both families, `one` comes from AVX2 (2); `two` is null there, so it comes from
    // SSE2 (1). With no SSE2 family, `two` skips to plain (0).
    for (Case c : {Case{InstructionSet::AVX2, &sse2, &avx2, 2, 1}, Case{InstructionSet::SSE2, &sse2, &avx2, 1, 1},
                   Case{InstructionSet::Plain, &sse2, &avx2, 0, 0}, Case{InstructionSet::AVX2, nullptr, &avx2, 2, 0},
                   Case{InstructionSet::AVX2, &sse2, nullptr, 1, 1}, Case{InstructionSet::AVX2, nullptr, nullptr, 0, 0}}) {
        // Labels any failure with the cap and the families present, since all cases share one
        // loop.
        SCOPED_TRACE("level " + std::to_string(int(c.level)) + (c.sse2 ? " sse2" : "") + (c.avx2 ? " avx2" : ""));
        const Family chosen = chooseKernels(c.level, plain, c.sse2, c.avx2);
        EXPECT_EQ(chosen.one(), c.one);
        EXPECT_EQ(chosen.two(), c.two);
    }
}

TEST(KernelChoice, ASingleKernelFallsBackToPlainWhereALevelHasNone)
{
    const Single sse2 = sse2One, none = nullptr;
    // The AVX2 entry `none` is null, so SSE2 supplies the kernel (1). Next, SSE2 is null and AVX2
    // is absent, so plain is used (0). Last, a Plain cap ignores the SSE2 kernel (0).
    EXPECT_EQ(chooseKernels<Single>(InstructionSet::AVX2, plainOne, &sse2, &none)(), 1);
    EXPECT_EQ(chooseKernels<Single>(InstructionSet::AVX2, plainOne, &none, nullptr)(), 0);
    EXPECT_EQ(chooseKernels<Single>(InstructionSet::Plain, plainOne, &sse2, nullptr)(), 0);
}

TEST(KernelChoice, TheCapBelongsToEachEnvironment)
{
    // Capping `capped` must not change `other`, which starts at the machine's level. A cap only
    // lowers the level: the result is the lower of the machine level and the cap.
    Environment capped, other;
    capped.capInstructionSet(InstructionSet::Plain);
    EXPECT_EQ(capped.instructionSet(), InstructionSet::Plain);
    EXPECT_EQ(other.instructionSet(), machineInstructionSet());
    other.capInstructionSet(InstructionSet::SSE2);
    EXPECT_EQ(other.instructionSet(), std::min(machineInstructionSet(), InstructionSet::SSE2));
    EXPECT_EQ(capped.instructionSet(), InstructionSet::Plain);
}
