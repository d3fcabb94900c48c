#pragma once
// The five option boxes: the flag is the state, the box is made to agree
// with it after every click. The limiter's box also enables the limit edit.

#include <array>
#include <cstdint>

namespace tarvel {

class MainDlg;

class OptionBoxes {
 public:
  explicit OptionBoxes(MainDlg& dlg) : dlg_(dlg) {}

  static const std::array<int, 5>& Ids();  // 1017, 1018, 1021, 1027, 1029

  void OnClicked(int id);
  // Start-up: every box (the play-source boxes too) from its flag, and the
  // limit edit from the limiter's flag.
  void SetFromFlags();

 private:
  std::int8_t* Flag(int id);

  MainDlg& dlg_;
};

}  // namespace tarvel
