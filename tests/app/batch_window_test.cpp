// The batch run in the window: the same rows and bytes as tarvel-batch,
// the checks, Abort at each step, closing during a run, automatic play,
// and the store's temporary folder.

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include <unistd.h>

#include "window/control_table.h"
#include "filelist/folder_scan.h"
#include "filelist/row_cells.h"
#include "gui_fixture.h"
#include "support/test_support.h"
#include "texts/face_texts.h"

using namespace tarvel;
using tarvel::testing::Window;
namespace fs = std::filesystem;

namespace {

const QString kProgram = QStringLiteral("tarvel-batch-window-test");

void Click(MainDlg& dlg, int id) { static_cast<QAbstractButton*>(dlg.Control(id))->click(); }
QString EditText(MainDlg& dlg, int id) { return static_cast<QLineEdit*>(dlg.Control(id))->text(); }
QString LabelText(MainDlg& dlg, int id) { return static_cast<QLabel*>(dlg.Control(id))->text(); }
int BarValue(MainDlg& dlg, int id) { return static_cast<QProgressBar*>(dlg.Control(id))->value(); }

using testing::WriteEightBit;
using testing::WriteMusic;

// A file long enough that a step of it is caught while it runs, also when
// the machine is busy; its write needs a longer one.
constexpr double kLongSeconds = 180.0;
constexpr double kLongWriteSeconds = 600.0;

std::vector<std::string> Results(MainDlg& dlg) {
  std::vector<std::string> results;
  for (const FileRow& row : dlg.Window().List().rows) results.push_back(CellText(row, kColResult, &WindowText));
  return results;
}

}  // namespace

// Shown when a comparison of result columns fails.
namespace QTest {
template <>
char* toString(const std::vector<std::string>& cells) {
  QStringList texts;
  for (const std::string& cell : cells) texts << QString::fromStdString(cell);
  return qstrdup(("[" + texts.join(QStringLiteral(" | ")) + "]").toUtf8().constData());
}
}  // namespace QTest

namespace {

bool IsEmptyFolder(const fs::path& folder) { return fs::is_empty(folder); }

// Calls `act` once, from the event loop, as soon as `seen` holds: while a
// runner pumps, that is within moments of the state it looks for.
class WhenSeen {
 public:
  WhenSeen(std::function<bool()> seen, std::function<void()> act) : seen_(std::move(seen)), act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (done_ || !seen_()) return;
      done_ = true;
      timer_.stop();
      act_();
    });
    timer_.start(0);
  }
  bool Done() const { return done_; }

 private:
  QTimer timer_;
  std::function<bool()> seen_;
  std::function<void()> act_;
  bool done_ = false;
};

// Row `counter` ("3/5") has gone through the steps whose activity texts
// are `steps`, and is at the last of them. (The activity text of the row
// before stays until this row's first step sets its own.)
std::function<bool()> AtStep(MainDlg& dlg, const QString& counter, std::vector<std::string> steps) {
  auto next = std::make_shared<std::size_t>(0);
  return [&dlg, counter, steps, next] {
    if (QString::fromStdString(dlg.Window().Texts().Status(kIdRowCounter)) != counter) return false;
    if (WindowText(dlg.Window().Lane().state.step.load()) == steps[*next]) ++*next;
    return *next == steps.size();
  };
}

constexpr const char* kReading = "ファイル読み込み中";
constexpr const char* kConverting = "処理中";
constexpr const char* kSaving = "ファイル保存中";

// The controls a run locks, and Abort, as the end of a run leaves them.
void VerifyIdleControls(MainDlg& dlg) {
  for (int id : {kIdStart, kIdInputFolderButton, kIdOutputFolderButton, kIdTargetEdit, kIdLimitEdit,
                 kIdOverWrite, kIdTone, kIdHizumiMode, kIdAutoRecover, kIdAutoPlay}) {
    QVERIFY2(dlg.Control(id)->isEnabled(), qPrintable(QString::number(id)));
  }
  QVERIFY(!dlg.Control(kIdAbort)->isEnabled());
}

}  // namespace

class BatchWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    testing::ClearSettings(kProgram);
    dir_ = std::make_unique<testing::TempDir>();
    in_ = dir_->path() / "in";
    out_ = dir_->path() / "out";
    fs::create_directories(in_);
    fs::create_directories(out_);
  }
  void cleanup() { dir_.reset(); }

  // The same engine: the rows of tarvel-batch's report, and its bytes.
  void runGivesTheRowsAndBytesOfTarvelBatch() {
    WriteMusic(in_ / "a.wav", 3.5, 0);
    WriteMusic(in_ / "sub" / "b.wav", 4.0, 1);
    WriteEightBit(in_ / "c.wav");
    WriteMusic(in_ / "d.wav", 3.5, 2);
    const fs::path cliOut = dir_->path() / "cli";
    for (const fs::path& folder : {out_, cliOut}) {
      fs::create_directories(folder);
      testing::WriteFileBytes(folder / "d.wav", {1, 2, 3});  // kept: overwrite is off
    }
    Window w(kProgram, 1 << 20);  // larger files through temporary files
    Start(w, [](Settings& s) {
      s.targetText = "91.37";
      s.hizumiMode = 1;
      s.limitText = "0.5";
    });
    MainDlg& dlg = *w.dlg;
    Click(dlg, kIdStart);

    QProcess cli;
    cli.start(QStringLiteral(TARVEL_BATCH_BINARY),
              {QString::fromStdString(in_.string()), QString::fromStdString(cliOut.string()), "--target", "91.37",
               "--limiter", "--limit", "0.5", "--quiet", "--report",
               QString::fromStdString((dir_->path() / "rows.json").string())});
    QVERIFY(cli.waitForFinished(60000));
    const QJsonArray report =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(dir_->path() / "rows.json")))
            .object()["rows"]
            .toArray();
    const char* keys[] = {"file",   "length", "input_time", "input_db",  "output_time", "output_db",
                          "distortion", "repair", "result", "subfolder", "low_gain",   "high_gain"};
    QCOMPARE(report.size(), dlg.Window().List().RowCount());
    for (int i = 0; i < report.size(); ++i) {
      const FileRow& row = dlg.Window().List().rows[i];
      const QJsonObject cells = report[i].toObject();
      for (int c = 0; c < kColumnCount; ++c) {
        if (c == kColOutputTime) continue;  // two files written moments apart
        QCOMPARE(CellText(row, c, &WindowText), cells[keys[c]].toString().toStdString());
      }
      QCOMPARE(row.cells[kColOutputTime].empty(), cells["output_time"].toString().isEmpty());
      const fs::path output = RowOutputPath(dlg.Window().List(), row);
      if (fs::exists(output)) {
        QCOMPARE(testing::ReadFileBytes(output), testing::ReadFileBytes(cliOut / output.lexically_relative(out_)));
        QCOMPARE(row.cells[kColOutputTime], LocalTimeText(fs::last_write_time(output)));
      }
    }
    QCOMPARE(Results(dlg), (std::vector<std::string>{"OK", "OK", Results(dlg)[2], WindowText(Outcome::SkippedExists)}));
    QVERIFY(!Results(dlg)[2].empty() && Results(dlg)[2] != "OK");

    // What the window shows after the run.
    QCOMPARE(w.prompts.messages, QStringList{QString::fromUtf8(WindowText(Notice::Finished))});
    QCOMPARE(EditText(dlg, kIdTargetEdit), QStringLiteral("91.3"));
    QCOMPARE(EditText(dlg, kIdLimitEdit), QStringLiteral("0.500"));
    QCOMPARE(BarValue(dlg, kIdTotalProgress), 100);
    QCOMPARE(BarValue(dlg, kIdFileProgress), 0);
    QCOMPARE(LabelText(dlg, kIdRowCounter), QStringLiteral("4/4"));
    QCOMPARE(LabelText(dlg, kIdFileName), QString());
    QCOMPARE(LabelText(dlg, kIdGraphFileName), QStringLiteral("a.wav"));  // the last file read
    QVERIFY(dlg.Window().Graphs().graphValid);
    VerifyIdleControls(dlg);
    QVERIFY(!dlg.Window().Jobs().batchActive.load());
    for (const FileRow& row : dlg.Window().List().rows) QCOMPARE(row.nameImage, int(kImageRest));
    QVERIFY(IsEmptyFolder(w.storeFolder.path()));
    bool restore = false;
    QCOMPARE(SettingsStore(kProgram).Load(restore).targetText, std::string("91.3"));
  }

  void checks_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("message");  // empty: the run goes ahead
    QTest::addColumn<QString>("shownTarget");
    QTest::addColumn<QString>("shownLimit");
    const QString targetRange = QString::fromUtf8(WindowText(Notice::TargetRange));
    const QString limitRange = QString::fromUtf8(WindowText(Notice::LimitRange));
    QTest::newRow("60") << "60" << "0.1" << "" << "60.0" << "0.100";
    QTest::newRow("99") << "99" << "0.1" << "" << "99.0" << "0.100";
    QTest::newRow("89.99") << "89.99" << "0.1" << "" << "89.9" << "0.100";
    QTest::newRow("limit 20") << "89" << "20" << "" << "89.0" << "20.000";
    QTest::newRow("59.99") << "59.99" << "0.1" << targetRange << "59.99" << "0.1";
    QTest::newRow("abc") << "abc" << "0.1" << targetRange << "abc" << "0.1";
    QTest::newRow("limit 20.0001") << "89" << "20.0001" << limitRange << "89" << "20.0001";
  }
  void checks() {
    QFETCH(QString, target);
    QFETCH(QString, limit);
    QFETCH(QString, message);
    QFETCH(QString, shownTarget);
    QFETCH(QString, shownLimit);
    WriteMusic(in_ / "a.wav", 3.5, 0);
    Window w(kProgram);
    Start(w, [](Settings& s) { s.hizumiMode = 1; });
    MainDlg& dlg = *w.dlg;
    static_cast<QLineEdit*>(dlg.Control(kIdTargetEdit))->setText(target);
    static_cast<QLineEdit*>(dlg.Control(kIdLimitEdit))->setText(limit);
    Click(dlg, kIdStart);

    QCOMPARE(EditText(dlg, kIdTargetEdit), shownTarget);
    QCOMPARE(EditText(dlg, kIdLimitEdit), shownLimit);
    bool restore = false;
    const Settings stored = SettingsStore(kProgram).Load(restore);
    if (message.isEmpty()) {
      QCOMPARE(w.prompts.messages, QStringList{QString::fromUtf8(WindowText(Notice::Finished))});
      QCOMPARE(Results(dlg), std::vector<std::string>{"OK"});
      QCOMPARE(QString::fromStdString(stored.targetText), shownTarget);
    } else {
      QCOMPARE(w.prompts.messages, QStringList{message});
      QCOMPARE(Results(dlg), std::vector<std::string>{""});
      QVERIFY(fs::is_empty(out_));
      QCOMPARE(stored.targetText, std::string("89"));  // nothing saved
      QCOMPARE(BarValue(dlg, kIdTotalProgress), 0);
    }
    VerifyIdleControls(dlg);
  }

  void staleOutputsAskFirst() {
    WriteMusic(in_ / "a.wav", 3.5, 0);
    testing::WriteFileBytes(out_ / "a.wav", {1, 2, 3});
    fs::last_write_time(out_ / "a.wav", fs::last_write_time(in_ / "a.wav") - std::chrono::hours(1));
    Window w(kProgram);
    Start(w, [](Settings& s) { s.overWrite = 1; });
    MainDlg& dlg = *w.dlg;
    w.prompts.answerOk = false;
    Click(dlg, kIdStart);
    QCOMPARE(w.prompts.questions, QStringList{QString::fromUtf8(WindowText(Notice::StaleOutputs))});
    QVERIFY(w.prompts.messages.isEmpty());
    QCOMPARE(fs::file_size(out_ / "a.wav"), std::uintmax_t(3));
    w.prompts.answerOk = true;
    Click(dlg, kIdStart);
    QCOMPARE(Results(dlg), std::vector<std::string>{"OK"});
  }

  void abortDuringTheThirdOfFive() {
    for (int k = 1; k <= 5; ++k) WriteMusic(in_ / (std::to_string(k) + ".wav"), k == 3 ? kLongSeconds : 3.5, k);
    Window w(kProgram);
    Start(w);
    MainDlg& dlg = *w.dlg;
    const std::vector<FileRow> before = dlg.Window().List().rows;
    bool abortWasEnabled = false;
    WhenSeen abort(AtStep(dlg, "3/5", {kConverting}), [&] {
      abortWasEnabled = dlg.Control(kIdAbort)->isEnabled();
      Click(dlg, kIdAbort);
    });
    Click(dlg, kIdStart);
    QVERIFY(abort.Done());
    QVERIFY(abortWasEnabled);
    QCOMPARE(Results(dlg), (std::vector<std::string>{"OK", "OK", WindowText(Outcome::Aborted), "", ""}));
    for (int row : {3, 4}) QCOMPARE(dlg.Window().List().rows[row].cells, before[row].cells);
    // The graphs still show the second file, and so does their caption.
    QCOMPARE(LabelText(dlg, kIdGraphFileName), QStringLiteral("2.wav"));
    QVERIFY(!fs::exists(out_ / "3.wav"));
    QCOMPARE(w.prompts.messages, QStringList{QString::fromUtf8(WindowText(Notice::Finished))});
    VerifyIdleControls(dlg);
    for (const FileRow& row : dlg.Window().List().rows) QCOMPARE(row.nameImage, int(kImageRest));
    QVERIFY(IsEmptyFolder(w.storeFolder.path()));

    Click(dlg, kIdStart);
    QCOMPARE(Results(dlg),
             (std::vector<std::string>{WindowText(Outcome::SkippedExists), WindowText(Outcome::SkippedExists), "OK", "OK", "OK"}));
  }

  // A read or a write in progress completes; the conversion after a read
  // stops at once.
  void abortWhileReadingOrWriting_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("result");
    QTest::newRow("reading") << QStringList{kReading} << WindowText(Outcome::Aborted);
    QTest::newRow("writing") << QStringList{kConverting, kSaving} << "OK";
  }
  void abortWhileReadingOrWriting() {
    QFETCH(QStringList, steps);
    QFETCH(QString, result);
    WriteMusic(in_ / "1.wav", 3.5, 1);
    WriteMusic(in_ / "2.wav", kLongWriteSeconds, 2);
    WriteMusic(in_ / "3.wav", 3.5, 3);
    Window w(kProgram);
    Start(w);
    MainDlg& dlg = *w.dlg;
    std::vector<std::string> texts;
    for (const QString& step : steps) texts.push_back(step.toStdString());
    WhenSeen abort(AtStep(dlg, "2/3", texts), [&] { Click(dlg, kIdAbort); });
    Click(dlg, kIdStart);
    QVERIFY(abort.Done());
    QCOMPARE(Results(dlg), (std::vector<std::string>{"OK", result.toStdString(), ""}));
    if (result == "OK") {
      QCOMPARE(fs::file_size(out_ / "2.wav"), fs::file_size(in_ / "2.wav") + 2);  // 46-byte header
    } else {
      QVERIFY(!fs::exists(out_ / "2.wav"));
    }
    QVERIFY(!fs::exists(out_ / "3.wav"));
  }

  // Closed while converting: the settings are saved, the worker ends, the
  // message comes while the window is still up, then the dialog ends; no
  // temporary file and no partial output remain.
  void closeDuringARun() {
    WriteMusic(in_ / "1.wav", 3.5, 1);
    WriteMusic(in_ / "2.wav", kLongSeconds, 2);
    WriteMusic(in_ / "3.wav", 3.5, 3);
    Window w(kProgram, 1 << 20);  // through temporary files
    Start(w);
    MainDlg& dlg = *w.dlg;
    bool tempFilesInUse = false;
    WhenSeen close(AtStep(dlg, "2/3", {kConverting}), [&] {
      tempFilesInUse = !IsEmptyFolder(w.storeFolder.path());
      testing::ClearSettings(kProgram);
      dlg.close();
    });
    bool visibleAtMessage = false;
    w.prompts.onMessage = [&](const QString&) { visibleAtMessage = dlg.isVisible(); };
    QTimer::singleShot(0, &dlg, [&] { Click(dlg, kIdStart); });
    dlg.show();
    dlg.exec();

    QVERIFY(close.Done());
    QVERIFY(tempFilesInUse);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(w.prompts.messages, QStringList{QString::fromUtf8(WindowText(Notice::Finished))});
    QVERIFY(visibleAtMessage);
    QVERIFY(!w.lane.state.conversionThread.Holds());
    QVERIFY(!w.lane.state.fileJobThread.Holds());
    QCOMPARE(Results(dlg), (std::vector<std::string>{"OK", WindowText(Outcome::Aborted), ""}));
    QVERIFY(!fs::exists(out_ / "2.wav"));
    QVERIFY(IsEmptyFolder(w.storeFolder.path()));
    bool restore = false;
    const Settings saved = SettingsStore(kProgram).Load(restore);
    QCOMPARE(saved.readPath, in_.string());
    QCOMPARE(saved.targetText, std::string("89.0"));
  }

  // The first row whose file could be read starts playing by itself, and
  // each newly converted row continues it.
  void autoPlay_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
  }
  void autoPlay() {
    QFETCH(bool, on);
    WriteEightBit(in_ / "a.wav");
    WriteMusic(in_ / "b.wav", 3.5, 1);
    WriteMusic(in_ / "c.wav", 3.5, 2);
    Window w(kProgram);
    Start(w, [on](Settings& s) { s.autoPlay = on ? 1 : 0; });
    MainDlg& dlg = *w.dlg;
    QVERIFY(!dlg.Control(kIdPlay)->isEnabled());  // nothing converted yet
    Click(dlg, kIdStart);
    QCOMPARE(Results(dlg)[1], std::string("OK"));
    // The first play starts inside the run; the next when it ends.
    if (on) {
      QCOMPARE(w.played.opened.front(), out_ / "b.wav");
      QTRY_COMPARE_WITH_TIMEOUT(w.played.opened, (std::vector<fs::path>{out_ / "b.wav", out_ / "c.wav"}), 60000);
    } else {
      QVERIFY(w.played.opened.empty());
      QVERIFY(!dlg.Window().Player().ContinuousPlay());
    }
    QCOMPARE(dlg.Window().Player().Queue().convertedFirst, 1);
    QCOMPARE(dlg.Window().Player().Queue().convertedLast, 2);
    dlg.Window().Player().OnBnClickedPlaystop();
  }

  // During a run the window keeps handling its events: a media key and the
  // player's buttons reach the player while a file converts.
  void thePlayerWorksDuringARun() {
    WriteMusic(in_ / "1.wav", 3.5, 1);
    WriteMusic(in_ / "2.wav", kLongSeconds, 2);
    WriteMusic(in_ / "3.wav", 3.5, 3);
    Window w(kProgram);
    Start(w, [](Settings& s) {
      s.infolderPlay = 1;  // the inputs
      s.outfolderPlay = 0;
      s.convPlay = 0;
      s.autoPlay = 0;
    });
    MainDlg& dlg = *w.dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    bool stopEnabled = false;
    WhenSeen skip(AtStep(dlg, "2/3", {kConverting}), [&] {
      QTest::keyClick(&dlg, Qt::Key_MediaNext);
      stopEnabled = dlg.Control(kIdPlayStop)->isEnabled();
      Click(dlg, kIdPlayStop);
    });
    Click(dlg, kIdStart);
    QVERIFY(skip.Done());
    QCOMPARE(w.played.opened, std::vector<fs::path>{in_ / "2.wav"});
    QVERIFY(stopEnabled);
    QVERIFY(!dlg.Window().Player().IsPlaying());
    QCOMPARE(Results(dlg), (std::vector<std::string>{"OK", "OK", "OK"}));
  }

 private:
  // Stored folders and settings, then the window's start-up restores them.
  void Start(Window& w, const std::function<void(Settings&)>& tweak = {}) {
    Settings s;
    s.readPath = in_.string();
    s.wrPath = out_.string();
    if (tweak) tweak(s);
    w.store.Save(s);
    w.dlg->OnInitDialog();
    QVERIFY(w.dlg->Control(kIdStart)->isEnabled());
  }

  static std::string ReadText(const fs::path& path) {
    const auto bytes = testing::ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
  }

  std::unique_ptr<testing::TempDir> dir_;
  fs::path in_, out_;
};

QObject* NewBatchWindowTest() { return new BatchWindowTest; }

#include "batch_window_test.moc"
