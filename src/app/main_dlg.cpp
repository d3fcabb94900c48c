/*
 * Translates between Qt widgets and the window layer: signals become calls on window_, and the
 * layer answers through the WindowFace methods. The constructor makes controls and sound output
 * before the layer, and connects signals after it. Run then starts the layer and enters the modal
 * loop. Closing takes a detour: Escape and the close button only pass a request on, and the dialog
 * ends when EndDialog is called.
 */
#include "app/main_dlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QSlider>
#include <QTableView>
#include <algorithm>

#include "app/about_dlg.h"
#include "app/busy_popup.h"
#include "window/control_table.h"
#include "app/dialog_units.h"
#include "app/file_table_model.h"
#include "app/icons.h"
#include "app/path_text.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "app/track_bar.h"
#include "convert/conversion_lane.h"
#include "player/sdl_output.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tarvel {
namespace {

// A static shows what fits of its text: a long name or path loses its
// middle, and then its whole text is the tooltip.
void ShowStatic(QLabel* label, const QString& text) {
  // Measured against the label's current width, so the same text may be shortened in one label and
  // whole in another.
  const QString shown = QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, label->contentsRect().width());
  if (label->text() != shown) label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

// A supplied factory takes precedence over SDL. Either way the callback is handed on to exactly
// one output.
std::unique_ptr<AudioOutput> MakeAudio(const AudioFactory& makeAudio, std::function<void()> post) {
  if (makeAudio) return makeAudio(std::move(post));
  return std::make_unique<SdlOutput>(std::move(post));
}

}  // namespace

// With the customize flag Qt shows only the title bar parts listed here, so there is no maximize
// button.
MainDlg::MainDlg(const MainServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      services_(services) {
  setFont(DialogFont());
  busy_ = new BusyPopup(this);
  CreateControls();
  // The layer does not exist yet at this point. The callback only queues its call, which therefore
  // waits for the event loop instead of reaching a null window_ from here.
  audio_ = MakeAudio(services_.makeAudio, [this] {
    // From the sound thread: run on the UI thread, or not at all once the
    // window is gone.
    QMetaObject::invokeMethod(this, [this] { window_->OnEndOfPlay(); }, Qt::QueuedConnection);
  });
  // The layer is given a reference to the sound output, so audio_ has to be made first and must
  // outlive it.
  window_ = std::make_unique<MainWindow>(static_cast<WindowFace&>(*this), services_.settings, services_.lane, *audio_);
  CreateList();
  ConnectControls();
  connect(&progressTimer_, &QTimer::timeout, this, [this] { window_->OnTimer(TimerId::kProgress); });
  connect(&blinkTimer_, &QTimer::timeout, this, [this] { window_->OnTimer(TimerId::kBlink); });
}

MainDlg::~MainDlg() {
  // The sound thread ends before the transport it posts to.
  audio_->Close();
  // The layer goes while the widgets and timers it works through still exist.
  window_.reset();
}

// All buttons in the control map share one handler that passes on their id. It listens to clicked,
// which setChecked does not emit, so a state set by the layer does not come back as a click.
void MainDlg::ConnectControls() {
  for (const auto& [id, widget] : controls_) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      connect(button, &QAbstractButton::clicked, this,
              [this, id = static_cast<ControlId>(id)] { window_->OnClicked(id); });
    }
  }
  // textChanged also fires for text set in code; settingText_ keeps such changes from returning to
  // the layer as typing.
  for (ControlId id : {kIdTargetEdit, kIdLimitEdit}) {
    connect(static_cast<QLineEdit*>(Control(id)), &QLineEdit::textChanged, this, [this, id](const QString& text) {
      if (!settingText_) window_->OnEditChanged(id, text.toStdString());
    });
  }
  ConnectMediaKeys();
  ConnectSlider();
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { window_->OnHeaderClicked(column); });
  connect(table_, &QTableView::doubleClicked, this, [this] { window_->OnRowDoubleClicked(); });
  table_->installEventFilter(this);
}

void MainDlg::ConnectMediaKeys() {
  const std::pair<Qt::Key, MediaKey> keys[] = {
      {Qt::Key_MediaNext, MediaKey::kNext},
      {Qt::Key_MediaStop, MediaKey::kStop},
      {Qt::Key_MediaPrevious, MediaKey::kPrevious},
  };
  for (const auto& [key, mediaKey] : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    // The media keys work while any window of the program is active, not just this one.
    shortcut->setContext(Qt::ApplicationShortcut);
    // The capture makes a copy of its own, since the loop variable is gone when the key is
    // pressed.
    connect(shortcut, &QShortcut::activated, this, [this, mediaKey = mediaKey] { window_->OnMediaKey(mediaKey); });
  }
}

