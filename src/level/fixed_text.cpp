#include "level/fixed_text.h"

#include <array>
#include <charconv>

namespace tarvel {

std::string FixedText(double value, int decimals) {
  // Large enough for any double in fixed notation (about 310 digits).
  std::array<char, 400> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  return std::string(buffer.data(), end);
}

}  // namespace tarvel
