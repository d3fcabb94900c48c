// The player in the window, on SDL's disk driver: continuous playback,
// what the window shows while a file plays, the slider, the double click,
// the media keys and the level-matching option.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cmath>

#include "window/control_table.h"
#include "app/file_table_model.h"
#include "app/track_bar.h"
#include "gui_fixture.h"
#include "support/test_support.h"

using namespace tarvel;
using tarvel::testing::Window;
namespace fs = std::filesystem;

namespace {

const QString kProgram = QStringLiteral("tarvel-player-test");

QString LabelText(MainDlg& dlg, int id) { return static_cast<QLabel*>(dlg.Control(id))->text(); }
void Click(MainDlg& dlg, int id) { static_cast<QAbstractButton*>(dlg.Control(id))->click(); }
TrackBar* Slider(MainDlg& dlg) { return static_cast<TrackBar*>(dlg.Control(kIdPlayPosition)); }

// The disk driver takes about real time while this lives, so a play lasts.
class RealTimeAudio {
 public:
  RealTimeAudio() { ::setenv("SDL_DISKAUDIODELAY", "40", 1); }
  ~RealTimeAudio() { ::setenv("SDL_DISKAUDIODELAY", "0", 1); }
};

void DoubleClickRow(MainDlg& dlg, int row) {
  QTableView& table = dlg.Table();
  const QPoint at = table.visualRect(dlg.Model().index(row, 0)).center();
  QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

class PlayerTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    testing::ClearSettings(kProgram);
    dir_ = std::make_unique<testing::TempDir>();
    in_ = dir_->path() / "in";
    out_ = dir_->path() / "out";
    fs::create_directories(out_);
  }
  void cleanup() { dir_.reset(); }

  void allPairsPlaysInputOutputInputAndRests() {
    testing::WriteWav(in_ / "a.wav", 8820);
    testing::WriteWav(in_ / "b.wav", 8820);
    testing::WriteWav(out_ / "a.wav", 8820);
    Window w(kProgram);
    Start(w, {1, 1, 0});
    MainDlg& dlg = *w.dlg;
    QVERIFY(dlg.Control(kIdPlay)->isEnabled());
    Click(dlg, kIdPlay);
    // The third file's end is the last: nothing plays after it.
    QTRY_COMPARE_WITH_TIMEOUT(w.played.opened.size(), std::size_t(3), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.Window().Player().IsPlaying(), 60000);
    QCOMPARE(w.played.opened, (std::vector<fs::path>{in_ / "a.wav", out_ / "a.wav", in_ / "b.wav"}));
    QCOMPARE(LabelText(dlg, kIdPlayerState), QString());
    QCOMPARE(LabelText(dlg, kIdPlayerText), QStringLiteral("b.wav"));
    // The queue ran out at a file's end: continuous playback stays on.
    QVERIFY(dlg.Window().Player().ContinuousPlay());
    QVERIFY(!dlg.Control(kIdShuffle)->isEnabled());
    QVERIFY(!dlg.Control(kIdInFolderPlay)->isEnabled());
    QVERIFY(dlg.Control(kIdPlay)->isEnabled());
    Click(dlg, kIdPlayStop);
    QVERIFY(dlg.Control(kIdShuffle)->isEnabled());
  }

