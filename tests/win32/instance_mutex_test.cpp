// One instance: a second process that asks for the name while the first
// holds it is told so; after a release, or after the holder was killed,
// the next one gets it. (The name "TARVEL" and the message are the
// window's test of a second start, tests/win32/window_test.cpp.)

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/instance_mutex.h"

using tarvel::win32::InstanceMutex;

namespace {

// The probe's exit codes (tests/win32/mutex_probe.cpp).
constexpr DWORD kTaken = 10;
constexpr DWORD kHeldElsewhere = 11;

std::wstring ProbePath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"win32_mutex_probe.exe";
}

PROCESS_INFORMATION StartProbe(const std::wstring& arguments) {
  std::wstring line = L"\"" + ProbePath() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start the probe: " << GetLastError();
  }
  return process;
}

DWORD ProbeExitCode(const std::wstring& name) {
  PROCESS_INFORMATION p = StartProbe(L"take " + name);
  if (p.hProcess == nullptr) return 0;
  WaitForSingleObject(p.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(p.hProcess, &code);
  CloseHandle(p.hProcess);
  CloseHandle(p.hThread);
  return code;
}

std::wstring UniqueName() { return L"TARVEL-test-" + std::to_wstring(GetCurrentProcessId()); }

}  // namespace

TEST(InstanceMutex, ASecondProcessFindsTheNameTakenUntilItIsReleased) {
  const std::wstring name = UniqueName();
  InstanceMutex first;
  ASSERT_TRUE(first.Take(name.c_str()));
  EXPECT_EQ(ProbeExitCode(name), kHeldElsewhere);
  first.Release();
  EXPECT_EQ(ProbeExitCode(name), kTaken);
}

TEST(InstanceMutex, AKilledHolderLeavesNothingInTheWay) {
  const std::wstring name = UniqueName() + L"-killed";
  PROCESS_INFORMATION holder = StartProbe(L"hold " + name);
  ASSERT_NE(holder.hProcess, nullptr);
  // The holder signals once it owns the name, then waits to be killed.
  const std::wstring ready = name + L"-ready";
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
  HANDLE waits[] = {held, holder.hProcess};
  ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, INFINITE), WAIT_OBJECT_0);
  InstanceMutex second;
  EXPECT_FALSE(second.Take(name.c_str()));
  TerminateProcess(holder.hProcess, 9);
  WaitForSingleObject(holder.hProcess, INFINITE);
  EXPECT_TRUE(second.Take(name.c_str()));
  CloseHandle(held);
  CloseHandle(holder.hProcess);
  CloseHandle(holder.hThread);
}
