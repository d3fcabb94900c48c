#pragma once
// The settings' store on Qt: QSettings under the root "TARVEL" and the
// program's name, group "TarveSet" (the registry on Windows, a .conf file
// elsewhere). Every value is stored as a string.

#include <QString>

#include "window/settings.h"

namespace tarvel {

class SettingsStore final : public SettingsStorage {
 public:
  // programName names the settings file (the program file without extension).
  explicit SettingsStore(QString programName);

  // LoadSettings and SaveSettings over this store.
  Settings Load(bool& restoreFolders) const { return LoadSettings(*this, restoreFolders); }
  void Save(const Settings& settings) { SaveSettings(*this, settings); }

  std::optional<std::string> Read(const std::string& key) const override;
  void Write(const std::string& key, const std::string& text) override;
  void Flush() override;

  const QString& ProgramName() const { return programName_; }

 private:
  QString programName_;
};

}  // namespace tarvel
