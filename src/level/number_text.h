#pragma once
// Numbers to and from text the same way whatever the user's locale (a
// locale must never turn "89.5" into 89): the row cells' "%.Nf", and the
// reading of a number that must be the whole text.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel {

// Like "%.Nf" in the "C" locale.
std::string FixedText(double value, int decimals);

// The number `text` is, all of it ("89.0", "-1.5e3"), finite; nothing for
// an empty text, trailing characters, a leading '+' or blank, or a value
// out of range.
std::optional<double> WholeNumber(std::string_view text);

}  // namespace tarvel
