/*
 * Blocks in Qt's event processing until something arrives; a queued no-op from any thread ends the
 * wait.
 */
#include "app/qt_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tarvel {

QtPump::QtPump() = default;

void QtPump::RunOnce() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtPump::Wake() {
  QMetaObject::invokeMethod(&context_, [] {}, Qt::QueuedConnection);
}

}  // namespace tarvel
