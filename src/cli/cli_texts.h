#pragma once
// Every text tarvel-batch shows of its own, one table per language
// (texts_en.cpp, texts_ja.cpp). Texts with {} are format strings (fmt).
// The result texts of the rows are data: reports carry them as the engine
// wrote them, and only the table shows them in the chosen language.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cli/result_status.h"
#include "filelist/file_row.h"

namespace tarvel::cli {

enum class Language { English, Japanese };

// "en" or "ja".
std::optional<Language> LanguageNamed(std::string_view name);
// The user's language (platform/user_language.h): Japanese, or English for
// any other.
Language LocaleLanguage();

// The options in the order --help lists them.
enum OptionId : int {
  kOptTarget, kOptLimit, kOptLimiter, kOptNoTone, kOptNoRepair, kOptOverwrite, kOptYes, kOptJobs,
  kOptReport, kOptTempDir, kOptMemoryLimit, kOptDryRun, kOptLoudness, kOptKeepChunks, kOptFilesFrom,
  kOptShard, kOptWide, kOptLang, kOptQuiet, kOptHelp, kOptVersion, kOptionCount
};

struct OptionText {
  const char* meaning;
  const char* defaultValue;
};

// The columns of the table that fits the terminal.
enum FittedColumn : int {
  kFitName, kFitLength, kFitInputDb, kFitOutputDb, kFitDistortion, kFitRepair, kFitLowGain, kFitHighGain,
  kFitOutputLufs, kFitOutputTruePeak, kFitResult, kFitColumnCount
};

struct Texts {
  // --help and --version
  const char* usage;
  const char* about;
  const char* optionsHeading;
  const char* defaultLabel;
  const char* exampleLabel;
  std::array<OptionText, kOptionCount> options;
  const char* version;  // {} the version

  // The table: all twelve columns (--wide) and the loudness columns after
  // them, or the columns that fit; the results as the table shows them.
  std::array<const char*, kColumnCount> wideHeaders;
  std::array<const char*, 4> loudnessHeaders;
  std::array<const char*, kFitColumnCount> fittedHeaders;
  std::array<const char*, kStatusCount> results;  // nullptr: show the text as it is

  // The summary line: files, OK, skipped, failed; then the optional parts.
  const char* summary;
  const char* abortedRows;
  const char* notConverted;
  const char* unreadOne;
  const char* unreadMany;
  const char* refusedOne;
  const char* refusedMany;
  const char* shard;  // {} K, {} N
  const char* aborted;
  const char* dryRun;
  const char* outputsIn;
  const char* nothingConverted;

  // The progress line.
  const char* progress;  // {} done, {} total, {} percent of audio, {} speed, {} ETA
  const char* speedUnknown;
  const char* etaUnknown;

  // Messages on stderr.
  const char* interrupted;
  const char* stoppedAtOnce;
  const char* refusedOutput;  // {} output, {} real folder
  const char* refusedName;    // {} output, {} name, {} why (one of the three below)
  const char* nameIsDevice;
  const char* nameEndsInDot;
  const char* nameHasBadCharacter;
  const char* notATerminal;
  const char* askSuffix;
  const char* notRead;        // {} path, {} reason
  const char* inputNotFound;  // {} folder
  const char* outputNotFolder;     // {} folder
  const char* outputCannotBeMade;  // {} folder, {} reason
  const char* nestedFolders;
  const char* reportProblem;  // {} path, {} reason
  const char* reportNoFolder;
  const char* reportFolderNotWritable;
  const char* reportIsFolder;
  const char* reportNotWritable;
  const char* reportNotAFile;
  const char* reportName;
  const char* reportWriteFailed;  // {} path
  const char* tempNoFolder;       // {} "--temp-dir" or the temp folder's name, {} path
  const char* tempNotWritable;
  const char* systemTemp;
  const char* tempCreateFailed;  // {} base folder, {} reason
  const char* badMemoryLimit;    // {} option or variable, {} value
  const char* badJobs;           // {} value
  const char* badShard;          // {} value
  const char* badLang;           // {} value
  const char* missingFolders;
  const char* unexpectedArgument;  // {} argument
  const char* usageError;          // {} the parser's message
  const char* filesFromUnreadable;  // {} path
  const char* filesFromOutside;     // {} line
  const char* filesFromLinkOut;     // {} line
  const char* filesFromFolder;      // {} line

  // The engine's messages, as this language says them.
  const char* targetRange;
  const char* limitRange;
  const char* staleQuestion;
  const char* sameFolder;
};

const Texts& TextsFor(Language language);

// An engine message (batch_texts.h) in the language of `texts`.
std::string ShownMessage(const Texts& texts, std::string_view engineText);
// A row's result text as the table shows it.
std::string ShownResult(const Texts& texts, std::string_view resultText);

extern const Texts kEnglishTexts;
extern const Texts kJapaneseTexts;

}  // namespace tarvel::cli
