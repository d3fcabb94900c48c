/*
 * Forwards the AVX2 question to the processor check in the kernels.
 */
#include "dsp/vector_width.h"

#include "simd/kernels.h"

namespace tarvel {

bool HasAvx2() { return ProcessorHasAvx2(); }

}  // namespace tarvel
