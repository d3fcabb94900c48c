#pragma once
// The seam between what the main window decides (this folder) and a face
// that shows it: the Qt widgets, the Win32 controls, or a test's recorder.
//
// A face implements WindowFace: it maps each call to its own controls and
// does what it is told, nothing more. It routes its controls' events to
// WindowEvents (MainWindow implements it) and decides nothing itself.
// Every call in both directions comes on the UI thread. Texts are UTF-8.
// Calls that show something may handle pending events of the face's own
// (painting); only PumpOne and the modal prompts handle user input.
//
// The face reads two things itself, whenever it paints: the rows of the
// file list (WindowEvents::Rows(): cell texts, and the images of the name,
// input-time and output-time cells, RowImage 0..4) and the graphs' data
// (WindowEvents::Graphs(), drawn with display/graph_geometry.h).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "window/control_ids.h"

namespace tarvel {

class Pump;
struct ConversionResult;
struct FileList;

enum class MessageIcon { kNone, kInformation, kWarning, kError };

// The window's two one-second timers.
enum class TimerId : int {
  kProgress = 101,  // the batch run's progress, then the player's slider
  kBlink = 102,     // the blinking images of the playing and the converting row
};

enum class MediaKey { kNext, kStop, kPrevious };

// Controls by id (window/control_ids.h).
class ControlFace {
 public:
  virtual ~ControlFace() = default;
  // An edit's or a static's text. A static shows what fits: a long text
  // loses its middle and then shows whole as its tooltip. An edit that
  // holds the text already is left alone (its cursor stays).
  virtual void SetText(ControlId id, const std::string& text) = 0;
  // A static that shows a folder, in the platform's spelling of the path
  // (bytes that are not valid UTF-8 are kept); otherwise as SetText.
  virtual void SetPathText(ControlId id, const std::filesystem::path& path) = 0;
  virtual void SetEnabled(ControlId id, bool on) = 0;
  // A check box or the match-play menu item; raises no event.
  virtual void SetChecked(ControlId id, bool on) = 0;
  virtual void SetVisible(ControlId id, bool on) = 0;
  // A progress bar (0..100) or the position slider (within its range);
  // raises no event.
  virtual void SetValue(ControlId id, int value) = 0;
  // The position slider's range.
  virtual void SetRange(ControlId id, int low, int high) = 0;
};

// The file list (1004), whose rows the face reads from WindowEvents::Rows().
class ListFace {
 public:
  virtual ~ListFace() = default;
  // The rows were rebuilt, reordered or pruned: show them anew. No row is
  // selected or current afterwards.
  virtual void RowsReset() = 0;
  // The cells or images of `row` changed.
  virtual void RowChanged(int row) = 0;
  // The selected rows, ascending.
  virtual std::vector<int> SelectedRows() const = 0;
  // Exactly these rows selected (indexes out of range are passed over).
  virtual void SelectRows(const std::vector<int>& rows) = 0;
  // Adds `row` to the selection, makes it the current row, and scrolls it
  // wholly into view when any part of it is out of sight.
  virtual void SelectPlayRow(int row) = 0;
  // Takes `row` out of the selection; when it was current, no row is.
  virtual void ClearPlayRow(int row) = 0;
};

// Modal prompts over the window. They return after the user answered.
class PromptFace {
 public:
  virtual ~PromptFace() = default;
  // A message box with an OK button.
  virtual void Message(const std::string& text, MessageIcon icon) = 0;
  // A question with OK and Cancel and no icon; true for OK.
  virtual bool AskOkCancel(const std::string& text) = 0;
  // The folder chooser titled "フォルダを選択してください", opened on
  // `initial`; nothing when it was cancelled.
  virtual std::optional<std::filesystem::path> ChooseFolder(const std::filesystem::path& initial) = 0;
};

// The busy popup: a small captioned box with one centred text, shown while
// the UI thread works. At most one is shown.
class BusyFace {
 public:
  virtual ~BusyFace() = default;
  // Shows the popup and paints it before returning, unless one is shown
  // already (then `text` is dropped).
  virtual void ShowBusy(const std::string& text) = 0;
  virtual void HideBusy() = 0;
  // During long work on the UI thread, as often as it likes: now and then
  // paints what needs painting (no user input is handled).
  virtual void KeepPainted() = 0;
};

// The two graph frames (1010 before, 1016 after).
class GraphFace {
 public:
  virtual ~GraphFace() = default;
  // Both graphs drawn again from WindowEvents::Graphs().
  virtual void RedrawGraphs() = 0;
};

// The face's event loop, for work that runs long on the UI thread.
class PumpFace {
 public:
  virtual ~PumpFace() = default;
  // Handles the events that are pending, user input included; never waits.
  virtual void PumpOne() = 0;
  // The loop the runners keep going while a worker runs (see jobs/pump.h).
  virtual Pump& WorkerPump() = 0;
};

class TimerFace {
 public:
  virtual ~TimerFace() = default;
  // Calls WindowEvents::OnTimer(id) every `intervalMs` until stopped.
  virtual void StartTimer(TimerId id, int intervalMs) = 0;
  virtual void StopTimer(TimerId id) = 0;
};

// Everything a face does.
class WindowFace : public ControlFace,
                   public ListFace,
                   public PromptFace,
                   public BusyFace,
                   public GraphFace,
                   public PumpFace,
                   public TimerFace {
 public:
  // Ends the dialog, and with it the program. Called once, by the close
  // handler or by the run it waited for.
  virtual void EndDialog() = 0;
};

// The events a face routes to the layer, and what it reads from it.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;

  // Once, when the face has built its controls: the start-up work.
  virtual void OnInitDialog() = 0;
  // A click on a button, a check box (the box may have toggled itself; the
  // layer sets it again) or the match-play menu item. Escape arrives as a
  // click on Abort (kIdAbort), also while that button is disabled; Enter as
  // a click on the default button, Start, while it is enabled.
  virtual void OnClicked(ControlId id) = 0;
  // An edit's text changed (the target or the limit). An echo of the
  // layer's own SetText does no harm.
  virtual void OnEditChanged(ControlId id, const std::string& text) = 0;
  // The window's close box (or the system's close): the face keeps the
  // window open; the layer ends it through WindowFace::EndDialog.
  virtual void OnCloseRequested() = 0;
  virtual void OnHeaderClicked(int column) = 0;  // a click on a column header
  virtual void OnDeleteKey() = 0;                // Delete in the list
  virtual void OnRowDoubleClicked() = 0;         // a double click in the list
  // The user moved the position slider to `value` (mouse or keyboard).
  virtual void OnSliderMoved(int value) = 0;
  // The end of a mouse gesture on the slider (after its last move).
  virtual void OnSliderReleased() = 0;
  // A media key, wherever the focus is, also while the player's buttons
  // are disabled.
  virtual void OnMediaKey(MediaKey key) = 0;
  // The sound output's end of a play, delivered on the UI thread (the
  // output reports it from its own thread; the face posts it across).
  virtual void OnEndOfPlay() = 0;
  virtual void OnTimer(TimerId id) = 0;

  // What the face paints: the file list's rows and the graphs' data.
  virtual const FileList& Rows() const = 0;
  virtual const ConversionResult& Graphs() const = 0;
};

}  // namespace tarvel
