#include "app/main_dlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QSlider>
#include <QTableView>

#include "app/about_dlg.h"
#include "app/batch_panel.h"
#include "app/busy_popup.h"
#include "app/control_table.h"
#include "app/dialog_units.h"
#include "app/file_table_model.h"
#include "app/folder_actions.h"
#include "app/icons.h"
#include "app/list_controller.h"
#include "app/option_boxes.h"
#include "app/path_text.h"
#include "convert/conversion_lane.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tarvel {
namespace {

// A static shows what fits of its text: a long name or path loses its
// middle, and then its whole text is the tooltip.
void ShowStatic(QLabel* label, const QString& text) {
  const QString shown = QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, label->contentsRect().width());
  if (label->text() != shown) label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

}  // namespace

MainDlg::MainDlg(const MainServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      services_(services) {
  setFont(DialogFont());
  busy_ = new BusyPopup(this);
  CreateControls();
  player_ = std::make_unique<PlayerPanel>(*this, services_.makeAudio);
  options_ = std::make_unique<OptionBoxes>(*this);
  folders_ = std::make_unique<FolderActions>(*this);
  listOps_ = std::make_unique<ListController>(*this);
  batch_ = std::make_unique<BatchPanel>(*this, services_.lane);
  ConnectControls();
  timer101_.setInterval(1000);
  timer102_.setInterval(1000);
  connect(&timer101_, &QTimer::timeout, this, [this] { OnTimer(101); });
  connect(&timer102_, &QTimer::timeout, this, [this] { OnTimer(102); });
}

MainDlg::~MainDlg() = default;

JobState& MainDlg::Jobs() { return services_.lane.state; }

ConversionResult& MainDlg::Result() { return services_.lane.result; }

void MainDlg::ConnectControls() {
  auto onClick = [this](int id, auto handler) {
    connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this, handler);
  };
  onClick(kIdStart, [this] { OnBnClickedStart(); });
  onClick(kIdAbort, [this] { OnBnClickedCancel(); });
  onClick(kIdInputFolderButton, [this] { folders_->OnInputFolder(); });
  onClick(kIdOutputFolderButton, [this] { folders_->OnOutputFolder(); });
  for (int id : OptionBoxes::Ids()) onClick(id, [this, id] { options_->OnClicked(id); });
  onClick(kIdShuffle, [this] { listOps_->OnShuffle(); });
  for (int id : {kIdTargetEdit, kIdLimitEdit}) {
    connect(static_cast<QLineEdit*>(Control(id)), &QLineEdit::textChanged, this, [this] {
      if (!exchanging_) UpdateData(true);
    });
  }
  ConnectMediaKeys();
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { listOps_->OnHeaderClicked(column); });
}

// Next track, stop and previous track reach skip, stop and back, also
// while those buttons are disabled, unless a transport handler is running
// or an earlier key's command is still being handled (its handler pumps
// events).
void MainDlg::ConnectMediaKeys() {
  const std::pair<Qt::Key, void (Transport::*)()> keys[] = {
      {Qt::Key_MediaNext, &Transport::OnBnClickedPlaySkip},
      {Qt::Key_MediaStop, &Transport::OnBnClickedPlaystop},
      {Qt::Key_MediaPrevious, &Transport::OnBnClickedPlayBack},
  };
  for (const auto& [key, handler] : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::ApplicationShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, handler = handler] {
      if (mediaKeyGuard_ || Player().TransportBusy()) return;
      mediaKeyGuard_ = true;
      (Player().*handler)();
      mediaKeyGuard_ = false;
    });
  }
}

void MainDlg::AddContextItems() {
  const QString text = QStringLiteral("バージョン情報 Tarvel(&A)...");
#ifdef Q_OS_WIN
  if (HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE)) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kAboutCommand, reinterpret_cast<const wchar_t*>(text.utf16()));
  }
#endif
  // Where the window system has no system menu, the item sits in the
  // window's context menu.
  auto* about = new QAction(text, this);
  about->setObjectName(QStringLiteral("about"));
  connect(about, &QAction::triggered, this, &MainDlg::ShowAbout);
  addAction(about);
  // Our own option beside it: inputs played at their output's level.
  auto* match = new QAction(QStringLiteral("音量を揃えて比較"), this);
  match->setObjectName(QStringLiteral("matchPlay"));
  match->setCheckable(true);
  connect(match, &QAction::toggled, this, [this](bool on) {
    settings_.matchPlay = on ? 1 : 0;
    Player().SetMatchLevels(on);
  });
  addAction(match);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool MainDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
  const MSG* msg = static_cast<const MSG*>(message);
  if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == kAboutCommand) {
    ShowAbout();
    *result = 0;
    return true;
  }
#endif
  return QDialog::nativeEvent(eventType, message, result);
}

