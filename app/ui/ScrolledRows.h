// The rows a scroll box gets after the window is built (one per account of
// a statement, possibly tens of thousands) as one item of the box's layout.
// A row's widgets are made once the row comes near the box's view; until
// then the row is measured from its controls, in the fonts and with the
// docking its widgets will have, so the box's height and width and every
// row's place are what they are with all widgets made, and nothing moves
// when they appear. Made widgets stay until their row goes.
//
// Rows are made a view's height above and below what is shown, so that Tab
// and Shift+Tab always find the next row's edit (the box then scrolls to it
// and the rows beyond are made); made rows keep the rows' order in the tab
// chain.
#pragma once

#include <QFontMetrics>
#include <QLayoutItem>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/controls.h"

class QLabel;
class QScrollArea;

namespace kestrow::ui {

class DockLayout;

class ScrolledRows final : public QObject, public QLayoutItem {
 public:
  // Makes the widgets of a row as a child of the box's inner widget, the
  // controls' hooks set as for any widget, and returns the row's widget.
  using Builder = std::function<QWidget*(TControl&)>;

  // `layout` is the layout of the box's inner widget; it owns this item.
  ScrolledRows(QScrollArea& area, DockLayout& layout, Builder build);
  ~ScrolledRows() override;

  // Whether a row can wait for its widgets: docked at the top, and made of
  // layouts, labels and edits only (which can be measured without widgets).
  static bool Fits(const TControl& row);
  // A row announced after the ones before; docked below them.
  void Add(TControl& row);

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  QSize maximumSize() const override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool isEmpty() const override;
  void setGeometry(const QRect& rect) override;
  QRect geometry() const override { return rect_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Sizes {
    QSize hint;
    QSize minimum;
  };
  struct Row {
    TControl* control = nullptr;
    quint64 order = 0;                  // increases along rows_
    QWidget* widget = nullptr;          // once made
    std::unique_ptr<QLayoutItem> item;  // the made widget as the layout sees it
    std::function<void()> detach;       // the made widgets' own Detach hook
    std::optional<Sizes> measured;      // from the controls, while not made
    int placedHeight = -1;              // the height asked for when last laid out
    int top = 0;                        // where it was last placed
    int height = 0;
  };

  bool Empty(const Row& r) const;
  // The row's size as the layout docks it: its designed width and height in it.
  QSize Size(Row& r, bool minimum) const;
  QSize Total(bool minimum) const;
  void Watch(Row& r);
  void Hook(Row& r, TControl& c);
  void Changed(Row& r);
  void Grown(Row& r, TControl& part);
  void Remove(Row* r);
  void MakeRowsInView();
  void Make(Row& r);
  void Chain(Row& r);

  // Measuring a row from its controls.
  void PrepareMeasures() const;
  std::optional<Sizes> Measure(const TControl& c) const;
  Sizes LabelSizes(const TLabel& label) const;

  QScrollArea& area_;
  DockLayout& layout_;
  Builder build_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::map<quint64, Row*> made_;  // made rows by order
  quint64 nextOrder_ = 0;
  QRect rect_;
  bool making_ = false;

  // Hidden widgets that measure texts as the rows' widgets will show them;
  // children of the box, so they have its fonts and style.
  mutable QPointer<QWidget> measures_;
  mutable QLabel* label_ = nullptr;
  mutable std::unique_ptr<QLayoutItem> labelItem_;
  mutable std::optional<Sizes> edit_;
  mutable std::optional<Sizes> emptyLabel_;
  // Plain one-line texts are measured from the font alone: a label adds
  // labelExtra_ to the text's bounding box. Checked against a label first.
  mutable std::optional<QFontMetrics> metrics_;
  mutable QSize labelExtra_;
  mutable bool quickLabels_ = false;
};

}  // namespace kestrow::ui
