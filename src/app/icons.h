#pragma once
// The program's icons, painted in code. Numbers are the icon resources the
// window refers to (128 the program, 136.. the buttons, 204.. the row
// images).

#include <QIcon>
#include <QPixmap>

namespace tarvel {

QPixmap PaintIcon(int resource, int size);
QIcon MakeIcon(int resource);  // 16 and 32 pixel versions

}  // namespace tarvel
