/*
 * Finds, once per process, the widest vector set: AVX2 when an x86 processor reports it, else SSE2
 * when the build targets it, else plain.
 */
#include "core/instruction_set.h"

namespace asif {

namespace {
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

InstructionSet machineInstructionSet()
{
    static const InstructionSet machine = detected();
    return machine;
}

} // namespace asif
