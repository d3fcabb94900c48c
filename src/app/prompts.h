#pragma once
// What the window asks the user: the folder browser and message boxes.
// Tests answer through their own implementation, without a real dialog.

#include <QString>
#include <filesystem>
#include <optional>

#include "window/face.h"

class QWidget;

namespace tarvel {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // The folder the user chose, or nothing when the browser was cancelled.
  virtual std::optional<std::filesystem::path> BrowseForFolder(
      QWidget* owner, const std::filesystem::path& initial) = 0;
  // A message box with an OK button.
  virtual void Message(QWidget* owner, const QString& text, MessageIcon icon) = 0;
  // A question with OK and Cancel and no icon; true for OK.
  virtual bool AskOkCancel(QWidget* owner, const QString& text) = 0;
};

// The real dialogs: QFileDialog titled "フォルダを選択してください" and
// QMessageBox.
class DialogPrompts final : public Prompts {
 public:
  std::optional<std::filesystem::path> BrowseForFolder(
      QWidget* owner, const std::filesystem::path& initial) override;
  void Message(QWidget* owner, const QString& text, MessageIcon icon) override;
  bool AskOkCancel(QWidget* owner, const QString& text) override;
};

}  // namespace tarvel
