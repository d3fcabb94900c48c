// The main window after start-up, its option boxes, busy popup, OK and
// cancel commands, About item and close.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/about_dlg.h"
#include "app/busy_popup.h"
#include "window/control_table.h"
#include "app/dialog_units.h"
#include "app/file_table_model.h"
#include "app/qt_pump.h"
#include "display/graph_frame.h"
#include "gui_fixture.h"

using namespace tarvel;
using tarvel::testing::Window;

namespace {

const QString kProgram = QStringLiteral("tarvel-window-test");

// The casts in these three helpers are unchecked: the id must belong to a control of that kind.
bool Checked(MainDlg& dlg, int id) { return static_cast<QCheckBox*>(dlg.Control(id))->isChecked(); }
QString EditText(MainDlg& dlg, int id) { return static_cast<QLineEdit*>(dlg.Control(id))->text(); }
QString LabelText(MainDlg& dlg, int id) { return static_cast<QLabel*>(dlg.Control(id))->text(); }

// A text wider than its edit scrolls: then the cursor moves less than the
// text's width from one end of it to the other. (The scroll is settled by
// painting.)
bool ShowsWholeText(QLineEdit* edit) {
  auto cursorX = [edit](int position) {
    edit->setCursorPosition(position);
    edit->grab();
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  };
  const int start = cursorX(0);
  const int end = cursorX(edit->text().size());
  // Example: a text 40 pixels wide in a wide enough edit moves the cursor 40 pixels. In an edit
  // with room for 30 the text scrolls, the cursor stays inside the widget, and the difference
  // falls short of 40.
  return end - start == QFontMetrics(edit->font()).horizontalAdvance(edit->text());
}

}  // namespace

