// Writes the program's icon into a hicolor theme folder at the sizes
// desktops use, painted by the code the window paints it with.
// Run at build time: tarvel-icons OUTPUT_FOLDER

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <iostream>

#include "app/icons.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tarvel-icons OUTPUT_FOLDER\n";
    return 2;
  }
  // A build machine has no display; pixmaps need only the offscreen one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
    const QString file = out.filePath(folder + QStringLiteral("/tarvel.png"));
    if (!out.mkpath(folder) || !tarvel::PaintIcon(128, size).save(file, "PNG")) {
      std::cerr << "tarvel-icons: cannot write " << file.toStdString() << '\n';
      return 1;
    }
  }
  return 0;
}
