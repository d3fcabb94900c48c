#pragma once
// The controls of the main window: id, kind, text, place and size in dialog
// units, in the order the window creates them, and the list's column
// widths. Every face builds its controls from it.

#include <span>

#include "window/control_ids.h"

namespace tarvel {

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

// The file list's column widths in pixels, column by column.
int ColumnWidth(int column);

}  // namespace tarvel
