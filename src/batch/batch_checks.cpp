/*
 * Turns the two typed texts into checked numbers. CheckNumericSettings reads each with
 * ParseNumber, tests the range on the number as typed, and only then truncates it and rewrites its
 * text. ParseNumber leaves the digits to from_chars and handles what that function does not take
 * or report: leading blanks, a plus sign, the 0x prefix and the value of an out-of-range number.
 */
#include "batch/batch_checks.h"

#include <charconv>
#include <cmath>

#include "level/number_text.h"

namespace tarvel {
namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// from_chars reports a number too large or too small without a value.
double OutOfRangeValue(const char* first, const char* last, bool hex) {
  const char marker = hex ? 'p' : 'e';
  for (const char* p = first; p != last; ++p) {
    // The exponent's sign tells the direction: "1e-999" gives 0, "1e999" gives HUGE_VAL. The 0x20
    // bit folds capitals to small letters.
    if ((*p | 0x20) == marker) return (p + 1 != last && p[1] == '-') ? 0.0 : HUGE_VAL;
  }
  return HUGE_VAL;  // a mantissa alone cannot underflow
}

}  // namespace

double ParseNumber(std::string_view text) {
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  while (p != end && IsCSpace(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = (*p++ == '-');

  bool hex = false;
  if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
    const char* digits = p + 2;
    // The prefix counts only with a digit after it; "0xg" stays decimal and reads as 0.
    hex = digits != end && (IsHexDigit(*digits) || (*digits == '.' && digits + 1 != end && IsHexDigit(digits[1])));
    if (hex) p = digits;
  }
  double value = 0.0;
  const auto [stop, error] = std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    value = OutOfRangeValue(p, stop, hex);
  } else if (error != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

CheckedSettings CheckNumericSettings(const NumericSettings& typed) {
  CheckedSettings result;
  result.texts = typed;
  NumericSettings& texts = result.texts;
  const double target = ParseNumber(texts.targetText);
  // Written as a negated test because comparisons with NaN are false, so NaN fails here too.
  if (!(target >= 60.0 && target <= 99.0)) {
    result.failure = Notice::TargetRange;
    return result;
  }
  // 89.57 becomes 895.7, then 895, then 89.5. The range was tested first, so 99.05 is refused, not
  // cut to 99.0.
  result.targetDb = std::trunc(target * 10.0) / 10.0;
  texts.targetText = FixedText(result.targetDb, 1);

  const double limit = ParseNumber(texts.limitText);
  if (!(limit >= 0.0 && limit <= 20.0)) {
    result.failure = Notice::LimitRange;
    return result;
  }
  result.distortionLimit = std::trunc(limit * 1000.0) / 1000.0;
  texts.limitText = FixedText(result.distortionLimit, 3);
  return result;
}

}  // namespace tarvel
