#include "core/instruction_set.h"

#include <algorithm>
#include <atomic>

namespace asif {

namespace {
std::atomic<InstructionSet> cap{InstructionSet::AVX2};

InstructionSet detected()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) return InstructionSet::AVX2;
#endif
#if defined(__SSE2__)
    return InstructionSet::SSE2;
#else
    return InstructionSet::Plain;
#endif
}
} // namespace

InstructionSet instructionSet()
{
    static const InstructionSet machine = detected();
    return std::min(machine, cap.load(std::memory_order_relaxed));
}

void capInstructionSet(InstructionSet highest) { cap = highest; }

} // namespace asif
