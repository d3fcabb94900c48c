#pragma once
// Which controls go on and off together: at start-up, around a batch run,
// and as the player's state asks (PlayerControls, from the transport).

#include <span>

#include "player/play_queue.h"
#include "window/control_ids.h"

namespace tarvel {

class ControlFace;

// Off from start-up until the folders are chosen (and the player knows
// what it may play).
inline constexpr ControlId kOffAtStart[] = {kIdStart, kIdAbort,   kIdPlayBack, kIdPlay,
                                            kIdPlayStop, kIdPlaySkip, kIdShuffle, kIdPlayPosition};

// The controls a run turns off at its start and on again at its end; Abort
// goes the other way.
inline constexpr ControlId kRunLocked[] = {kIdTone,      kIdHizumiMode, kIdAutoPlay,  kIdAutoRecover,
                                           kIdOverWrite, kIdTargetEdit, kIdStart,     kIdLimitEdit,
                                           kIdInputFolderButton, kIdOutputFolderButton};

// Off while a transport handler runs.
inline constexpr ControlId kTransportBusyOff[] = {kIdPlayBack, kIdPlaySkip, kIdPlay,
                                                  kIdPlayStop, kIdInputFolderButton, kIdOutputFolderButton};

// The five option boxes, each with a stored flag.
inline constexpr ControlId kOptionBoxes[] = {kIdOverWrite, kIdTone, kIdHizumiMode, kIdAutoRecover, kIdAutoPlay};
// The three boxes that choose what the player plays.
inline constexpr ControlId kPlaySourceBoxes[] = {kIdInFolderPlay, kIdOutFolderPlay, kIdConvPlay};

void SetEnabled(ControlFace& controls, std::span<const ControlId> ids, bool on);
// A run's start (`running`) or its end: the locked controls, and Abort.
void LockForRun(ControlFace& controls, bool running);
// The player's share of the controls.
void ShowPlayerControls(ControlFace& controls, const PlayerControls& states);

}  // namespace tarvel
