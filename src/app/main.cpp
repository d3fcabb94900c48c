// tarvel: the desktop window.

#include <QApplication>

#include "app/main_app.h"
#include "app/prompts.h"

// The application object must exist before any window and is destroyed after the others.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tarvel::DialogPrompts prompts;
  tarvel::MainApp mainApp(prompts);
  return mainApp.InitInstance();
}
