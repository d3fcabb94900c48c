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

std::string ReadText(const QSettings& s, const char* key, const char* fallback) {
  return s.value(key, QString::fromUtf8(fallback)).toString().toStdString();
}

std::int8_t ReadFlag(const QSettings& s, const char* key, const char* fallback) {
  return ParseFlag(ReadText(s, key, fallback));
}

void WriteText(QSettings& s, const char* key, const std::string& text) {
  s.setValue(key, QString::fromStdString(text));
}

void WriteFlag(QSettings& s, const char* key, std::int8_t flag) {
  WriteText(s, key, FormatFlag(flag));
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
  Settings v;
  v.readPath = ReadText(s, "READ_PATH", "");
  v.wrPath = ReadText(s, "WR_PATH", "");
  restoreFolders = !v.readPath.empty() && !v.wrPath.empty();
  v.overWrite = ReadFlag(s, "OVER_WRITE", "0");
  v.tone = ReadFlag(s, "TONE", "1");
  v.gain = ReadText(s, "GAIN", "89");
  v.hizumiMode = ReadFlag(s, "HIZUMI_MODE", "0");
  v.hizumiVal = ReadText(s, "HIZUMI_VAL", "0.1");
  v.autoPlay = ReadFlag(s, "AUTO_PLAY", "1");
  v.infolderPlay = ReadFlag(s, "INFOLDER_PLAY", "0");
  v.outfolderPlay = ReadFlag(s, "OUTFOLDER_PLAY", "1");
  v.convPlay = ReadFlag(s, "CONV_PLAY", "1");
  v.autoRecover = ReadFlag(s, "AUTO_RECOVER", "1");
  return v;
}

void SettingsStore::Save(const Settings& v) const {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, kRoot, programName_);
  s.beginGroup(kGroup);
  WriteText(s, "READ_PATH", v.readPath);
  WriteText(s, "WR_PATH", v.wrPath);
  WriteFlag(s, "OVER_WRITE", v.overWrite);
  WriteFlag(s, "TONE", v.tone);
  WriteText(s, "GAIN", v.gain);
  WriteFlag(s, "HIZUMI_MODE", v.hizumiMode);
  WriteText(s, "HIZUMI_VAL", v.hizumiVal);
  WriteFlag(s, "AUTO_PLAY", v.autoPlay);
  WriteFlag(s, "INFOLDER_PLAY", v.infolderPlay);
  WriteFlag(s, "OUTFOLDER_PLAY", v.outfolderPlay);
  WriteFlag(s, "CONV_PLAY", v.convPlay);
  WriteFlag(s, "AUTO_RECOVER", v.autoRecover);
  s.endGroup();
  s.sync();
}

}  // namespace tarvel
