#pragma once
// The player in the window: it owns the sound output, the playback device
// and the transport, routes the player's buttons, boxes, slider and the
// list's double click to the transport, and shows what the transport asks
// for (the PlayerWindow side). The end of a play arrives from the sound
// thread as a queued call on the UI thread.

#include <QObject>
#include <functional>
#include <memory>

#include "player/playback_device.h"
#include "player/player_window.h"
#include "player/transport.h"

namespace tarvel {

class MainDlg;

// Makes the sound output; `postEndOfPlay` may be called from any thread.
using AudioFactory = std::function<std::unique_ptr<AudioOutput>(std::function<void()> postEndOfPlay)>;

class PlayerPanel final : public QObject, public PlayerWindow {
  Q_OBJECT
 public:
  // Without a factory the sound goes through SDL.
  PlayerPanel(MainDlg& dlg, const AudioFactory& makeAudio);
  ~PlayerPanel() override;

  Transport& Player() { return transport_; }
  // SelectPlaySource over the window's stored play boxes.
  void SelectPlaySource();
  // A click on 1019, 1020 or 1030: toggles its setting, then the source.
  void OnPlaySourceBox(int id);

  // PlayerWindow
  void PumpOne() override;
  void ShowControls(const PlayerControls& controls) override;
  void DisableTransportButtons() override;
  void DisableSlider() override;
  void EnableList(bool on) override;
  void ShowPlayChoice(const PlayChoice& choice) override;
  void SelectPlayRow(int row) override;
  void ClearPlayRow(int row) override;
  int FirstSelectedRow() const override;
  void RowImagesChanged(int row) override;
  void SetPlayText(const std::string& text) override;
  void SetPlayState(const std::string& text) override;
  void SetSlider(int value) override;
  void UpdateData() override;

 private:
  void Connect();

  MainDlg& dlg_;
  std::unique_ptr<AudioOutput> output_;
  PlaybackDevice device_;
  Transport transport_;
};

}  // namespace tarvel
