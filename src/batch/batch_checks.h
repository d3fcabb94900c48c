#pragma once
// The checks of the two numbers a run needs: the target level (60..99 dB)
// and the distortion limit (0..20 %), read from the texts the user typed.

#include <optional>
#include <string>
#include <string_view>

#include "jobs/outcome.h"

namespace tarvel {

// Reads the leading number of `text` the way the C library's
// string-to-double conversion does in the "C" locale, whatever the user's
// locale: leading blanks skipped, optional sign, decimal or 0x-hex digits,
// exponent, inf/nan; stops at the first character that does not fit;
// no number gives 0; overflow gives +-HUGE_VAL, underflow 0.
double ParseNumber(std::string_view text);

// The two texts as the edits hold them (settings defaults "89" and "0.1").
struct NumericSettings {
  std::string targetText = "89";
  std::string limitText = "0.1";
};

// The two numbers checked, and their texts as the window shows them after
// the check.
struct CheckedSettings {
  std::optional<Notice> failure;  // what the message box says when a check failed
  double targetDb = 0.0;          // one decimal, truncated toward zero
  double distortionLimit = 0.0;   // three decimals, truncated toward zero
  NumericSettings texts;          // canonical where a number passed, as typed otherwise

  bool Ok() const { return !failure; }
};

// Checks the target, whose canonical text is "%.1f" of its number, then the
// limit, "%.3f" of its own. A failed target check leaves both texts as
// typed; a failed limit check has the target's canonical text. Not-a-number
// is rejected like an out-of-range value.
CheckedSettings CheckNumericSettings(const NumericSettings& typed);

}  // namespace tarvel
