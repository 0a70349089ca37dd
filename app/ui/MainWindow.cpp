#include "app/ui/MainWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/ui/DockLayout.h"
#include "app/ui/QtDesktop.h"
#include "app/ui/ScrolledRows.h"

namespace kestrow::ui {

namespace {

void Guarded(const std::function<void()>& handler) { RunGuarded(handler); }

// The review grid's cells, asked for only when drawn.
class GridModel final : public QAbstractTableModel {
 public:
  explicit GridModel(TGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_.RowCount(); }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(grid_.Columns().size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const auto& columns = grid_.Columns();
    if (role == Qt::TextAlignmentRole && index.column() < static_cast<int>(columns.size()))
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (columns[static_cast<size_t>(index.column())].RightAligned ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole) return {};
    try {
      return ToQ(grid_.Value(index.column(), index.row()));
    } catch (const std::exception& e) {
      ReportLater(FromUtf8(e.what()));
    } catch (...) {
      ReportLater(u"An unexpected error occurred.");
    }
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    const auto& columns = grid_.Columns();
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size())) return {};
    if (role == Qt::DisplayRole) return ToQ(columns[static_cast<size_t>(section)].Header);
    return {};
  }

  // Row count or columns changed: everything anew; otherwise just redraw.
  void Refresh() {
    if (rows_ != grid_.RowCount() || cols_ != static_cast<int>(grid_.Columns().size()) || headers_ != Headers()) {
      beginResetModel();
      rows_ = grid_.RowCount();
      cols_ = static_cast<int>(grid_.Columns().size());
      headers_ = Headers();
      endResetModel();
    } else if (rows_ > 0 && cols_ > 0) {
      emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }
  }

 private:
  std::vector<UString> Headers() const {
    std::vector<UString> h;
    for (const auto& c : grid_.Columns()) h.push_back(c.Header);
    return h;
  }
  // A cell being drawn cannot open a modal box; the error is shown once the
  // drawing is over, and only once until the grid changes.
  void ReportLater(const UString& text) const {
    if (reported_) return;
    reported_ = true;
    QTimer::singleShot(0, const_cast<GridModel*>(this), [text] { CurrentDesktop().MessageDialog(text, TMsgButtons::OK); });
  }

  TGrid& grid_;
  int rows_ = 0;
  int cols_ = 0;
  std::vector<UString> headers_;
  mutable bool reported_ = false;
};

QStringList ToQList(const std::vector<UString>& items) {
  QStringList out;
  for (const auto& s : items) out << ToQ(s);
  return out;
}

}  // namespace

MainWindow::MainWindow() : form_(std::make_unique<TfmMain>()) {
  setObjectName(QStringLiteral("fmMain"));
  auto* central = Build(form_->Form, this);
  setCentralWidget(central);
  BuildMenus();
  resize(form_->Bounds.Width, form_->Bounds.Height);
  form_->Form.Changed = [this] { setWindowTitle(ToQ(form_->Form.Text())); };
  setWindowTitle(ToQ(form_->Form.Text()));

  // The default button answers Enter anywhere in the window.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (form_->btSave.Visible() && form_->btSave.Enabled()) UserAction([this] { form_->btSave.Click(); });
    });
  }

  // Labels measure their texts in the font they are shown with.
  form_->MeasureText = [](const UString& text) {
    return QFontMetrics(QApplication::font("QLabel")).horizontalAdvance(ToQ(text));
  };
  Guarded([this] { form_->FormCreate(); });
  ApplyBounds();

  // The first idle moment: once the events queued by now are handled.
  QTimer::singleShot(0, this, [this] {
    if (form_->IdleHandlerSet) Guarded([this] { form_->AppIdle(); });
    CloseIfAsked();
  });
}

MainWindow::~MainWindow() {
  // The controls must not call into widgets that are going, nor the grid's
  // widgets into controls that are gone: unhook, then drop the widgets first.
  ClearHooks(form_->Form);
  delete takeCentralWidget();
}

void MainWindow::ClearHooks(TControl& control) {
  control.Changed = nullptr;
  control.ChildAdded = nullptr;
  control.Detach = nullptr;
  for (TControl* child : control.Children()) ClearHooks(*child);
}

void MainWindow::ApplyBounds() {
  stored_ = form_->Bounds;
  PlaceOnScreen();
}

