// Runs every window test class on the offscreen platform with a private
// settings folder.

#include <QApplication>
#include <QTest>

#include "app/dialog_units.h"
#include "gui_fixture.h"

QObject* NewSettingsTest();
QObject* NewMainWindowTest();
QObject* NewFolderActionsTest();
QObject* NewListViewTest();
QObject* NewPlayerTest();
QObject* NewBatchWindowTest();

int main(int argc, char** argv) {
  const auto home = tarvel::testing::UsePrivateHome();
  tarvel::testing::UseDiskAudio(home);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tarvel::InstallFontSubstitutes();
  int failures = 0;
  for (QObject* test : {NewSettingsTest(), NewMainWindowTest(), NewFolderActionsTest(),
                        NewListViewTest(), NewPlayerTest(), NewBatchWindowTest()}) {
    failures += QTest::qExec(test, argc, argv);
    delete test;
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return failures == 0 ? 0 : 1;
}
