#pragma once
// The settings' store on Windows: string values under
// HKEY_CURRENT_USER\Software\TARVEL\<program>\TarveSet, where <program> is
// the program file's name without extension, as the profile functions of
// the original class library keep them. Each value is written when it is
// given; a missing or unreadable value reads as none, and a failed write is
// not reported.

#include <optional>
#include <string>

#include "window/settings.h"

namespace tarvel::win32 {

// The program file's name without its extension ("tarvel" for tarvel.exe).
std::wstring ProgramName();

class RegistrySettings final : public SettingsStorage {
 public:
  explicit RegistrySettings(std::wstring programName);

  // The key below HKEY_CURRENT_USER that holds the values.
  const std::wstring& KeyPath() const { return keyPath_; }

  // UTF-8 in and out, as the core keeps its texts.
  std::optional<std::string> Read(const std::string& name) const override;
  std::string Read(const std::string& name, const std::string& fallback) const;
  void Write(const std::string& name, const std::string& value) override;
  // The registry has every value as soon as it is written.
  void Flush() override {}

 private:
  std::wstring keyPath_;
};

}  // namespace tarvel::win32