// Follows the user's actions rather than valueChanged, so a position set through SetValue during
// playback is not taken for a move by the user.
void MainDlg::ConnectSlider() {
  auto* slider = static_cast<TrackBar*>(Control(kIdPlayPosition));
  // Every move by the user, mouse or keyboard; the position already holds it.
  connect(slider, &QAbstractSlider::actionTriggered, this,
          [this, slider](int) { window_->OnSliderMoved(slider->sliderPosition()); });
  // The end of a mouse gesture counts as one more move (a click on the
  // handle alone moves nothing), then seeks.
  connect(slider, &TrackBar::mouseReleased, this, [this, slider] {
    window_->OnSliderMoved(slider->sliderPosition());
    window_->OnSliderReleased();
  });
}

// Delete goes to the layer and is swallowed here; other events take the normal route.
bool MainDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    window_->OnDeleteKey();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void MainDlg::AddContextItems() {
  const QString text = QStringLiteral("バージョン情報 Tarvel(&A)...");
#ifdef Q_OS_WIN
  // Passing FALSE returns this window's own copy of the system menu, which may be changed. Calling
  // winId makes sure a native window exists to own it.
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
  matchPlay_ = new QAction(QStringLiteral("音量を揃えて比較"), this);
  matchPlay_->setObjectName(QStringLiteral("matchPlay"));
  matchPlay_->setCheckable(true);
  // triggered fires when the user picks the item but not on setChecked, so SetChecked causes no
  // echo.
  connect(matchPlay_, &QAction::triggered, this, [this] { window_->OnClicked(kIdMatchPlayItem); });
  addAction(matchPlay_);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool MainDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
  const MSG* msg = static_cast<const MSG*>(message);
  // Windows uses the low four bits of a system command itself, so they are masked off: 0x13
  // becomes 0x10, which is 16. The command number must therefore be a multiple of 16.
  if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == kAboutCommand) {
    ShowAbout();
    *result = 0;
    return true;
  }
#endif
  return QDialog::nativeEvent(eventType, message, result);
}

void MainDlg::OnInitDialog() {
  // The menu items come before the layer's start, because SetChecked ignores the match-play item
  // until it exists.
  AddContextItems();
  setWindowIcon(MakeIcon(128));
  setWindowTitle(QStringLiteral(" TarVel  "));
  window_->OnInitDialog();
}

int MainDlg::Run() {
  OnInitDialog();
  return exec();
}

// An unknown id gives null. The setters below then do nothing, since qobject_cast passes null
// through.
QWidget* MainDlg::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void MainDlg::SetText(ControlId id, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) {
    // Setting the same text again would move the cursor to the end while the user is typing in the
    // middle.
    if (edit->text() == shown) return;
    settingText_ = true;
    edit->setText(shown);
    settingText_ = false;
  } else if (auto* label = qobject_cast<QLabel*>(Control(id))) {
    ShowStatic(label, shown);
  }
}

void MainDlg::SetPathText(ControlId id, const std::filesystem::path& path) {
  if (auto* label = qobject_cast<QLabel*>(Control(id))) ShowStatic(label, PathText(path));
}

void MainDlg::SetEnabled(ControlId id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

void MainDlg::SetChecked(ControlId id, bool on) {
  // This id belongs to a menu action, not a widget, so it is handled before the control map is
  // searched.
  if (id == kIdMatchPlayItem) {
    if (matchPlay_) matchPlay_->setChecked(on);
  } else if (auto* box = qobject_cast<QAbstractButton*>(Control(id))) {
    box->setChecked(on);
  }
}

void MainDlg::SetVisible(ControlId id, bool on) {
  if (QWidget* w = Control(id)) w->setVisible(on);
}

// Progress bars and sliders share this call; a control is at most one of the two, so at most one
// line acts.
void MainDlg::SetValue(ControlId id, int value) {
  if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) bar->setValue(value);
  if (auto* slider = qobject_cast<QSlider*>(Control(id))) slider->setValue(value);
}

void MainDlg::SetRange(ControlId id, int low, int high) {
  if (auto* slider = qobject_cast<QSlider*>(Control(id))) slider->setRange(low, high);
}

void MainDlg::RowsReset() { model_->Reset(); }

void MainDlg::RowChanged(int row) { model_->RowChanged(row); }

