#include "gui_fixture.h"

#include <QDir>
#include <QSettings>
#include <cstdlib>

#include "support/test_support.h"

namespace tarvel::testing {

std::optional<std::filesystem::path> FakePrompts::BrowseForFolder(
    QWidget*, const std::filesystem::path& initial) {
  browsedFrom.push_back(initial);
  if (answers.empty()) return std::nullopt;
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

void FakePrompts::Message(QWidget*, const QString& text, MessageIcon icon) {
  messages << text;
  icons.push_back(icon);
}

std::filesystem::path UsePrivateHome() {
  static const std::filesystem::path home = [] {
    const auto base = std::filesystem::temp_directory_path() /
                      ("tarvel-gui-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base / "config");
    std::filesystem::create_directories(base / "runtime");
    std::filesystem::permissions(base / "runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", base.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);
    ::setenv("TMPDIR", base.c_str(), 1);
    return base;
  }();
  return home;
}

void WriteWav(const std::filesystem::path& path, int frames) {
  std::filesystem::create_directories(path.parent_path());
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2, 100);
  WriteFileBytes(path, MakeWav(WavSpec{}, samples));
}

Window::Window(const QString& programName) : store(programName) {
  dlg = std::make_unique<MainDlg>(MainServices{store, prompts, jobs, result});
}

void ClearSettings(const QString& programName) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, "TARVEL", programName);
  s.clear();
  s.sync();
}

}  // namespace tarvel::testing
