#include "cli/cli_texts.h"

#include <cstdlib>

#include "platform/user_language.h"
#include "texts/face_texts.h"

namespace tarvel::cli {

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "en") return Language::English;
  if (name == "ja") return Language::Japanese;
  return std::nullopt;
}

Language LocaleLanguage() {
  return platform::UserLanguageIsJapanese() ? Language::Japanese : Language::English;
}

const Texts& TextsFor(Language language) {
  return language == Language::Japanese ? kJapaneseTexts : kEnglishTexts;
}

const char* ShownMessage(const Texts& texts, Notice notice) {
  const NoticeTexts& shown = TextsOf(notice);
  return texts.language == Language::Japanese ? shown.window : shown.english;
}

const char* ShownResult(const Texts& texts, std::optional<Outcome> outcome) {
  if (!outcome) return "";
  const OutcomeTexts& shown = TextsOf(*outcome);
  return texts.language == Language::Japanese ? shown.window : shown.english;
}

}  // namespace tarvel::cli
