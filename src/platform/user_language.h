#pragma once
// Whether the user reads Japanese, by the system's convention: the locale
// variables first (on Windows too, where a POSIX-like shell sets them), then
// the system's own idea of the user's language.

namespace tarvel::platform {

bool UserLanguageIsJapanese();

// The system's answer where no locale variable is set: none on POSIX, the
// user's display language on Windows.
bool SystemLanguageIsJapanese();

}  // namespace tarvel::platform