std::vector<int> MainDlg::SelectedRows() const {
  std::vector<int> rows;
  if (auto* selection = table_->selectionModel()) {
    for (const QModelIndex& index : selection->selectedRows()) rows.push_back(index.row());
  }
  // The selection model promises no row order, so the rows are sorted to give the layer ascending
  // numbers.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Replaces the whole selection, so an empty list clears it. Rows outside the table are skipped:
// with three rows, {1, 5} selects only row 1.
void MainDlg::SelectRows(const std::vector<int>& rows) {
  QItemSelectionModel* selection = table_->selectionModel();
  if (!selection) return;
  QItemSelection chosen;
  for (int row : rows) {
    if (row >= 0 && row < model_->rowCount()) chosen.select(model_->index(row, 0), model_->index(row, kColumnCount - 1));
  }
  selection->select(chosen, QItemSelectionModel::ClearAndSelect);
}

void MainDlg::SelectPlayRow(int row) {
  // Uses the leftmost visible column, so moving to the row does not scroll the table sideways.
  // columnAt gives -1 where there is no column, hence the lower bound of 0.
  const QModelIndex index = model_->index(row, std::max(0, table_->columnAt(0)));
  if (!index.isValid()) return;
  // Adds the row to the user's selection instead of replacing it; the current index then moves
  // without changing the selection.
  table_->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // A row partly out of sight is scrolled to as well: one cut at the top
  // edge is easily taken for the row above.
  const QRect rect = table_->visualRect(index);
  // bottom is the last pixel row inside the rectangle: in a viewport 100 high, 99 still fits and
  // 100 does not.
  if (rect.top() < 0 || rect.bottom() >= table_->viewport()->height()) {
    table_->scrollTo(index, QAbstractItemView::EnsureVisible);
  }
}

void MainDlg::ClearPlayRow(int row) {
  QItemSelectionModel* selection = table_->selectionModel();
  const QModelIndex index = model_->index(row, 0);
  if (!index.isValid()) return;
  selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  // The current index is dropped only if it is still on this row, so one the user has moved
  // elsewhere stays.
  if (selection->currentIndex().row() == row) selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// Without a window manager a later window does not stay above the popup,
// and both sit over the middle of the window: the popup steps aside while
// the box is up, and comes back after it.
template <typename Ask>
auto MainDlg::WithoutBusy(Ask ask) {
  // The text is read before the popup is hidden. An empty string marks that there was nothing to
  // bring back.
  const QString busy = busy_->Shown() ? busy_->Text() : QString();
  busy_->HideBusy();
  // The destructor brings the popup back after ask has finished, whether it returns a value,
  // returns nothing or throws.
  struct Back {
    BusyPopup* popup;
    QString text;
    ~Back() {
      if (!text.isEmpty()) popup->ShowBusy(text);
    }
  } back{busy_, busy};
  return ask();
}

void MainDlg::Message(const std::string& text, MessageIcon icon) {
  WithoutBusy([&] { services_.prompts.Message(this, QString::fromStdString(text), icon); });
}

bool MainDlg::AskOkCancel(const std::string& text) {
  return WithoutBusy([&] { return services_.prompts.AskOkCancel(this, QString::fromStdString(text)); });
}

std::optional<std::filesystem::path> MainDlg::ChooseFolder(const std::filesystem::path& initial) {
  return services_.prompts.BrowseForFolder(this, initial);
}

void MainDlg::ShowBusy(const std::string& text) { busy_->ShowBusy(QString::fromStdString(text)); }

void MainDlg::HideBusy() { busy_->HideBusy(); }

void MainDlg::KeepPainted() { busy_->KeepPainted(); }

// update only schedules a repaint, so several calls before the next event pass merge into one.
// Both graph controls must exist, as they are used without a check.
void MainDlg::RedrawGraphs() {
  update();
  Control(kIdGraphBefore)->update();
  Control(kIdGraphAfter)->update();
}

// Handles the events already waiting and returns without waiting for more. Handlers for clicks and
// timers can run inside this call, so callers must expect state to change across it.
void MainDlg::PumpOne() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Starting a timer that is already running restarts it with the new interval.
void MainDlg::StartTimer(TimerId id, int intervalMs) { Timer(id).start(intervalMs); }

void MainDlg::StopTimer(TimerId id) { Timer(id).stop(); }

void MainDlg::ShowAbout() {
  AboutDlg about(this);
  about.exec();
}

// Replaces the dialog's usual reaction, which would close the window.
void MainDlg::reject() { window_->OnClicked(kIdAbort); }

// Names the base class on purpose: this class's own done does nothing, so an unqualified call
// would leave the dialog open. The 0 becomes the result of exec in Run.
void MainDlg::EndDialog() { QDialog::done(0); }

void MainDlg::closeEvent(QCloseEvent* event) {
  // Refusing the event keeps the window open while the layer decides; the layer can end the dialog
  // at once or later through EndDialog.
  event->ignore();
  window_->OnCloseRequested();
}

// Only the layer's close (or the run it waited for) ends the dialog.
void MainDlg::done(int) {}

}  // namespace tarvel
