#pragma once
// Start-up: the single instance "TARVEL", the fonts and translations, the
// settings root, then the main window run modally. When it ends the program
// ends.

#include <QLockFile>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "wav/temp_folder.h"

namespace tarvel {

class Prompts;

// A lock named "TARVEL" in `folder`. A lock left by a crashed run
// (its process is gone) is taken over.
class InstanceLock {
 public:
  explicit InstanceLock(const QString& folder);
  bool TryTake();
  void Release();

 private:
  QLockFile lock_;
};

// The user's own runtime folder: a lock in the shared temp folder would
// keep every other user from starting, and anyone could plant it.
QString InstanceLockFolder();

class MainApp {
 public:
  explicit MainApp(Prompts& prompts);
  ~MainApp();

  // Runs the program; returns the process exit code (0 also when a second
  // instance ends after its message).
  int InitInstance();

 private:
  Prompts& prompts_;
};

// The store's temporary folder of this window (see wav/temp_folder.h),
// made after the folders of crashed windows were removed; nothing when
// none can be made.
std::optional<TempFolder> WindowStoreFolder();

// The store's memory budget: TARVEL_MEMORY_LIMIT where it is a size, else
// the machine's; a value that is not a size is named in a warning, and the
// machine's budget is used.
std::uint64_t WindowMemoryBudget(Prompts& prompts);

// Japanese texts of Qt's own buttons and dialogs, where installed.
void InstallJapaneseTranslation();

}  // namespace tarvel
