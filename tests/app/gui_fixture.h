#pragma once
// Shared pieces of the window tests: answered prompts, a private settings
// folder, small WAV trees, and a main window built the way the program
// builds it.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/main_dlg.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "convert/conversion_lane.h"
#include "jobs/job_state.h"
#include "player/playback_device.h"
#include "player/transport.h"
#include "support/test_support.h"
#include "window/list_controller.h"
#include "window/player_panel.h"

namespace tarvel::testing {

class FakePrompts final : public Prompts {
 public:
  // Each browse takes the next answer; nothing queued means "cancelled".
  std::deque<std::optional<std::filesystem::path>> answers;
  std::vector<std::filesystem::path> browsedFrom;
  QStringList messages;
  std::vector<MessageIcon> icons;
  QStringList questions;
  bool answerOk = true;
  // Called with each message as it is shown (the window still up behind it).
  std::function<void(const QString&)> onMessage;

  std::optional<std::filesystem::path> BrowseForFolder(QWidget*,
                                                       const std::filesystem::path& initial) override;
  void Message(QWidget*, const QString& text, MessageIcon icon) override;
  bool AskOkCancel(QWidget*, const QString& text) override;
};

// Points HOME, XDG_CONFIG_HOME and TMPDIR at a fresh folder for the whole
// process, before the application object exists.
std::filesystem::path UsePrivateHome();

// Writes a short 16-bit stereo WAV file (and its folders); its samples are
// never silent.
void WriteWav(const std::filesystem::path& path, int frames = 441);

// Points SDL at its disk driver (written as fast as it goes, into a file
// in `home`), so the window plays without a sound card.
void UseDiskAudio(const std::filesystem::path& home);

// What the window's player opened and from where.
struct PlayLog {
  std::vector<std::filesystem::path> opened;
  std::vector<std::uint32_t> startedAt;
};

// The window's own SDL output, recording into a PlayLog.
class RecordingOutput final : public AudioOutput {
 public:
  RecordingOutput(std::unique_ptr<AudioOutput> output, PlayLog& log) : output_(std::move(output)), log_(log) {}
  int Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) override;
  int Play(std::uint32_t fromMs) override;
  int Stop() override { return output_->Stop(); }
  void Close() override { output_->Close(); }
  std::uint32_t PositionMs() const override { return output_->PositionMs(); }

 private:
  std::unique_ptr<AudioOutput> output_;
  PlayLog& log_;
};

// A main window with its own services and settings name. Its store keeps
// its temporary files in `storeFolder`, in files beyond `memoryBudget`.
struct Window {
  explicit Window(const QString& programName, std::uint64_t memoryBudget = 1u << 30);
  SettingsStore store;
  FakePrompts prompts;
  TempDir storeFolder;
  ConversionLane lane;
  PlayLog played;
  std::unique_ptr<MainDlg> dlg;
};

// Removes the stored settings of a program name.
void ClearSettings(const QString& programName);

}  // namespace tarvel::testing
