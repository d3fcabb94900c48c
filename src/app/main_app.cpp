#include "app/main_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include "app/dialog_units.h"
#include "app/main_dlg.h"
#include "app/prompts.h"
#include "app/path_text.h"
#include "app/settings_store.h"
#include "convert/conversion_lane.h"

namespace tarvel {

InstanceLock::InstanceLock(const QString& folder)
    : lock_(QDir(folder).filePath(QStringLiteral("TARVEL.lock"))) {
  // Never stale by age: only a lock whose process is gone is taken over.
  lock_.setStaleLockTime(0);
}

QString InstanceLockFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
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

constexpr const char* kStoreFolderPrefix = "tarvel-";

// Under the system temp folder, after the folders of crashed windows.
std::optional<TempFolder> WindowStoreFolder() {
  const std::filesystem::path base = PathFromText(QDir::tempPath());
  CollectLeftoverTempFolders(base, kStoreFolderPrefix);
  return TempFolder::MakeUnique(base, kStoreFolderPrefix);
}

MainApp::MainApp(Prompts& prompts) : prompts_(prompts) {}

MainApp::~MainApp() = default;

int MainApp::InitInstance() {
  InstanceLock instance(InstanceLockFolder());
  if (!instance.TryTake()) {
    prompts_.Message(nullptr, QStringLiteral("このソフトは既に起動されています"), MessageIcon::kError);
    return 0;
  }
  InstallFontSubstitutes();
  InstallJapaneseTranslation();

  // The settings root "TARVEL" and the program file's name.
  SettingsStore settings(QCoreApplication::applicationName());
  const std::optional<TempFolder> storeFolder = WindowStoreFolder();
  {
    // Where no folder can be made, the current folder serves, as it always did.
    const std::filesystem::path folder = storeFolder ? storeFolder->Path() : std::filesystem::path(".");
    auto lane = std::make_unique<ConversionLane>(StoreSettings{folder, DefaultMemoryBudget()});
    MainDlg dlg(MainServices{settings, prompts_, *lane, {}});
    dlg.Run();
  }
  instance.Release();
  return 0;
}

}  // namespace tarvel
