#pragma once
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace asif {

// The vector instructions pixel kernels may use, from the plain reference code up.
enum class InstructionSet { Plain = 0, SSE2 = 1, AVX2 = 2 };

// The best set this processor runs (and the build holds). An environment may
// cap it for the filters it builds (Environment::instructionSet()); filters
// choose their kernels once, when they are built.
InstructionSet machineInstructionSet();

namespace detail {
template <typename Kernels, size_t... I>
void takeKernels(Kernels& chosen, Kernels faster, std::index_sequence<I...>)
{
    auto to = chosen.members();
    auto from = faster.members();
    ((std::get<I>(from) ? void(std::get<I>(to) = std::get<I>(from)) : void()), ...);
}
} // namespace detail

// The kernels of a family for `level`. A family is one kernel (a
// function pointer) or a record of kernels that lists them in members()
// (std::tie of its function pointers). Each kernel comes from the widest level
// that has it (a level may be missing, null, or leave a kernel null), else from
// the plain ones, which hold every kernel.
template <typename Kernels>
Kernels chooseKernels(InstructionSet level, const Kernels& plain, const Kernels* sse2, const Kernels* avx2)
{
    Kernels chosen = plain;
    for (auto [faster, needs] : {std::pair{sse2, InstructionSet::SSE2}, std::pair{avx2, InstructionSet::AVX2}}) {
        if (!faster || level < needs) continue;
        if constexpr (std::is_pointer_v<Kernels>) {
            if (*faster) chosen = *faster;
        } else {
            constexpr size_t count = std::tuple_size_v<decltype(chosen.members())>;
            detail::takeKernels(chosen, *faster, std::make_index_sequence<count>{});
        }
    }
    return chosen;
}

} // namespace asif
