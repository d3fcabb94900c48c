// The standard dialogs the window opens speak Japanese, as the rest of the
// window does: the folder chooser's labels, buttons, headers, folder types
// and dates.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>

#include "app/path_text.h"
#include "gui_fixture.h"
#include "support/test_support.h"

using namespace tarvel;
namespace fs = std::filesystem;

namespace {

// The texts a user reads in a dialog, besides the folders' own names.
QStringList ShownTexts(QWidget* dialog) {
  QStringList texts{dialog->windowTitle()};
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->isVisible()) texts << label->text();
  }
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    if (button->isVisible()) texts << button->text() << button->toolTip();
  }
  for (QHeaderView* header : dialog->findChildren<QHeaderView*>()) {
    if (!header->isVisible()) continue;
    for (int c = 0; c < header->count(); ++c) {
      if (!header->isSectionHidden(c)) texts << header->model()->headerData(c, Qt::Horizontal).toString();
    }
  }
  return texts;
}

}  // namespace

class PromptsTest : public QObject {
  Q_OBJECT
 private slots:
  void folderChooserSpeaksJapanese() {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "ライブ");
    QStringList texts;
    QString type, date;
    // Looks at the chooser from its own event loop, once it is up.
    std::function<void()> look = [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        QTimer::singleShot(0, look);
        return;
      }
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      // The folder's entry arrives from the model's own thread.
      QModelIndex entry;
      (void)QTest::qWaitFor(
          [&] {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r) {
              const QModelIndex index = view->model()->index(r, 0, root);
              if (index.data().toString() == QStringLiteral("ライブ")) entry = index;
            }
            return entry.isValid();
          },
          60000);
      if (entry.isValid()) {
        type = entry.siblingAtColumn(2).data().toString();
        date = entry.siblingAtColumn(3).data().toString();
      }
      texts = ShownTexts(dialog);
      dialog->reject();
    };
    QTimer::singleShot(0, look);
    DialogPrompts prompts;
    QVERIFY(!prompts.BrowseForFolder(nullptr, dir.path()));

    QVERIFY(texts.contains(QStringLiteral("フォルダを選択してください")));
    const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString& text : texts) QVERIFY2(!text.contains(englishWord), qPrintable(text));
    QCOMPARE(type, QStringLiteral("フォルダ"));
    const QDateTime modified = QFileInfo(PathText(dir.path() / "ライブ")).lastModified();
    QCOMPARE(date, QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QLocale::ShortFormat));
  }
};

QObject* NewPromptsTest() { return new PromptsTest; }

#include "prompts_test.moc"
