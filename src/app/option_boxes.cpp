/*
 * Keeps the stored option flags and their check boxes in step. A click finds the flag by control
 * id, flips it in the settings and writes the result to the box; start-up copies flags to boxes
 * and changes none.
 */
#include "app/option_boxes.h"

#include <QAbstractButton>

#include "app/control_table.h"
#include "app/main_dlg.h"

namespace tarvel {
namespace {

void SetBox(MainDlg& dlg, int id, std::int8_t flag) {
  // setChecked does not emit clicked, so setting a box from code is not taken for a click.
  if (auto* box = qobject_cast<QAbstractButton*>(dlg.Control(id))) box->setChecked(flag != 0);
}

}  // namespace

const std::array<int, 5>& OptionBoxes::Ids() {
  static const std::array<int, 5> ids{kIdOverWrite, kIdTone, kIdHizumiMode, kIdAutoRecover,
                                      kIdAutoPlay};
  return ids;
}

std::int8_t* OptionBoxes::Flag(int id) {
  Settings& s = dlg_.SettingsRef();
  switch (id) {
    case kIdOverWrite: return &s.overWrite;
    case kIdTone: return &s.tone;
    case kIdHizumiMode: return &s.hizumiMode;
    case kIdAutoRecover: return &s.autoRecover;
    case kIdAutoPlay: return &s.autoPlay;
    default: return nullptr;
  }
}

void OptionBoxes::OnClicked(int id) {
  std::int8_t* flag = Flag(id);
  if (!flag) return;
  *flag = *flag ? 0 : 1;
  if (id == kIdHizumiMode) dlg_.Enable(kIdLimitEdit, *flag != 0);
  SetBox(dlg_, id, *flag);
}

void OptionBoxes::SetFromFlags() {
  const Settings& s = dlg_.SettingsRef();
  SetBox(dlg_, kIdOverWrite, s.overWrite);
  SetBox(dlg_, kIdTone, s.tone);
  SetBox(dlg_, kIdAutoRecover, s.autoRecover);
  SetBox(dlg_, kIdAutoPlay, s.autoPlay);
  SetBox(dlg_, kIdHizumiMode, s.hizumiMode);
  // Only an off flag touches the edit here; an on flag leaves its enabled state as it was.
  if (!s.hizumiMode) dlg_.Enable(kIdLimitEdit, false);
  SetBox(dlg_, kIdInFolderPlay, s.infolderPlay);
  SetBox(dlg_, kIdOutFolderPlay, s.outfolderPlay);
  SetBox(dlg_, kIdConvPlay, s.convPlay);
}

}  // namespace tarvel
