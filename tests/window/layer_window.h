#pragma once
// The window layer over a fake face, built the way the program builds it,
// and small input trees for it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "convert/conversion_lane.h"
#include "fake_face.h"
#include "jobs/job_state.h"
#include "player/transport.h"
#include "support/test_support.h"
#include "window/main_window.h"

namespace tarvel::testing {

// The window with its face, settings, lane and sound. Its store keeps its
// temporary files in `storeFolder`, in files beyond `memoryBudget`.
struct LayerWindow {
  explicit LayerWindow(std::uint64_t memoryBudget = std::uint64_t{1} << 30);

  // Stores `settings` (the folders among them), then starts the window.
  void Start(const Settings& settings);
  const std::string& Status(ControlId id) { return window.Texts().Status(id); }
  std::vector<std::string> Results() const;

  FakeFace face;
  MapStorage storage;
  TempDir storeFolder;
  ConversionLane lane;
  SilentOutput audio{face};
  MainWindow window;
};

// Settings with these two folders.
Settings WithFolders(const std::filesystem::path& in, const std::filesystem::path& out);

}  // namespace tarvel::testing
