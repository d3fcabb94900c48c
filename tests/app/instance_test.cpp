// Two processes: a running tarvel holds the single instance; a second start
// shows the message and ends; after the first one crashes the next start is
// not blocked.

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "app/main_app.h"
#include "gui_fixture.h"

using namespace tarvel;

class InstanceTest : public QObject {
  Q_OBJECT
 private slots:
  void secondStartEndsAndCrashedFirstDoesNotBlock() {
    const QString tmp = QString::fromStdString(testing::UsePrivateHome().string());
    const QString lockFile = tmp + QStringLiteral("/TARVEL.lock");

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

    first.kill();  // a crash: the lock file stays behind
    QVERIFY(first.waitForFinished());
    QVERIFY(QFileInfo::exists(lockFile));
    InstanceLock next(tmp);
    QVERIFY(next.TryTake());
    InstanceLock third(tmp);
    QVERIFY(!third.TryTake());
    next.Release();
    QVERIFY(third.TryTake());
    third.Release();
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
