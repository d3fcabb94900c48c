#include "cli/cli_texts.h"

#include <cstdlib>

#include "batch/batch_texts.h"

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

std::string ShownMessage(const Texts& texts, std::string_view engineText) {
  if (engineText == kTargetRangeMessage) return texts.targetRange;
  if (engineText == kLimitRangeMessage) return texts.limitRange;
  if (engineText == kStaleOutputQuestion) return texts.staleQuestion;
  if (engineText == kSameOutputFolderMessage) return texts.sameFolder;
  return std::string(engineText);
}

std::string ShownResult(const Texts& texts, std::string_view resultText) {
  const char* shown = texts.results[StatusOf(resultText)];
  return shown != nullptr ? shown : std::string(resultText);
}

}  // namespace tarvel::cli
