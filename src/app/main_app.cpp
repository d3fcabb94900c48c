#include "app/main_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/dialog_units.h"
#include "app/main_dlg.h"
#include "app/prompts.h"
#include "app/settings_store.h"
#include "jobs/job_state.h"
#include "level/conversion_context.h"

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
  JobState jobs;
  auto result = std::make_unique<ConversionResult>();
  MainDlg dlg(MainServices{settings, prompts_, jobs, *result, {}});
  dlg.Run();
  instance.Release();
  return 0;
}

}  // namespace tarvel
