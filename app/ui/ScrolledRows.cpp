#include "app/ui/ScrolledRows.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidgetItem>
#include <algorithm>

#include "app/ui/DockLayout.h"
#include "app/ui/QtDesktop.h"

namespace kestrow::ui {

namespace {

TAlign Docked(const TControl& c) { return c.Align == TAlign::None ? TAlign::Top : c.Align; }

// The hooks of a control and everything in it, off.
void Unhook(TControl& c) {
  c.Changed = nullptr;
  c.ChildAdded = nullptr;
  c.Detach = nullptr;
  for (TControl* child : c.Children()) Unhook(*child);
}

// Layouts, labels and edits: what a row is measured from without widgets.
bool Measurable(const TControl& c) {
  switch (c.Kind()) {
    case TControlKind::Label:
    case TControlKind::Edit:
      return c.Children().empty();
    case TControlKind::Layout:
      return std::all_of(c.Children().begin(), c.Children().end(),
                         [](const TControl* child) { return Measurable(*child); });
    default:
      return false;
  }
}

// The alignment a label's widget gets (see MainWindow::Build).
Qt::Alignment LabelAlignment(const TLabel& label) {
  const Qt::Alignment horizontal = label.TextAlign == TTextAlign::Trailing ? Qt::AlignRight
                                   : label.TextAlign == TTextAlign::Center ? Qt::AlignHCenter
                                                                           : Qt::AlignLeft;
  return horizontal | Qt::AlignVCenter;
}

// One line of text that a label lays out as the font's bounding box of it:
// no line breaks, tabs or other control characters.
bool PlainLine(const UString& text) {
  if (text.empty()) return false;
  for (char16_t ch : text)
    if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0) || ch == 0x2028 || ch == 0x2029) return false;
  return true;
}

// A widget and everything in it that takes focus, in the order they were made.
std::vector<QWidget*> Focusable(QWidget* widget) {
  std::vector<QWidget*> out;
  if (!widget) return out;
  if (widget->focusPolicy() != Qt::NoFocus) out.push_back(widget);
  for (QWidget* w : widget->findChildren<QWidget*>())
    if (w->focusPolicy() != Qt::NoFocus) out.push_back(w);
  return out;
}

}  // namespace

ScrolledRows::ScrolledRows(QScrollArea& area, DockLayout& layout, Builder build)
    : area_(area), layout_(layout), build_(std::move(build)) {
  // Scrolling, a larger view and the box being shown bring rows into view.
  connect(area_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { MakeRowsInView(); });
  area_.viewport()->installEventFilter(this);
  if (QWidget* inner = layout_.parentWidget()) inner->installEventFilter(this);
}

ScrolledRows::~ScrolledRows() {
  // Rows that stay (the window is going) keep no hook into this item.
  for (auto& r : rows_) {
    if (r->widget) {
      if (r->control->Detach) r->control->Detach = std::move(r->detach);
    } else {
      Unhook(*r->control);
    }
  }
}

bool ScrolledRows::Fits(const TControl& row) { return Docked(row) == TAlign::Top && Measurable(row); }

void ScrolledRows::Add(TControl& row) {
  auto r = std::make_unique<Row>();
  r->control = &row;
  r->order = nextOrder_++;
  // Until laid out, just below the row before (the rows stay in order of place).
  r->top = rows_.empty() ? rect_.top() : rows_.back()->top + rows_.back()->height;
  rows_.push_back(std::move(r));
  Watch(*rows_.back());
  layout_.invalidate();
}

// ---------------------------------------------------------------- the rows' controls

void ScrolledRows::Watch(Row& r) {
  Hook(r, *r.control);
  Row* row = &r;
  r.control->Detach = [this, row] { Remove(row); };
}

