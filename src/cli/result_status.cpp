/*
 * Maps a row's outcome to its status word and its summary group; a missing outcome means not
 * converted in both.
 */
#include "cli/result_status.h"

#include "texts/face_texts.h"

namespace tarvel::cli {

const char* StatusWord(std::optional<Outcome> outcome) {
  return outcome ? TextsOf(*outcome).word : "not_converted";
}

StatusGroup GroupOf(std::optional<Outcome> outcome) {
  if (!outcome) return StatusGroup::NotConverted;
  switch (*outcome) {
    case Outcome::Ok: return StatusGroup::Ok;
    case Outcome::SkippedExists:
    case Outcome::SkippedPlaying: return StatusGroup::Skipped;
    case Outcome::Aborted: return StatusGroup::Aborted;
    // Any outcome not named above counts as failed, including one added later.
    default: return StatusGroup::Failed;
  }
}

}  // namespace tarvel::cli
