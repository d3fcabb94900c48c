#include "app/settings_store.h"

#include <QSettings>
#include <cctype>
#include <cstdio>

namespace tarvel {
namespace {

constexpr const char* kRoot = "TARVEL";
constexpr const char* kGroup = "TarveSet";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The stored values in their order, each with the member that holds
// it in memory: a text or a flag. Defaults are those of a fresh Settings.
struct Key {
  const char* name;
  std::string Settings::*text = nullptr;
  std::int8_t Settings::*flag = nullptr;
};

const Key kKeys[] = {
    {"READ_PATH", &Settings::readPath},
    {"WR_PATH", &Settings::wrPath},
    {"OVER_WRITE", nullptr, &Settings::overWrite},
    {"TONE", nullptr, &Settings::tone},
    {"GAIN", &Settings::gain},
    {"HIZUMI_MODE", nullptr, &Settings::hizumiMode},
    {"HIZUMI_VAL", &Settings::hizumiVal},
    {"AUTO_PLAY", nullptr, &Settings::autoPlay},
    {"INFOLDER_PLAY", nullptr, &Settings::infolderPlay},
    {"OUTFOLDER_PLAY", nullptr, &Settings::outfolderPlay},
    {"CONV_PLAY", nullptr, &Settings::convPlay},
    {"AUTO_RECOVER", nullptr, &Settings::autoRecover},
    {"MATCH_PLAY", nullptr, &Settings::matchPlay},
};

std::string ReadText(const QSettings& s, const char* key, const std::string& fallback) {
  return s.value(key, QString::fromStdString(fallback)).toString().toStdString();
}

}  // namespace

std::int8_t ParseFlag(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '0') {
    base = 8;
    if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2]) < 16) {
      base = 16;
      i += 2;
    }
  }
  // The platform the settings come from has a 32-bit long: saturate there.
  constexpr long long kMax = 2147483647LL;
  long long value = 0;
  bool saturated = false;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    value = value * base + DigitValue(text[i]);
    if (value > kMax + 1) saturated = true, value = kMax + 1;
  }
  long long result = negative ? -value : value;
  if (!negative && (saturated || result > kMax)) result = kMax;
  if (negative && result < -kMax - 1) result = -kMax - 1;
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(result & 0xFF));
}

std::string FormatFlag(std::int8_t flag) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%d\n", static_cast<int>(flag));
  return buffer;
}

SettingsStore::SettingsStore(QString programName) : programName_(std::move(programName)) {}

Settings SettingsStore::Load(bool& restoreFolders) const {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kRoot, programName_);
  s.beginGroup(kGroup);
  const Settings defaults;
  Settings v;
  for (const Key& key : kKeys) {
    if (key.text != nullptr) {
      v.*key.text = ReadText(s, key.name, defaults.*key.text);
    } else {
      v.*key.flag = ParseFlag(ReadText(s, key.name, FormatFlag(defaults.*key.flag)));
    }
  }
  restoreFolders = !v.readPath.empty() && !v.wrPath.empty();
  return v;
}

void SettingsStore::Save(const Settings& v) const {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kRoot, programName_);
  s.beginGroup(kGroup);
  for (const Key& key : kKeys) {
    const std::string text = key.text != nullptr ? v.*key.text : FormatFlag(v.*key.flag);
    s.setValue(key.name, QString::fromStdString(text));
  }
  s.endGroup();
  s.sync();
}

}  // namespace tarvel
