// The busy popup on a real X server, with and without a window manager:
// when ShowBusy returns, the server shows the popup's text, although the
// caller keeps the UI thread busy from then on.

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <QWindow>

#include "app/busy_popup.h"
#include "app/dialog_units.h"

using namespace tarvel;

namespace {

// Pixels much darker than the popup's background: the letters.
int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 96) ++dark;
    }
  }
  return dark;
}

}  // namespace

class BusyPopupX11Test : public QObject {
  Q_OBJECT
 private slots:
  void textIsOnScreenWhenShowBusyReturns() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("needs an X server");
    QWidget owner;
    owner.resize(400, 300);
    BusyPopup busy(&owner);
    busy.ShowBusy(QStringLiteral("リスト作成中"));
    // Painting is lost on a window that is not exposed yet.
    QVERIFY(busy.Dialog()->windowHandle()->isExposed());
    // No event is processed from here on, as in a busy handler; the window
    // manager has its time to map the popup, then what the server holds is
    // what the user sees.
    QThread::msleep(300);
    QWidget* label = busy.Dialog()->findChild<QLabel*>();
    QVERIFY(label);
    // Read back by another client, as the server shows it.
    const QString shot = QDir::temp().filePath(QStringLiteral("busy-popup.png"));
    const QStringList args{QStringLiteral("-window"), QString::number(busy.Dialog()->winId()), shot};
    int tries = 0;
    while (QProcess::execute(QStringLiteral("import"), args) != 0) {
      QVERIFY2(++tries < 10, "the popup never became viewable");
      QThread::msleep(200);
    }
    const QImage seen(shot);
    QVERIFY(!seen.isNull());
    const QRect text = label->geometry();
    QVERIFY2(DarkPixels(seen.copy(text)) > 20, "the popup was shown without its text");
    busy.HideBusy();
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  BusyPopupX11Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "busy_popup_x11_test.moc"
