#pragma once
// What each face says for the core's outcomes, notices and steps. The
// window's texts are its own, character for character; the command line
// shows them as they stand in Japanese and has English ones of its own;
// reports add one machine-readable word per outcome. One table per kind,
// in face_texts.cpp, so that no face compares texts to find a meaning.

#include <span>

#include "jobs/outcome.h"

namespace tarvel {

struct OutcomeTexts {
  Outcome outcome;
  const char* window;   // the window's result column, and tarvel-batch in Japanese
  const char* english;  // tarvel-batch in English
  const char* word;     // the report's status
};

struct NoticeTexts {
  Notice notice;
  const char* window;   // the window's message box, and tarvel-batch in Japanese
  const char* english;  // tarvel-batch in English
};

// Every outcome, in enum order.
std::span<const OutcomeTexts> AllOutcomeTexts();
const OutcomeTexts& TextsOf(Outcome outcome);
const NoticeTexts& TextsOf(Notice notice);

const char* WindowText(Outcome outcome);
const char* WindowText(Notice notice);
// The window's activity line: "" when idle.
const char* WindowText(Step step);

}  // namespace tarvel
