#pragma once
// The program's only window, the Qt face of the window layer: it builds
// every control of the layout table, maps the layer's calls (WindowFace)
// to the widgets, and routes the widgets' events, the timers, the media
// keys and the end of a play to the layer (MainWindow), which decides.

#include <QDialog>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/qt_pump.h"
#include "player/playback_device.h"
#include "window/face.h"
#include "window/main_window.h"

class QTableView;

namespace tarvel {

class BusyPopup;
class FileTableModel;
class Prompts;
class SettingsStore;
struct ConversionLane;

// Makes the sound output; `postEndOfPlay` may be called from any thread.
using AudioFactory = std::function<std::unique_ptr<AudioOutput>(std::function<void()> postEndOfPlay)>;

// What the application hands the window. The lane (job state, store with
// its temporary folder, result) is the one the batch run converts on.
struct MainServices {
  SettingsStore& settings;
  Prompts& prompts;
  ConversionLane& lane;
  AudioFactory makeAudio;  // empty: the sound goes through SDL
};

class MainDlg : public QDialog, private WindowFace {
  Q_OBJECT
 public:
  explicit MainDlg(const MainServices& services, QWidget* parent = nullptr);
  ~MainDlg() override;

  // The face's own start-up (menu items, icon, caption), then the layer's.
  void OnInitDialog();
  int Run();

  // The layer behind this face.
  MainWindow& Window() { return *window_; }
  // The widgets, for the face's tests.
  QWidget* Control(int id) const;
  QTableView& Table() { return *table_; }
  FileTableModel& Model() { return *model_; }
  BusyPopup& Busy() { return *busy_; }

  void ShowAbout();

  // The OK command does nothing (Enter clicks the default button 1001
  // while it is enabled).
  void accept() override {}
  void reject() override;    // Escape: Abort

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void CreateControls();
  void CreateList();
  void ConnectControls();
  void ConnectMediaKeys();
  void ConnectSlider();
  void AddContextItems();

  // WindowFace
  void SetText(ControlId id, const std::string& text) override;
  void SetPathText(ControlId id, const std::filesystem::path& path) override;
  void SetEnabled(ControlId id, bool on) override;
  void SetChecked(ControlId id, bool on) override;
  void SetVisible(ControlId id, bool on) override;
  void SetValue(ControlId id, int value) override;
  void SetRange(ControlId id, int low, int high) override;
  void RowsReset() override;
  void RowChanged(int row) override;
  std::vector<int> SelectedRows() const override;
  void SelectRows(const std::vector<int>& rows) override;
  void SelectPlayRow(int row) override;
  void ClearPlayRow(int row) override;
  void Message(const std::string& text, MessageIcon icon) override;
  bool AskOkCancel(const std::string& text) override;
  std::optional<std::filesystem::path> ChooseFolder(const std::filesystem::path& initial) override;
  void ShowBusy(const std::string& text) override;
  void HideBusy() override;
  void KeepPainted() override;
  void RedrawGraphs() override;
  void PumpOne() override;
  Pump& WorkerPump() override { return pump_; }
  void StartTimer(TimerId id, int intervalMs) override;
  void StopTimer(TimerId id) override;
  void EndDialog() override;

  QTimer& Timer(TimerId id) { return id == TimerId::kProgress ? progressTimer_ : blinkTimer_; }
  // The busy popup steps aside while a modal box is up (see Message).
  template <typename Ask>
  auto WithoutBusy(Ask ask);

  MainServices services_;
  bool settingText_ = false;  // an edit's text set by the layer, not typed
  static constexpr unsigned kAboutCommand = 16;  // system menu command

  std::map<int, QWidget*> controls_;
  QTableView* table_ = nullptr;
  FileTableModel* model_ = nullptr;
  BusyPopup* busy_ = nullptr;
  QAction* matchPlay_ = nullptr;
  QTimer progressTimer_;
  QTimer blinkTimer_;
  QtPump pump_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace tarvel
