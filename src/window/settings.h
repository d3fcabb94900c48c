#pragma once
// The persisted settings (the program's twelve and our level-matched
// comparison): what they hold in memory, how flags are parsed and written,
// and their exchange with a store of texts by key. Every value is stored
// as a string; the face's store keeps them under the root "TARVEL", the
// program's name and the group "TarveSet".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel {

struct Settings {
  std::string readPath;            // READ_PATH
  std::string wrPath;              // WR_PATH
  std::int8_t overWrite = 0;       // OVER_WRITE
  std::int8_t tone = 1;            // TONE
  std::string targetText = "89";   // GAIN: the target level as typed
  std::int8_t hizumiMode = 0;      // HIZUMI_MODE: the limiter on
  std::string limitText = "0.1";   // HIZUMI_VAL: the distortion limit as typed
  std::int8_t autoPlay = 1;        // AUTO_PLAY
  std::int8_t infolderPlay = 0;    // INFOLDER_PLAY
  std::int8_t outfolderPlay = 1;   // OUTFOLDER_PLAY
  std::int8_t convPlay = 1;        // CONV_PLAY
  std::int8_t autoRecover = 1;     // AUTO_RECOVER
  std::int8_t matchPlay = 0;       // MATCH_PLAY: inputs play at their output's level
};

// A stored flag: the number a string-to-long conversion with automatic base
// finds at the start (blanks skipped, "0x" hex, leading 0 octal, stops at the
// first character that does not fit, none gives 0; out of the 32-bit range
// it saturates), keeping the low 8 bits.
std::int8_t ParseFlag(std::string_view text);
// A flag's stored form: "%d\n".
std::string FormatFlag(std::int8_t flag);

// Where the settings live: texts by key.
class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  // The stored text of `key`, or nothing when none is stored.
  virtual std::optional<std::string> Read(const std::string& key) const = 0;
  virtual void Write(const std::string& key, const std::string& text) = 0;
  // The writes so far reach the store. Failures are not reported.
  virtual void Flush() = 0;
};

// Every value; missing ones take their defaults. `restoreFolders` is set
// when both saved folders are non-empty.
Settings LoadSettings(const SettingsStorage& storage, bool& restoreFolders);
// Writes every value in the stored order, then flushes.
void SaveSettings(SettingsStorage& storage, const Settings& settings);

}  // namespace tarvel
