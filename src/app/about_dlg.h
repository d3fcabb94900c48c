#pragma once
// The About box: the program icon, "Tarvel Version 1.0" and OK.

#include <QDialog>

namespace tarvel {

class AboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDlg(QWidget* parent);
};

}  // namespace tarvel
