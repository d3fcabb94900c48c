/*
 * Answers no every time, which leaves the locale variables to decide.
 */
#include "platform/user_language.h"

namespace tarvel::platform {

bool SystemLanguageIsJapanese() { return false; }

}  // namespace tarvel::platform
