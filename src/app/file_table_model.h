#pragma once
// The file list as a table model: the core's rows, twelve columns, the row
// images in the name, input-time and output-time cells. The rows live in the FileList; after changing
// them call Reset() or RowChanged().

#include <QAbstractTableModel>
#include <QIcon>
#include <array>

#include "filelist/file_row.h"

namespace tarvel {

class FileTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit FileTableModel(const FileList& list, QObject* parent = nullptr);

  static QString HeaderText(int column);
  static int HeaderWidth(int column);  // pixels

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Reset();
  void RowChanged(int row);

 private:
  const FileList& list_;
  std::array<QIcon, 5> images_;
};

}  // namespace tarvel
