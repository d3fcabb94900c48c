#include "dsp/vector_width.h"

namespace tarvel {

bool HasAvx2() {
#if defined(TARVEL_AVX2)
  // Asked once per transform; the processor does not change under us.
  static const bool avx2 = [] {
    __builtin_cpu_init();  // in case a constructor calls us before the runtime's own
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
#else
  return false;
#endif
}

}  // namespace tarvel
