#include "app/prompts.h"

#include "app/path_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace tarvel {

std::optional<std::filesystem::path> DialogPrompts::BrowseForFolder(
    QWidget* owner, const std::filesystem::path& initial) {
  const QString chosen = QFileDialog::getExistingDirectory(
      owner, QStringLiteral("フォルダを選択してください"), PathText(initial));
  if (chosen.isEmpty()) return std::nullopt;
  return PathFromText(QDir::toNativeSeparators(chosen));
}

void DialogPrompts::Message(QWidget* owner, const QString& text, MessageIcon icon) {
  QMessageBox::Icon kind = QMessageBox::NoIcon;
  if (icon == MessageIcon::kInformation) kind = QMessageBox::Information;
  if (icon == MessageIcon::kWarning) kind = QMessageBox::Warning;
  if (icon == MessageIcon::kError) kind = QMessageBox::Critical;
  QMessageBox box(kind, QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
  box.exec();
}

bool DialogPrompts::AskOkCancel(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                  QMessageBox::Ok | QMessageBox::Cancel, owner);
  return box.exec() == QMessageBox::Ok;
}

}  // namespace tarvel
