#pragma once
// The two folder buttons: choose (or, at start-up, restore) the input
// folder and rebuild the list from it, or choose the output folder and
// refresh the output times. The two folders must differ, and neither may
// lie inside the other (after resolving links).

#include <filesystem>
#include <string>

namespace tarvel {

class MainDlg;

class FolderActions {
 public:
  explicit FolderActions(MainDlg& dlg) : dlg_(dlg) {}

  void OnInputFolder();   // button 1002
  void OnOutputFolder();  // button 1005

 private:
  // Asks the browser unless restoring; true when a folder is to be taken.
  bool Choose(const std::string& savedFolder);
  void RebuildList(const std::filesystem::path& folder, bool restoring);
  void EnableAfter(bool stopPlayer);

  MainDlg& dlg_;
  std::filesystem::path chosenFolder_;  // kept from one choice to the next
};

}  // namespace tarvel