void MainWindow::PlaceOnScreen() {
  const TFormBounds& stored = stored_;
  // The stored place is the frame's, the stored size the window's inside;
  // the frame is fitted (its margins are known once the window is shown).
  const QRect frame = frameGeometry(), inside = geometry();
  const int frameWidth = std::max(0, frame.width() - inside.width());
  const int frameHeight = std::max(0, frame.height() - inside.height());
  framed_ = frameWidth > 0 || frameHeight > 0;

  // The screen the window was stored on: the one whose free area it overlaps
  // most, else the primary screen. Whatever the settings file says, the
  // window is made to fit that area, so a stored size of 100000 pixels never
  // asks for a backing store of gigabytes.
  constexpr int kFar = 1 << 24;  // beyond any desktop, yet far from int overflow in QRect
  const QRect wanted(std::clamp(stored.Left, -kFar, kFar), std::clamp(stored.Top, -kFar, kFar),
                     std::clamp(stored.Width, 1, kFar), std::clamp(stored.Height, 1, kFar));
  QScreen* screen = QGuiApplication::primaryScreen();
  qint64 overlap = 0;
  if (!stored.Centered)
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect common = s->availableGeometry().intersected(wanted);
      const qint64 area = qint64(common.width()) * common.height();
      if (!common.isEmpty() && area > overlap) {
        overlap = area;
        screen = s;
      }
    }
  QRect available = screen ? screen->availableGeometry() : QRect();
  if (available.isEmpty()) available = QRect(0, 0, 1024, 768);

  TFormBounds outer = stored;
  outer.Width = static_cast<int>(std::clamp<qint64>(qint64(stored.Width) + frameWidth, 0, kFar));
  outer.Height = static_cast<int>(std::clamp<qint64>(qint64(stored.Height) + frameHeight, 0, kFar));
  TFormBounds b = FitFormBounds(outer, {available.left(), available.top(), available.width(), available.height()});
  b.Width = std::max(1, b.Width - frameWidth);
  b.Height = std::max(1, b.Height - frameHeight);
  form_->Bounds = b;
  resize(b.Width, b.Height);
  move(b.Left, b.Top);
  if (b.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Placed before the frame was known: place again so the frame fits too.
  if (!framed_ && !isMaximized() && !closed_ && frameGeometry() != geometry()) PlaceOnScreen();
}

void MainWindow::UserAction(const std::function<void()>& action) {
  // While a scan lets events through, its lines, layout and list are in use;
  // nothing the user does may change them until it ends.
  if (form_->Busy()) return;
  Guarded(action);
  CloseIfAsked();
}

void MainWindow::CloseIfAsked() {
  // A close asked for while a load ran takes effect once it has ended.
  if (!closeAsked_ || form_->Busy()) return;
  closeAsked_ = false;
  QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (form_->Busy()) {
    closeAsked_ = true;
    event->ignore();
    return;
  }
  if (!closed_) {
    TFormBounds& b = form_->Bounds;
    b.Left = x();
    b.Top = y();
    b.Width = width();
    b.Height = height();
    b.Maximized = isMaximized();
    bool mayClose = true;
    Guarded([&] { mayClose = form_->FormCloseQuery(); });
    if (!mayClose) {
      event->ignore();
      return;
    }
    closed_ = true;
  }
  event->accept();
}

void MainWindow::BuildMenus() {
  for (const auto& top : form_->MainMenu1.Items) {
    QMenu* menu = menuBar()->addMenu(ToQ(top->Text));
    menu->setObjectName(ToQ(top->Name));
    for (const auto& item : top->Items) {
      QAction* action = menu->addAction(ToQ(item->Text));
      action->setObjectName(ToQ(item->Name));
      TMenuItem* target = item.get();
      connect(action, &QAction::triggered, this, [this, target] { UserAction([target] { target->Click(); }); });
    }
  }
}

QWidget* MainWindow::BuildLate(TControl& c, QWidget* parent) {
  const bool outer = lateChild_;
  lateChild_ = true;
  QWidget* w = nullptr;
  try {
    w = Build(c, parent);
  } catch (...) {
    lateChild_ = outer;
    throw;
  }
  lateChild_ = outer;
  return w;
}

DockLayout* MainWindow::BuildChildren(TControl& container, QWidget* widget) {
  // The layout joins its widget once filled, and resting: a fresh layout
  // set on a widget posts it a request to be laid out, and Qt looks through
  // every pending event for one to merge it with; with thousands of new rows
  // pending, that is time quadratic in them. The widget lays it out when shown.
  auto* layout = new DockLayout();
  layout->invalidate();
  for (TControl* child : container.Children()) {
    QWidget* w = Build(*child, widget);
    layout->addDocked(w, child->Align, child->Width, child->Height);
  }
  widget->setLayout(layout);
  // Controls made later (the column-mapping rows) join the same layout.
  // Many may come at once; showing each in a working layout would lay out
  // all before it again. So while they come the layout rests, and it lays
  // them all out once, when the window next handles events. (A scroll box
  // keeps its late rows apart: see the ScrollBox case of Build.)
  container.ChildAdded = [this, layout, widget](TControl& child) {
    if (layout->isEnabled()) {
      layout->setEnabled(false);
      QTimer::singleShot(0, layout, [layout] {
        layout->setEnabled(true);
        layout->invalidate();
        layout->activate();
      });
    }
    QWidget* w = BuildLate(child, widget);
    layout->addDocked(w, child.Align, child.Width, child.Height);
    w->setVisible(child.Visible());
  };
  return layout;
}

