#pragma once
// Outcomes and result codes in test messages and gtest's failure output.

#include <ostream>

#include "jobs/job_state.h"
#include "jobs/outcome.h"
#include "texts/face_texts.h"

namespace tarvel {

// The report's word.
inline std::ostream& operator<<(std::ostream& out, Outcome outcome) { return out << TextsOf(outcome).word; }

inline std::ostream& operator<<(std::ostream& out, ResultCode code) { return out << static_cast<int>(code); }

}  // namespace tarvel
