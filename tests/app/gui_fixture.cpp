/*
 * Builds the surroundings the window tests run in. UsePrivateHome() redirects the environment of
 * the process, so it has to run before anything reads those paths; UseDiskAudio() likewise comes
 * before SDL opens its audio device. Window then joins the services to a MainDlg, and the sound
 * passes through RecordingOutput, which fills `played` on its way to the SDL output.
 */
#include "gui_fixture.h"

#include <QDir>
#include <QSettings>
#include <cstdlib>

#include "player/sdl_output.h"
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
  // Runs after text and icon are stored, so a callback can already read both.
  if (onMessage) onMessage(text);
}

bool FakePrompts::AskOkCancel(QWidget*, const QString& text) {
  questions << text;
  return answerOk;
}

std::filesystem::path UsePrivateHome() {
  // The static makes the set-up run once per process; the pid in the name keeps test programs
  // running side by side apart.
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
  // Two interleaved samples per frame: 441 frames give 882 samples, with values from 100 to 1099.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(100 + i % 1000);
  WriteFileBytes(path, MakeWav(WavSpec{}, samples));
}

void UseDiskAudio(const std::filesystem::path& home) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", (home / "device.raw").c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
}

int RecordingOutput::Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) {
  log_.opened.push_back(path);
  return output_->Open(path, gain, lengthMs);
}

int RecordingOutput::Play(std::uint32_t fromMs) {
  const int code = output_->Play(fromMs);
  // A start that fails leaves no entry, so `startedAt` lists successful starts only.
  if (code == 0) log_.startedAt.push_back(fromMs);
  return code;
}

Window::Window(const QString& programName, std::uint64_t memoryBudget)
    : store(programName), lane(StoreSettings{storeFolder.path(), memoryBudget}) {
  AudioFactory audio = [this](std::function<void()> post) {
    return std::make_unique<RecordingOutput>(std::make_unique<SdlOutput>(std::move(post)), played);
  };
  // The factory holds `this`, so the Window must stay at its address while `dlg` lives.
  dlg = std::make_unique<MainDlg>(MainServices{store, prompts, lane, audio});
}

void ClearSettings(const QString& programName) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, "TARVEL", programName);
  s.clear();
  s.sync();
}

}  // namespace tarvel::testing