// init() only empties the stored settings; each test builds its own Window, so it can save
// settings first and see them loaded at start-up. Tests without saved settings see the defaults.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { testing::ClearSettings(kProgram); }

  void firstStart() {
    Window w(kProgram);
    // Connected before OnInitDialog(), because the start-up popup appears and goes away within
    // that call.
    QSignalSpy shown(&w.dlg->Busy(), &BusyPopup::shown);
    QSignalSpy hidden(&w.dlg->Busy(), &BusyPopup::hidden);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;

    QCOMPARE(dlg.windowTitle(), QStringLiteral(" TarVel  "));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("起動中"));
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!dlg.Busy().Shown());

    QCOMPARE(LabelText(dlg, kIdInputFolderText), QString());
    QCOMPARE(LabelText(dlg, kIdOutputFolderText), QString());
    QCOMPARE(EditText(dlg, kIdTargetEdit), QStringLiteral("89"));
    QCOMPARE(EditText(dlg, kIdLimitEdit), QStringLiteral("0.1"));
    // The limit edit follows the kIdHizumiMode box, which is off by default.
    QVERIFY(!dlg.Control(kIdLimitEdit)->isEnabled());

    struct Box { int id; bool on; };
    for (Box b : {Box{kIdOverWrite, false}, Box{kIdTone, true}, Box{kIdHizumiMode, false},
                  Box{kIdAutoRecover, true}, Box{kIdAutoPlay, true}, Box{kIdInFolderPlay, false},
                  Box{kIdOutFolderPlay, true}, Box{kIdConvPlay, true}}) {
      QCOMPARE(Checked(dlg, b.id), b.on);
    }
    // Start is off because no folders are stored yet; enterStartsARunAndEscapeGoesToAbort() shows
    // it enabled once both are. Stop, Shuffle and the folder buttons work from the beginning.
    struct State { int id; bool enabled; };
    for (State s : {State{kIdStart, false}, State{kIdAbort, false}, State{kIdPlay, false},
                    State{kIdPlaySkip, false}, State{kIdPlayBack, false},
                    State{kIdPlayPosition, false}, State{kIdPlayStop, true},
                    State{kIdShuffle, true}, State{kIdInputFolderButton, true},
                    State{kIdOutputFolderButton, true}}) {
      QVERIFY2(dlg.Control(s.id)->isEnabled() == s.enabled, qPrintable(QString::number(s.id)));
    }
  }

  void layoutAndTexts() {
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));

    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>(QStringLiteral("label"))) labels << label->text();
    for (const char* text : {"入力フォルダ", "再生", "出力フォルダ", "Ver1.3", "目標音圧[dB]",
                             "同一名のファイルは上書", "自動トーンコントロール", "歪率を",
                             "[%]以下に制限", "クランプ波形修復", "Shuffle", "変換分のみ再生",
                             "変換後再生開始"}) {
      QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    }
    // These controls exist but stay out of sight. They still take texts: the progress test below
    // reads the one in kIdActivity.
    for (int id : {kIdActivity, kIdHiddenEdit, kIdPlayCombo}) QVERIFY(dlg.Control(id)->isHidden());
    // Every label shows its whole text, covers no other control, and its
    // letters keep clear of the next control on their line (the limiter's
    // "歪率を" sits close to the limit edit).
    for (QLabel* label : dlg.findChildren<QLabel*>(QStringLiteral("label"))) {
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
      const QRect own = label->geometry();
      // Measured from the letters, since the label's rectangle may be wider than its text.
      const int textRight = own.left() + QFontMetrics(label->font()).horizontalAdvance(label->text());
      for (const ControlSpec& spec : MainControls()) {
        QWidget* other = dlg.Control(spec.id);
        // Group boxes are skipped because they enclose other controls, so overlapping them is no
        // mistake.
        if (!other || other->isHidden() || spec.kind == ControlKind::kGroupBox) continue;
        const QRect r = other->geometry();
        QVERIFY2(!own.intersects(r), qPrintable(label->text() + " / " + QString::number(spec.id)));
        // True for a control that starts further right and shares at least one pixel row with the
        // label. Its left edge must then be 3 pixels or more past the text: letters ending at 140
        // allow a control from 143 on.
        if (r.left() > own.left() && r.top() <= own.bottom() && r.bottom() >= own.top()) {
          QVERIFY2(textRight + 3 <= r.left(), qPrintable(label->text() + " / " + QString::number(spec.id)));
        }
      }
    }
    // The buttons show pictures only, so one that lost its icon would be blank.
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
      QVERIFY(button->text().isEmpty());
      QVERIFY(!button->icon().isNull());
    }
    // Placed by the table: the list sits below the Shuffle button, the
    // player group below the list.
    QVERIFY(dlg.Control(kIdFileList)->geometry().top() > dlg.Control(kIdShuffle)->geometry().bottom());
    QVERIFY(dlg.Control(1031)->geometry().top() > dlg.Control(kIdFileList)->geometry().bottom());

    QHeaderView* header = dlg.Table().horizontalHeader();
    const char* headers[] = {"ファイル名", "長さ", "入力ﾌｧｲﾙ", "[dB]", "出力ﾌｧｲﾙ", "[dB]",
                             "歪率[%]", "修復箇所[%]", "結果", "サブフォルダ", "低域ｹﾞｲﾝ",
                             "高域ｹﾞｲﾝ"};
    const int widths[] = {116, 48, 122, 37, 122, 37, 53, 79, 46, 70, 70, 70};
    // Both arrays are indexed by column. Two columns are headed "[dB]", so only their position
    // tells them apart.
    for (int c = 0; c < 12; ++c) {
      QCOMPARE(dlg.Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
               QString::fromUtf8(headers[c]));
      QCOMPARE(header->sectionSize(c), widths[c]);
    }
    QVERIFY(header->sectionsMovable());
    QVERIFY(dlg.Table().showGrid());
    QCOMPARE(dlg.Table().selectionMode(), QAbstractItemView::ExtendedSelection);
  }

  // Each edit and static shows its widest text whole inside the rectangle
  // of the control table: the edits without scrolling, the statics of
  // known texts within their width. Names and paths have no widest text:
  // a long one is shortened in the middle and shown whole as a tooltip.
  void editsAndStaticsShowTheirWidestTexts() {
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    dlg.show();
    // Measured with the dialog's own font, so the table's units turn into the same pixels the
    // window used to place its controls.
    const DialogUnits du = DialogUnits::Measure(dlg.font());
    for (const ControlSpec& spec : MainControls()) {
      // The plain labels are left out here; layoutAndTexts() checks their width against their text
      // instead.
      if (spec.id != kIdLabel && spec.kind != ControlKind::kComboBox) {
        QCOMPARE(dlg.Control(spec.id)->geometry(), du.Rect(spec.x, spec.y, spec.w, spec.h));
      }
    }
    struct Widest { int id; const char* text; };
    for (Widest e : {Widest{kIdTargetEdit, "99.0"}, Widest{kIdLimitEdit, "20.000"}, Widest{kIdLimitEdit, "10.000"}}) {
      auto* edit = static_cast<QLineEdit*>(dlg.Control(e.id));
      // The limit edit starts disabled, as its box is off by default.
      edit->setEnabled(true);
      edit->setText(QString::fromUtf8(e.text));
      QVERIFY2(ShowsWholeText(edit), e.text);
    }
    for (Widest s : {Widest{kIdRowCounter, "9999/9999"}, Widest{kIdPlayerState, "再生中"}}) {
      dlg.Window().Texts().SetStatus(ControlId(s.id), s.text);
      dlg.Window().Texts().Show();
      auto* label = static_cast<QLabel*>(dlg.Control(s.id));
      // Compared first, since a shortened text would pass the width check below without showing
      // everything.
      QCOMPARE(label->text(), QString::fromUtf8(s.text));
      QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width(), s.text);
    }

    const QString longName = QStringLiteral("2007年 東京ライブ アンコール 完全版 リマスター ボーナストラック付き 最終.wav");
    const std::string longFolder = "/音楽/ライブ録音/2007年/東京/アンコール/リマスター/ボーナストラック/最終版/出力";
    // The two folders end differently, "/入力" and "/出力", so swapped labels would fail the check of
    // the last three characters.
    dlg.Window().List().inputFolder = longFolder + "/入力";
    dlg.Window().List().outputFolder = longFolder;
    for (int id : {kIdFileName, kIdGraphFileName, kIdPlayerText}) dlg.Window().Texts().SetStatus(ControlId(id), longName.toStdString());
    dlg.Window().Texts().Show();
    for (int id : {kIdInputFolderText, kIdOutputFolderText, kIdFileName, kIdGraphFileName, kIdPlayerText}) {
      auto* label = static_cast<QLabel*>(dlg.Control(id));
      const QString whole = id == kIdInputFolderText    ? QString::fromStdString(longFolder + "/入力")
                            : id == kIdOutputFolderText ? QString::fromStdString(longFolder)
                                                        : longName;
      QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width(),
               qPrintable(QString::number(id)));
      // U+2026 is the ellipsis that replaces the middle. The end of the text must survive, which
      // for a file name keeps its extension in view.
      QVERIFY(label->text().contains(QChar(0x2026)));
      QVERIFY(label->text().endsWith(whole.right(3)));
      QCOMPARE(label->toolTip(), whole);
    }
    // A short text after a long one must appear whole and also clear the old tooltip, or the label
    // would go on offering the previous name.
    dlg.Window().Texts().SetStatus(kIdFileName, "a.wav");
    dlg.Window().Texts().Show();
    QCOMPARE(LabelText(dlg, kIdFileName), QStringLiteral("a.wav"));
    QCOMPARE(dlg.Control(kIdFileName)->toolTip(), QString());
  }

  void storedSettingsShowInTheBoxes() {
    Settings s;
    s.targetText = "91.5";
    s.limitText = "0.250";
    s.hizumiMode = 16;  // any non-zero value is on
    s.tone = 0;
    // Saved before the Window exists, under the same program name, so OnInitDialog() finds these
    // values.
    SettingsStore(kProgram).Save(s);
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    QCOMPARE(EditText(dlg, kIdTargetEdit), QStringLiteral("91.5"));
    QCOMPARE(EditText(dlg, kIdLimitEdit), QStringLiteral("0.250"));
    QVERIFY(Checked(dlg, kIdHizumiMode));
    QVERIFY(dlg.Control(kIdLimitEdit)->isEnabled());
    QVERIFY(!Checked(dlg, kIdTone));
    // The first click turns the odd value off, and the edit with it.
    QTest::mouseClick(static_cast<QCheckBox*>(dlg.Control(kIdHizumiMode)), Qt::LeftButton);
    // From 16 the click goes straight to 0. Flipping a single bit would give 17, which still
    // counts as on.
    QCOMPARE(int(dlg.Window().CurrentSettings().hizumiMode), 0);
    QVERIFY(!Checked(dlg, kIdHizumiMode));
    QVERIFY(!dlg.Control(kIdLimitEdit)->isEnabled());
  }

  // One data row per option box, named by its control id. Each row runs with cleared settings and
  // a window of its own, so the boxes cannot influence each other.
  void optionBoxesTwoClicksRestore_data() {
    QTest::addColumn<int>("id");
    for (int id : {kIdOverWrite, kIdTone, kIdHizumiMode, kIdAutoRecover, kIdAutoPlay}) {
      QTest::newRow(qPrintable(QString::number(id))) << id;
    }
  }
  void optionBoxesTwoClicksRestore() {
    QFETCH(int, id);
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    auto* box = static_cast<QCheckBox*>(dlg.Control(id));
    const bool before = box->isChecked();
    const bool editBefore = dlg.Control(kIdLimitEdit)->isEnabled();
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->isChecked(), !before);
    // The limit edit follows this one box. The last check below runs for all the options:
    // whichever box was clicked twice, the edit is back in its first state.
    if (id == kIdHizumiMode) QCOMPARE(dlg.Control(kIdLimitEdit)->isEnabled(), !editBefore);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->isChecked(), before);
    QCOMPARE(dlg.Control(kIdLimitEdit)->isEnabled(), editBefore);
  }

  void editsExchangeAndCloseSaves() {
    {
      // The inner block ends the window's life before the settings are read back, so the values
      // come from the store and not from a live window.
      Window w(kProgram);
      w.dlg->OnInitDialog();
      MainDlg& dlg = *w.dlg;
      auto* target = static_cast<QLineEdit*>(dlg.Control(kIdTargetEdit));
      // The edit holds the default 89 at this point; without clearing it the typed text would be
      // added to that.
      target->clear();
      QTest::keyClicks(target, QStringLiteral("90.5"));
      // Neither Enter nor a change of focus came before this, so the settings must follow the edit
      // as it is typed in.
      QCOMPARE(dlg.Window().CurrentSettings().targetText, std::string("90.5"));
      QTest::mouseClick(static_cast<QCheckBox*>(dlg.Control(kIdOverWrite)), Qt::LeftButton);
      dlg.show();
      QVERIFY(dlg.close() || !dlg.isVisible());
      QVERIFY(!dlg.isVisible());
    }
    bool restore = false;
    const Settings saved = SettingsStore(kProgram).Load(restore);
    QCOMPARE(saved.targetText, std::string("90.5"));
    QCOMPARE(int(saved.overWrite), 1);
  }

  // 変換開始 is the default button: Enter starts a run while it is
  // enabled, from anywhere in the window; the OK command itself does
  // nothing. Escape is Abort, which without a run only raises the flag
  // (the next run clears it).
  void enterStartsARunAndEscapeGoesToAbort() {
    Window w(kProgram);
    w.dlg->OnInitDialog();
    w.dlg->show();
    QVERIFY(!w.dlg->Control(kIdStart)->isEnabled());
    // With Start disabled Enter must do nothing at all: no message, and the window stays open.
    QTest::keyClick(w.dlg.get(), Qt::Key_Return);
    QVERIFY(w.dlg->isVisible());
    QVERIFY(w.prompts.messages.isEmpty());
    QTest::keyClick(w.dlg.get(), Qt::Key_Escape);
    // By default Escape closes a QDialog, so that the window is still visible shows the key was
    // redirected to Abort.
    QVERIFY(w.dlg->isVisible());
    QVERIFY(w.lane.state.abort.load());
    // Calling accept() directly stands for the OK command, which normally closes a dialog too.
    w.dlg->accept();
    QVERIFY(w.dlg->isVisible());

    testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    std::filesystem::create_directories(dir.path() / "out");
    Settings s;
    s.readPath = (dir.path() / "in").string();
    s.wrPath = (dir.path() / "out").string();
    // `w` and `restored` share the program name, so what this store saves is what the second
    // window loads. Both folders exist, and Start comes up enabled.
    w.store.Save(s);
    Window restored(kProgram);
    restored.dlg->OnInitDialog();
    restored.dlg->show();
    QVERIFY(restored.dlg->Control(kIdStart)->isEnabled());
    const QStringList finished{QStringLiteral("終了しました")};
    QTest::keyClick(restored.dlg.get(), Qt::Key_Return);
    // The input folder is empty, so the run ends within the key press and its message is there as
    // soon as keyClick() returns.
    QCOMPARE(restored.prompts.messages, finished);
    // Key_Enter is the key of the number pad, pressed here inside an edit. The second run adds its
    // own message, so the list holds two.
    QTest::keyClick(restored.dlg->Control(kIdTargetEdit), Qt::Key_Enter);
    QCOMPARE(restored.prompts.messages, finished + finished);
    QVERIFY(restored.dlg->isVisible());
  }

  void busyPopupKeepsFirstText() {
    QWidget owner;
    BusyPopup busy(&owner);
    busy.ShowBusy(QStringLiteral("ソート中"));
    // The popup is already up, so this call changes nothing. It is not counted either: the single
    // HideBusy() below takes the popup down.
    busy.ShowBusy(QStringLiteral("削除中"));
    QVERIFY(busy.Shown());
    QCOMPARE(busy.Dialog()->Text(), QStringLiteral("ソート中"));
    QCOMPARE(busy.Dialog()->windowTitle(), QStringLiteral("TarVel"));
    // Escape and Enter would close an ordinary dialog; this one has to stay until the work behind
    // it calls HideBusy().
    QTest::keyClick(busy.Dialog(), Qt::Key_Escape);
    QTest::keyClick(busy.Dialog(), Qt::Key_Return);
    QVERIFY(busy.Dialog()->isVisible());
    busy.HideBusy();
    QVERIFY(!busy.Shown());
    // Hiding a popup that is already hidden must do no harm, and the next ShowBusy() must take its
    // new text.
    busy.HideBusy();
    busy.ShowBusy(QStringLiteral("削除中"));
    QCOMPARE(busy.Dialog()->Text(), QStringLiteral("削除中"));
  }

  void aboutItemOpensTheAboutBox() {
    Window w(kProgram);
    w.dlg->OnInitDialog();
    auto* about = w.dlg->findChild<QAction*>(QStringLiteral("about"));
    QVERIFY(about);
    QCOMPARE(about->text(), QStringLiteral("バージョン情報 Tarvel(&A)..."));
    QVERIFY(w.dlg->actions().contains(about));
    QString title, text;
    // trigger() returns only after the modal box closes. The timer is queued beforehand and fires
    // inside the box's own event loop, where it reads the texts and then presses OK; without it
    // the test would hang at trigger().
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<AboutDlg*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      for (QLabel* label : box->findChildren<QLabel*>()) text += label->text();
      box->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    about->trigger();
    QCOMPARE(title, QStringLiteral("バージョン情報 Tarvel"));
    QVERIFY(text.contains(QStringLiteral("Tarvel Version 1.0")));
  }

  void graphsPaintFromTheResult() {
    ConversionResult result;
    GraphFrame before(GraphFrame::Side::kBefore, result);
    before.resize(126, 97);
    // Paints the frame anew on each call, so the count reflects what `result` holds at that
    // moment.
    auto count = [&](const QColor& colour) {
      const QImage image = before.grab().toImage();
      int n = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
      return n;
    };
    const QColor pen = GraphFrame::PenColour(GraphFrame::Side::kBefore);
    // Before the first conversion: white, the axes, no waveform.
    QCOMPARE(count(pen), 0);
    QVERIFY(count(Qt::black) > 128);
    QCOMPARE(before.grab().toImage().pixelColor(60, 20), QColor(Qt::white));

    // The frame refers to `result` and does not copy it, so these changes show at the next grab.
    // Until graphValid is set no waveform is drawn.
    result.graphValid = true;
    // Each pixel column covers 32 entries. Entries 320 to 351 are the eleventh column, and as the
    // plot begins at pixel 8 that is 8 + 10 = 18.
    for (int i = 32 * 10; i < 32 * 11; ++i) {  // pixel column 18
      result.display.beforeMax[i] = 32767;
      result.display.beforeMin[i] = -32767;
    }
    // Column 18 only, rows 8..86 (the end point 7 stays white); the time
    // axis and the "Level" label are drawn over it.
    const QImage image = before.grab().toImage();
    // Starts at 12 to stay below the "Level" label and leaves out 47, the row of the time axis,
    // halfway between 8 and 86.
    for (int y = 12; y <= 86; ++y) {
      if (y != 47) QVERIFY2(image.pixelColor(18, y) == pen, qPrintable(QString::number(y)));
    }
    QVERIFY(image.pixelColor(18, 87) != pen && image.pixelColor(18, 7) != pen);
    QVERIFY(image.pixelColor(17, 40) != pen && image.pixelColor(19, 40) != pen);
    // Rows 8 to 86 make 79 pixels at most; the axis and the label may take some of them away. More
    // would mean that other columns were drawn too.
    QVERIFY(count(pen) <= 86 - 7);
  }

  void progressTimerShowsTheBatchProgressWhileARunIsActive() {
    Window w(kProgram);
    w.dlg->OnInitDialog();
    MainDlg& dlg = *w.dlg;
    auto* bar = static_cast<QProgressBar*>(dlg.Control(kIdFileProgress));
    w.lane.state.progressPercent = 40;
    w.lane.state.activity.Set("処理中");
    // Called directly, so the test does not depend on the timer's interval.
    dlg.Window().OnTimer(TimerId::kProgress);
    // 40 percent is waiting in the shared state, but with no batch active the tick must leave the
    // bar alone.
    QCOMPARE(bar->value(), 0);
    w.lane.state.batchActive = true;
    dlg.Window().OnTimer(TimerId::kProgress);
    QCOMPARE(bar->value(), 40);
    QCOMPARE(LabelText(dlg, kIdActivity), QStringLiteral("処理中"));
    // Cleared again so that the window is not taken down with a run still marked as active.
    w.lane.state.batchActive = false;
  }

  // The runners' pump: a wake from the worker ends a wait, also one that
  // came before the wait began. A lost wake would leave the pump asleep
  // until the watchdog, long after any worker has ended.
  void pumpWakesFromAnotherThread() {
    QtPump pump;
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] { watchdogFired = true; });
    // Two minutes. Its timeout is an event as well and ends the wait in RunOnce(), so a lost wake
    // fails the check below and does not hang the test.
    watchdog.start(120000);
    // Handles the events already queued; otherwise one of them could end the first RunOnce() and
    // hide a lost wake.
    QCoreApplication::processEvents();
    std::thread early([&] { pump.Wake(); });
    // Joining first makes certain that the wake comes before the wait.
    early.join();
    pump.RunOnce();
    QVERIFY(!watchdogFired);
    for (int i = 0; i < 20; ++i) {
      std::atomic<bool> done{false};
      std::thread waker([&] {
        // The flag has to be set before the wake. The other way round, the loop could use up the
        // wake, still read false and go back to sleep with no further wake to come.
        done = true;
        pump.Wake();
      });
      while (!done) pump.RunOnce();
      // The loop may see `done` before Wake() has run, so the thread can still be using the pump
      // and must end before the next round. A wake left over is harmless, because the loop tests
      // the flag again after each return.
      waker.join();
    }
    QVERIFY(!watchdogFired);
  }
};

// Lets the class stay private to this source; the object has no parent, so the caller owns it.
QObject* NewMainWindowTest() { return new MainWindowTest; }

#include "main_window_test.moc"
