// Writes the program's icons, painted by the code the window paints them
// with. Run at build time:
//   tarvel-icons OUTPUT_FOLDER        the program's icon in a hicolor theme
//                                     folder at the sizes desktops use
//   tarvel-icons --ico OUTPUT_FOLDER  every icon of the window as NUMBER.ico
//                                     (16 and 32 pixels), the Windows
//                                     window's resources

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <iostream>
#include <string>

#include "app/icons.h"

namespace {

constexpr int kWindowIcons[] = {128, 136, 137, 138, 139, 145, 146, 148,
                                175, 182, 204, 217, 222, 223, 229, 231};
constexpr int kIcoSizes[] = {16, 32};

void Put16(QByteArray& out, std::uint16_t v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8));
}

void Put32(QByteArray& out, std::uint32_t v) {
  Put16(out, std::uint16_t(v & 0xFFFF));
  Put16(out, std::uint16_t(v >> 16));
}

// One icon image as an .ico stores it: a bitmap header of twice the height,
// 32-bit BGRA rows from the bottom up, then an all-clear AND mask (the
// alpha channel decides).
QByteArray IcoImage(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int size = image.width();
  QByteArray out;
  Put32(out, 40);
  Put32(out, std::uint32_t(size));
  Put32(out, std::uint32_t(size * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < size; ++x) Put32(out, row[x]);  // 0xAARRGGBB is B, G, R, A in memory
  }
  const int maskRow = ((size + 31) / 32) * 4;
  out.append(QByteArray(maskRow * size, '\0'));
  return out;
}

QByteArray Ico(int resource) {
  QByteArray header;
  QByteArray images;
  Put16(header, 0);
  Put16(header, 1);  // icon
  Put16(header, std::uint16_t(std::size(kIcoSizes)));
  const std::uint32_t first = 6 + 16 * std::size(kIcoSizes);
  for (const int size : kIcoSizes) {
    const QByteArray image = IcoImage(tarvel::PaintIcon(resource, size).toImage());
    header.append(char(size));
    header.append(char(size));
    header.append(char(0));  // no palette
    header.append(char(0));
    Put16(header, 1);
    Put16(header, 32);
    Put32(header, std::uint32_t(image.size()));
    Put32(header, first + std::uint32_t(images.size()));
    images.append(image);
  }
  return header + images;
}

int WriteIcoSet(const QDir& out) {
  if (!out.mkpath(QStringLiteral("."))) {
    std::cerr << "tarvel-icons: cannot make " << out.path().toStdString() << '\n';
    return 1;
  }
  for (const int resource : kWindowIcons) {
    QFile file(out.filePath(QStringLiteral("%1.ico").arg(resource)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Ico(resource)) < 0 || !file.flush()) {
      std::cerr << "tarvel-icons: cannot write " << file.fileName().toStdString() << '\n';
      return 1;
    }
  }
  return 0;
}

int WriteThemeIcons(const QDir& out) {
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

}  // namespace

int main(int argc, char** argv) {
  const bool ico = argc == 3 && std::string(argv[1]) == "--ico";
  if (argc != 2 && !ico) {
    std::cerr << "usage: tarvel-icons [--ico] OUTPUT_FOLDER\n";
    return 2;
  }
  // A build machine has no display; pixmaps need only the offscreen one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
  return ico ? WriteIcoSet(out) : WriteThemeIcons(out);
}
