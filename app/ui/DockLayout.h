// A layout that docks its widgets to the sides of the remaining space in the
// order they were added, and gives what is left to the ones that fill it:
// the placement the window's controls are designed with.
//
// It holds thousands of rows (one per account of a statement) without
// turning quadratic: the sizes it and its items ask for are worked out once
// per change, and Qt, which looks a leaving widget's item up from index 0,
// finds the last added item there, as rows are dropped last first.
#pragma once

#include <QLayout>
#include <QList>
#include <vector>

#include "app/controls.h"

namespace kestrow::ui {

// What one docked item asks for: its side and its size, the designed width
// and height already in it. Items that take no room are left out.
struct DockPart {
  TAlign align;
  QSize size;
};

class DockLayout : public QLayout {
 public:
  static constexpr int kMargin = 2;
  static constexpr int kSpacing = 3;

  explicit DockLayout(QWidget* parent = nullptr);
  ~DockLayout() override;

  // Width and Height of 0 take the widget's own size hint.
  void addDocked(QWidget* widget, TAlign align, int width, int height);
  // An item that places widgets of its own; the layout owns it.
  void addDockedItem(QLayoutItem* item, TAlign align);
  // The item docked last; nullptr when there is none.
  QLayoutItem* lastDocked() const { return items_.isEmpty() ? nullptr : items_.back().item; }

  // The size docked parts need with these margins and spacing: worked out
  // from the innermost (the filling parts) to the outermost (the first
  // docked). The layout asks it of its items; a row whose widgets are not
  // made yet is measured with it too.
  static QSize Needed(const std::vector<DockPart>& parts, int spacing, const QMargins& margins);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  void invalidate() override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

 private:
  struct Docked {
    QLayoutItem* item;
    TAlign align;
    int width;
    int height;
    // The item's size hint and minimum size, as of generation_ when asked.
    mutable QSize hint{-1, -1};
    mutable QSize minimum{-1, -1};
    mutable quint64 hintGeneration = 0;
    mutable quint64 minimumGeneration = 0;
  };
  QSize Needed(bool minimum) const;
  QSize ItemSize(const Docked& d, bool minimum) const;
  int ItemWidth(const Docked& d, bool minimum) const;
  int ItemHeight(const Docked& d, bool minimum) const;
  // Qt's item index i is items_[count() - 1 - i].
  int Stored(int index) const { return static_cast<int>(items_.size()) - 1 - index; }
  QList<Docked> items_;  // in docking order
  // Counts the invalidations; sizes asked for in an earlier one are stale.
  quint64 generation_ = 1;
  mutable QSize hint_{-1, -1};
  mutable QSize minimum_{-1, -1};
};

}  // namespace kestrow::ui
