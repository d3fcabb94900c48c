#include "win32/main_app.h"

#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "convert/conversion_lane.h"
#include "texts/face_texts.h"
#include "wav/memory_limit.h"
#include "wav/temp_folder.h"
#include "win32/instance_mutex.h"
#include "win32/main_face.h"
#include "win32/registry_settings.h"
#include "win32/wave_out_output.h"
#include "win32/wide_text.h"
#include "window/main_window.h"

namespace tarvel::win32 {
namespace {

constexpr const char* kStoreFolderPrefix = "tarvel-";

// The store's temporary folder of this window, under the user's temporary
// folder, made after the folders of crashed windows were removed; nothing
// when none can be made.
std::optional<TempFolder> WindowStoreFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return std::nullopt;
  CollectLeftoverTempFolders(base, kStoreFolderPrefix);
  return TempFolder::MakeUnique(base, kStoreFolderPrefix);
}

// The store's memory budget: TARVEL_MEMORY_LIMIT where it is a size, else
// the machine's; a value that is not a size is named, and passed over.
std::uint64_t WindowMemoryBudget() {
  const BudgetChoice choice = ChooseMemoryBudget(std::nullopt, std::getenv(kMemoryLimitVariable), MachineMemoryBudget());
  if (choice.badVariable) {
    MessageBoxW(nullptr, Widen(WindowText(Notice::BadMemoryLimit)).c_str(), ProgramName().c_str(),
                MB_OK | MB_ICONWARNING);
  }
  return choice.bytes;
}

}  // namespace

int MainApp::InitInstance() {
  InstanceMutex instance;
  if (!instance.Take()) {
    MessageBoxW(nullptr, kSecondInstanceText, ProgramName().c_str(), MB_OK | MB_ICONERROR);
    return 0;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The shell's folder picker wants OLE on this thread.
  const HRESULT ole = OleInitialize(nullptr);

  RegistrySettings settings(ProgramName());
  const std::optional<TempFolder> storeFolder = WindowStoreFolder();
  const std::uint64_t memoryBudget = WindowMemoryBudget();
  {
    // Where no folder can be made, the current folder serves.
    const std::filesystem::path folder = storeFolder ? storeFolder->Path() : std::filesystem::path(".");
    auto lane = std::make_unique<ConversionLane>(StoreSettings{folder, memoryBudget});
    MainFace face(instance_);
    WaveOutOutput audio([&face] { PostMessageW(face.Dialog(), kEndOfPlayMessage, 0, 0); });
    MainWindow window(face, settings, *lane, audio);
    face.Run(window);
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  instance.Release();
  return 0;
}

}  // namespace tarvel::win32
