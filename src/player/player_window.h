#pragma once
// What the transport needs from the window: pumping, the controls, the list
// selection and repaint, the two player texts and the slider. The window
// implements it; tests implement it with a recorder.
//
// Every call on the UI thread. Texts are UTF-8.

#include <string>

#include "player/play_queue.h"

namespace tarvel {

class PlayerWindow {
 public:
  virtual ~PlayerWindow() = default;

  // Handles the events that are pending (the end-of-play notification and
  // the media keys among them); never waits.
  virtual void PumpOne() = 0;

  virtual void ShowControls(const PlayerControls& controls) = 0;
  // Back, skip, play, stop and the two folder buttons, while a transport
  // handler runs.
  virtual void DisableTransportButtons() = 0;
  virtual void DisableSlider() = 0;
  virtual void EnableList(bool on) = 0;
  // The check marks of the three play boxes.
  virtual void ShowPlayChoice(const PlayChoice& choice) = 0;

  // Selects and focuses `row` (other selected rows stay selected) and
  // scrolls it wholly into view.
  virtual void SelectPlayRow(int row) = 0;
  // Takes selection and focus from `row`.
  virtual void ClearPlayRow(int row) = 0;
  // The first selected row from the top, or -1.
  virtual int FirstSelectedRow() const = 0;
  // The images of `row` changed.
  virtual void RowImagesChanged(int row) = 0;

  // Static 1041 (the file name) and static 1042 ("再生中" or nothing);
  // shown by the next UpdateData.
  virtual void SetPlayText(const std::string& text) = 0;
  virtual void SetPlayState(const std::string& text) = 0;
  virtual void SetSlider(int value) = 0;
  // Writes the window's texts to its controls.
  virtual void UpdateData() = 0;
};

}  // namespace tarvel
