// Windows's side of wav_test_util.h: handles stand for descriptors; there
// is no fork, so the tests of process limits skip.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>

#include "wav_test_util.h"

namespace tarvel::testing {

int OpenFdCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

std::vector<std::uint8_t> ReadBytesAt(const std::filesystem::path& path, std::uint64_t offset,
                                      std::size_t length) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<std::uint8_t> out(length);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

bool CanRunInChild() { return false; }

std::string RunInChild(const std::function<std::string()>&) { return "no fork on Windows"; }

void LimitFileSize(std::uint64_t) {}

void LimitAddressSpaceGrowth(std::uint64_t) {}

}  // namespace tarvel::testing
