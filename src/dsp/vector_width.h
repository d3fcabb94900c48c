#pragma once
// Which vector instructions a pass may use. Both widths give the same bits
// (lane by lane the same IEEE operations, no contraction); Automatic takes
// AVX2 where the processor has it. Tests and benchmarks force one width to
// compare the two.

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define TARVEL_AVX2 1
#endif

namespace tarvel {

enum class Instructions { Automatic, Sse2, Avx2 };

// True when this processor (and its operating system) can run AVX2 code.
bool HasAvx2();

// Whether a pass asked for `use` takes its AVX2 path (Avx2 on a processor
// without it runs the SSE2 path).
inline bool UseAvx2(Instructions use) { return use != Instructions::Sse2 && HasAvx2(); }

}  // namespace tarvel
