#pragma once
// Names from the file system as a terminal is shown them: a name may carry
// escape sequences that move the cursor, recolour or retitle the terminal,
// or bidirectional controls that reorder what follows.

#include <string>
#include <string_view>

namespace tarvel::cli {

// Control characters (C0, DEL, C1) and bidirectional controls become
// escapes ("\n", "\t", "\r", "\x1b", "\u009b", "\u202e"), as does every
// byte that is not part of valid UTF-8 ("\xff"); the rest is kept.
std::string TerminalText(std::string_view text);

// Valid UTF-8 for a report: every byte that is not part of valid UTF-8
// becomes "\xff"; the rest, control characters included, is kept.
std::string Utf8Text(std::string_view text);

}  // namespace tarvel::cli
