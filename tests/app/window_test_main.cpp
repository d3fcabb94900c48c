// Runs every window test class on the offscreen platform with a private
// settings folder.

#include <QApplication>
#include <QTest>

#include "app/dialog_units.h"
#include "app/main_app.h"
#include "gui_fixture.h"

QObject* NewSettingsTest();
QObject* NewMainWindowTest();
QObject* NewFolderActionsTest();
QObject* NewListViewTest();
QObject* NewPlayerTest();
QObject* NewBatchWindowTest();
QObject* NewPromptsTest();

int main(int argc, char** argv) {
  const auto home = tarvel::testing::UsePrivateHome();
  tarvel::testing::UseDiskAudio(home);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tarvel::InstallFontSubstitutes();
  tarvel::InstallJapaneseTranslation();  // as the program does
  // A first argument naming a test class runs that class alone, with the
  // arguments after it.
  const QString only = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]) : QString();
  int failures = 0;
  for (QObject* test : {NewSettingsTest(), NewMainWindowTest(), NewFolderActionsTest(),
                        NewListViewTest(), NewPlayerTest(), NewBatchWindowTest(), NewPromptsTest()}) {
    if (only.isEmpty()) {
      failures += QTest::qExec(test, argc, argv);
    } else if (only == QString::fromLatin1(test->metaObject()->className())) {
      argv[1] = argv[0];
      failures += QTest::qExec(test, argc - 1, argv + 1);
    }
    delete test;
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return failures == 0 ? 0 : 1;
}
