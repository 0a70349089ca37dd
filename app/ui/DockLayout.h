// A layout that docks its widgets to the sides of the remaining space in the
// order they were added, and gives what is left to the ones that fill it:
// the placement the window's controls are designed with.
#pragma once

#include <QLayout>
#include <QList>

#include "app/controls.h"

namespace kestrow::ui {

class DockLayout : public QLayout {
 public:
  explicit DockLayout(QWidget* parent = nullptr);
  ~DockLayout() override;

  // Width and Height of 0 take the widget's own size hint.
  void addDocked(QWidget* widget, TAlign align, int width, int height);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

 private:
  struct Docked {
    QLayoutItem* item;
    TAlign align;
    int width;
    int height;
  };
  QSize Needed(bool minimum) const;
  int ItemWidth(const Docked& d, bool minimum) const;
  int ItemHeight(const Docked& d, bool minimum) const;
  QList<Docked> items_;
};

}  // namespace kestrow::ui
