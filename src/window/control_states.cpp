/*
 * Turns groups of controls on and off through the face, keeping no state of its own.
 */
#include "window/control_states.h"

#include <utility>

#include "window/face.h"

namespace tarvel {

void SetEnabled(ControlFace& controls, std::span<const ControlId> ids, bool on) {
  for (ControlId id : ids) controls.SetEnabled(id, on);
}

void LockForRun(ControlFace& controls, bool running) {
  // Start is among the locked controls, so Start and Abort are set to opposite states here.
  SetEnabled(controls, kRunLocked, !running);
  controls.SetEnabled(kIdAbort, running);
}

void ShowPlayerControls(ControlFace& controls, const PlayerControls& c) {
  // The two folder buttons are also in kRunLocked, so between this function and LockForRun the
  // later call decides their state.
  const std::pair<ControlId, bool> states[] = {
      {kIdShuffle, c.shuffle},         {kIdInputFolderButton, c.inputFolder},
      {kIdOutputFolderButton, c.outputFolder}, {kIdInFolderPlay, c.inFolderBox},
      {kIdOutFolderPlay, c.outFolderBox},      {kIdConvPlay, c.convBox},
      {kIdPlayPosition, c.slider},     {kIdPlayStop, c.stop},
      {kIdPlayBack, c.back},           {kIdPlaySkip, c.skip},
      {kIdPlay, c.play},
  };
  for (const auto& [id, on] : states) controls.SetEnabled(id, on);
}

}  // namespace tarvel