void ScrolledRows::Hook(Row& r, TControl& c) {
  // While a row has no widgets, a change of its controls is only measured
  // again; its widgets, once made, show the controls as they are then.
  Row* row = &r;
  c.Changed = [this, row] { Changed(*row); };
  c.ChildAdded = [this, row](TControl& child) { Grown(*row, child); };
  // A part going away: the row is measured without it.
  if (&c != r.control) c.Detach = [this, row] { Changed(*row); };
  for (TControl* child : c.Children()) Hook(r, *child);
}

void ScrolledRows::Changed(Row& r) {
  r.measured.reset();
  layout_.invalidate();
}

void ScrolledRows::Grown(Row& r, TControl& part) {
  if (Fits(*r.control)) {
    Hook(r, part);
    Changed(r);
  } else {
    // A part that cannot be measured without its widget: the row is made
    // now. (This replaces the hook that is running; it touches nothing of
    // its own after this call.)
    Make(r);
    layout_.invalidate();
  }
}

void ScrolledRows::Remove(Row* r) {
  // Rows usually go last first: look from the end.
  auto it = std::find_if(rows_.rbegin(), rows_.rend(), [r](const std::unique_ptr<Row>& x) { return x.get() == r; });
  if (it == rows_.rend()) return;
  std::unique_ptr<Row> gone = std::move(*it);
  rows_.erase(std::next(it).base());
  made_.erase(gone->order);
  if (!gone->widget) {
    // The row's own Detach is running: leave it, unhook the rest.
    gone->control->Changed = nullptr;
    gone->control->ChildAdded = nullptr;
    for (TControl* child : gone->control->Children()) Unhook(*child);
  }
  layout_.invalidate();
}

// ---------------------------------------------------------------- as a layout item

bool ScrolledRows::Empty(const Row& r) const { return r.item ? r.item->isEmpty() : !r.control->Visible(); }

QSize ScrolledRows::Size(Row& r, bool minimum) const {
  QSize s(0, 0);
  if (r.item) {
    s = minimum ? r.item->minimumSize() : r.item->sizeHint();
  } else {
    if (!r.measured) r.measured = Measure(*r.control);
    if (r.measured) s = minimum ? r.measured->minimum : r.measured->hint;
  }
  if (r.control->Width > 0) s.setWidth(r.control->Width);
  if (r.control->Height > 0) s.setHeight(r.control->Height);
  return s;
}

QSize ScrolledRows::Total(bool minimum) const {
  // As the layout docks rows at the top one by one: as wide as the widest,
  // their heights with the layout's spacing between them.
  int width = 0, height = 0, shown = 0;
  for (auto& r : rows_) {
    if (Empty(*r)) continue;
    const QSize s = Size(*r, minimum);
    if (!minimum) r->placedHeight = s.height();
    width = std::max(width, s.width());
    height += s.height();
    ++shown;
  }
  if (shown > 1) height += (shown - 1) * layout_.spacing();
  return {width, height};
}

QSize ScrolledRows::sizeHint() const { return Total(false); }
QSize ScrolledRows::minimumSize() const { return Total(true); }
QSize ScrolledRows::maximumSize() const { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }

bool ScrolledRows::isEmpty() const {
  return std::all_of(rows_.begin(), rows_.end(), [this](const std::unique_ptr<Row>& r) { return Empty(*r); });
}

void ScrolledRows::setGeometry(const QRect& rect) {
  // Each row where the layout would put it as an item of its own: at the
  // top of the room left, cut to that room.
  rect_ = rect;
  const int spacing = layout_.spacing();
  int y = rect.top();
  int room = rect.height();
  for (auto& r : rows_) {
    r->top = y;
    r->height = 0;
    if (Empty(*r)) continue;
    if (r->placedHeight < 0) r->placedHeight = Size(*r, false).height();
    r->height = std::min(r->placedHeight, std::max(0, room));
    if (r->item) r->item->setGeometry(QRect(rect.left(), y, rect.width(), r->height));
    y += r->height + spacing;
    room -= r->height + spacing;
  }
  MakeRowsInView();
}

