#pragma once
// The five option boxes: the flag is the state, the box is made to agree
// with it after every click. The limiter's box also enables the limit edit.

#include <cstdint>

#include "window/control_ids.h"

namespace tarvel {

class ControlFace;
struct Settings;

class OptionBoxes {
 public:
  OptionBoxes(Settings& settings, ControlFace& controls) : settings_(settings), controls_(controls) {}

  static bool Handles(ControlId id);
  void OnClicked(ControlId id);
  // Start-up: every box (the play-source boxes too) from its flag, and the
  // limit edit from the limiter's flag.
  void SetFromFlags();

 private:
  std::int8_t* Flag(ControlId id);

  Settings& settings_;
  ControlFace& controls_;
};

}  // namespace tarvel
