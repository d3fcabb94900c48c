#pragma once
// Paths to and from the texts the window shows, without losing bytes of a
// file name that is not valid in the locale's encoding.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>

namespace tarvel {

inline QString PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.native());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

inline std::filesystem::path PathFromText(const QString& text) {
#ifdef _WIN32
  return std::filesystem::path(text.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

}  // namespace tarvel
