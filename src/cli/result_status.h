#pragma once
// How tarvel-batch counts and names a row's outcome: the report's status
// word (face_texts.h holds one per outcome; a row without one was not
// converted) and the group the summary counts it in.

#include <optional>

#include "jobs/outcome.h"

namespace tarvel::cli {

enum class StatusGroup { Ok, Skipped, Failed, Aborted, NotConverted };

// "not_converted" for a row the run ended before.
const char* StatusWord(std::optional<Outcome> outcome);
StatusGroup GroupOf(std::optional<Outcome> outcome);

}  // namespace tarvel::cli
