/*
 * Wires the fake face and silent output to a real window, then starts it from stored settings.
 */
#include "layer_window.h"


#include "filelist/row_cells.h"
#include "texts/face_texts.h"

namespace tarvel::testing {

LayerWindow::LayerWindow(std::uint64_t memoryBudget)
    : lane(StoreSettings{storeFolder.path(), memoryBudget}), window(face, storage, lane, audio) {
  // The face checks row numbers against the window's own rows, so selections follow the list's
  // current size without a copy to refresh.
  face.list = &window.Rows();
  audio.endOfPlay = [this] { window.OnEndOfPlay(); };
}

void LayerWindow::Start(const Settings& settings) {
  SaveSettings(storage, settings);
  window.OnInitDialog();
}

std::vector<std::string> LayerWindow::Results() const {
  std::vector<std::string> results;
  for (const FileRow& row : window.Rows().rows) results.push_back(CellText(row, kColResult, &WindowText));
  return results;
}

Settings WithFolders(const std::filesystem::path& in, const std::filesystem::path& out) {
  Settings s;
  s.readPath = in.string();
  s.wrPath = out.string();
  return s;
}

}  // namespace tarvel::testing
