// The settings' store in the registry: where the values live, that every
// text comes back exactly (Japanese paths, the flags' "1\n", empty texts),
// and that a missing value gives the default.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/registry_settings.h"

using tarvel::win32::ProgramName;
using tarvel::win32::RegistrySettings;

namespace {

// A program name of its own, so a test never meets a real user's settings,
// and its key removed afterwards.
class RegistrySettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\TARVEL\\" + name_).c_str()); }

  std::wstring name_ = L"tarvel-test-" + std::to_wstring(GetCurrentProcessId());
  RegistrySettings store_{name_};
};

std::wstring RawValue(const std::wstring& key, const wchar_t* name, DWORD& type) {
  wchar_t buffer[512] = {};
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, buffer, &bytes) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  return buffer;
}

}  // namespace

TEST_F(RegistrySettingsTest, KeyIsTheProgramsUnderTarvelSectionTarveSet) {
  EXPECT_EQ(RegistrySettings(L"tarvel").KeyPath(), L"Software\\TARVEL\\tarvel\\TarveSet");
  EXPECT_EQ(ProgramName(), L"win32_tests");  // this test program's file name
}

TEST_F(RegistrySettingsTest, TextsComeBackExactlyAsStringValues) {
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"READ_PATH", "C:\\録音\\ライブ 2007"},
      {"WR_PATH", "\\\\server\\share\\出力"},
      {"OVER_WRITE", "1\n"},
      {"GAIN", "89.0"},
      {"HIZUMI_VAL", ""},
  };
  for (const auto& c : cases) store_.Write(c.name, c.value);
  for (const auto& c : cases) {
    EXPECT_EQ(store_.Read(c.name).value_or("<missing>"), c.value) << c.name;
  }
  DWORD type = 0;
  EXPECT_EQ(RawValue(store_.KeyPath(), L"READ_PATH", type), L"C:\\録音\\ライブ 2007");
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(RawValue(store_.KeyPath(), L"OVER_WRITE", type), L"1\n");
}

TEST_F(RegistrySettingsTest, MissingValuesGiveTheDefaultAndAWriteReplaces) {
  EXPECT_FALSE(store_.Read("GAIN").has_value());
  EXPECT_EQ(store_.Read("GAIN", "89"), "89");
  store_.Write("GAIN", "86.5");
  store_.Write("GAIN", "89.0");
  EXPECT_EQ(store_.Read("GAIN", "89"), "89.0");
  EXPECT_FALSE(store_.Read("TONE").has_value());
}

TEST_F(RegistrySettingsTest, AValueOfAnotherTypeCountsAsMissing) {
  store_.Write("GAIN", "89");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, store_.KeyPath().c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const DWORD number = 1;
  RegSetValueExW(key, L"TONE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  EXPECT_EQ(store_.Read("TONE", "1\n"), "1\n");
}
