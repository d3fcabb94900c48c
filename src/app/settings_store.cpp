/*
 * Reads and writes texts by key in the user's native Qt settings. Each call opens its own
 * QSettings on the same location, so no open object is kept between calls.
 */
#include "app/settings_store.h"

#include <QSettings>

namespace tarvel {
namespace {

constexpr const char* kRoot = "TARVEL";
constexpr const char* kGroup = "TarveSet";

}  // namespace

SettingsStore::SettingsStore(QString programName) : programName_(std::move(programName)) {}

std::optional<std::string> SettingsStore::Read(const std::string& key) const {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kRoot, programName_);
  s.beginGroup(kGroup);
  const QVariant value = s.value(QString::fromStdString(key));
  // An absent key gives nullopt, so the caller can tell it from a stored empty text.
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void SettingsStore::Write(const std::string& key, const std::string& text) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kRoot, programName_);
  s.beginGroup(kGroup);
  s.setValue(QString::fromStdString(key), QString::fromStdString(text));
}

void SettingsStore::Flush() {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kRoot, programName_);
  s.sync();
}

}  // namespace tarvel
