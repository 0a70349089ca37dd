// The main window on Qt Widgets: shows the controls of TfmMain as widgets of
// the same names and forwards the user's actions to its handlers. Nothing is
// decided here; every handler runs guarded, so no exception reaches Qt.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/main_form.h"

class QCloseEvent;
class QShowEvent;

namespace kestrow::ui {

class DockLayout;

class MainWindow : public QMainWindow {
 public:
  // Builds the widgets, runs FormCreate and places the window as the settings
  // say. The first idle moment after this runs AppIdle.
  MainWindow();
  ~MainWindow() override;

  TfmMain& Form() { return *form_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* Build(TControl& control, QWidget* parent);
  // Builds a control made after the window was built.
  QWidget* BuildLate(TControl& control, QWidget* parent);
  // Builds the children into a dock layout set on the widget, and returns it.
  DockLayout* BuildChildren(TControl& container, QWidget* widget);
  void BuildMenus();
  // Places the window as the settings say, fitted to the screen it was on.
  void ApplyBounds();
  void PlaceOnScreen();
  void ClearHooks(TControl& control);
  // Runs a handler for something the user did, unless a scan is running.
  void UserAction(const std::function<void()>& action);
  // Closes the window when a close was refused during a load that has ended.
  void CloseIfAsked();

  std::unique_ptr<TfmMain> form_;
  bool closed_ = false;
  bool closeAsked_ = false;
  bool lateChild_ = false;  // Build is making a control added after the window was built
  TFormBounds stored_;   // the bounds as the settings gave them
  bool framed_ = false;  // placed with the frame's margins known
};

}  // namespace kestrow::ui
