// tarvel.exe driven from another process as a user would drive it: its
// first start, the folders restored from the registry, a run whose outputs
// are tarvel-batch's bytes, Abort and close during a run, a second start,
// the settings' round trip through the registry, and its layout at other
// DPIs.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/test_support.h"
#include "win32/registry_settings.h"
#include "window/control_table.h"
#include "win32/wide_text.h"
#include "window_driver.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using testing::Checked;
using testing::Click;
using testing::Enabled;
using testing::ListCells;
using testing::MessageText;
using testing::SendDpiChanged;
using testing::TarvelProcess;
using testing::WaitUntil;
using testing::WindowText;
using win32::Narrow;
using win32::Widen;

constexpr int kColumns = 12;
constexpr int kResultColumn = 8;
const wchar_t kFinished[] = L"終了しました";

std::vector<std::int16_t> Music(std::size_t frames, int seed) {
  std::vector<std::int16_t> samples(frames * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = std::int16_t(((i * 7919 + std::size_t(seed) * 104729) % 20011) - 10005);
  }
  return samples;
}

void WriteWav(const fs::path& path, std::size_t frames, int seed) {
  fs::create_directories(path.parent_path());
  testing::WriteFileBytes(path, testing::MakeWav(testing::WavSpec{}, Music(frames, seed)));
}

// Every file below `root`, by its path relative to it.
std::map<std::string, std::vector<std::uint8_t>> Tree(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).generic_string()] = testing::ReadFileBytes(entry.path());
  }
  return files;
}

DWORD RunTarvelBatch(const fs::path& input, const fs::path& output) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const fs::path batch = fs::path(self).parent_path().parent_path() / "bin" / "tarvel-batch.exe";
  std::wstring line = L"\"" + batch.wstring() + L"\" \"" + input.wstring() + L"\" \"" + output.wstring() + L"\" -q";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION p{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &p)) return 9999;
  WaitForSingleObject(p.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(p.hProcess, &code);
  CloseHandle(p.hProcess);
  CloseHandle(p.hThread);
  return code;
}

// Wine takes the DPI from the prefix's LogPixels when a program starts: it
// is set for one start of tarvel.exe and put back once its window is up.
class DpiForOneStart {
 public:
  explicit DpiForOneStart(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                    nullptr);
    DWORD size = sizeof before_;
    had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&before_), &size) ==
           ERROR_SUCCESS;
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  }
  ~DpiForOneStart() {
    Restore();
    RegCloseKey(key_);
  }
  void Restore() {
    if (had_) {
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before_), sizeof before_);
    } else {
      RegDeleteValueW(key_, L"LogPixels");
    }
  }

 private:
  HKEY key_ = nullptr;
  DWORD before_ = 0;
  bool had_ = false;
};

RECT PlacedIn(HWND window, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The width of `text` in the dialog's font at `dpi`.
int TextWidth(const std::wstring& text, int dpi) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(9, dpi, 72);
  font.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpyW(font.lfFaceName, L"MS UI Gothic");
  HFONT made = CreateFontIndirectW(&font);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, made);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(made);
  return size.cx;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetSettings(); }
  void TearDown() override { ForgetSettings(); }

  static void ForgetSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TARVEL\\tarvel"); }
  win32::RegistrySettings Stored() const { return win32::RegistrySettings(L"tarvel"); }

  // Folders a start restores: `files` WAV files in the input folder and a
  // subfolder of it, the output folder beside it.
  void StoreFolders(int files, std::size_t frames) {
    for (int i = 0; i < files; ++i) {
      WriteWav(input() / (i % 2 ? "live" : "") / ("take " + std::to_string(i) + ".wav"), frames, i);
    }
    Stored().Write("READ_PATH", Narrow(input().wstring()));
    Stored().Write("WR_PATH", Narrow(output().wstring()));
  }
  fs::path input() const { return dir_ / "in"; }
  fs::path output() const { return dir_ / "out"; }

  // Waits for the message box that ends a run and answers it.
  static void FinishRun(TarvelProcess& tarvel) {
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = tarvel.MessageBoxShown()) != nullptr; }));
    EXPECT_EQ(MessageText(box), kFinished);
    Answer(box, IDOK);
  }

  static void Close(TarvelProcess& tarvel) {
    PostMessageW(tarvel.Window(), WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(tarvel.WaitForExit(code));
    EXPECT_EQ(code, 0u);
  }

  testing::TempDir dir_;
};

}  // namespace

