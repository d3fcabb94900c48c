// Sorting, shuffling and deleting in the window, and their refusals.

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include "app/busy_popup.h"
#include "window/control_table.h"
#include "app/file_table_model.h"
#include "window/list_controller.h"
#include "batch/batch_texts.h"
#include "gui_fixture.h"
#include "support/test_support.h"

using namespace tarvel;
using tarvel::testing::Window;

namespace {

const QString kProgram = QStringLiteral("tarvel-list-test");

// Writes the rows straight into the list, which the model does not notice by itself; Reset() makes
// the view read them again. Cells other than the name stay at their defaults.
void Fill(MainDlg& dlg, const QStringList& names) {
  dlg.Window().List().rows.clear();
  for (const QString& name : names) {
    FileRow row;
    row.cells[kColName] = name.toStdString();
    dlg.Window().List().rows.push_back(row);
  }
  dlg.Model().Reset();
}

// Reads through the model, so the tests compare the order the table shows and not just the stored
// rows.
QStringList Names(MainDlg& dlg) {
  QStringList names;
  for (int r = 0; r < dlg.Model().rowCount(); ++r) {
    names << dlg.Model().index(r, kColName).data().toString();
  }
  return names;
}

// Adds to the selection that is already there; two calls select the rows of both.
void SelectRows(MainDlg& dlg, std::initializer_list<int> rows) {
  for (int r : rows) {
    dlg.Table().selectionModel()->select(dlg.Model().index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

void PressDelete(MainDlg& dlg) { QTest::keyClick(&dlg.Table(), Qt::Key_Delete); }

}  // namespace

// Each test gets a fresh window holding b.wav, C.wav and a.wav in that unsorted order. The mixed
// case matters: it shows that names compare by character code, with capitals before small letters.
class ListViewTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    tarvel::testing::ClearSettings(kProgram);
    w_ = std::make_unique<Window>(kProgram);
    w_->dlg->OnInitDialog();
    Fill(*w_->dlg, {"b.wav", "C.wav", "a.wav"});
  }
  void cleanup() { w_.reset(); }

  void headerClicksSortAndToggle() {
    MainDlg& dlg = *w_->dlg;
    // The popup is up only while the sort runs and is hidden again when the click returns, so the
    // spy is what catches its text.
    QSignalSpy shown(&dlg.Busy(), &BusyPopup::shown);
    dlg.Table().horizontalHeader()->sectionClicked(kColName);
    // The first click sorts downwards: 'b' (98), 'a' (97), 'C' (67). The second turns the order
    // round.
    QCOMPARE(Names(dlg), (QStringList{"b.wav", "a.wav", "C.wav"}));
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("ソート中"));
    QVERIFY(!dlg.Busy().Shown());
    dlg.Table().horizontalHeader()->sectionClicked(kColName);
    QCOMPARE(Names(dlg), (QStringList{"C.wav", "a.wav", "b.wav"}));
  }

