/*
 * Reads a process id from plain digits, nine at most, so even a 32-bit long cannot overflow.
 */
#include "wav/owned_file.h"

namespace tarvel {

std::optional<long> ParsePid(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace tarvel
