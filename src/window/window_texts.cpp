/*
 * Holds the status texts in an array indexed by distance from kIdFileName, so those ids must be
 * consecutive, and copies them to the controls in Show().
 */
#include "window/window_texts.h"

#include "filelist/file_row.h"
#include "window/face.h"
#include "window/settings.h"

namespace tarvel {

// An id outside the six makes at() throw std::out_of_range.
const std::string& WindowTexts::Status(ControlId id) const { return status_.at(id - kIdFileName); }

void WindowTexts::SetStatus(ControlId id, std::string text) { status_.at(id - kIdFileName) = std::move(text); }

void WindowTexts::Show() {
  controls_.SetText(kIdTargetEdit, settings_.targetText);
  controls_.SetText(kIdLimitEdit, settings_.limitText);
  controls_.SetPathText(kIdInputFolderText, list_.inputFolder);
  controls_.SetPathText(kIdOutputFolderText, list_.outputFolder);
  for (int i = 0; i < kStatusCount; ++i) controls_.SetText(static_cast<ControlId>(kIdFileName + i), status_[i]);
}

}  // namespace tarvel
