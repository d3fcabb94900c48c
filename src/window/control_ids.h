#pragma once
// The ids of the main window's controls, as the dialog template numbers
// them. The layer names controls by these ids; each face maps them to its
// own widgets.

namespace tarvel {

enum ControlId : int {
  kIdOk = 1,
  kIdAbort = 2,
  kIdFileProgress = 1000,
  kIdStart = 1001,
  kIdInputFolderButton = 1002,
  kIdFileList = 1004,
  kIdOutputFolderButton = 1005,
  kIdGraphBefore = 1010,
  kIdTotalProgress = 1011,
  kIdTargetEdit = 1012,
  kIdLimitEdit = 1015,
  kIdGraphAfter = 1016,
  kIdOverWrite = 1017,
  kIdTone = 1018,
  kIdInFolderPlay = 1019,
  kIdOutFolderPlay = 1020,
  kIdHizumiMode = 1021,
  kIdPlayCombo = 1022,
  kIdPlayStop = 1023,
  kIdPlay = 1024,
  kIdPlaySkip = 1025,
  kIdPlayBack = 1026,
  kIdAutoRecover = 1027,
  kIdShuffle = 1028,
  kIdAutoPlay = 1029,
  kIdConvPlay = 1030,
  kIdInputFolderText = 1035,
  kIdOutputFolderText = 1036,
  kIdFileName = 1037,       // first of the six status statics 1037..1042
  kIdRowCounter = 1038,
  kIdGraphFileName = 1039,
  kIdActivity = 1040,
  kIdPlayerText = 1041,
  kIdPlayerState = 1042,
  kIdPlayPosition = 1043,
  kIdHiddenEdit = 1044,
  // The checkable menu item "音量を揃えて比較" beside the About item (the
  // system menu, or the window's context menu where there is none).
  kIdMatchPlayItem = 17,
  kIdLabel = -1,            // labels and the arrow icon have no id of their own
};

}  // namespace tarvel
