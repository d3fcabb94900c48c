/*
 * Keeps the playing state around an AudioOutput and makes stopping synchronous. StartPlay marks a
 * notification as due, StopDevice pumps events until it arrives, and AcknowledgeStop, called from
 * the handler during that pumping, ends the wait.
 */
#include "player/playback_device.h"

#include <algorithm>
#include <cmath>

#include "jobs/job_state.h"

namespace tarvel {

void PlaybackDevice::Reset() {
  everOpened_ = false;
  playing_ = false;
  stopPending_ = false;
  notificationDue_ = false;
  trackLengthMs_ = 0;
}

ResultCode PlaybackDevice::OpenDevice(const std::filesystem::path& path, std::optional<double> gain) {
  std::uint32_t length = 0;
  const int code = output_.Open(path, gain, length);
  trackLengthMs_ = 0;
  if (code != 0) return kFailed;
  // Stays set through CloseDevice and later failed opens, until Reset.
  everOpened_ = true;
  trackLengthMs_ = length;
  return kDone;
}

void PlaybackDevice::CloseDevice() {
  if (!everOpened_) return;
  output_.Close();
  playing_ = false;
}

ResultCode PlaybackDevice::StartPlay(std::uint32_t fromMs) {
  if (!everOpened_) return kFailed;
  playing_ = output_.Play(fromMs) == 0;
  if (playing_) notificationDue_ = true;
  return playing_ ? kDone : kFailed;
}

void PlaybackDevice::StopDevice(const std::function<void()>& pumpOne) {
  if (!everOpened_) return;
  // A play that ended by itself has already delivered its notification; waiting for another would
  // pump forever.
  if (!playing_ || !notificationDue_) {
    playing_ = false;
    return;
  }
  stopPending_ = true;
  if (output_.Stop() != 0) stopPending_ = false;
  while (stopPending_) pumpOne();
  playing_ = false;
}

bool PlaybackDevice::AcknowledgeStop() {
  notificationDue_ = false;
  // False tells the handler that no stop was waiting; playing_ is left as it was.
  if (!stopPending_) return false;
  stopPending_ = false;
  return true;
}

int PlaybackDevice::PositionToSlider() const {
  if (!everOpened_ || !playing_ || trackLengthMs_ == 0) return 0;
  // At 45000 ms of 180000 the slider stands at 75; SliderToPosition turns 75 back into 45000.
  const double value = std::trunc(output_.PositionMs() * double(kSliderMax) / trackLengthMs_);
  return static_cast<int>(std::clamp(value, 0.0, double(kSliderMax)));
}

std::uint32_t PlaybackDevice::SliderToPosition(int value) const {
  const double ms = std::trunc(value / double(kSliderMax) * trackLengthMs_);
  if (ms < 0) return 0;  // a negative value would wrap round as an unsigned number
  return ms > trackLengthMs_ ? trackLengthMs_ : static_cast<std::uint32_t>(ms);
}

}  // namespace tarvel
