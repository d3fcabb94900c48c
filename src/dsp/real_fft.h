#pragma once
// Forward DFT of a block of real samples, in place, double precision.
//
// Output layout (packed), for a length n power of two, n >= 2:
//   a[0] = R[0], a[1] = R[n/2], and for 0 < k < n/2: a[2k] = R[k], a[2k+1] = I[k]
// with R[k] = sum a[j]·cos(2πjk/n) and I[k] = sum a[j]·sin(2πjk/n). No scaling.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/vector_width.h"

namespace tarvel {

// Caller-owned tables that persist between calls. Built on the first call
// and extended when a longer transform comes; tables built for length m
// serve every power-of-two length up to m without being rebuilt.
struct RealFftTables {
  std::size_t builtFor = 0;              // longest transform length served
  std::vector<double> twiddle;           // one block of factors per length, see blockStart
  std::vector<std::size_t> blockStart;   // start in `twiddle` of the block of length 2^b
  std::vector<std::uint32_t> reversal;   // bit-reversed order of the columns of builtFor
  std::vector<double> scratch;           // builtFor doubles of working space
};

// `direction` must be 1 (forward); other values leave the data untouched.
// Lengths that are not a power of two of at least 2 are ignored as well.
// Allocates only when the tables are (re)built. Avx2 on a processor
// without it runs the SSE2 path.
void RealFft(std::size_t n, int direction, double* a, RealFftTables& tables,
             Instructions use = Instructions::Automatic);

}  // namespace tarvel
