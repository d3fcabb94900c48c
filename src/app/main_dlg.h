#pragma once
// The program's only window: every control of the layout table, the texts
// bound to them, the timers, and the routing of each control to the part
// that handles it. The work lives in small controllers (option boxes,
// folder actions, list operations, the player) and, later, the batch run,
// which plugs in through the hooks below.

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "app/player_panel.h"
#include "app/settings_store.h"
#include "filelist/file_row.h"

class QTableView;

namespace tarvel {

class BusyPopup;
class FileTableModel;
class FolderActions;
class ListController;
class OptionBoxes;
class Prompts;
struct ConversionResult;
struct JobState;

// What the application hands the window.
struct MainServices {
  const SettingsStore& settings;
  Prompts& prompts;
  JobState& jobs;
  ConversionResult& result;
  AudioFactory makeAudio;  // empty: the sound goes through SDL
};

// Seams for the batch run, filled in by that part.
struct MainHooks {
  std::function<void()> onStart;     // 1001 "変換開始"
  // 2 and Escape: raise the abort flag and wait for a worker; the player is
  // stopped after it.
  std::function<void()> onCancel;
  std::function<void()> batchTimer;  // timer 101, before the slider
  // The rest of the close handler (abort and wait for a worker, remove the
  // temporary files): after the settings are saved and the timers stopped,
  // before the player stops and the dialog ends.
  std::function<void()> onClose;
};

class MainDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kStatusCount = 6;  // statics 1037..1042

  explicit MainDlg(const MainServices& services, QWidget* parent = nullptr);
  ~MainDlg() override;

  // Initialisation in the order the window needs it; Run() calls it first.
  void OnInitDialog();
  int Run();

  // Dialog data exchange: true reads the bound texts into the members, false
  // writes the members to the controls.
  void UpdateData(bool save);

  QWidget* Control(int id) const;
  void Enable(int id, bool on);
  QString StatusText(int id) const;
  void SetStatusText(int id, const QString& text);

  Settings& SettingsRef() { return settings_; }
  FileList& List() { return list_; }
  JobState& Jobs() { return services_.jobs; }
  ConversionResult& Result() { return services_.result; }
  Prompts& Ask() { return services_.prompts; }
  BusyPopup& Busy() { return *busy_; }
  Transport& Player() { return player_->Player(); }
  PlayerPanel& Panel() { return *player_; }
  FileTableModel& Model() { return *model_; }
  QTableView& Table() { return *table_; }
  FolderActions& Folders() { return *folders_; }
  ListController& ListOps() { return *listOps_; }
  OptionBoxes& Options() { return *options_; }
  MainHooks& Hooks() { return hooks_; }
  bool RestoreFolders() const { return restoreFolders_; }

  void OnTimer(int id);
  void ShowAbout();
  // The close handler: saves the settings, stops the timers, ends the dialog.
  void OnClose();

  void accept() override {}  // the OK command does nothing
  void reject() override;    // Escape: the Abort handler

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
  void done(int result) override;

 private:
  void CreateControls();
  void CreateList(QWidget* host);
  void ConnectControls();
  void ConnectMediaKeys();
  void AddContextItems();
  void OnBnClickedCancel();

  MainServices services_;
  MainHooks hooks_;
  Settings settings_;
  FileList list_;
  bool restoreFolders_ = false;
  std::array<QString, kStatusCount> status_;
  bool exchanging_ = false;
  bool closing_ = false;
  bool mediaKeyGuard_ = false;
  static constexpr unsigned kAboutCommand = 16;  // system menu command

  std::map<int, QWidget*> controls_;
  QTableView* table_ = nullptr;
  FileTableModel* model_ = nullptr;
  BusyPopup* busy_ = nullptr;
  QTimer timer101_;
  QTimer timer102_;
  std::unique_ptr<PlayerPanel> player_;
  std::unique_ptr<OptionBoxes> options_;
  std::unique_ptr<FolderActions> folders_;
  std::unique_ptr<ListController> listOps_;
};

}  // namespace tarvel
