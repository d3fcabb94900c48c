#pragma once
// The player in the window: the playback device and the transport over the
// face's sound output, the player's buttons, boxes, slider, media keys and
// the list's double click routed to the transport, and what the transport
// asks to be shown (the PlayerWindow side).

#include "player/playback_device.h"
#include "player/player_window.h"
#include "player/transport.h"
#include "window/control_ids.h"

namespace tarvel {

class ControlFace;
class ListFace;
class PumpFace;
class WindowTexts;
enum class MediaKey;
struct Settings;

class PlayerPanel final : public PlayerWindow {
 public:
  // `output` reports the end of a play to the face, which hands it to
  // Player().OnMciNotify() on the UI thread; it outlives the panel.
  PlayerPanel(FileList& list, const JobState& jobs, AudioOutput& output, Settings& settings,
              ControlFace& controls, ListFace& rows, PumpFace& pump, WindowTexts& texts);

  Transport& Player() { return transport_; }
  const Transport& Player() const { return transport_; }

  static bool HandlesButton(ControlId id);  // play, stop, skip, back
  void OnButton(ControlId id);
  // A click on 1019, 1020 or 1030: toggles its setting, then the source.
  void OnPlaySourceBox(ControlId id);
  // SelectPlaySource over the stored play boxes.
  void SelectPlaySource();
  // Next, stop and previous reach skip, stop and back, also while those
  // buttons are off, unless a transport handler is running or an earlier
  // key's command is still being handled (its handler pumps events).
  void OnMediaKey(MediaKey key);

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
  Settings& settings_;
  ControlFace& controls_;
  ListFace& rows_;
  PumpFace& pump_;
  WindowTexts& texts_;
  PlaybackDevice device_;
  Transport transport_;
  bool mediaKeyGuard_ = false;
};

}  // namespace tarvel
