#pragma once
// Whether the user reads Japanese, by the system's convention: the locale
// variables on POSIX; on Windows the user's display language, unless one of
// those variables is set (as a POSIX-like shell there does).

namespace tarvel::platform {

bool UserLanguageIsJapanese();

}  // namespace tarvel::platform
