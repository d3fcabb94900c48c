#pragma once
// The controls of the main window: id, kind, text, place and size in dialog
// units, in the order the window creates them.

#include <span>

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
  kIdLabel = -1,            // labels and the arrow icon have no id of their own
};

enum class ControlKind {
  kPushButton,
  kDefaultPushButton,  // the one Enter clicks while it is enabled
  kLabel,
  kStatic,
  kRightStatic,
  kCheckBox,
  kGroupBox,
  kEdit,
  kMultiLineEdit,
  kProgressBar,
  kGraphFrame,
  kIcon,
  kComboBox,
  kListView,
  kTrackBar,
};

struct ControlSpec {
  int id;
  ControlKind kind;
  const char* text;  // UTF-8; for push buttons only their name, never shown
  int x, y, w, h;    // dialog units
  int icon;          // icon resource number, 0 for none
  bool hidden;
};

inline constexpr int kDialogWidthUnits = 435;
inline constexpr int kDialogHeightUnits = 364;

std::span<const ControlSpec> MainControls();

// The widest text an edit holds in its canonical form ("%.1f" of 60..99,
// "%.3f" of 0..20), which it must show whole; empty for other controls.
const char* WidestText(int id);

}  // namespace tarvel
