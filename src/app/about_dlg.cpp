/*
 * Lays out the About box in dialog units measured from its own font, so the fixed window size and
 * the places of icon, text and button all follow that font. Clicking OK accepts the dialog, which
 * closes it.
 */
#include "app/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/dialog_units.h"
#include "app/icons.h"

namespace tarvel {

AboutDlg::AboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("バージョン情報 Tarvel"));
  setFont(DialogFont());
  // setFont() has to come first, since font() is what gets measured here.
  const DialogUnits du = DialogUnits::Measure(font());
  setFixedSize(du.X(235), du.Y(55));

  auto* icon = new QLabel(this);
  icon->setPixmap(PaintIcon(128, 32));
  icon->move(du.X(11), du.Y(17));
  // The icon keeps the 32 pixels its pixmap was painted at; only its position scales with the
  // font.
  icon->resize(32, 32);

  auto* text = new QLabel(QStringLiteral("Tarvel Version 1.0"), this);
  text->setGeometry(du.Rect(40, 10, 119, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setGeometry(du.Rect(178, 7, 50, 16));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tarvel
