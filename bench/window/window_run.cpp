// window_run INPUT OUTPUT [--auto-play] [--no-probe]: the window
// (offscreen unless QT_QPA_PLATFORM says otherwise) converts INPUT into
// OUTPUT as a user's click on 変換開始 would, while a 10 ms timer records how
// late it fires: the longest time the UI thread was kept from its events.
// Prints the rows, the run's wall time and the lateness. --no-probe leaves
// the timer out (for timing the run against tarvel-batch). Settings go to
// the program name "tarvel-window-bench" under $HOME.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "window/control_table.h"
#include "app/dialog_units.h"
#include "app/main_app.h"
#include "app/main_dlg.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "convert/conversion_lane.h"

namespace {

using namespace tarvel;

// Messages are counted, questions answered with OK.
class CountingPrompts final : public Prompts {
 public:
  int messages = 0;
  std::optional<std::filesystem::path> BrowseForFolder(QWidget*, const std::filesystem::path&) override {
    return std::nullopt;
  }
  void Message(QWidget*, const QString& text, MessageIcon) override {
    ++messages;
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
  }
  bool AskOkCancel(QWidget*, const QString&) override { return true; }
};

// Intervals between the ticks of a 10 ms timer.
class LatenessProbe {
 public:
  static constexpr int kIntervalMs = 10;
  LatenessProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      gaps_.push_back(clock_.nsecsElapsed() / 1e6);
      clock_.restart();
    });
  }
  void Start() {
    clock_.start();
    timer_.start(kIntervalMs);
  }
  void Stop() { timer_.stop(); }
  // The longest gap beyond the interval, and the 99th percentile of gaps.
  double WorstLateMs() const { return gaps_.empty() ? 0 : *std::max_element(gaps_.begin(), gaps_.end()) - kIntervalMs; }
  double Percentile99Ms() const {
    if (gaps_.empty()) return 0;
    std::vector<double> sorted = gaps_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() * 99 / 100];
  }
  std::size_t Ticks() const { return gaps_.size(); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  std::vector<double> gaps_;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: window_run INPUT OUTPUT [--auto-play] [--no-probe]\n");
    return 2;
  }
  InstallFontSubstitutes();

  const QString program = QStringLiteral("tarvel-window-bench");
  SettingsStore store(program);
  Settings settings;
  settings.readPath = args[1].toStdString();
  settings.wrPath = args[2].toStdString();
  settings.autoPlay = args.contains(QStringLiteral("--auto-play")) ? 1 : 0;
  store.Save(settings);

  CountingPrompts prompts;
  const std::optional<TempFolder> tempFolder = WindowStoreFolder();
  int ok = 0, rows = 0;
  LatenessProbe probe;
  QElapsedTimer wall;
  {
    ConversionLane lane(StoreSettings{tempFolder ? tempFolder->Path() : ".", DefaultMemoryBudget()});
    MainDlg dlg(MainServices{store, prompts, lane, {}});
    dlg.OnInitDialog();
    dlg.show();
    QApplication::processEvents();
    if (!args.contains(QStringLiteral("--no-probe"))) probe.Start();
    wall.start();
    static_cast<QAbstractButton*>(dlg.Control(kIdStart))->click();  // returns after the run
    const double seconds = wall.nsecsElapsed() / 1e9;
    probe.Stop();
    for (const FileRow& row : dlg.Window().List().rows) ok += row.cells[kColResult] == "OK";
    rows = dlg.Window().List().RowCount();
    std::printf("rows %d ok %d run %.3f s; UI thread late by at most %.1f ms (99%% of gaps <= %.1f ms, %zu ticks)\n",
                rows, ok, seconds, probe.WorstLateMs(), probe.Percentile99Ms(), probe.Ticks());
    dlg.Window().OnCloseRequested();
  }
  return ok == rows && prompts.messages == 1 ? 0 : 1;
}
