#pragma once
// Helpers shared by the tests: a scratch folder that cleans up after itself,
// and builders for small WAV files made in code.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvel::testing {

// A fresh folder under the system temp folder, removed with its contents
// (RemoveTree).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Removes a folder and everything in it, however deep and whatever its
// permissions; links are removed, never followed.
void RemoveTree(const std::filesystem::path& path);

// `path` as every call takes it, however long, and whatever its names:
// on Windows the \\?\ form (past MAX_PATH; "sub." not trimmed to "sub"),
// elsewhere the path itself.
std::filesystem::path ExactPath(const std::filesystem::path& path);
// Makes every missing folder along `folder`, through ExactPath.
void MakeFoldersExactly(const std::filesystem::path& folder);

// Makes a chain of folders below `root` (which exists) longer than a path
// the system opens, with an empty file `fileName` at its end. Returns the
// chain relative to `root`.
std::filesystem::path MakeTooDeepFolder(const std::filesystem::path& root, const std::string& fileName);

// Why this build makes no symbolic links (for GTEST_SKIP), or nullptr:
// MinGW's std::filesystem has none to make (ENOSYS).
const char* NoLinksHere();

// True when this Windows program runs under Wine, whose file semantics
// differ from Windows's in places (a file marked for deletion can still be
// renamed; a folder above an open one can be moved).
bool UnderWine();

// Sets or removes a variable of this process's environment.
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// The id of a process that has just ended (a child that exited at once).
long DeadPid();

// A tmpfs of `bytes` mounted on `folder` (made when missing) for the
// object's life, for runs short of temporary space. Mounting needs root;
// where it fails, Mounted() is false and Why() says why, for GTEST_SKIP.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& folder, std::uint64_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Appends little-endian values or a four-character id.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutId(std::vector<std::uint8_t>& out, const char (&id)[5]);

// A canonical RIFF/WAVE file: 16-byte "fmt " chunk, then "data".
struct WavSpec {
  std::uint16_t formatTag = 1;
  std::uint16_t channels = 2;
  std::uint32_t sampleRate = 44100;
  std::uint16_t bitsPerSample = 16;
};
std::vector<std::uint8_t> MakeWav(const WavSpec& spec, const std::vector<std::int16_t>& samples);
// Two tones and a slow swell; `seconds` long, stereo, its folders made.
void WriteMusic(const std::filesystem::path& path, double seconds, int seed);
// An 8-bit file, its folders made: the reader refuses it.
void WriteEightBit(const std::filesystem::path& path);

}  // namespace tarvel::testing
