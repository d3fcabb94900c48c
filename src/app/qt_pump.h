#pragma once
// The window's pump for the runners: handles pending Qt events, or sleeps
// until one arrives. Wake() posts an empty event, so a wake that comes
// before RunOnce blocks is not lost.

#include <QObject>

#include "jobs/pump.h"

namespace tarvel {

class QtPump final : public Pump {
 public:
  QtPump();
  void RunOnce() override;
  void Wake() override;

 private:
  QObject context_;  // lives in the UI thread; wakes are queued to it
};

}  // namespace tarvel
