#pragma once
// The program's only window: every control of the layout table, the texts
// bound to them, the timers, and the routing of each control to the part
// that handles it. The work lives in small controllers (option boxes,
// folder actions, list operations, the player, the batch run).

#include <QDialog>
#include <QTimer>
#include <array>
#include <map>
#include <memory>

#include "app/player_panel.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "filelist/file_row.h"

class QTableView;

namespace tarvel {

class BatchPanel;
class BusyPopup;
class FileTableModel;
class FolderActions;
class ListController;
class OptionBoxes;
class Prompts;
struct ConversionLane;
struct ConversionResult;
struct JobState;

// What the application hands the window. The lane (job state, store with
// its temporary folder, result) is the one the batch run converts on.
struct MainServices {
  const SettingsStore& settings;
  Prompts& prompts;
  ConversionLane& lane;
  AudioFactory makeAudio;  // empty: the sound goes through SDL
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
  void SaveSettings() const { services_.settings.Save(settings_); }
  FileList& List() { return list_; }
  ConversionLane& Lane() { return services_.lane; }
  JobState& Jobs();
  ConversionResult& Result();
  Prompts& Ask() { return services_.prompts; }
  // A message box, and a question with OK and Cancel (true for OK), over
  // the window; the busy popup is not shown meanwhile.
  void Message(const QString& text, MessageIcon icon);
  bool AskOkCancel(const QString& text);
  BusyPopup& Busy() { return *busy_; }
  Transport& Player() { return player_->Player(); }
  PlayerPanel& Panel() { return *player_; }
  FileTableModel& Model() { return *model_; }
  QTableView& Table() { return *table_; }
  FolderActions& Folders() { return *folders_; }
  ListController& ListOps() { return *listOps_; }
  OptionBoxes& Options() { return *options_; }
  BatchPanel& Batch() { return *batch_; }
  bool RestoreFolders() const { return restoreFolders_; }

  void OnTimer(int id);
  void ShowAbout();
  // Both graphs drawn again from the result.
  void RedrawGraphs();
  // The close handler: saves the settings, stops the timers, ends a
  // worker, the player and the temporary files, then the dialog; a run on
  // the stack ends first (with its message) and the dialog after it.
  void OnClose();

  // The OK command does nothing (Enter clicks the default button 1001
  // while it is enabled).
  void accept() override {}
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
  void OnBnClickedStart();
  void OnBnClickedCancel();
  void EndDialog();

  MainServices services_;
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
  std::unique_ptr<BatchPanel> batch_;
};

}  // namespace tarvel