void MainDlg::OnInitDialog() {
  AddContextItems();
  setWindowIcon(MakeIcon(128));

  busy_->ShowBusy(QStringLiteral("起動中"));
  Player().Reset();
  Result().graphValid = false;
  Jobs().abort = false;
  Jobs().batchActive = false;
  restoreFolders_ = false;

  Jobs().step.store(Step::Idle);
  SetStatusText(kIdActivity, QString());
  SetStatusText(kIdPlayerState, QString());
  list_.inputFolder.clear();
  list_.outputFolder.clear();

  setWindowTitle(QStringLiteral(" TarVel  "));
  UpdateData(false);

  Jobs().progressPercent = 0;
  static_cast<QProgressBar*>(Control(kIdFileProgress))->setValue(0);
  static_cast<QProgressBar*>(Control(kIdTotalProgress))->setValue(0);
  auto* slider = static_cast<QSlider*>(Control(kIdPlayPosition));
  slider->setRange(0, 300);
  slider->setValue(0);

  settings_ = services_.settings.Load(restoreFolders_);
  UpdateData(false);
  options_->SetFromFlags();
  findChild<QAction*>(QStringLiteral("matchPlay"))->setChecked(settings_.matchPlay != 0);
  Player().SetMatchLevels(settings_.matchPlay != 0);

  for (int id : {kIdStart, kIdAbort, kIdPlayBack, kIdPlay, kIdPlayStop, kIdPlaySkip, kIdShuffle,
                 kIdPlayPosition}) {
    Enable(id, false);
  }
  timer101_.start();
  timer102_.start();
  busy_->HideBusy();

  if (restoreFolders_) {
    folders_->OnInputFolder();
    folders_->OnOutputFolder();
    restoreFolders_ = false;
  }
  Player().ShowControls();
}

int MainDlg::Run() {
  OnInitDialog();
  return exec();
}

void MainDlg::UpdateData(bool save) {
  auto* target = static_cast<QLineEdit*>(Control(kIdTargetEdit));
  auto* limit = static_cast<QLineEdit*>(Control(kIdLimitEdit));
  if (save) {
    settings_.gain = target->text().toStdString();
    settings_.hizumiVal = limit->text().toStdString();
    for (int i = 0; i < kStatusCount; ++i) {
      status_[i] = static_cast<QLabel*>(Control(kIdFileName + i))->text();
    }
    // The folder statics are shown, never read back: a path's bytes must
    // not pass through a display text.
    return;
  }
  exchanging_ = true;
  const QString targetText = QString::fromStdString(settings_.gain);
  const QString limitText = QString::fromStdString(settings_.hizumiVal);
  if (target->text() != targetText) target->setText(targetText);
  if (limit->text() != limitText) limit->setText(limitText);
  ShowStatic(static_cast<QLabel*>(Control(kIdInputFolderText)), PathText(list_.inputFolder));
  ShowStatic(static_cast<QLabel*>(Control(kIdOutputFolderText)), PathText(list_.outputFolder));
  for (int i = 0; i < kStatusCount; ++i) ShowStatic(static_cast<QLabel*>(Control(kIdFileName + i)), status_[i]);
  exchanging_ = false;
}

QWidget* MainDlg::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void MainDlg::Enable(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

QString MainDlg::StatusText(int id) const { return status_.at(id - kIdFileName); }

void MainDlg::SetStatusText(int id, const QString& text) { status_.at(id - kIdFileName) = text; }

// Without a window manager a later window does not stay above the popup,
// and both sit over the middle of the window: the popup steps aside while
// the box is up, and comes back after it.
void MainDlg::Message(const QString& text, MessageIcon icon) {
  const QString busy = busy_->Shown() ? busy_->Text() : QString();
  busy_->HideBusy();
  services_.prompts.Message(this, text, icon);
  if (!busy.isEmpty()) busy_->ShowBusy(busy);
}

bool MainDlg::AskOkCancel(const QString& text) {
  const QString busy = busy_->Shown() ? busy_->Text() : QString();
  busy_->HideBusy();
  const bool ok = services_.prompts.AskOkCancel(this, text);
  if (!busy.isEmpty()) busy_->ShowBusy(busy);
  return ok;
}

void MainDlg::OnTimer(int id) {
  if (id == 101) {
    batch_->OnTimer101();
    Player().OnTimer101();
  } else if (id == 102) {
    Player().OnTimer102();
  }
}

void MainDlg::ShowAbout() {
  AboutDlg about(this);
  about.exec();
}

void MainDlg::RedrawGraphs() {
  update();
  Control(kIdGraphBefore)->update();
  Control(kIdGraphAfter)->update();
}

void MainDlg::OnBnClickedStart() {
  batch_->OnBnClickedStart();
  if (closing_) EndDialog();  // closed during the run: its end came first
}

// The run on the stack keeps its batch-active flag until its end (moments
// later): until then nothing may rebuild, sort or prune the rows it still
// writes by index.
void MainDlg::OnBnClickedCancel() {
  UpdateData(false);
  Jobs().RaiseAbort();
  Player().OnBnClickedPlaystop();
  Jobs().WaitForWorkers();
}

void MainDlg::reject() { OnBnClickedCancel(); }

void MainDlg::OnClose() {
  if (closing_) return;
  closing_ = true;
  SaveSettings();
  UpdateData(false);
  timer101_.stop();
  timer102_.stop();
  Jobs().RaiseAbort();
  Jobs().WaitForWorkers();
  Player().OnBnClickedPlaystop();
  DeleteTempFiles(services_.lane.store.Settings().tempFolder);
  if (!batch_->Running()) EndDialog();
}

void MainDlg::EndDialog() { QDialog::done(0); }

void MainDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnClose();
}

// Only the close handler (or the run it waited for) ends the dialog.
void MainDlg::done(int) {}

}  // namespace tarvel
