/*
 * Asks the user through modal Qt dialogs and turns the answers into plain values. Each call runs
 * its own event loop until the dialog closes, so other window events can be handled before it
 * returns. The folder chooser gets a proxy model that rewrites two of its columns.
 */
#include "app/prompts.h"

#include "app/path_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>

namespace tarvel {
namespace {

// Qt's own folder chooser: its translation leaves a folder's type in
// English, and its dates follow the system's locale. Both in Japanese.
class JapaneseFolderColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only displayed text is replaced; other roles, such as icons, and other source models pass
    // through unchanged.
    if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
    // The file model understands only its own indexes, so the proxy's index is mapped before it is
    // asked.
    const QModelIndex source = mapToSource(index);
    if (index.column() == kTypeColumn && files->isDir(source)) return QStringLiteral("フォルダ");
    if (index.column() == kDateColumn) {
      return QLocale(QLocale::Japanese, QLocale::Japan).toString(files->lastModified(source), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  static constexpr int kTypeColumn = 2;  // of QFileSystemModel
  static constexpr int kDateColumn = 3;
};

}  // namespace

// A platform's own chooser speaks the user's language already; the
// columns above apply where Qt draws it.
std::optional<std::filesystem::path> DialogPrompts::BrowseForFolder(
    QWidget* owner, const std::filesystem::path& initial) {
  QFileDialog dialog(owner, QStringLiteral("フォルダを選択してください"), PathText(initial));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The dialog is the proxy's parent and deletes it when it goes out of scope.
  dialog.setProxyModel(new JapaneseFolderColumns(&dialog));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Qt reports paths with forward slashes; on Windows C:/a/b becomes C:\a\b here.
  return PathFromText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void DialogPrompts::Message(QWidget* owner, const QString& text, MessageIcon icon) {
  // An icon value that matches none of the tests below shows no icon.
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
  // Escape or closing the box counts as Cancel and gives false.
  return box.exec() == QMessageBox::Ok;
}

}  // namespace tarvel
