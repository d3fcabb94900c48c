/*
 * The first locale variable that is set and non-empty decides alone, so LANG=ja_JP counts only
 * when the two before it are unset or empty.
 */
#include "platform/user_language.h"

#include <cstdlib>
#include <string_view>

namespace tarvel::platform {

bool UserLanguageIsJapanese() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).starts_with("ja");
  }
  return SystemLanguageIsJapanese();
}

}  // namespace tarvel::platform
