#include "app/ui/DockLayout.h"

#include <QWidget>
#include <algorithm>

namespace kestrow::ui {

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  setSpacing(kSpacing);
}

DockLayout::~DockLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void DockLayout::addDocked(QWidget* widget, TAlign align, int width, int height) {
  addChildWidget(widget);
  items_.append({new QWidgetItem(widget), align == TAlign::None ? TAlign::Top : align, width, height});
  invalidate();
}

void DockLayout::addDockedItem(QLayoutItem* item, TAlign align) {
  items_.append({item, align == TAlign::None ? TAlign::Top : align, 0, 0});
  invalidate();
}

void DockLayout::addItem(QLayoutItem* item) { items_.append({item, TAlign::Top, 0, 0}); }

QLayoutItem* DockLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[Stored(index)].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(Stored(index)).item;
}

int DockLayout::count() const { return static_cast<int>(items_.size()); }

void DockLayout::invalidate() {
  ++generation_;
  hint_ = minimum_ = QSize(-1, -1);
  QLayout::invalidate();
}

QSize DockLayout::ItemSize(const Docked& d, bool minimum) const {
  QSize& cached = minimum ? d.minimum : d.hint;
  quint64& asked = minimum ? d.minimumGeneration : d.hintGeneration;
  if (asked != generation_) {
    cached = minimum ? d.item->minimumSize() : d.item->sizeHint();
    asked = generation_;
  }
  return cached;
}

int DockLayout::ItemWidth(const Docked& d, bool minimum) const {
  return d.width > 0 ? d.width : ItemSize(d, minimum).width();
}

int DockLayout::ItemHeight(const Docked& d, bool minimum) const {
  return d.height > 0 ? d.height : ItemSize(d, minimum).height();
}

QSize DockLayout::Needed(const std::vector<DockPart>& parts, int spacing, const QMargins& m) {
  QSize need(0, 0);
  for (const DockPart& p : parts)
    if (p.align == TAlign::Client) need = need.expandedTo(p.size);
  for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
    const DockPart& p = *it;
    if (p.align == TAlign::Client) continue;
    if (p.align == TAlign::Top || p.align == TAlign::Bottom)
      need = QSize(std::max(need.width(), p.size.width()), need.height() + p.size.height() + spacing);
    else
      need = QSize(need.width() + p.size.width() + spacing, std::max(need.height(), p.size.height()));
  }
  return need + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize DockLayout::Needed(bool minimum) const {
  QSize& cached = minimum ? minimum_ : hint_;
  if (cached.isValid()) return cached;
  std::vector<DockPart> parts;
  parts.reserve(static_cast<size_t>(items_.size()));
  for (const Docked& d : items_) {
    if (d.item->isEmpty()) continue;
    if (d.align == TAlign::Client)
      parts.push_back({d.align, ItemSize(d, minimum)});
    else
      parts.push_back({d.align, QSize(ItemWidth(d, minimum), ItemHeight(d, minimum))});
  }
  cached = Needed(parts, spacing(), contentsMargins());
  return cached;
}

QSize DockLayout::sizeHint() const { return Needed(false); }
QSize DockLayout::minimumSize() const { return Needed(true); }

void DockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  QRect r = rect.marginsRemoved(contentsMargins());
  for (const Docked& d : items_) {
    if (d.align == TAlign::Client || d.item->isEmpty()) continue;
    switch (d.align) {
      case TAlign::Top: {
        const int h = std::min(ItemHeight(d, false), std::max(0, r.height()));
        d.item->setGeometry(QRect(r.left(), r.top(), r.width(), h));
        r.setTop(r.top() + h + spacing());
        break;
      }
      case TAlign::Bottom: {
        const int h = std::min(ItemHeight(d, false), std::max(0, r.height()));
        d.item->setGeometry(QRect(r.left(), r.bottom() - h + 1, r.width(), h));
        r.setBottom(r.bottom() - h - spacing());
        break;
      }
      case TAlign::Left: {
        const int w = std::min(ItemWidth(d, false), std::max(0, r.width()));
        d.item->setGeometry(QRect(r.left(), r.top(), w, r.height()));
        r.setLeft(r.left() + w + spacing());
        break;
      }
      case TAlign::Right: {
        const int w = std::min(ItemWidth(d, false), std::max(0, r.width()));
        d.item->setGeometry(QRect(r.right() - w + 1, r.top(), w, r.height()));
        r.setRight(r.right() - w - spacing());
        break;
      }
      default:
        break;
    }
  }
  for (const Docked& d : items_)
    if (d.align == TAlign::Client && !d.item->isEmpty()) d.item->setGeometry(r.isValid() ? r : QRect(r.topLeft(), QSize(0, 0)));
}

}  // namespace kestrow::ui
