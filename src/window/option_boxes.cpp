/*
 * Keeps the option check boxes in step with their flags in the settings. A click flips the flag
 * and then sets the box from it, so a box that toggled itself cannot end up different.
 */
#include "window/option_boxes.h"

#include "window/face.h"
#include "window/settings.h"

namespace tarvel {

bool OptionBoxes::Handles(ControlId id) {
  return id == kIdOverWrite || id == kIdTone || id == kIdHizumiMode || id == kIdAutoRecover || id == kIdAutoPlay;
}

// The pointer leads into the settings themselves, so a write through it is the change. The ids
// here must match those in Handles, or a click would be claimed there and then dropped as null.
std::int8_t* OptionBoxes::Flag(ControlId id) {
  Settings& s = settings_;
  switch (id) {
    case kIdOverWrite: return &s.overWrite;
    case kIdTone: return &s.tone;
    case kIdHizumiMode: return &s.hizumiMode;
    case kIdAutoRecover: return &s.autoRecover;
    case kIdAutoPlay: return &s.autoPlay;
    default: return nullptr;
  }
}

void OptionBoxes::OnClicked(ControlId id) {
  std::int8_t* flag = Flag(id);
  if (!flag) return;
  *flag = *flag ? 0 : 1;
  if (id == kIdHizumiMode) controls_.SetEnabled(kIdLimitEdit, *flag != 0);
  controls_.SetChecked(id, *flag != 0);
}

void OptionBoxes::SetFromFlags() {
  const Settings& s = settings_;
  controls_.SetChecked(kIdOverWrite, s.overWrite != 0);
  controls_.SetChecked(kIdTone, s.tone != 0);
  controls_.SetChecked(kIdAutoRecover, s.autoRecover != 0);
  controls_.SetChecked(kIdAutoPlay, s.autoPlay != 0);
  controls_.SetChecked(kIdHizumiMode, s.hizumiMode != 0);
  // A set flag leaves the edit untouched, so this relies on the edit being enabled beforehand.
  if (!s.hizumiMode) controls_.SetEnabled(kIdLimitEdit, false);
  controls_.SetChecked(kIdInFolderPlay, s.infolderPlay != 0);
  controls_.SetChecked(kIdOutFolderPlay, s.outfolderPlay != 0);
  controls_.SetChecked(kIdConvPlay, s.convPlay != 0);
}

}  // namespace tarvel
