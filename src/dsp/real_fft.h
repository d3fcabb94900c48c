#pragma once
// Forward DFT of a block of real samples, in place, double precision.
//
// Output layout (packed), for a length n power of two, n >= 2:
//   a[0] = R[0], a[1] = R[n/2], and for 0 < k < n/2: a[2k] = R[k], a[2k+1] = I[k]
// with R[k] = sum a[j]·cos(2πjk/n) and I[k] = sum a[j]·sin(2πjk/n). No scaling.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvel {

// Caller-owned tables that persist between calls. Built on the first call
// and extended when a longer transform comes; a table built for length m
// serves every power-of-two length up to m without being rebuilt.
struct RealFftTables {
  std::size_t builtFor = 0;      // transform length the tables were made for
  std::vector<double> twiddle;   // e^{+2πik/N}, N = builtFor/2, k <= 3N/4 (re, im pairs)
  std::vector<double> split;     // e^{+2πik/builtFor}, k <= builtFor/4 (re, im pairs)
  std::vector<std::uint32_t> reversal;  // bit-reversed index of each of the N points
};

// `direction` must be 1 (forward); other values leave the data untouched.
// Lengths that are not a power of two of at least 2 are ignored as well.
// Allocates only when the tables are (re)built.
void RealFft(std::size_t n, int direction, double* a, RealFftTables& tables);

}  // namespace tarvel
