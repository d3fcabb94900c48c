#pragma once
// What the window's other parts ask of the player: stop it, choose the play
// source, reset the queue, and set the enabled state of the player's and the
// list's controls. IdlePlayer stands in until the real transport is built:
// it never plays, so its queue has no playable position.

#include <cstdint>

namespace tarvel {

class MainDlg;
struct JobState;

class PlayerSeam {
 public:
  virtual ~PlayerSeam() = default;
  virtual void OnBnClickedPlaystop() = 0;
  virtual void SelectPlaySource() = 0;
  // Play_num_updwn(0, PlaySource, 1): the enabled state of every player
  // control, the folder buttons and Shuffle.
  virtual void UpdateControls() = 0;
  // ConvertedFirst = 0, ConvertedLast = -1 and, when asked, PlayRow = 0.
  virtual void ResetQueue(bool playRowToo) = 0;
  // A click on one of the play-source boxes 1019, 1020, 1030.
  virtual void OnPlaySourceBox(int id) = 0;
  virtual bool ContinuousPlay() const = 0;
  virtual bool TransportBusy() const = 0;
};

class IdlePlayer final : public PlayerSeam {
 public:
  IdlePlayer(MainDlg& dlg, const JobState& state) : dlg_(dlg), state_(state) {}

  void OnBnClickedPlaystop() override {}
  void SelectPlaySource() override {}
  void UpdateControls() override;
  void ResetQueue(bool playRowToo) override;
  void OnPlaySourceBox(int id) override;
  bool ContinuousPlay() const override { return false; }
  bool TransportBusy() const override { return false; }

  int PlayRow() const { return playRow_; }
  int ConvertedFirst() const { return convertedFirst_; }
  int ConvertedLast() const { return convertedLast_; }

 private:
  MainDlg& dlg_;
  const JobState& state_;
  int playRow_ = 0;
  int convertedFirst_ = 0;
  int convertedLast_ = -1;
};

}  // namespace tarvel
