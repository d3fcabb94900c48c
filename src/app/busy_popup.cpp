#include "app/busy_popup.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include "app/dialog_units.h"

namespace tarvel {
namespace {

// Longer than any window manager takes to map a window; a popup that is
// still not exposed then is shown without waiting further.
constexpr int kExposeWaitMs = 2000;
constexpr int kRepaintEveryMs = 40;

}  // namespace

MessgDlg::MessgDlg(const QString& text, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("TarVel"));
  setFont(BusyPopupFont());
  const DialogUnits du = DialogUnits::Measure(font());
  setFixedSize(du.X(90), du.Y(16));
  text_ = new QLabel(text, this);
  text_->setAlignment(Qt::AlignCenter);
  text_->setGeometry(du.Rect(14, 3, 61, 8));
}

QString MessgDlg::Text() const { return text_->text(); }

void MessgDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

BusyPopup::BusyPopup(QWidget* owner) : QObject(owner), owner_(owner) {}

BusyPopup::~BusyPopup() { delete dialog_; }

void BusyPopup::ShowBusy(const QString& text) {
  if (dialog_) return;
  busyText_ = text;
  dialog_ = new MessgDlg(busyText_, owner_);
  // Centred over the main window when it is on screen, else on the screen.
  const QRect area = owner_ && owner_->isVisible() ? owner_->frameGeometry()
                     : QGuiApplication::primaryScreen()
                         ? QGuiApplication::primaryScreen()->availableGeometry()
                         : QRect(0, 0, 640, 480);
  dialog_->move(area.center() - dialog_->rect().center());
  dialog_->show();
  // The caller keeps the UI thread busy next, so the popup must be on screen
  // before we return. Under a window manager the window is mapped a few
  // round trips later, and what is painted before that is lost.
  QWindow* window = dialog_->windowHandle();
  QDeadlineTimer deadline(kExposeWaitMs);
  while (window && !window->isExposed() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  dialog_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // hands the pixels to the server
  sincePainted_.start();
  emit shown(busyText_);
}

void BusyPopup::KeepPainted() {
  if (sincePainted_.isValid() && sincePainted_.elapsed() < kRepaintEveryMs) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePainted_.start();
}

void BusyPopup::HideBusy() {
  if (!dialog_) return;
  dialog_->hide();
  delete dialog_;
  dialog_ = nullptr;
  emit hidden();
}

}  // namespace tarvel
