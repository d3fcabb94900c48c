// Building the main window's controls from the layout table.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHelpEvent>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTableView>
#include <functional>

#include "window/control_table.h"
#include "app/dialog_units.h"
#include "app/file_table_model.h"
#include "app/icons.h"
#include "app/main_dlg.h"
#include "app/track_bar.h"
#include "convert/conversion_lane.h"
#include "display/graph_frame.h"

namespace tarvel {
namespace {

QPushButton* IconButton(const ControlSpec& spec, const QRect& rect, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setAccessibleName(QString::fromUtf8(spec.text));  // never shown
  button->setIcon(MakeIcon(spec.icon));
  const int side = std::min(32, std::min(rect.width(), rect.height()) - 6);
  button->setIconSize(QSize(side, side));
  // Focus never makes a button the default: Enter always means 1001.
  button->setAutoDefault(false);
  button->setDefault(spec.kind == ControlKind::kDefaultPushButton);
  return button;
}

// Letters this far apart at least from the control on their right.
constexpr int kTextGap = 3;

// Makes `widget`'s font narrow enough for `width` (what its text takes in
// the widget's font) to be at most `room` pixels: the letters move closer
// by up to a pixel, then the font shrinks (not below 9 pixels, where the
// Gothic is still legible).
void NarrowFont(QWidget* widget, int room, const std::function<int()>& width) {
  if (width() <= room) return;
  QFont font = widget->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
  widget->setFont(font);
  for (int pixels = QFontInfo(font).pixelSize() - 1; width() > room && pixels >= 9; --pixels) {
    font.setPixelSize(pixels);
    widget->setFont(font);
  }
}

// An edit whose widest canonical text must show whole, without scrolling,
// inside the rectangle of the control table.
class FittedEdit final : public QLineEdit {
 public:
  FittedEdit(const QString& widest, QWidget* parent) : QLineEdit(parent), widest_(widest) {
    setAlignment(Qt::AlignRight);
  }
  // Once placed: the font its widest text fits in.
  void Fit() {
    if (widest_.isEmpty()) return;
    NarrowFont(this, TextRoom(), [this] { return fontMetrics().horizontalAdvance(widest_); });
  }

 private:
  // The pixels the text has: the contents less the margins, and less the
  // two pixels QLineEdit keeps free on either side.
  int TextRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.marginsRemoved(textMargins()).width() - 2 * 2;
  }

  QString widest_;
};

// Cells with the narrow margins of a report-view list, so the column widths
// in pixels hold their texts.
class NarrowCellStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_FocusFrameHMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// A cell too narrow for its text shows all of it as a tooltip.
class WholeTextTips final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
      QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
};

QProgressBar* GreenBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid #a0a0a0; background: #e6e6e6; }"
      "QProgressBar::chunk { background-color: rgb(0, 180, 0); }"));
  return bar;
}

// The Gothic here may run wider than the font the layout was drawn for: a
// label grows up to a little before the next control on its right, and if
// that is not enough its letters narrow, so its whole text shows apart
// from that control. (The arrow between the graphs is a label too.)
void FitLabel(QLabel* label, const std::map<int, QWidget*>& controls) {
  const QRect own = label->geometry();
  int room = label->parentWidget()->width() - own.left();
  for (const auto& [id, other] : controls) {
    const QRect r = other->geometry();
    if (other->isHidden() || qobject_cast<QGroupBox*>(other) || r.left() <= own.left()) continue;
    if (r.bottom() < own.top() || r.top() > own.bottom()) continue;
    room = std::min(room, r.left() - own.left() - (label->text().isEmpty() ? 0 : kTextGap));
  }
  NarrowFont(label, room, [label] { return label->sizeHint().width(); });
  label->resize(std::min(room, std::max(own.width(), label->sizeHint().width())), own.height());
}

QWidget* MakeControl(const ControlSpec& spec, const QRect& rect, QWidget* parent,
                     const ConversionResult& result) {
  const QString text = QString::fromUtf8(spec.text);
  switch (spec.kind) {
    case ControlKind::kPushButton:
    case ControlKind::kDefaultPushButton: return IconButton(spec, rect, parent);
    case ControlKind::kLabel: return new QLabel(text, parent);
    case ControlKind::kStatic: return new QLabel(parent);
    case ControlKind::kRightStatic: {
      auto* label = new QLabel(parent);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      return label;
    }
    case ControlKind::kCheckBox: return new QCheckBox(parent);
    case ControlKind::kGroupBox: return new QGroupBox(text, parent);
    case ControlKind::kEdit: return new FittedEdit(QString::fromUtf8(WidestText(spec.id)), parent);
    case ControlKind::kMultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setReadOnly(true);
      return edit;
    }
    case ControlKind::kProgressBar: return GreenBar(parent);
    case ControlKind::kGraphFrame:
      return new GraphFrame(spec.id == kIdGraphBefore ? GraphFrame::Side::kBefore
                                                      : GraphFrame::Side::kAfter,
                            result, parent);
    case ControlKind::kIcon: {
      auto* icon = new QLabel(parent);
      icon->setPixmap(PaintIcon(spec.icon, std::min(32, std::min(rect.width(), rect.height()))));
      icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return icon;
    }
    case ControlKind::kComboBox: return new QComboBox(parent);
    case ControlKind::kListView: return new QTableView(parent);
    case ControlKind::kTrackBar: return new TrackBar(parent);
  }
  return nullptr;
}

}  // namespace

void MainDlg::CreateControls() {
  const DialogUnits du = DialogUnits::Measure(font());
  setFixedSize(du.X(kDialogWidthUnits), du.Y(kDialogHeightUnits));
  std::vector<QWidget*> groups;
  for (const ControlSpec& spec : MainControls()) {
    QRect rect = du.Rect(spec.x, spec.y, spec.w, spec.h);
    if (spec.kind == ControlKind::kComboBox) rect.setHeight(du.Y(12));  // closed height
    QWidget* widget = MakeControl(spec, rect, this, services_.lane.result);
    widget->setGeometry(rect);
    widget->setObjectName(spec.id == kIdLabel ? QStringLiteral("label")
                                              : QStringLiteral("c%1").arg(spec.id));
    if (spec.hidden) widget->hide();
    if (auto* edit = dynamic_cast<FittedEdit*>(widget)) edit->Fit();
    if (spec.kind == ControlKind::kGroupBox) groups.push_back(widget);
    if (spec.id != kIdLabel) controls_[spec.id] = widget;
  }
  // Frames sit behind the controls they frame.
  for (QWidget* group : groups) group->lower();
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("label"))) FitLabel(label, controls_);
  table_ = static_cast<QTableView*>(controls_.at(kIdFileList));
}

void MainDlg::CreateList() {
  model_ = new FileTableModel(window_->Rows(), this);
  table_->setFont(ListFont());
  auto* style = new NarrowCellStyle;
  style->setParent(table_);
  table_->setStyle(style);
  table_->setModel(model_);
  table_->setItemDelegate(new WholeTextTips(table_));
  table_->setShowGrid(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setSortingEnabled(false);
  table_->setWordWrap(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setIconSize(QSize(16, 16));
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(table_->font()).height() + 4);
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setStretchLastSection(false);
  for (int c = 0; c < kColumnCount; ++c) header->resizeSection(c, FileTableModel::HeaderWidth(c));
  // The selection stays visible when the list loses the focus.
  QPalette palette = table_->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  table_->setPalette(palette);
}

}  // namespace tarvel
