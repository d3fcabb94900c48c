#pragma once
// The core speaks UTF-8; Windows speaks UTF-16. These convert at the edge.

#include <string>
#include <string_view>

namespace tarvel::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace tarvel::win32
