/*
 * Ties the window's player widgets to the transport in both directions. Widget signals go to the
 * transport, which answers through the PlayerWindow overrides; these set enabled states, texts,
 * the slider and the list's selection. The play-source flags live in the settings and pass through
 * a PlayChoice on their way to the transport and back. The dialog's controls, list and jobs must
 * exist before the panel is constructed, because the constructor already uses them.
 */
#include "app/player_panel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "app/control_table.h"
#include "app/file_table_model.h"
#include "app/main_dlg.h"
#include "app/track_bar.h"
#include "player/sdl_output.h"

namespace tarvel {
namespace {

// An empty factory selects SDL; either way the output takes over the callback that reports the end
// of a play.
std::unique_ptr<AudioOutput> MakeOutput(const AudioFactory& makeAudio, std::function<void()> post) {
  if (makeAudio) return makeAudio(std::move(post));
  return std::make_unique<SdlOutput>(std::move(post));
}

}  // namespace

// The members are built in declaration order: the device needs the output and the transport needs
// the device. The callback names transport_ before it is constructed, which works because the call
// is queued and runs only when the UI thread next handles events, never inside the post itself.
PlayerPanel::PlayerPanel(MainDlg& dlg, const AudioFactory& makeAudio)
    : dlg_(dlg),
      output_(MakeOutput(makeAudio,
                         [this] {
                           // From the sound thread: run on the UI thread, or
                           // not at all once the panel is gone.
                           QMetaObject::invokeMethod(this, [this] { transport_.OnMciNotify(); },
                                                     Qt::QueuedConnection);
                         })),
      device_(*output_),
      transport_(dlg.List(), dlg.Jobs(), device_, *this) {
  Connect();
}

// Members are destroyed in reverse order, so without this explicit close transport_ would be gone
// while output_ was still open.
PlayerPanel::~PlayerPanel() {
  // The sound thread ends before the transport it posts to.
  output_->Close();
}

void PlayerPanel::Connect() {
  const std::pair<int, void (Transport::*)()> buttons[] = {
      {kIdPlay, &Transport::OnBnClickedPlay},
      {kIdPlayStop, &Transport::OnBnClickedPlaystop},
      {kIdPlaySkip, &Transport::OnBnClickedPlaySkip},
      {kIdPlayBack, &Transport::OnBnClickedPlayBack},
  };
  for (const auto& [id, handler] : buttons) {
    // The cast checks nothing, so each id must belong to a button. The lambda copies the member
    // pointer because the array ends with this function.
    connect(static_cast<QAbstractButton*>(dlg_.Control(id)), &QAbstractButton::clicked, this,
            [this, handler = handler] { (transport_.*handler)(); });
  }
  for (int id : {kIdInFolderPlay, kIdOutFolderPlay, kIdConvPlay}) {
    connect(static_cast<QAbstractButton*>(dlg_.Control(id)), &QAbstractButton::clicked, this,
            [this, id] { OnPlaySourceBox(id); });
  }
  auto* slider = static_cast<TrackBar*>(dlg_.Control(kIdPlayPosition));
  // Every move by the user, mouse or keyboard; the position already holds it.
  connect(slider, &QAbstractSlider::actionTriggered, this,
          [this, slider](int) { transport_.OnSliderScroll(slider->sliderPosition()); });
  // The end of a mouse gesture counts as one more move (a click on the
  // handle alone moves nothing), then seeks.
  connect(slider, &TrackBar::mouseReleased, this, [this, slider] {
    transport_.OnSliderScroll(slider->sliderPosition());
    transport_.OnSliderReleased();
  });
  // The clicked cell's index is dropped; the transport hears only that a double click happened.
  connect(&dlg_.Table(), &QTableView::doubleClicked, this, [this] { transport_.OnListDblclk(); });
}

void PlayerPanel::SelectPlaySource() {
  Settings& s = dlg_.SettingsRef();
  // The flags travel in a local choice, and whatever it holds after the call is stored, so a
  // change the transport makes to it reaches the settings.
  PlayChoice choice{s.infolderPlay, s.outfolderPlay, s.convPlay};
  transport_.SelectPlaySource(choice);
  s.infolderPlay = choice.inFolder;
  s.outfolderPlay = choice.outFolder;
  s.convPlay = choice.converted;
}

void PlayerPanel::OnPlaySourceBox(int id) {
  Settings& s = dlg_.SettingsRef();
  // An id other than the first two falls to convPlay, so callers must pass one of the three box
  // ids.
  std::int8_t& flag = id == kIdInFolderPlay ? s.infolderPlay : id == kIdOutFolderPlay ? s.outfolderPlay : s.convPlay;
  flag = flag ? 0 : 1;
  // The box is set from the flag, not toggled, so the two agree whatever state the click left. The
  // flag must be flipped before SelectPlaySource, which reads it from the settings.
  static_cast<QAbstractButton*>(dlg_.Control(id))->setChecked(flag != 0);
  SelectPlaySource();
}

// Handles pending events and returns without waiting. Slots run inside this call, so a click can
// re-enter the transport while the caller is still at work.
void PlayerPanel::PumpOne() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void PlayerPanel::ShowControls(const PlayerControls& c) {
  const std::pair<int, bool> states[] = {
      {kIdShuffle, c.shuffle},         {kIdInputFolderButton, c.inputFolder},
      {kIdOutputFolderButton, c.outputFolder}, {kIdInFolderPlay, c.inFolderBox},
      {kIdOutFolderPlay, c.outFolderBox},      {kIdConvPlay, c.convBox},
      {kIdPlayPosition, c.slider},     {kIdPlayStop, c.stop},
      {kIdPlayBack, c.back},           {kIdPlaySkip, c.skip},
      {kIdPlay, c.play},
  };
  for (const auto& [id, on] : states) dlg_.Enable(id, on);
}

void PlayerPanel::DisableTransportButtons() {
  for (int id : {kIdPlayBack, kIdPlaySkip, kIdPlay, kIdPlayStop, kIdInputFolderButton, kIdOutputFolderButton}) {
    dlg_.Enable(id, false);
  }
}

void PlayerPanel::DisableSlider() { dlg_.Enable(kIdPlayPosition, false); }

void PlayerPanel::EnableList(bool on) { dlg_.Table().setEnabled(on); }

void PlayerPanel::ShowPlayChoice(const PlayChoice& choice) {
  const std::pair<int, std::int8_t> boxes[] = {
      {kIdInFolderPlay, choice.inFolder}, {kIdOutFolderPlay, choice.outFolder}, {kIdConvPlay, choice.converted}};
  // setChecked emits no clicked signal, so OnPlaySourceBox does not run and flip the flag again.
  for (const auto& [id, flag] : boxes) static_cast<QAbstractButton*>(dlg_.Control(id))->setChecked(flag != 0);
}

void PlayerPanel::SelectPlayRow(int row) {
  QTableView& table = dlg_.Table();
  // Taking the column at the view's left edge keeps a later scrollTo from jumping sideways to
  // column 0. columnAt gives -1 where there is no column, which becomes 0.
  const QModelIndex index = dlg_.Model().index(row, std::max(0, table.columnAt(0)));
  if (!index.isValid()) return;
  // Select without Clear adds the row and leaves other selected rows alone; NoUpdate below then
  // moves the current cell without touching the selection.
  table.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  table.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // A row partly out of sight is scrolled to as well: one cut at the top
  // edge is easily taken for the row above.
  const QRect rect = table.visualRect(index);
  // The rectangle is in viewport coordinates. In a viewport 200 pixels high, a row from 180 to 199
  // stays put, while one from 190 to 209 is scrolled to.
  if (rect.top() < 0 || rect.bottom() >= table.viewport()->height()) {
    table.scrollTo(index, QAbstractItemView::EnsureVisible);
  }
}

void PlayerPanel::ClearPlayRow(int row) {
  QItemSelectionModel* selection = dlg_.Table().selectionModel();
  const QModelIndex index = dlg_.Model().index(row, 0);
  if (!index.isValid()) return;
  selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  // The current cell is dropped only if it is on this row; a current cell elsewhere stays.
  if (selection->currentIndex().row() == row) selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

int PlayerPanel::FirstSelectedRow() const {
  int first = -1;
  // selectedRows promises no row order, so the smallest is searched for: 7, 3, 5 gives 3. With
  // nothing selected the result stays -1.
  for (const QModelIndex& index : dlg_.Table().selectionModel()->selectedRows()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

void PlayerPanel::RowImagesChanged(int row) { dlg_.Model().RowChanged(row); }

void PlayerPanel::SetPlayText(const std::string& text) {
  dlg_.SetStatusText(kIdPlayerText, QString::fromStdString(text));
}

void PlayerPanel::SetPlayState(const std::string& text) {
  dlg_.SetStatusText(kIdPlayerState, QString::fromStdString(text));
}

// setValue does not emit actionTriggered, so a position set here does not come back to the
// transport as a move by the user.
void PlayerPanel::SetSlider(int value) { static_cast<TrackBar*>(dlg_.Control(kIdPlayPosition))->setValue(value); }

void PlayerPanel::UpdateData() { dlg_.UpdateData(false); }

}  // namespace tarvel
