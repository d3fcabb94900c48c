#include "cli/cli_texts.h"

#include <cstdlib>

#include "texts/face_texts.h"

namespace tarvel::cli {

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "en") return Language::English;
  if (name == "ja") return Language::Japanese;
  return std::nullopt;
}

Language LocaleLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).starts_with("ja") ? Language::Japanese : Language::English;
  }
  return Language::English;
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