TEST_F(WindowTest, FirstStartShowsTheDefaultsAndCloseStoresThem) {
  TarvelProcess tarvel;
  const HWND w = tarvel.WaitForWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WindowText(w), L" TarVel  ");
  EXPECT_EQ(WindowText(tarvel.Item(1035)), L"");
  EXPECT_EQ(WindowText(tarvel.Item(1036)), L"");
  EXPECT_EQ(WindowText(tarvel.Item(1012)), L"89");
  EXPECT_EQ(WindowText(tarvel.Item(1015)), L"0.1");
  for (int off : {1001, 2, 1015, 1024, 1025, 1026, 1043}) EXPECT_FALSE(Enabled(w, off)) << off;
  EXPECT_TRUE(Enabled(w, 1023));  // stop, as the player leaves it for an empty list
  const std::pair<int, bool> boxes[] = {{1017, false}, {1018, true}, {1021, false}, {1027, true},
                                        {1029, true},  {1019, false}, {1020, true}, {1030, true}};
  for (const auto& [id, on] : boxes) EXPECT_EQ(Checked(w, id), on) << id;
  // Enter clicks nothing while 1001 is off; the OK command does not close
  // the window.
  PostMessageW(w, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(w, WM_COMMAND, IDOK, 0);
  // Handled in order: once the limiter's box turns the limit edit on, both
  // came and went.
  Click(w, 1021);
  ASSERT_TRUE(WaitUntil([&] { return Enabled(w, 1015); }));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(tarvel.MessageBoxShown(), nullptr);
  Click(w, 1021);
  ASSERT_TRUE(WaitUntil([&] { return !Enabled(w, 1015); }));

  Close(tarvel);
  EXPECT_EQ(Stored().Read("READ_PATH", "<missing>"), "");
  EXPECT_EQ(Stored().Read("GAIN", "<missing>"), "89");
  EXPECT_EQ(Stored().Read("HIZUMI_VAL", "<missing>"), "0.1");
  EXPECT_EQ(Stored().Read("OVER_WRITE", "<missing>"), "0\n");
  EXPECT_EQ(Stored().Read("TONE", "<missing>"), "1\n");
  EXPECT_EQ(Stored().Read("AUTO_RECOVER", "<missing>"), "1\n");
}

TEST_F(WindowTest, StoredFoldersAreListedAtStart) {
  StoreFolders(3, 4410);
  TarvelProcess tarvel;
  const HWND w = tarvel.WaitForWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WindowText(tarvel.Item(1035)), input().wstring());
  EXPECT_EQ(WindowText(tarvel.Item(1036)), output().wstring());
  EXPECT_TRUE(Enabled(w, 1001));
  const auto rows = ListCells(tarvel.Item(1004), tarvel.Id(), kColumns);
  ASSERT_EQ(rows.size(), 3u);
  // The subfolder's block above the folder's own files.
  EXPECT_EQ(rows[0][0], L"take 1.wav");
  EXPECT_EQ(rows[0][9], L"live\\");
  EXPECT_EQ(rows[1][0], L"take 0.wav");
  EXPECT_EQ(rows[2][0], L"take 2.wav");
  EXPECT_EQ(rows[2][9], L"");
  EXPECT_EQ(rows[0][1], L"0:00:00");
  Close(tarvel);
}

// Enter clicks the default button 1001 while it is enabled.
TEST_F(WindowTest, EnterStartsARunThatWritesTheBytesTarvelBatchWrites) {
  StoreFolders(4, 44100 * 2);
  TarvelProcess tarvel;
  const HWND w = tarvel.WaitForWindow();
  ASSERT_NE(w, nullptr);
  PostMessageW(w, WM_KEYDOWN, VK_RETURN, 0);
  FinishRun(tarvel);
  const auto rows = ListCells(tarvel.Item(1004), tarvel.Id(), kColumns);
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) EXPECT_EQ(row[kResultColumn], L"OK") << Narrow(row[0]);
  Close(tarvel);

  ASSERT_EQ(RunTarvelBatch(input(), dir_ / "batch"), 0u);
  const auto window = Tree(output());
  EXPECT_EQ(window.size(), 4u);
  EXPECT_TRUE(window == Tree(dir_ / "batch"));
  // The run wrote its texts back in their canonical form, and close kept them.
  EXPECT_EQ(Stored().Read("GAIN", "<missing>"), "89.0");
  EXPECT_EQ(Stored().Read("HIZUMI_VAL", "<missing>"), "0.100");
}

