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
#include <QPushButton>
#include <QTableView>

#include "app/control_table.h"
#include "app/dialog_units.h"
#include "app/file_table_model.h"
#include "app/icons.h"
#include "app/main_dlg.h"
#include "app/track_bar.h"
#include "display/graph_frame.h"

namespace tarvel {
namespace {

QPushButton* IconButton(const ControlSpec& spec, const QRect& rect, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setAccessibleName(QString::fromUtf8(spec.text));  // never shown
  button->setIcon(MakeIcon(spec.icon));
  const int side = std::min(32, std::min(rect.width(), rect.height()) - 6);
  button->setIconSize(QSize(side, side));
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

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
// label grows up to the next control on its right, and if that is not
// enough its letters move closer, so its whole text shows.
void FitLabel(QLabel* label, const std::map<int, QWidget*>& controls) {
  const QRect own = label->geometry();
  int room = label->parentWidget()->width() - own.left();
  for (const auto& [id, other] : controls) {
    const QRect r = other->geometry();
    if (other->isHidden() || qobject_cast<QGroupBox*>(other) || r.left() <= own.left()) continue;
    if (r.bottom() < own.top() || r.top() > own.bottom()) continue;
    room = std::min(room, r.left() - own.left());
  }
  const int need = label->sizeHint().width();
  if (need > room && label->text().size() > 1) {
    QFont font = label->font();
    const double squeeze = double(need - room) / (label->text().size() - 1);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -std::min(2.0, squeeze + 0.25));
    label->setFont(font);
  }
  label->resize(std::min(room, std::max(own.width(), label->sizeHint().width())), own.height());
}

QWidget* MakeControl(const ControlSpec& spec, const QRect& rect, QWidget* parent,
                     const ConversionResult& result) {
  const QString text = QString::fromUtf8(spec.text);
  switch (spec.kind) {
    case ControlKind::kPushButton: return IconButton(spec, rect, parent);
    case ControlKind::kLabel: return new QLabel(text, parent);
    case ControlKind::kStatic: return new QLabel(parent);
    case ControlKind::kRightStatic: {
      auto* label = new QLabel(parent);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      return label;
    }
    case ControlKind::kCheckBox: return new QCheckBox(parent);
    case ControlKind::kGroupBox: return new QGroupBox(text, parent);
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(parent);
      edit->setAlignment(Qt::AlignRight);
      return edit;
    }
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
    QWidget* widget = MakeControl(spec, rect, this, Result());
    widget->setGeometry(rect);
    widget->setObjectName(spec.id == kIdLabel ? QStringLiteral("label")
                                              : QStringLiteral("c%1").arg(spec.id));
    if (spec.hidden) widget->hide();
    if (spec.kind == ControlKind::kGroupBox) groups.push_back(widget);
    if (spec.id != kIdLabel) controls_[spec.id] = widget;
  }
  // Frames sit behind the controls they frame.
  for (QWidget* group : groups) group->lower();
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("label"))) FitLabel(label, controls_);
  table_ = static_cast<QTableView*>(controls_.at(kIdFileList));
  CreateList(table_);
}

void MainDlg::CreateList(QWidget*) {
  model_ = new FileTableModel(list_, this);
  table_->setFont(ListFont());
  auto* style = new NarrowCellStyle;
  style->setParent(table_);
  table_->setStyle(style);
  table_->setModel(model_);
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
