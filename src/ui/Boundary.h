#pragma once
// The window "Анализ отчетных данных": the bounds of a report's values as the
// server keeps them, their editing, and the values of the report outside
// them. It works on a copy of the report it was opened with.
#include "controller/FormDriverBoundary.h"
#include "ui/CoreForm.h"

#include <QColor>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

class TfrmBoundary : public TCoreForm {
  Q_OBJECT
public:
  // The legend colours (BGR 16771037 and 14671871).
  static const QColor kBelowColor;
  static const QColor kAboveColor;

  // `commands`: the driver of `formDriver` when null.
  TfrmBoundary(QWidget *owner, TFormDriverClient *formDriver, const TReport &report,
               IBoundaryCommands *commands = nullptr);
  ~TfrmBoundary() override;

  static TfrmBoundary *Instance() { return TCoreForm::Instance<TfrmBoundary>(); }
  // Opens the window over a copy of `report` (a loaded report of a meter).
  static TfrmBoundary *Open(QWidget *owner, TFormDriverClient *formDriver, const TReport &report);

  void btnReloadClick();
  void btnSaveClick();
  void btnCheckClick();
  // The question of a bound that contradicts the other; tests answer it.
  void SetAskRestore(TBoundaryPresenter::TAskRestore ask) { FAsk = std::move(ask); }

private:
  void FillGrid();
  void FitGrid();
  void CellChanged(int row, int column);

  std::unique_ptr<IBoundaryCommands> FOwnCommands;
  std::unique_ptr<TBoundaryPresenter> FPresenter;
  TBoundaryPresenter::TAskRestore FAsk;
  bool FFilling = false;
  QTableWidget *dbgrdBoundary;
  QTreeWidget *lvDeviations;
  QLabel *lblStatus;
  QPushButton *btnReload, *btnSave, *btnCheck;
};