  void theWindowShowsWhatPlays() {
    testing::WriteWav(in_ / "a.wav", 44100 * 10);
    Window w(kProgram);
    Start(w, {1, 0, 0});
    MainDlg& dlg = *w.dlg;
    RealTimeAudio realTime;
    Click(dlg, kIdPlay);
    QVERIFY(dlg.Window().Player().IsPlaying());
    QCOMPARE(LabelText(dlg, kIdPlayerState), QStringLiteral("再生中"));
    QCOMPARE(LabelText(dlg, kIdPlayerText), QStringLiteral("a.wav"));
    QVERIFY(dlg.Table().selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(dlg.Table().currentIndex().row(), 0);
    QVERIFY(dlg.Control(kIdPlayPosition)->isEnabled());
    QVERIFY(!dlg.Control(kIdPlay)->isEnabled());

    dlg.Window().OnTimer(TimerId::kBlink);
    QCOMPARE(dlg.Window().List().rows[0].inputImage, int(kImagePlayB));
    dlg.Window().OnTimer(TimerId::kBlink);
    QCOMPARE(dlg.Window().List().rows[0].inputImage, int(kImagePlayA));
    QVERIFY(!dlg.Model().index(0, kColInputTime).data(Qt::DecorationRole).isNull());
    QTRY_VERIFY_WITH_TIMEOUT((dlg.Window().OnTimer(TimerId::kProgress), Slider(dlg)->value() > 0), 60000);

    Click(dlg, kIdPlayStop);
    QVERIFY(!dlg.Window().Player().IsPlaying());
    QCOMPARE(LabelText(dlg, kIdPlayerState), QString());
    QCOMPARE(Slider(dlg)->value(), 0);
    QCOMPARE(dlg.Window().List().rows[0].inputImage, int(kImageRest));
    QVERIFY(!dlg.Table().selectionModel()->isRowSelected(0, QModelIndex()));
  }

  void sliderReleaseRestartsTheRowWhereItWasLetGo() {
    testing::WriteWav(in_ / "a.wav", 44100 * 30);
    Window w(kProgram);
    Start(w, {1, 0, 0});
    MainDlg& dlg = *w.dlg;
    dlg.show();
    RealTimeAudio realTime;
    Click(dlg, kIdPlay);
    TrackBar* slider = Slider(dlg);
    QVERIFY(slider->isEnabled());
    // A click on the handle, where the timer put it, moves nothing and
    // restarts the file there.
    slider->setValue(150);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
    QCOMPARE(slider->value(), 150);
    QCOMPARE(w.played.startedAt, (std::vector<std::uint32_t>{0, 15000}));
    // A click beside it moves it, and the file restarts where it was let go.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 4, slider->height() / 2));
    const int value = slider->value();
    QVERIFY(value > 150);
    QCOMPARE(w.played.opened, (std::vector<fs::path>{in_ / "a.wav", in_ / "a.wav", in_ / "a.wav"}));
    QCOMPARE(w.played.startedAt.back(), std::uint32_t(std::trunc(value / 300.0 * 30000)));
    QVERIFY(!dlg.Window().Player().Queue().sliderDragging);
    QVERIFY(dlg.Window().Player().IsPlaying());

    // A key moves it without a release: it stays held and nothing seeks.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), value + 1);
    QVERIFY(dlg.Window().Player().Queue().sliderDragging);
    dlg.Window().OnTimer(TimerId::kProgress);
    QCOMPARE(slider->value(), value + 1);
    QCOMPARE(w.played.opened.size(), std::size_t(3));
    Click(dlg, kIdPlayStop);
    QCOMPARE(slider->value(), value + 1);  // held: the stop leaves it
  }

  void doubleClickNeedsAPlayableSource() {
    testing::WriteWav(in_ / "a.wav", 4410);
    testing::WriteWav(out_ / "a.wav", 4410);
    Window w(kProgram);
    Start(w, {0, 1, 1});  // the converted outputs: nothing converted, nothing playing
    MainDlg& dlg = *w.dlg;
    dlg.show();
    DoubleClickRow(dlg, 0);  // handled before it returns, as a play would be
    QVERIFY(w.played.opened.empty());
    QVERIFY(dlg.Table().isEnabled());

    Click(dlg, kIdInFolderPlay);   // input on
    Click(dlg, kIdOutFolderPlay);  // output off, and with it "converted only"
    QVERIFY(!static_cast<QAbstractButton*>(dlg.Control(kIdConvPlay))->isChecked());
    DoubleClickRow(dlg, 0);
    QCOMPARE(w.played.opened, (std::vector<fs::path>{in_ / "a.wav"}));
    QVERIFY(dlg.Table().isEnabled());
  }

  void mediaKeysReachTheTransportWhileItsButtonsAreOff() {
    testing::WriteWav(in_ / "a.wav", 44100 * 10);
    testing::WriteWav(in_ / "b.wav", 44100 * 10);
    Window w(kProgram);
    Start(w, {1, 0, 0});
    MainDlg& dlg = *w.dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    RealTimeAudio realTime;

    QVERIFY(!dlg.Control(kIdPlayBack)->isEnabled());
    QTest::keyClick(&dlg, Qt::Key_MediaPrevious);  // on the first file: replays it
    QCOMPARE(w.played.opened, (std::vector<fs::path>{in_ / "a.wav"}));
    QTest::keyClick(&dlg, Qt::Key_MediaNext);
    QCOMPARE(w.played.opened.back(), in_ / "b.wav");
    QTest::keyClick(&dlg, Qt::Key_MediaStop);
    QVERIFY(!dlg.Window().Player().IsPlaying());
    QVERIFY(!dlg.Control(kIdPlaySkip)->isEnabled());
    QTest::keyClick(&dlg, Qt::Key_MediaNext);  // on the last file: the queue ends
    QCOMPARE(w.played.opened.size(), std::size_t(2));
    QVERIFY(dlg.Control(kIdPlay)->isEnabled());

    // While a transport handler runs, keys are not translated.
    dlg.Window().Player().Queue().transportBusy = true;
    QTest::keyClick(&dlg, Qt::Key_MediaPrevious);
    dlg.Window().Player().Queue().transportBusy = false;
    QCOMPARE(w.played.opened.size(), std::size_t(2));
  }

  void levelMatchingIsAStoredOption() {
    {
      Window w(kProgram);
      w.dlg->OnInitDialog();
      auto* match = w.dlg->findChild<QAction*>(QStringLiteral("matchPlay"));
      QVERIFY(match);
      QCOMPARE(match->text(), QStringLiteral("音量を揃えて比較"));
      QVERIFY(match->isCheckable());
      QVERIFY(!match->isChecked());
      QVERIFY(w.dlg->actions().contains(match));
      match->trigger();
      QCOMPARE(int(w.dlg->Window().CurrentSettings().matchPlay), 1);
      w.dlg->Window().OnCloseRequested();
    }
    bool restore = false;
    QCOMPARE(int(SettingsStore(kProgram).Load(restore).matchPlay), 1);
    Window again(kProgram);
    again.dlg->OnInitDialog();
    QVERIFY(again.dlg->findChild<QAction*>(QStringLiteral("matchPlay"))->isChecked());
  }

 private:
  // Stored folders and play boxes, then the window's start-up restores them.
  void Start(Window& w, PlayChoice boxes) {
    Settings s;
    s.readPath = in_.string();
    s.wrPath = out_.string();
    s.infolderPlay = boxes.inFolder;
    s.outfolderPlay = boxes.outFolder;
    s.convPlay = boxes.converted;
    w.store.Save(s);
    w.dlg->OnInitDialog();
  }

  std::unique_ptr<testing::TempDir> dir_;
  fs::path in_, out_;
};

QObject* NewPlayerTest() { return new PlayerTest; }

#include "player_test.moc"
