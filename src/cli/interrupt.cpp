/*
 * Does the at-once cleanup that both platforms share, with files removed before folders because
 * only an emptied folder can go.
 */
#include "cli/interrupt.h"

#include "platform/files.h"
#include "platform/terminal.h"

namespace tarvel::cli {

void InterruptWatch::RemoveEverything() {
  partFiles_.RemoveAll();
  for (const auto& file : files_) platform::RemoveFile(file);
  for (const auto& folder : folders_) platform::RemoveEmptyFolder(folder);
  platform::WriteToErrorAtOnce(stoppedMessage_);
}

}  // namespace tarvel::cli