bool ScrolledRows::eventFilter(QObject* watched, QEvent* event) {
  if (watched == layout_.parentWidget() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
    // Other fonts or another style: the rows without widgets are measured anew.
    delete measures_;
    measures_ = nullptr;
    for (auto& r : rows_) r->measured.reset();
    layout_.invalidate();
  }
  if ((watched == area_.viewport() && event->type() == QEvent::Resize) ||
      (watched == layout_.parentWidget() && event->type() == QEvent::Show))
    MakeRowsInView();
  return false;
}

// ---------------------------------------------------------------- making widgets

void ScrolledRows::MakeRowsInView() {
  QWidget* inner = layout_.parentWidget();
  if (making_ || rows_.empty() || !inner || !inner->isVisible()) return;
  // The view and a view's height above and below it, in the inner widget.
  const int view = std::max(1, area_.viewport()->height());
  const int from = -inner->y() - view;
  const int to = -inner->y() + 2 * view;
  auto it = std::partition_point(rows_.begin(), rows_.end(),
                                 [from](const std::unique_ptr<Row>& r) { return r->top + r->height <= from; });
  std::vector<Row*> wanted;
  for (; it != rows_.end() && (*it)->top < to; ++it)
    if (!(*it)->widget && (*it)->height > 0) wanted.push_back(it->get());
  if (wanted.empty()) return;

  // A widget shown lays out its parent at once; the rows' layout waits and
  // lays them out once all are made (they are placed already).
  making_ = true;
  const bool enabled = layout_.isEnabled();
  layout_.setEnabled(false);
  for (Row* r : wanted) Make(*r);
  layout_.setEnabled(enabled);
  making_ = false;
  layout_.invalidate();
}

void ScrolledRows::Make(Row& r) {
  if (r.widget) return;
  Unhook(*r.control);
  QWidget* widget = build_(*r.control);
  r.widget = widget;
  r.measured.reset();
  widget->setAttribute(Qt::WA_LaidOut);
  r.item = std::make_unique<QWidgetItem>(widget);
  if (!rect_.isNull()) r.item->setGeometry(QRect(rect_.left(), r.top, rect_.width(), r.height));
  // The row goes with its control; its widgets as for any control.
  r.detach = std::move(r.control->Detach);
  Row* row = &r;
  r.control->Detach = [this, row] {
    const std::function<void()> detach = row->detach;
    Remove(row);
    if (detach) detach();
  };
  made_.emplace(r.order, &r);
  // Stacked and chained in the rows' order, as if made one after another.
  auto next = made_.upper_bound(r.order);
  if (next != made_.end()) widget->stackUnder(next->second->widget);
  Chain(r);
}

void ScrolledRows::Chain(Row& r) {
  const std::vector<QWidget*> mine = Focusable(r.widget);
  if (mine.empty()) return;
  // After the last focusable widget of the nearest made row before it...
  QWidget* anchor = nullptr;
  for (auto it = made_.lower_bound(r.order); !anchor && it != made_.begin();) {
    --it;
    const std::vector<QWidget*> before = Focusable(it->second->widget);
    if (!before.empty()) anchor = before.back();
  }
  // ...or else before the first of the nearest made row after it. A new
  // widget is last in the chain, where the first rows' widgets stay.
  if (!anchor) {
    QWidget* first = nullptr;
    for (auto it = made_.upper_bound(r.order); !first && it != made_.end(); ++it) {
      const std::vector<QWidget*> after = Focusable(it->second->widget);
      if (!after.empty()) first = after.front();
    }
    if (!first) return;
    for (QWidget* w = first->previousInFocusChain(); w && w != first; w = w->previousInFocusChain())
      if (w->focusPolicy() != Qt::NoFocus && w != r.widget && !r.widget->isAncestorOf(w)) {
        anchor = w;
        break;
      }
    if (!anchor) return;
  }
  for (QWidget* w : mine) {
    QWidget::setTabOrder(anchor, w);
    anchor = w;
  }
}

// ---------------------------------------------------------------- measuring

