#include "app/main_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/dialog_units.h"
#include "app/main_dlg.h"
#include "app/prompts.h"
#include "app/path_text.h"
#include "app/settings_store.h"
#include "app/store_folder.h"
#include "convert/conversion_lane.h"

namespace tarvel {

InstanceLock::InstanceLock(const QString& folder)
    : lock_(QDir(folder).filePath(QStringLiteral("TARVEL.lock"))) {
  // Never stale by age: only a lock whose process is gone is taken over.
  lock_.setStaleLockTime(0);
}

bool InstanceLock::TryTake() { return lock_.tryLock(0); }

void InstanceLock::Release() { lock_.unlock(); }

void InstallJapaneseTranslation() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

// Under the system temp folder; the folders of crashed windows go first.
// If ours cannot be made, files too large for memory fail with the store's
// message.
std::filesystem::path MakeStoreFolder() {
  const std::filesystem::path base = PathFromText(QDir::tempPath());
  CollectDeadStoreFolders(base, OwnPid());
  const std::filesystem::path folder = StoreFolderOf(base, OwnPid());
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  DeleteTempFiles(folder);  // a folder of a crashed run whose pid we got again
  return folder;
}

MainApp::MainApp(Prompts& prompts) : prompts_(prompts) {}

MainApp::~MainApp() = default;

int MainApp::InitInstance() {
  InstanceLock instance(QDir::tempPath());
  if (!instance.TryTake()) {
    prompts_.Message(nullptr, QStringLiteral("このソフトは既に起動されています"), MessageIcon::kError);
    return 0;
  }
  InstallFontSubstitutes();
  InstallJapaneseTranslation();

  // The settings root "TARVEL" and the program file's name.
  const SettingsStore settings(QCoreApplication::applicationName());
  const auto tempFolder = MakeStoreFolder();
  {
    auto lane = std::make_unique<ConversionLane>(StoreSettings{tempFolder, DefaultMemoryBudget()});
    MainDlg dlg(MainServices{settings, prompts_, *lane, {}});
    dlg.Run();
  }
  RemoveStoreFolder(tempFolder);
  instance.Release();
  return 0;
}

}  // namespace tarvel
