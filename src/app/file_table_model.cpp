/*
 * Presents the FileList to Qt's views without copying it: each data() call reads the current row,
 * so cell texts and image numbers are never cached here. Views learn of a change only through
 * Reset() or RowChanged(), which whoever edits the list must call afterwards. The list is held by
 * reference and must outlive the model.
 */
#include "app/file_table_model.h"

#include "app/icons.h"
#include "window/control_table.h"

namespace tarvel {
namespace {

// Image list order: 204, 217, 222, 223, 231.
constexpr int kImageResources[5] = {204, 217, 222, 223, 231};

}  // namespace

FileTableModel::FileTableModel(const FileList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  // Painted once, at 16 pixels. A row's image number is an index into this array, not a resource
  // number: 0 is icon 204, 4 is icon 231.
  for (int i = 0; i < 5; ++i) images_[i] = QIcon(PaintIcon(kImageResources[i], 16));
}

QString FileTableModel::HeaderText(int column) { return QString::fromUtf8(kColumnHeaders[column]); }
int FileTableModel::HeaderWidth(int column) { return ColumnWidth(column); }

int FileTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : list_.RowCount();
}

int FileTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const {
  // Checked against the live list, since a view may still hold an index from before the rows
  // shrank.
  if (!index.isValid() || index.row() >= list_.RowCount()) return {};
  const FileRow& row = list_.rows[index.row()];
  if (role == Qt::DisplayRole) return QString::fromStdString(row.cells[index.column()]);
  if (role == Qt::DecorationRole) {
    int image = -1;
    if (index.column() == kColName) image = row.nameImage;
    if (index.column() == kColInputTime) image = row.inputImage;
    if (index.column() == kColOutputTime) image = row.outputImage;
    // Other columns leave image at -1 and get no icon, as does a row whose number is outside 0..4.
    if (image >= 0 && image < 5) return images_[image];
  }
  return {};
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return HeaderText(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void FileTableModel::Reset() {
  // Makes views read everything again, the row count included, and lose their selection; for new
  // contents in an existing row, RowChanged() keeps it.
  beginResetModel();
  endResetModel();
}

void FileTableModel::RowChanged(int row) {
  // Spans the whole row, so callers need not know which cells or images changed.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

}  // namespace tarvel
