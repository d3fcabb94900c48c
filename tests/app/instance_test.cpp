// Two processes: a running tarvel holds the single instance; a second start
// shows the message and ends; after the first one crashes the next start is
// not blocked and removes the crashed one's temporary folder.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <functional>

#include "app/main_app.h"
#include "app/main_dlg.h"
#include "gui_fixture.h"

using namespace tarvel;

namespace {

// The store folder of process `pid` in `tmp`, or nothing.
QString StoreFolder(const QString& tmp, qint64 pid) {
  const QStringList found =
      QDir(tmp).entryList({QStringLiteral("tarvel-%1-*").arg(pid)}, QDir::Dirs | QDir::NoDotAndDotDot);
  return found.isEmpty() ? QString() : tmp + QLatin1Char('/') + found.first();
}

// Calls `act` with every window as it is shown, while it lives.
class OnShown final : public QObject {
 public:
  explicit OnShown(std::function<void(QWidget*)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) act_(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  std::function<void(QWidget*)> act_;
};

}  // namespace

class InstanceTest : public QObject {
  Q_OBJECT
 private slots:
  void secondStartEndsAndCrashedFirstLeavesNothingInTheWay() {
    const QString tmp = QString::fromStdString(testing::UsePrivateHome().string());
    const QString lockFile = InstanceLockFolder() + QStringLiteral("/TARVEL.lock");
    QVERIFY(InstanceLockFolder().startsWith(tmp + QStringLiteral("/runtime")));

    QProcess first;
    first.setProgram(QStringLiteral(TARVEL_BINARY));
    first.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    first.start();
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lockFile), 20000);

    testing::FakePrompts prompts;
    QCOMPARE(MainApp(prompts).InitInstance(), 0);
    QCOMPARE(prompts.messages, QStringList{QStringLiteral("このソフトは既に起動されています")});
    QVERIFY(prompts.icons.at(0) == MessageIcon::kError);
    QCOMPARE(first.state(), QProcess::Running);  // not disturbed

    QString firstStore;
    QTRY_VERIFY_WITH_TIMEOUT(!(firstStore = StoreFolder(tmp, first.processId())).isEmpty(), 20000);
    first.kill();  // a crash: the lock file and the store's folder stay behind
    QVERIFY(first.waitForFinished());
    QVERIFY(QFileInfo::exists(lockFile));
    QVERIFY(QFileInfo(firstStore).isDir());

    // The next start removes the crashed window's folder and makes its own.
    QProcess restarted;
    restarted.setProgram(QStringLiteral(TARVEL_BINARY));
    restarted.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    restarted.start();
    QVERIFY(restarted.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!StoreFolder(tmp, restarted.processId()).isEmpty(), 20000);
    QVERIFY(!QFileInfo::exists(firstStore));
    restarted.kill();
    QVERIFY(restarted.waitForFinished());
    InstanceLock next(InstanceLockFolder());
    QVERIFY(next.TryTake());
    InstanceLock third(InstanceLockFolder());
    QVERIFY(!third.TryTake());
    next.Release();
    QVERIFY(third.TryTake());
    third.Release();
  }

  // A window that closes removes its own folder.
  void storeFolderLivesAsLongAsTheWindow() {
    const QString tmp = QString::fromStdString(testing::UsePrivateHome().string());
    const qint64 pid = QCoreApplication::applicationPid();
    QString store;
    // Closed from its own event loop, which runs once it is shown.
    OnShown closer([&](QWidget* widget) {
      auto* dlg = qobject_cast<MainDlg*>(widget);
      if (!dlg) return;
      QMetaObject::invokeMethod(dlg, [&, dlg] {
        store = StoreFolder(tmp, pid);
        dlg->close();
      }, Qt::QueuedConnection);
    });
    testing::FakePrompts prompts;
    QCOMPARE(MainApp(prompts).InitInstance(), 0);
    QVERIFY(!store.isEmpty());
    QVERIFY(!QFileInfo::exists(store));
  }
};

int main(int argc, char** argv) {
  const auto home = testing::UsePrivateHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstanceTest test;
  const int failures = QTest::qExec(&test, argc, argv);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return failures;
}

#include "instance_test.moc"