TEST_F(WindowTest, AbortEndsTheRunAndLeavesTheLaterRowsUntouched) {
  StoreFolders(8, 44100 * 20);
  TarvelProcess tarvel;
  const HWND w = tarvel.WaitForWindow();
  ASSERT_NE(w, nullptr);
  Click(w, 1001);
  ASSERT_TRUE(WaitUntil([&] { return Enabled(w, 2); }));
  Click(w, 2);
  FinishRun(tarvel);
  const auto rows = ListCells(tarvel.Item(1004), tarvel.Id(), kColumns);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.back()[kResultColumn], L"");
  for (const auto& row : rows) {
    const fs::path out = output() / Widen(Narrow(row[9]) + Narrow(row[0]));
    EXPECT_EQ(fs::exists(out), row[kResultColumn] == L"OK") << Narrow(row[0]) << ": " << Narrow(row[kResultColumn]);
  }
  EXPECT_TRUE(Enabled(w, 1001));
  EXPECT_FALSE(Enabled(w, 2));
  Close(tarvel);
  for (const auto& [name, bytes] : Tree(output())) EXPECT_EQ(name.find("tarvel-part"), std::string::npos) << name;
}

TEST_F(WindowTest, ClosingDuringARunEndsTheRunThenTheProgram) {
  StoreFolders(8, 44100 * 20);
  TarvelProcess tarvel;
  const HWND w = tarvel.WaitForWindow();
  ASSERT_NE(w, nullptr);
  Click(w, 1001);
  ASSERT_TRUE(WaitUntil([&] { return Enabled(w, 2); }));
  PostMessageW(w, WM_CLOSE, 0, 0);
  FinishRun(tarvel);
  DWORD code = 1;
  ASSERT_TRUE(tarvel.WaitForExit(code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Stored().Read("GAIN", "<missing>"), "89.0");
  EXPECT_LT(Tree(output()).size(), 8u);
  for (const auto& [name, bytes] : Tree(output())) EXPECT_EQ(name.find("tarvel-part"), std::string::npos) << name;
}

TEST_F(WindowTest, ASecondStartShowsTheMessageAndEnds) {
  TarvelProcess first;
  ASSERT_NE(first.WaitForWindow(), nullptr);
  TarvelProcess second;
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = second.DialogShown(L"tarvel")) != nullptr; }));
  EXPECT_EQ(MessageText(box), L"このソフトは既に起動されています");
  Answer(box, IDOK);
  DWORD code = 1;
  ASSERT_TRUE(second.WaitForExit(code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(IsWindowVisible(first.Window()));
  Close(first);
}

TEST_F(WindowTest, SettingsSurviveARestartThroughTheRegistry) {
  {
    TarvelProcess tarvel;
    const HWND w = tarvel.WaitForWindow();
    ASSERT_NE(w, nullptr);
    SendMessageW(tarvel.Item(1012), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"86.5"));
    Click(w, 1017);
    Click(w, 1018);
    Click(w, 1021);
    ASSERT_TRUE(WaitUntil([&] { return Enabled(w, 1015); }));
    SendMessageW(tarvel.Item(1015), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0.5"));
    Close(tarvel);
  }
  EXPECT_EQ(Stored().Read("GAIN", "<missing>"), "86.5");
  EXPECT_EQ(Stored().Read("HIZUMI_VAL", "<missing>"), "0.5");
  EXPECT_EQ(Stored().Read("OVER_WRITE", "<missing>"), "1\n");
  EXPECT_EQ(Stored().Read("TONE", "<missing>"), "0\n");
  EXPECT_EQ(Stored().Read("HIZUMI_MODE", "<missing>"), "1\n");

  TarvelProcess again;
  const HWND w = again.WaitForWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WindowText(again.Item(1012)), L"86.5");
  EXPECT_EQ(WindowText(again.Item(1015)), L"0.5");
  EXPECT_TRUE(Checked(w, 1017));
  EXPECT_FALSE(Checked(w, 1018));
  EXPECT_TRUE(Checked(w, 1021));
  EXPECT_TRUE(Enabled(w, 1015));
  Close(again);
}


