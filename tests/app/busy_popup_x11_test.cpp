// The busy popup on a real X server, with and without a window manager:
// when ShowBusy returns, the server shows the popup's text, although the
// caller keeps the UI thread busy from then on.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>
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
    // No event is processed from here on, as in a busy handler: what the
    // server shows is all users will see. Another client reads it until
    // the letters are there; a popup painted too early never gets them.
    QElapsedTimer waited;
    waited.start();
    int dark = 0;
    while ((dark = DarkPixels(Shot(busy))) <= 20 && waited.elapsed() < kGiveUpMs) {
    }
    QVERIFY2(dark > 20, "the popup was shown without its text");
    busy.HideBusy();
  }

 private:
  // Far beyond what a window manager takes to map and decorate a window.
  static constexpr int kGiveUpMs = 30000;

  // The popup's text area as another client reads it from the server
  // (nothing while the window cannot be read yet).
  QImage Shot(const BusyPopup& busy) {
    const QString shot = QDir::temp().filePath(QStringLiteral("busy-popup.png"));
    const QStringList args{QStringLiteral("-window"), QString::number(busy.Dialog()->winId()), shot};
    if (QProcess::execute(QStringLiteral("import"), args) != 0) return {};
    const QLabel* label = busy.Dialog()->findChild<QLabel*>();
    return label ? QImage(shot).copy(label->geometry()) : QImage();
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  BusyPopupX11Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "busy_popup_x11_test.moc"
