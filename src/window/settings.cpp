/*
 * Moves settings between memory and a store of texts by key. One table pairs each key with the
 * Settings member holding its value, and loading and saving both walk it, so they cover the same
 * values in the same order. Text members pass through unchanged, while flags go through ParseFlag
 * and FormatFlag.
 */
#include "window/settings.h"

#include <cstdio>

namespace tarvel {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above every base in use, so any other character ends the digit loop.
  return 99;
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The stored values in their order, each with the member that holds
// it in memory: a text or a flag. Defaults are those of a fresh Settings.
struct Key {
  const char* name;
  // Each entry sets exactly one of the two pointers; a null text marks the value as a flag.
  std::string Settings::*text = nullptr;
  std::int8_t Settings::*flag = nullptr;
};

const Key kKeys[] = {
    {"READ_PATH", &Settings::readPath},
    {"WR_PATH", &Settings::wrPath},
    {"OVER_WRITE", nullptr, &Settings::overWrite},
    {"TONE", nullptr, &Settings::tone},
    {"GAIN", &Settings::targetText},
    {"HIZUMI_MODE", nullptr, &Settings::hizumiMode},
    {"HIZUMI_VAL", &Settings::limitText},
    {"AUTO_PLAY", nullptr, &Settings::autoPlay},
    {"INFOLDER_PLAY", nullptr, &Settings::infolderPlay},
    {"OUTFOLDER_PLAY", nullptr, &Settings::outfolderPlay},
    {"CONV_PLAY", nullptr, &Settings::convPlay},
    {"AUTO_RECOVER", nullptr, &Settings::autoRecover},
    {"MATCH_PLAY", nullptr, &Settings::matchPlay},
};

}  // namespace

std::int8_t ParseFlag(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '0') {
    base = 8;
    // "0x" without a hex digit behind it stays octal: the 0 is read and the x ends the number.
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
    // Capped at each digit so long input cannot overflow; 2147483648 is let through because it is
    // valid once negated.
    if (value > kMax + 1) saturated = true, value = kMax + 1;
  }
  long long result = negative ? -value : value;
  if (!negative && (saturated || result > kMax)) result = kMax;
  if (negative && result < -kMax - 1) result = -kMax - 1;
  // "200" is 0xC8 and becomes -56; a saturated positive number ends in 0xFF and becomes -1.
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(result & 0xFF));
}

std::string FormatFlag(std::int8_t flag) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%d\n", static_cast<int>(flag));
  return buffer;
}

Settings LoadSettings(const SettingsStorage& storage, bool& restoreFolders) {
  Settings v;
  for (const Key& key : kKeys) {
    const std::optional<std::string> stored = storage.Read(key.name);
    if (!stored) continue;  // the default stays
    if (key.text != nullptr) {
      // A stored empty text counts as stored and replaces the default.
      v.*key.text = *stored;
    } else {
      v.*key.flag = ParseFlag(*stored);
    }
  }
  restoreFolders = !v.readPath.empty() && !v.wrPath.empty();
  return v;
}

void SaveSettings(SettingsStorage& storage, const Settings& v) {
  for (const Key& key : kKeys) {
    storage.Write(key.name, key.text != nullptr ? v.*key.text : FormatFlag(v.*key.flag));
  }
  storage.Flush();
}

}  // namespace tarvel
