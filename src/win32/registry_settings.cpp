/*
 * Keeps string settings as REG_SZ values under a per-program key of the current user. ProgramName
 * supplies the part of the path that tells programs apart, and the constructor fixes the key path
 * once. Read and Write then open the key anew on each call, so no handle is held between them.
 * Text crosses through Widen and Narrow, as the registry calls take UTF-16.
 */
#include "win32/registry_settings.h"

#include <windows.h>

#include <vector>

#include "win32/wide_text.h"

namespace tarvel::win32 {
namespace {

// Long enough for any path the shell hands out; longer values are refused
// rather than read in part.
constexpr DWORD kMaxValueBytes = 64 * 1024;

}  // namespace

std::wstring ProgramName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0) return L"tarvel";
    // A result equal to the buffer size means the path was cut off, so only a smaller one is
    // accepted; otherwise the buffer doubles, from 260 to 520 and on.
    if (n < buffer.size()) {
      std::wstring path(buffer.data(), n);
      const std::size_t slash = path.find_last_of(L"\\/");
      std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
      const std::size_t dot = name.find_last_of(L'.');
      // Only the last extension goes: "a.b.exe" gives "a.b". A dot in first place stays, or ".exe"
      // would leave an empty name.
      if (dot != std::wstring::npos && dot > 0) name.resize(dot);
      return name;
    }
    buffer.resize(buffer.size() * 2);
  }
}

RegistrySettings::RegistrySettings(std::wstring programName)
    : keyPath_(L"Software\\TARVEL\\" + programName + L"\\TarveSet") {}

std::optional<std::string> RegistrySettings::Read(const std::string& name) const {
  const std::wstring value = Widen(name);
  DWORD bytes = 0;
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, keyPath_.c_str(), value.c_str(), RRF_RT_REG_SZ, &type, nullptr,
                   &bytes) != ERROR_SUCCESS ||
      bytes > kMaxValueBytes) {
    return std::nullopt;
  }
  // The first call only measured. A value that outgrows this buffer before the second call makes
  // that call fail and reads as none. For "ab" the first call gives 6 bytes, the buffer holds 4
  // characters, and the final size is 6 / 2 - 1 = 2.
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = DWORD(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, keyPath_.c_str(), value.c_str(), RRF_RT_REG_SZ, &type, text.data(),
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The size counts the terminating null, which RegGetValueW always adds.
  text.resize(bytes >= sizeof(wchar_t) ? bytes / sizeof(wchar_t) - 1 : 0);
  return Narrow(text);
}

// A value stored as empty text comes back empty; the fallback stands in only when Read finds none.
std::string RegistrySettings::Read(const std::string& name, const std::string& fallback) const {
  return Read(name).value_or(fallback);
}

void RegistrySettings::Write(const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring text = Widen(value);
  // REG_SZ data includes its terminating null, hence the extra character: "ab" is written as 6
  // bytes.
  RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace tarvel::win32
