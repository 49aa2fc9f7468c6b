#pragma once

namespace asif {

// The vector instructions pixel kernels may use, from the plain reference code up.
enum class InstructionSet { Plain = 0, SSE2 = 1, AVX2 = 2 };

// The best set this processor runs (and the build holds), lowered to the cap.
// Filters read it once, when they are built, to choose their kernels.
InstructionSet instructionSet();

// Tests only: keeps kernels at or below `highest`, so that every level can be
// compared with the plain reference on one machine. Filters built earlier
// keep their kernels.
void capInstructionSet(InstructionSet highest);

// The kernels of the widest level up to instructionSet() that this build has
// (a null level is missing), or else the plain ones.
template <typename Kernels>
Kernels chooseKernels(const Kernels& plain, const Kernels* sse2, const Kernels* avx2)
{
    const InstructionSet level = instructionSet();
    if (avx2 && level >= InstructionSet::AVX2) return *avx2;
    if (sse2 && level >= InstructionSet::SSE2) return *sse2;
    return plain;
}

} // namespace asif
