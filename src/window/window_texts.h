#pragma once
// The texts the window shows from memory: the target and limit edits, the
// two folder statics and the six status statics (file name, row counter,
// graph caption, activity, player text, player state). Handlers change the
// texts in memory; Show() writes them all to the controls (what the
// dialog's data exchange did towards the controls). The edits come back
// through WindowEvents::OnEditChanged as the user types; the folder statics
// are never read back, so a path's bytes never pass through a display text.

#include <array>
#include <string>

#include "window/control_ids.h"

namespace tarvel {

class ControlFace;
struct FileList;
struct Settings;

class WindowTexts {
 public:
  static constexpr int kStatusCount = 6;  // statics kIdFileName .. kIdPlayerState

  WindowTexts(const Settings& settings, const FileList& list, ControlFace& controls)
      : settings_(settings), list_(list), controls_(controls) {}

  // `id` is one of the six status statics.
  const std::string& Status(ControlId id) const;
  void SetStatus(ControlId id, std::string text);

  void Show();

 private:
  const Settings& settings_;
  const FileList& list_;
  ControlFace& controls_;
  std::array<std::string, kStatusCount> status_;
};

}  // namespace tarvel
