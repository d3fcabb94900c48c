#pragma once
// The busy popup: a small captioned box with one centred text, shown while
// the UI thread works (start-up, building, sorting, pruning, shuffling the
// list). At most one is shown; Enter, Escape and the close box do nothing.

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QLabel;

namespace tarvel {

class MessgDlg : public QDialog {
  Q_OBJECT
 public:
  MessgDlg(const QString& text, QWidget* owner);
  QString Text() const;

  void accept() override {}
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* text_;
};

class BusyPopup : public QObject {
  Q_OBJECT
 public:
  explicit BusyPopup(QWidget* owner);
  ~BusyPopup() override;

  // Shows the popup with `text` and paints it before returning, unless one
  // is shown already (then the new text is dropped).
  void ShowBusy(const QString& text);
  // Removes the popup if one is shown.
  void HideBusy();
  // For long work on the UI thread, as often as it likes: at most every
  // few tens of milliseconds, handles the pending events other than user
  // input, so a window uncovered meanwhile is painted again.
  void KeepPainted();

  bool Shown() const { return dialog_ != nullptr; }
  QString Text() const { return busyText_; }
  MessgDlg* Dialog() const { return dialog_; }

 signals:
  void shown(const QString& text);
  void hidden();

 private:
  QWidget* owner_;
  MessgDlg* dialog_ = nullptr;
  QString busyText_;
  QElapsedTimer sincePainted_;
};

}  // namespace tarvel
