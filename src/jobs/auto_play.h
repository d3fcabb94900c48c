#pragma once
// How far a batch run's automatic play has come. The run moves it on when
// the first file has been read; the player, when it starts playing by
// itself.

namespace tarvel {

enum class AutoPlayState {
  kNothingRead,  // no file of the run could be read yet
  kFirstRead,    // one was read: automatic play may start
  kStarted,      // the player started playing by itself
};

}  // namespace tarvel
