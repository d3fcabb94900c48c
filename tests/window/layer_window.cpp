#include "layer_window.h"

#include <cmath>

namespace tarvel::testing {

LayerWindow::LayerWindow(std::uint64_t memoryBudget)
    : lane(StoreSettings{storeFolder.path(), memoryBudget}), window(face, storage, lane, audio) {
  face.list = &window.Rows();
  audio.endOfPlay = [this] { window.OnEndOfPlay(); };
}

void LayerWindow::Start(const Settings& settings) {
  SaveSettings(storage, settings);
  window.OnInitDialog();
}

std::vector<std::string> LayerWindow::Results() const {
  std::vector<std::string> results;
  for (const FileRow& row : window.Rows().rows) results.push_back(row.cells[kColResult]);
  return results;
}

Settings WithFolders(const std::filesystem::path& in, const std::filesystem::path& out) {
  Settings s;
  s.readPath = in.string();
  s.wrPath = out.string();
  return s;
}

void WriteMusic(const std::filesystem::path& path, double seconds, int seed) {
  const int frames = static_cast<int>(44100 * seconds);
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    const double v = 6000 * std::sin(2 * M_PI * (220 + 30 * seed) * t) +
                     2500 * std::sin(2 * M_PI * 3300 * t) * std::sin(2 * M_PI * 1.5 * t);
    samples.push_back(static_cast<std::int16_t>(v));
    samples.push_back(static_cast<std::int16_t>(v * 0.8));
  }
  std::filesystem::create_directories(path.parent_path());
  WriteFileBytes(path, MakeWav({}, samples));
}

void WriteEightBit(const std::filesystem::path& path) {
  WavSpec spec;
  spec.bitsPerSample = 8;
  std::filesystem::create_directories(path.parent_path());
  WriteFileBytes(path, MakeWav(spec, std::vector<std::int16_t>(4410, 0x4080)));
}

}  // namespace tarvel::testing