QWidget* MainWindow::Build(TControl& c, QWidget* parent) {
  QWidget* widget = nullptr;
  std::function<void()> sync;  // makes the widget show the control's state

  switch (c.Kind()) {
    case TControlKind::Layout: {
      widget = new QWidget(parent);
      BuildChildren(c, widget);
      break;
    }
    case TControlKind::ScrollBox: {
      auto* area = new QScrollArea(parent);
      area->setWidgetResizable(true);
      area->setFrameShape(QFrame::NoFrame);
      area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      auto* inner = new QWidget(area);
      DockLayout* layout = BuildChildren(c, inner);
      area->setWidget(inner);
      widget = area;
      // Rows the box gets later (one per account of a statement) get their
      // widgets once scrolled near: a statement may bring tens of thousands.
      // Rows that cannot wait join the layout as any late control.
      c.ChildAdded = [this, area, inner, layout, others = std::move(c.ChildAdded),
                      rows = static_cast<ScrolledRows*>(nullptr)](TControl& child) mutable {
        if (!ScrolledRows::Fits(child)) {
          others(child);
          return;
        }
        if (!rows || layout->lastDocked() != rows) {
          rows = new ScrolledRows(*area, *layout, [this, inner](TControl& row) { return BuildLate(row, inner); });
          layout->addDockedItem(rows, TAlign::Top);
        }
        rows->Add(child);
      };
      break;
    }
    case TControlKind::Label: {
      auto& label = static_cast<TLabel&>(c);
      auto* w = new QLabel(parent);
      w->setTextFormat(Qt::PlainText);
      const Qt::Alignment horizontal = label.TextAlign == TTextAlign::Trailing ? Qt::AlignRight
                                       : label.TextAlign == TTextAlign::Center ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
      w->setAlignment(horizontal | Qt::AlignVCenter);
      widget = w;
      sync = [w, &label] { w->setText(ToQ(label.Text())); };
      break;
    }
    case TControlKind::Button: {
      auto& button = static_cast<TButton&>(c);
      auto* w = new QPushButton(parent);
      w->setDefault(button.Default);
      widget = w;
      sync = [w, &button] { w->setText(ToQ(button.Text())); };
      connect(w, &QPushButton::clicked, this, [this, &button] { UserAction([&button] { button.Click(); }); });
      break;
    }
    case TControlKind::Edit: {
      auto& edit = static_cast<TEdit&>(c);
      auto* w = new QLineEdit(parent);
      widget = w;
      sync = [w, &edit] {
        const QString text = ToQ(edit.Text());
        if (w->text() != text) w->setText(text);
      };
      connect(w, &QLineEdit::textEdited, this, [this, &edit, w](const QString& text) {
        UserAction([&edit, text] { edit.SetText(FromQ(text)); });
        if (w->text() != ToQ(edit.Text())) w->setText(ToQ(edit.Text()));
      });
      break;
    }
    case TControlKind::CheckBox: {
      auto& box = static_cast<TCheckBox&>(c);
      auto* w = new QCheckBox(parent);
      widget = w;
      sync = [w, &box] {
        w->setText(ToQ(box.Text()));
        w->setChecked(box.IsChecked());
      };
      connect(w, &QCheckBox::clicked, this, [this, &box, w](bool checked) {
        UserAction([&box, checked] { box.SetChecked(checked); });
        w->setChecked(box.IsChecked());
      });
      break;
    }
    case TControlKind::ComboBox: {
      auto& combo = static_cast<TComboBox&>(c);
      auto* w = new QComboBox(parent);
      widget = w;
      sync = [w, &combo] {
        const QStringList items = ToQList(combo.Items());
        QStringList shown;
        for (int i = 0; i < w->count(); ++i) shown << w->itemText(i);
        if (shown != items) {
          w->clear();
          w->addItems(items);
        }
        w->setMaxVisibleItems(combo.DropDownCount);
        w->setCurrentIndex(combo.ItemIndex());
      };
      connect(w, &QComboBox::activated, this, [this, &combo, w](int index) {
        UserAction([&combo, index] { combo.SetItemIndex(index); });
        w->setCurrentIndex(combo.ItemIndex());
      });
      break;
    }
    case TControlKind::SpinBox: {
      auto& spin = static_cast<TSpinBox&>(c);
      auto* w = new QSpinBox(parent);
      w->setKeyboardTracking(false);  // one change when the typed year is complete
      widget = w;
      sync = [w, &spin] {
        w->setRange(static_cast<int>(std::lround(spin.Min())), static_cast<int>(std::lround(spin.Max())));
        w->setValue(static_cast<int>(std::lround(spin.Value())));
      };
      connect(w, &QSpinBox::valueChanged, this, [this, &spin, w](int value) {
        UserAction([&spin, value] { spin.SetValue(value); });
        const QSignalBlocker block(w);
        w->setValue(static_cast<int>(std::lround(spin.Value())));
      });
      break;
    }
    case TControlKind::TabControl: {
      auto* tabs = new QTabWidget(parent);
      widget = tabs;
      for (TControl* child : c.Children()) {
        auto& tab = static_cast<TTabItem&>(*child);
        auto* page = new QWidget(tabs);
        page->setObjectName(ToQ(tab.Name()));
        BuildChildren(tab, page);
        const int index = tabs->addTab(page, ToQ(tab.Text()));
        QPointer<QTabWidget> guard(tabs);
        auto syncTab = [guard, page, index, &tab] {
          if (!guard) return;
          const QSignalBlocker block(guard.data());
          guard->setTabText(index, ToQ(tab.Text()));
          guard->setTabVisible(index, tab.Visible());
          guard->setTabEnabled(index, tab.Enabled());
          (void)page;
        };
        tab.Changed = syncTab;
        syncTab();
      }
      break;
    }
    case TControlKind::TabItem:
      widget = new QWidget(parent);  // only inside a tab control
      break;
    case TControlKind::Grid: {
      auto& grid = static_cast<TGrid&>(c);
      auto* view = new QTableView(parent);
      auto* model = new GridModel(grid, view);
      view->setModel(model);
      view->setAlternatingRowColors(grid.AlternatingRows);
      view->setSelectionBehavior(grid.RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);
      view->setShowGrid(true);
      view->setWordWrap(false);
      view->verticalHeader()->hide();
      view->verticalHeader()->setDefaultSectionSize(grid.RowHeight);
      view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
      view->horizontalHeader()->setSectionsClickable(true);
      widget = view;
      sync = [view, model, &grid] {
        model->Refresh();
        for (size_t i = 0; i < grid.Columns().size(); ++i)
          if (grid.Columns()[i].Width > 0) view->setColumnWidth(static_cast<int>(i), grid.Columns()[i].Width);
        view->viewport()->update();
      };
      break;
    }
    case TControlKind::Memo: {
      auto& memo = static_cast<TMemo&>(c);
      auto* w = new QPlainTextEdit(parent);
      w->setLineWrapMode(QPlainTextEdit::NoWrap);
      if (!memo.FontFamily.empty()) {
        QFont font(ToQ(memo.FontFamily));
        font.setStyleHint(QFont::Monospace);
        w->setFont(font);
      }
      widget = w;
      sync = [w, &memo] {
        QStringList lines = ToQList(memo.Lines());
        w->setPlainText(lines.join(QLatin1Char('\n')));
      };
      break;
    }
    case TControlKind::ListBox: {
      auto& list = static_cast<TListBox&>(c);
      auto* w = new QListWidget(parent);
      widget = w;
      sync = [w, &list] {
        w->clear();
        w->addItems(ToQList(list.Items));
      };
      break;
    }
    case TControlKind::RadioGroup: {
      auto& group = static_cast<TRadioGroup&>(c);
      auto* w = new QGroupBox(ToQ(group.Text()), parent);
      auto* layout = new QVBoxLayout(w);
      for (size_t i = 0; i < group.Items.size(); ++i) {
        auto* radio = new QRadioButton(ToQ(group.Items[i]), w);
        radio->setChecked(static_cast<int>(i) == group.ItemIndex);
        layout->addWidget(radio);
      }
      widget = w;
      break;
    }
  }

  widget->setObjectName(ToQ(c.Name()));
  // A late child takes no room until its layout places it: shown where it
  // was made, it would mark that spot for painting, and thousands of rows
  // marked there at once cost the painter time quadratic in them.
  if (lateChild_) widget->setGeometry(QRect());
  QPointer<QWidget> guard(widget);
  auto full = [guard, sync, &c] {
    if (!guard) return;
    const QSignalBlocker block(guard.data());
    if (sync) sync();
    guard->setEnabled(c.Enabled());
    if (c.Parent()) guard->setVisible(c.Visible());
  };
  if (c.Kind() != TControlKind::TabItem) c.Changed = full;
  c.Detach = [guard] {
    if (!guard) return;
    guard->disconnect();
    guard->hide();
    guard->deleteLater();
  };
  full();
  return widget;
}

}  // namespace kestrow::ui
