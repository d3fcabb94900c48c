#pragma once
// The two folder buttons: choose (or, at start-up, restore) the input
// folder and rebuild the list from it, or choose the output folder and
// refresh the output times. The two folders must differ, and neither may
// lie inside the other (after resolving links).

#include <filesystem>
#include <string>

namespace tarvel {

class BusyFace;
class ControlFace;
class ListFace;
class PlayerPanel;
class PromptFace;
class WindowTexts;
struct FileList;
struct Settings;

// What the folder actions work on and show through.
struct FolderActionParts {
  FileList& list;
  Settings& settings;
  PlayerPanel& player;
  WindowTexts& texts;
  ControlFace& controls;
  ListFace& rows;
  PromptFace& prompts;
  BusyFace& busy;
};

class FolderActions {
 public:
  explicit FolderActions(const FolderActionParts& parts) : p_(parts) {}

  // Button 1002, or with `restoring` the saved input folder at start-up
  // (no chooser, no message, the setting left as it is).
  void OnInputFolder(bool restoring);
  // Button 1005, or the saved output folder likewise.
  void OnOutputFolder(bool restoring);

 private:
  // Asks the chooser unless restoring; true when a folder is to be taken.
  bool Choose(const std::string& savedFolder, bool restoring);
  void RebuildList(const std::filesystem::path& folder, bool restoring);
  void EnableAfter(bool stopPlayer);

  FolderActionParts p_;
  std::filesystem::path chosenFolder_;  // kept from one choice to the next
};

}  // namespace tarvel