  void selectionFollowsItsRows() {
    MainDlg& dlg = *w_->dlg;
    // The sort moves a.wav from row 2 to row 1. A selection that stayed on row number 2 would now
    // name C.wav.
    SelectRows(dlg, {2});  // a.wav
    dlg.Window().ListOps().OnHeaderClicked(kColName);
    const auto selected = dlg.Table().selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).data().toString(), QStringLiteral("a.wav"));
  }

  void deleteRemovesSelectedRowsOnly() {
    MainDlg& dlg = *w_->dlg;
    QSignalSpy shown(&dlg.Busy(), &BusyPopup::shown);
    // Two rows with a gap between them: once row 0 is gone the old row 2 is row 1, so a delete
    // that ignores the shift would miss a.wav.
    SelectRows(dlg, {0, 2});
    PressDelete(dlg);
    QCOMPARE(Names(dlg), QStringList{"C.wav"});
    QCOMPARE(dlg.Window().List().RowCount(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("削除中"));
    // Nothing selected: nothing removed, still handled.
    PressDelete(dlg);
    QCOMPARE(dlg.Window().List().RowCount(), 1);
    // The popup came up for the empty delete as well, hence two and not one.
    QCOMPARE(shown.count(), 2);
  }

  void refusedWhileABatchRuns() {
    MainDlg& dlg = *w_->dlg;
    QSignalSpy shown(&dlg.Busy(), &BusyPopup::shown);
    // Set by hand in place of a real run. Sorting and deleting must both stop before the popup
    // shows, which the count of 0 proves.
    dlg.Window().Jobs().batchActive = true;
    SelectRows(dlg, {0});
    dlg.Window().ListOps().OnHeaderClicked(kColName);
    PressDelete(dlg);
    QCOMPARE(Names(dlg), (QStringList{"b.wav", "C.wav", "a.wav"}));
    QCOMPARE(shown.count(), 0);
    dlg.Window().Jobs().batchActive = false;
    // The selection made during the refusal is still there, so the same key now removes b.wav and
    // two rows remain.
    PressDelete(dlg);
    QCOMPARE(dlg.Window().List().RowCount(), 2);
  }

  void shuffleKeepsEveryRow() {
    MainDlg& dlg = *w_->dlg;
    QSignalSpy shown(&dlg.Busy(), &BusyPopup::shown);
    QStringList many;
    for (int i = 0; i < 40; ++i) many << QStringLiteral("%1.wav").arg(i);
    Fill(dlg, many);
    static_cast<QPushButton*>(dlg.Control(kIdShuffle))->click();
    QStringList after = Names(dlg);
    // With 40 rows a shuffle that happens to give the old order back is practically ruled out.
    // Sorting both lists afterwards shows that no name was lost or doubled.
    QVERIFY(after != many);
    after.sort();
    many.sort();
    QCOMPARE(after, many);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("シャッフル中"));
    QCOMPARE(dlg.Window().ListOps().Sort().column, 0);
  }

  // A cell too narrow for its text shows the whole text as a tooltip; a
  // cell that shows all of it has none.
  void cutCellsShowTheirWholeTextAsTooltip() {
    MainDlg& dlg = *w_->dlg;
    dlg.show();
    const std::string longName = "2007年 東京ライブ アンコール 完全版.wav";
    dlg.Window().List().rows[0].cells[kColName] = longName;
    dlg.Window().List().rows[0].cells[kColResult] = kSkipSameNameText;
    dlg.Window().List().rows[1].cells[kColResult] = kAbortedText;
    dlg.Window().List().rows[2].cells[kColResult] = "OK";
    dlg.Model().Reset();
    struct Cell { int row, column; std::string tip; };
    for (const Cell& c : {Cell{0, kColName, longName}, Cell{0, kColResult, kSkipSameNameText},
                          Cell{1, kColResult, kAbortedText}, Cell{2, kColResult, ""}, Cell{1, kColName, ""}}) {
      QToolTip::hideText();  // gone once its fade has run
      // An old tip still fading would be taken for the answer of the next cell, above all where no
      // tip is expected.
      QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text().isEmpty(), 60000);
      QTableView& table = dlg.Table();
      const QPoint at = table.visualRect(dlg.Model().index(c.row, c.column)).center();
      QHelpEvent help(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
      // Goes to the viewport, because visualRect() gives viewport coordinates. sendEvent()
      // delivers at once, so the tip can be read on the next line.
      QCoreApplication::sendEvent(table.viewport(), &help);
      QCOMPARE(QToolTip::text(), QString::fromStdString(c.tip));
    }
  }

  // The row the batch run (or the player) goes to is scrolled wholly into
  // sight, also when it is already the current row and only part of it
  // shows: at the top of a list scrolled to its end.
  void theRowGoneToIsWhollyVisible() {
    MainDlg& dlg = *w_->dlg;
    dlg.show();
    QStringList many;
    for (int i = 0; i < 40; ++i) many << QStringLiteral("%1.wav").arg(i);
    Fill(dlg, many);
    QTableView& table = dlg.Table();
    QScrollBar* scroll = table.verticalScrollBar();
    auto wholly = [&](int row) {
      const QRect rect = table.visualRect(dlg.Model().index(row, 0));
      return rect.top() >= 0 && rect.bottom() < table.viewport()->height();
    };
    // Finds the row that straddles the upper edge with the list scrolled to its end, or -1 when a
    // row starts exactly at the edge.
    auto cutAtTop = [&] {
      scroll->setValue(scroll->maximum());
      for (int r = 0; r < 40; ++r) {
        const QRect rect = table.visualRect(dlg.Model().index(r, 0));
        if (rect.top() < 0 && rect.bottom() >= 0) return r;
      }
      return -1;
    };
    // A height that leaves part of a row over at the end.
    int cut = cutAtTop();
    for (int grow = 1; cut < 0 && grow < 40; ++grow) {
      table.resize(table.width(), table.height() + 1);
      cut = cutAtTop();
    }
    QVERIFY(cut >= 0);
    scroll->setValue(0);
    // NoUpdate makes the row current without selecting it. Moving the current row can scroll the
    // table, so the scroll to the end is done again afterwards.
    table.selectionModel()->setCurrentIndex(dlg.Model().index(cut, 0), QItemSelectionModel::NoUpdate);
    scroll->setValue(scroll->maximum());
    QVERIFY(!wholly(cut));
    // The row is current already, so no change of the current row can bring the scrolling about;
    // SelectPlayRow() has to do it.
    dlg.Window().Panel().SelectPlayRow(cut);
    QVERIFY(wholly(cut));

    // Long jumps both ways and a step to the next row, with the first and last rows among them.
    for (int r : {0, 39, 20, 21, 38, 1}) {
      dlg.Window().Panel().SelectPlayRow(r);
      QVERIFY2(wholly(r), qPrintable(QString::number(r)));
    }
  }

 private:
  std::unique_ptr<Window> w_;
};

QObject* NewListViewTest() { return new ListViewTest; }

#include "list_view_test.moc"
