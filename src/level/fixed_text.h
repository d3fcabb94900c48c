#pragma once
// Numbers for the row texts, printed like "%.Nf" in the "C" locale whatever
// the user's locale.

#include <string>

namespace tarvel {

std::string FixedText(double value, int decimals);

}  // namespace tarvel
