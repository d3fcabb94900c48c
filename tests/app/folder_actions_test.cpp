// The folder buttons with answered prompts, and the restore at start-up.

#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/busy_popup.h"
#include "window/control_table.h"
#include "app/file_table_model.h"
#include "app/path_text.h"
#include "gui_fixture.h"
#include "support/test_support.h"

using namespace tarvel;
using tarvel::testing::Window;
namespace fs = std::filesystem;

namespace {

// A settings name of its own, so clearing it leaves the settings of the batch window test alone.
const QString kProgram = QStringLiteral("tarvel-folders-test");

// The cast is unchecked, so `id` must belong to a push button. click() runs the handler before it
// returns, which lets a test check the result on the next line; on a disabled button it does
// nothing.
void Click(MainDlg& dlg, int id) { static_cast<QPushButton*>(dlg.Control(id))->click(); }

// Bare file names in list order, without the subfolder: A/a1.wav gives "a1.wav".
QStringList Names(MainDlg& dlg) {
  QStringList names;
  for (const FileRow& row : dlg.Window().List().rows) names << QString::fromStdString(row.cells[kColName]);
  return names;
}

}  // namespace

class FolderActionsTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this before each test function and again before each data row, so every case
  // starts with no stored folders and a new tree: one file at the top of the input folder, one in
  // its subfolder A, and an empty output folder.
  void init() {
    tarvel::testing::ClearSettings(kProgram);
    dir_ = std::make_unique<tarvel::testing::TempDir>();
    in_ = dir_->path() / "in";
    out_ = dir_->path() / "out";
    tarvel::testing::WriteWav(in_ / "r1.wav");
    tarvel::testing::WriteWav(in_ / "A" / "a1.wav");
    fs::create_directories(out_);
  }
  void cleanup() { dir_.reset(); }

  void chooseBothFolders() {
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    // Attached after OnInitDialog, so only popups raised by the buttons are counted.
    QSignalSpy shown(&dlg.Busy(), &BusyPopup::shown);
    // Handed out in click order: the first browse gets in_, the second out_.
    w.prompts.answers = {in_, out_};
    Click(dlg, kIdInputFolderButton);
    // r1.wav and A/a1.wav: the scan goes into subfolders.
    QCOMPARE(dlg.Window().List().RowCount(), 2);
    QCOMPARE(dlg.Model().rowCount(), 2);
    QVERIFY(!dlg.Control(kIdStart)->isEnabled());  // no output folder yet
    Click(dlg, kIdOutputFolderButton);

    // One popup for each of the two folder choices.
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("リスト作成中"));
    QVERIFY(!dlg.Busy().Shown());
    QCOMPARE(static_cast<QLabel*>(dlg.Control(kIdInputFolderText))->text(), PathText(in_));
    QCOMPARE(static_cast<QLabel*>(dlg.Control(kIdOutputFolderText))->text(), PathText(out_));
    QCOMPARE(dlg.Window().CurrentSettings().readPath, in_.string());
    QCOMPARE(dlg.Window().CurrentSettings().wrPath, out_.string());
    QVERIFY(dlg.Control(kIdStart)->isEnabled());
    QVERIFY(!dlg.Control(kIdAbort)->isEnabled());
    QVERIFY(dlg.Control(kIdInputFolderButton)->isEnabled());
    QVERIFY(dlg.Control(kIdOutputFolderButton)->isEnabled());
    QVERIFY(w.prompts.messages.isEmpty());

    // The browser opens on the saved folder next time; cancelling keeps all.
    Click(dlg, kIdInputFolderButton);
    // Both answers are used up by now, so this third browse counts as cancelled.
    QCOMPARE(w.prompts.browsedFrom.back(), in_);
    QCOMPARE(dlg.Window().List().RowCount(), 2);
    QCOMPARE(dlg.Window().List().inputFolder, in_);
  }

  // Whichever folder is chosen second is refused, and the message names that side. The test goes
  // through both orders in one window.
  void equalFoldersAreRefused() {
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    // The busy popup is up while the folder is looked at, but not over
    // (nor under) the message box.
    std::vector<bool> busyShownAtMessage;
    // Runs at the moment the message is shown, so it records the popup's state then and not after
    // the click has finished.
    w.prompts.onMessage = [&](const QString&) {
      busyShownAtMessage.push_back(dlg.Busy().Dialog() && dlg.Busy().Dialog()->isVisible());
    };
    w.prompts.answers = {in_, in_};
    Click(dlg, kIdInputFolderButton);
    Click(dlg, kIdOutputFolderButton);
    QCOMPARE(w.prompts.messages, QStringList{QStringLiteral("出力パスは入力パスとは別にして下さい")});
    // A single entry also proves that the handler asked for just one message.
    QCOMPARE(busyShownAtMessage, std::vector<bool>{false});
    QVERIFY(!dlg.Busy().Shown());
    QVERIFY(dlg.Window().List().outputFolder.empty());
    QVERIFY(dlg.Window().CurrentSettings().wrPath.empty());

    // The output folder is accepted this time; then the input button is answered with the same
    // folder, which must leave the earlier input folder and its two rows in place.
    w.prompts.answers = {out_, out_};
    Click(dlg, kIdOutputFolderButton);
    Click(dlg, kIdInputFolderButton);
    QCOMPARE(w.prompts.messages.back(), QStringLiteral("読込みパスは出力パスとは別にして下さい"));
    QCOMPARE(dlg.Window().List().inputFolder, in_);
    QCOMPARE(dlg.Window().List().RowCount(), 2);
    QVERIFY(dlg.Control(kIdStart)->isEnabled());
  }

  // Outputs inside the input folder (or the other way round) could replace
  // input files: refused as equal folders are, links resolved.
  void nestedFoldersAreRefused_data() {
    // `first` and `second` are relative to the temporary folder and follow click order;
    // `inputFirst` tells which button comes first. The expected message is that of the button
    // clicked second.
    QTest::addColumn<bool>("inputFirst");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    const QString output = QStringLiteral("出力パスは入力パスとは別にして下さい");
    const QString input = QStringLiteral("読込みパスは出力パスとは別にして下さい");
    QTest::newRow("output inside input") << true << "in" << "in/out" << output;
    QTest::newRow("input inside output") << true << "in/A" << "in" << output;
    // link points to in, so link/out is really in/out. The two path texts alone do not show the
    // nesting.
    QTest::newRow("output through a link") << true << "in" << "link/out" << output;
    QTest::newRow("input inside output, output first") << false << "out" << "out/in" << input;
    QTest::newRow("output inside input, output first") << false << "in/A/x" << "in" << input;
  }
  void nestedFoldersAreRefused() {
    QFETCH(bool, inputFirst);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    // Must come before the folders are created: create_directories would otherwise make "link" a
    // real folder, and link/out would no longer lie inside in. A second data row can make the link
    // again because init() supplies a new temporary folder.
    fs::create_directory_symlink(in_, dir_->path() / "link");
    const fs::path a = dir_->path() / first.toStdString(), b = dir_->path() / second.toStdString();
    fs::create_directories(a);
    fs::create_directories(b);
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    w.prompts.answers = {a, b};
    Click(dlg, inputFirst ? kIdInputFolderButton : kIdOutputFolderButton);
    Click(dlg, inputFirst ? kIdOutputFolderButton : kIdInputFolderButton);
    QCOMPARE(w.prompts.messages, QStringList{message});
    // The refused side stays unset, and Start stays off with only one folder chosen.
    QVERIFY((inputFirst ? dlg.Window().List().outputFolder : dlg.Window().List().inputFolder).empty());
    QVERIFY(!dlg.Control(kIdStart)->isEnabled());
  }

  // The same nesting that brings up a message after a button click is dropped without one at
  // start-up; only the output folder is left out.
  void restoreOfNestedFoldersIsSilent() {
    Settings s;
    s.readPath = in_.string();
    s.wrPath = (in_ / "A").string();
    // Saved before OnInitDialog runs, since that is where the stored folders are restored.
    SettingsStore(kProgram).Save(s);
    Window w(kProgram);
    w.dlg->OnInitDialog();
    QVERIFY(w.prompts.messages.isEmpty());
    QVERIFY(w.dlg->Window().List().outputFolder.empty());
    QVERIFY(!w.dlg->Control(kIdStart)->isEnabled());
  }

  // Start depends on both folders being set, not on the list having rows.
  void emptyInputFolderStillEnablesStart() {
    const fs::path empty = dir_->path() / "empty";
    fs::create_directories(empty);
    Window w(kProgram);
    w.dlg->OnInitDialog();
    w.prompts.answers = {empty, out_};
    Click(*w.dlg, kIdInputFolderButton);
    Click(*w.dlg, kIdOutputFolderButton);
    QCOMPARE(w.dlg->Window().List().RowCount(), 0);
    QVERIFY(w.dlg->Control(kIdStart)->isEnabled());
  }

  void startUpRestoresStoredFolders() {
    Settings s;
    s.readPath = in_.string();
    s.wrPath = out_.string();
    SettingsStore(kProgram).Save(s);
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    // The folders came from the store alone: no browser was opened for them.
    QVERIFY(w.prompts.browsedFrom.empty());
    QVERIFY(w.prompts.messages.isEmpty());
    QCOMPARE(dlg.Window().List().inputFolder, in_);
    QCOMPARE(dlg.Window().List().outputFolder, out_);
    // r1.wav is written first in init(), yet a1.wav leads, so the list does not follow the order
    // of creation.
    QCOMPARE(Names(dlg), (QStringList{"a1.wav", "r1.wav"}));
    // The restoring state has ended by the time OnInitDialog returns.
    QVERIFY(!dlg.Window().RestoringFolders());
    QVERIFY(dlg.Control(kIdStart)->isEnabled());
  }

  // Both stored paths are non-empty, so a restore is attempted; the input folder is taken with its
  // two rows and the equal output folder is left out.
  void restoreOfEqualFoldersIsSilent() {
    Settings s;
    s.readPath = in_.string();
    s.wrPath = in_.string();
    SettingsStore(kProgram).Save(s);
    Window w(kProgram);
    w.dlg->OnInitDialog();
    QVERIFY(w.prompts.messages.isEmpty());
    QCOMPARE(w.dlg->Window().List().RowCount(), 2);
    QVERIFY(w.dlg->Window().List().outputFolder.empty());
    QVERIFY(!w.dlg->Control(kIdStart)->isEnabled());
  }

 private:
  std::unique_ptr<tarvel::testing::TempDir> dir_;
  fs::path in_, out_;
};

// The object has no parent, so deleting it is up to the caller.
QObject* NewFolderActionsTest() { return new FolderActionsTest; }

#include "folder_actions_test.moc"
