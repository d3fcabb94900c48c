#pragma once
// Outcomes in test messages and gtest's failure output: the report's word.

#include <ostream>

#include "jobs/outcome.h"
#include "texts/face_texts.h"

namespace tarvel {

inline std::ostream& operator<<(std::ostream& out, Outcome outcome) { return out << TextsOf(outcome).word; }

}  // namespace tarvel
