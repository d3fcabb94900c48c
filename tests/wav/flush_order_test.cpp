// The order of the flushes around the rename that finishes an output. This
// test program defines fsync, renameat, renameat2 and linkat itself, so
// the writer's calls come here first: they are recorded, then passed to
// the kernel. A rename that no flush precedes could leave a short file
// under the final name after a power loss, and the next run would skip it
// as existing.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "wav/output_folder.h"
#include "wav/part_file.h"

namespace {

std::vector<std::string> g_events;
bool g_recording = false;
bool g_noReplaceUnsupported = false;  // as on a file system without it

void Record(const std::string& event) {
  if (g_recording) g_events.push_back(event);
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0) Record(S_ISDIR(info.st_mode) ? "flush folder" : "flush file");
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) __THROW {
  const int done = static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
  if (done == 0) Record(std::string("move to ") + to);
  return done;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) __THROW {
  if (g_noReplaceUnsupported && (flags & RENAME_NOREPLACE) != 0) {
    errno = EINVAL;
    return -1;
  }
  const int done = static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
  if (done == 0) Record(std::string("move to ") + to);
  return done;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) __THROW {
  const int done = static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
  if (done == 0) Record(std::string("move to ") + to);
  return done;
}

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

TEST(PartFile, FlushesTheFileBeforeItTakesItsNameAndTheFolderAfter) {
  struct Case {
    const char* what;
    bool replace;
    bool noReplaceUnsupported;
    bool targetThere;
    Placed placed;
    std::vector<std::string> events;
  };
  const std::vector<std::string> whole{"flush file", "move to a.wav", "flush folder"};
  const Case cases[] = {
      {"replacing", true, false, false, Placed::Done, whole},
      {"replacing an old output", true, false, true, Placed::Done, whole},
      {"not replacing", false, false, false, Placed::Done, whole},
      {"not replacing, by a link", false, true, false, Placed::Done, whole},
      {"name taken, by a link", false, true, true, Placed::TargetExists, {"flush file"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.targetThere) WriteFileBytes(dir / "a.wav", Bytes(3, 'o'));
    std::error_code ec;
    const OutputFolder folder = OutputFolder::Open(dir.path(), ec);
    ASSERT_FALSE(ec);
    PartFile part;
    ASSERT_TRUE(part.Create(folder, "a.wav"));
    ASSERT_EQ(part.Write("new", 3), 3u);
    g_events.clear();
    g_recording = true;
    g_noReplaceUnsupported = c.noReplaceUnsupported;
    const Placed placed = c.replace ? (part.Commit() ? Placed::Done : Placed::Failed) : part.CommitNew();
    g_recording = false;
    g_noReplaceUnsupported = false;
    EXPECT_EQ(placed, c.placed) << c.what;
    EXPECT_EQ(g_events, c.events) << c.what;
    const Bytes expected = c.placed == Placed::Done ? Bytes{'n', 'e', 'w'} : Bytes(3, 'o');
    EXPECT_EQ(ReadFileBytes(dir / "a.wav"), expected) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << c.what;
  }
}

}  // namespace
}  // namespace tarvel