void ScrolledRows::PrepareMeasures() const {
  if (measures_) return;
  labelItem_.reset();
  // Hidden, yet measured by the layout as if shown; their changes reach no
  // layout, as their parent is hidden and has none.
  measures_ = new QWidget(&area_);
  measures_->hide();
  auto keepRoom = [](QWidget* w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  };
  label_ = new QLabel(measures_);
  label_->setTextFormat(Qt::PlainText);
  keepRoom(label_);
  labelItem_ = std::make_unique<QWidgetItem>(label_);
  auto* edit = new QLineEdit(measures_);
  keepRoom(edit);
  QWidgetItem editItem(edit);
  edit_ = Sizes{editItem.sizeHint(), editItem.minimumSize()};
  // A label made with no text is sized by the font's line spacing, unlike
  // one whose text was emptied: measured by a label that never had one.
  auto* empty = new QLabel(measures_);
  empty->setTextFormat(Qt::PlainText);
  keepRoom(empty);
  QWidgetItem emptyItem(empty);
  emptyLabel_ = Sizes{emptyItem.sizeHint(), emptyItem.minimumSize()};

  // A label of one plain line is as large as the text's bounding box in its
  // font plus its margins; where that does not hold, every text is measured
  // by the label.
  label_->ensurePolished();
  metrics_.emplace(label_->fontMetrics());
  auto box = [this](const QString& text) {
    return metrics_->boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
  };
  const QString probes[] = {QStringLiteral("Wg"), QStringLiteral("ACC-1 (bank.csv)"), QStringLiteral("iiiiiiiiii"),
                            QStringLiteral("Kids College Fund 529 Plan (joint) with a rather long account name")};
  label_->setText(probes[0]);
  labelExtra_ = labelItem_->sizeHint() - box(probes[0]);
  quickLabels_ = true;
  for (const QString& p : probes) {
    label_->setText(p);
    const QSize quick = box(p) + labelExtra_;
    if (labelItem_->sizeHint() != quick || labelItem_->minimumSize() != quick) quickLabels_ = false;
  }
}

ScrolledRows::Sizes ScrolledRows::LabelSizes(const TLabel& label) const {
  PrepareMeasures();
  if (label.Text().empty()) return *emptyLabel_;
  if (quickLabels_ && PlainLine(label.Text())) {
    const QSize s = metrics_->boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, ToQ(label.Text())).size() + labelExtra_;
    return {s, s};
  }
  label_->setAlignment(LabelAlignment(label));
  label_->setText(ToQ(label.Text()));
  return {labelItem_->sizeHint(), labelItem_->minimumSize()};
}

std::optional<ScrolledRows::Sizes> ScrolledRows::Measure(const TControl& c) const {
  switch (c.Kind()) {
    case TControlKind::Label:
      return LabelSizes(static_cast<const TLabel&>(c));
    case TControlKind::Edit:
      PrepareMeasures();
      return edit_;
    case TControlKind::Layout: {
      // A plain widget with a dock layout: the layout's sizes, the hint no
      // smaller than the minimum.
      std::vector<DockPart> hints, minimums;
      for (const TControl* child : c.Children()) {
        if (!child->Visible()) continue;
        const std::optional<Sizes> s = Measure(*child);
        if (!s) return std::nullopt;
        auto designed = [child](QSize size) {
          if (Docked(*child) == TAlign::Client) return size;
          if (child->Width > 0) size.setWidth(child->Width);
          if (child->Height > 0) size.setHeight(child->Height);
          return size;
        };
        hints.push_back({Docked(*child), designed(s->hint)});
        minimums.push_back({Docked(*child), designed(s->minimum)});
      }
      const QMargins margins(DockLayout::kMargin, DockLayout::kMargin, DockLayout::kMargin, DockLayout::kMargin);
      const QSize minimum = DockLayout::Needed(minimums, DockLayout::kSpacing, margins);
      return Sizes{DockLayout::Needed(hints, DockLayout::kSpacing, margins).expandedTo(minimum), minimum};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace kestrow::ui
