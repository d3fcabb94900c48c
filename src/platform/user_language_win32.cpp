/*
 * Compares the primary language of the display language, ignoring the sublanguage.
 */
#include "platform/user_language.h"
#include "platform/win32_util.h"

namespace tarvel::platform {

bool SystemLanguageIsJapanese() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE; }

}  // namespace tarvel::platform