// The keyboard's media keys reach the player, through the accelerators
// and as WM_APPCOMMAND alike, also while its buttons are disabled.
TEST_F(WindowTest, MediaKeysReachThePlayer) {
  StoreFolders(2, 44100 / 2);
  Stored().Write("INFOLDER_PLAY", "1\n");
  Stored().Write("OUTFOLDER_PLAY", "0\n");
  Stored().Write("CONV_PLAY", "0\n");
  TarvelProcess tarvel;
  const HWND w = tarvel.WaitForWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WindowText(tarvel.Item(1041)), L"");
  PostMessageW(w, WM_KEYDOWN, VK_MEDIA_NEXT_TRACK, 0);
  ASSERT_TRUE(WaitUntil([&] { return !WindowText(tarvel.Item(1041)).empty(); }));
  Close(tarvel);

  TarvelProcess again;
  const HWND w2 = again.WaitForWindow();
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(WindowText(again.Item(1041)), L"");
  PostMessageW(w2, WM_APPCOMMAND, reinterpret_cast<WPARAM>(w2), MAKELPARAM(0, APPCOMMAND_MEDIA_NEXTTRACK));
  ASSERT_TRUE(WaitUntil([&] { return !WindowText(again.Item(1041)).empty(); }));
  Close(again);
}

// Started at one DPI, every control sits where its dialog units put it at
// that DPI, every label shows its whole text and the columns are as wide
// as at 96 DPI scaled; a move to a monitor of another DPI scales the
// columns (Wine leaves the rest of that move, which the dialog manager
// does on Windows, undone).
TEST_F(WindowTest, ControlsColumnsAndTextsFollowTheDpi) {
  StoreFolders(2, 4410);
  const struct {
    int start, moved;
  } cases[] = {{144, 96}, {96, 120}};
  for (const auto& dpi : cases) {
    SCOPED_TRACE(::testing::Message() << dpi.start << " DPI");
    DpiForOneStart set(DWORD(dpi.start));
    TarvelProcess tarvel;
    const HWND w = tarvel.WaitForWindow();
    set.Restore();
    ASSERT_NE(w, nullptr);

    // The dialog's base units, from its client area of 435 x 364 units.
    RECT client{};
    GetClientRect(w, &client);
    const int baseX = (client.right * 4 + kDialogWidthUnits / 2) / kDialogWidthUnits;
    const int baseY = (client.bottom * 8 + kDialogHeightUnits / 2) / kDialogHeightUnits;
    EXPECT_NEAR(baseY, 13.0 * dpi.start / 96, 1.0) << "the font's height at this DPI";
    const auto table = MainControls();
    std::size_t i = 0;
    for (HWND c = GetWindow(w, GW_CHILD); c != nullptr && i < table.size(); c = GetWindow(c, GW_HWNDNEXT), ++i) {
      const ControlSpec& spec = table[i];
      SCOPED_TRACE(::testing::Message() << "control " << i << " \"" << spec.text << '"');
      const RECT got = PlacedIn(w, c);
      EXPECT_EQ(got.left, MulDiv(spec.x, baseX, 4));
      EXPECT_EQ(got.top, MulDiv(spec.y, baseY, 8));
      if (spec.kind == ControlKind::kLabel) {
        // Grown where the font runs wider than the layout was drawn for.
        EXPECT_GE(got.right - got.left, TextWidth(WindowText(c), dpi.start));
      } else if (spec.kind != ControlKind::kIcon && spec.kind != ControlKind::kComboBox) {
        EXPECT_EQ(got.right - got.left, MulDiv(spec.w, baseX, 4));
        EXPECT_EQ(got.bottom - got.top, MulDiv(spec.h, baseY, 8));
      }
    }
    EXPECT_EQ(i, table.size());

    const HWND list = tarvel.Item(kIdFileList);
    for (int c = 0; c < 12; ++c) {
      EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0), MulDiv(ColumnWidth(c), dpi.start, 96)) << c;
    }
    SendDpiChanged(w, tarvel.Id(), dpi.moved);
    for (int c = 0; c < 12; ++c) {
      EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0),
                MulDiv(MulDiv(ColumnWidth(c), dpi.start, 96), dpi.moved, dpi.start))
          << c;
    }
    Close(tarvel);
  }
}

}  // namespace tarvel
