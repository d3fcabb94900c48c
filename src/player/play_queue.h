#pragma once
// The play queue: which file of the list the player stands on, how it moves
// from one file to the next, and what the player's controls may do from
// there. Plain state and plain functions; the transport calls them and the
// window only shows the controls they return.
//
// Rows are addressed by index; a row outside the list reads as empty cells,
// so the list may change while a move pumps events.

#include <cstdint>
#include <filesystem>
#include <string>

#include "filelist/file_row.h"

namespace tarvel {

// Where the files played come from (derived from the three play boxes).
enum PlaySource : std::int8_t {
  kNoSource = -1,
  kConvertedOutput = 0,  // outputs of the converted rows whose result is "OK"
  kConvertedPairs = 1,   // input then output of each such row
  kInputOnly = 2,        // every input
  kOutputOnly = 3,       // every row's output that has a time in its output-time cell
  kAllPairs = 4,         // every input, each followed by its output if there is one
};

inline constexpr int kSideInput = 0;
inline constexpr int kSideOutput = 1;

// Lives on the UI thread; the application owns one.
struct PlayQueue {
  std::int8_t playSource = kConvertedOutput;
  int playRow = -1;
  int playSide = kSideInput;
  std::filesystem::path playFolder;  // the input folder on the input side, else the output folder
  std::filesystem::path playPath;    // the file last opened
  int convertedFirst = 0;            // converted range of the latest batch run
  int convertedLast = -1;
  bool continuousPlay = false;  // move on to the next file when one ends
  std::uint32_t startPositionMs = 0;
  std::uint32_t seekTargetMs = 0;
  bool sliderDragging = false;
  // Guards: a nested call returns at once.
  bool playerBusy = false;     // Play, PlayStop
  bool transportBusy = false;  // the transport handlers
  bool notifyBusy = false;     // the end-of-play handler
  std::int8_t playBlinkPhase = 0;
  std::int8_t convertBlinkPhase = 0;
  bool playMarkShown = false;     // the playing row shows a blinking image
  bool convertMarkShown = false;  // the converting row shows a blinking image
  int convertRow = 0;             // set by the batch run
};

// The enabled state of the player's controls, and of the folder buttons
// and Shuffle, which must not be used while continuous playback runs.
struct PlayerControls {
  bool shuffle = false;       // 1028
  bool inputFolder = false;   // 1002
  bool outputFolder = false;  // 1005
  bool inFolderBox = false;   // 1019
  bool outFolderBox = false;  // 1020
  bool convBox = false;       // 1030
  bool slider = false;        // 1043
  bool stop = false;          // 1023
  bool back = false;          // 1026
  bool skip = false;          // 1025
  bool play = false;          // 1024

  bool operator==(const PlayerControls&) const = default;
};

// What a move reads besides the queue, read live: pumping may change it.
class QueueWorld {
 public:
  virtual ~QueueWorld() = default;
  virtual const FileList& List() const = 0;
  virtual bool BatchActive() const = 0;
  virtual bool Playing() const = 0;
  // Handles what is pending on the UI thread; never waits.
  virtual void PumpOne() = 0;
};

struct QueueMove {
  bool end = false;  // no playable position in that direction
  PlayerControls controls;
};

// Text of a cell; empty for a row outside the list.
const std::string& CellText(const FileList& list, int row, int column);

// The controls that do not depend on the position: shuffle, folders, the
// play boxes, the slider and stop.
PlayerControls StandingControls(const PlayQueue& queue, const QueueWorld& world);

// Moves the queue by `step` (+1, -1 or 0) through the files of `source`,
// pumping one round of events after every candidate it passes over, and
// returns the end flag with the controls for the new position. The
// standing controls in the result are those from before the move.
QueueMove Play_num_updwn(PlayQueue& queue, QueueWorld& world, int step, std::int8_t source);

// The three play boxes as stored (any non-zero value is on).
struct PlayChoice {
  std::int8_t inFolder = 0;   // INFOLDER_PLAY
  std::int8_t outFolder = 1;  // OUTFOLDER_PLAY
  std::int8_t converted = 1;  // CONV_PLAY

  bool operator==(const PlayChoice&) const = default;
};

// Turns off the boxes of an empty folder (and "converted only" without the
// output box), then sets the play source and side from the boxes.
void ChoosePlaySource(PlayQueue& queue, PlayChoice& choice, const FileList& list);

}  // namespace tarvel
