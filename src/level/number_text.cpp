/*
 * Formats and parses through std::to_chars and std::from_chars, which ignore the locale and report
 * errors by value.
 */
#include "level/number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tarvel {

std::string FixedText(double value, int decimals) {
  // Large enough for any double in fixed notation (about 310 digits).
  std::array<char, 400> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  // Text longer than the buffer, possible with a very large `decimals`, becomes an empty string.
  if (ec != std::errc()) return {};
  return std::string(buffer.data(), end);
}

std::optional<double> WholeNumber(std::string_view text) {
  double value = 0.0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // "89.5x" parses as 89.5 but leaves stop short of end; isfinite refuses "inf" and "nan", which
  // from_chars accepts.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace tarvel
