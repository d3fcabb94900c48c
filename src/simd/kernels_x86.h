#pragma once
// The vector versions, each in a translation unit of its own whose
// functions alone are built for the wider instructions. Null where the
// compiler or the architecture has no such version.

#include "simd/kernels.h"

namespace tarvel {

const Kernels* Avx2Kernels();
const Kernels* Avx512Kernels();

}  // namespace tarvel
