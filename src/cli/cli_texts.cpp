/*
 * Picks the language tables and turns the engine's wording into the wording shown. Messages are
 * matched by their whole text, so one that equals no known constant comes out in the engine's own
 * words. Row results go through their status instead.
 */
#include "cli/cli_texts.h"

#include <cstdlib>

#include "batch/batch_texts.h"
#include "platform/user_language.h"

namespace tarvel::cli {

// The match is exact: "EN" or "ja-JP" yields nothing.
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

std::string ShownMessage(const Texts& texts, std::string_view engineText) {
  if (engineText == kTargetRangeMessage) return texts.targetRange;
  if (engineText == kLimitRangeMessage) return texts.limitRange;
  if (engineText == kStaleOutputQuestion) return texts.staleQuestion;
  if (engineText == kSameOutputFolderMessage) return texts.sameFolder;
  return std::string(engineText);
}

// The status is itself the index, so each table must list its results in the order of the status
// values.
std::string ShownResult(const Texts& texts, std::string_view resultText) {
  const char* shown = texts.results[StatusOf(resultText)];
  return shown != nullptr ? shown : std::string(resultText);
}

}  // namespace tarvel::cli
