#pragma once
// The persisted settings (the program's twelve and our level-matched
// comparison): what they hold in memory, how flags are parsed and written,
// and their store (QSettings under the root "TARVEL" and
// the program's name, group "TarveSet": the registry on Windows, a .conf
// file elsewhere). Every value is stored as a string.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvel {

struct Settings {
  std::string readPath;            // READ_PATH
  std::string wrPath;              // WR_PATH
  std::int8_t overWrite = 0;       // OVER_WRITE
  std::int8_t tone = 1;            // TONE
  std::string gain = "89";         // GAIN: the target level text
  std::int8_t hizumiMode = 0;      // HIZUMI_MODE
  std::string hizumiVal = "0.1";   // HIZUMI_VAL: the distortion limit text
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

class SettingsStore {
 public:
  // programName names the settings file (the program file without extension).
  explicit SettingsStore(QString programName);

  // Loads every value; missing ones take their defaults. Sets
  // restoreFolders when both saved folders are non-empty.
  Settings Load(bool& restoreFolders) const;
  // Writes every value in table order. Failures are not reported.
  void Save(const Settings& settings) const;

  const QString& ProgramName() const { return programName_; }

 private:
  QString programName_;
};

}  // namespace tarvel
