#pragma once
// "Массовая печать отчетов": many meters ticked in the terminal tree, one
// report type and period, printed to the printers of their groups or saved
// as files, one meter at a time with progress, pause and cancel.
#include "controller/FormDriverMassPrinting.h"
#include "ui/CoreForm.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TComboBoxView;
class TImageButton;
class TReportPeriod;
class TTerminalTreePanel;

class TfrmMassPrinting : public TCoreForm {
  Q_OBJECT
public:
  TfrmMassPrinting(QWidget *owner, TFormDriverClient *formDriver);
  ~TfrmMassPrinting() override;

  void FormActivate() override;
  TTerminalTreePanel *TreePanel() const { return FTreePanel; }
  TMassPrint *Run() const { return FRun.get(); }
  bool ChangeReportOptions() const { return FChangeReportOptions; }

  // The tree's ticked meter and channel nodes, in tree order.
  std::vector<TTickedNode> Ticked() const;
  // Starts the run (the export button); false when refused.
  bool IBExportClick();
  void btnPauseClick();
  void btnCancelClick();

signals:
  // The run ended (done or cancelled).
  void RunFinished();

protected:
  void FormClose(TCloseAction &action) override;

private:
  void ReportOptionsChanged(QObject *sender);
  void ScheduleStep();
  void Step();
  void Finish();
  void AddResult(const TMassPrintResult &result);
  void SetRunning(bool running);

  bool FChangeReportOptions = false;
  bool FPaused = false;
  bool FStepPending = false;
  std::unique_ptr<TMassPrint> FRun;

  QLabel *lblHelpCaption = nullptr;
  QLabel *lblHelpInfo = nullptr;
  QComboBox *cbbTreeMeterFilter = nullptr;
  TTerminalTreePanel *FTreePanel = nullptr;
  QWidget *PReport = nullptr;
  QLabel *LSystems = nullptr;
  QComboBox *cbbSystems = nullptr;
  std::unique_ptr<TReportPeriod> FPeriod;
  QGroupBox *RGTypeReports = nullptr;
  QDateTimeEdit *DTPUp = nullptr;
  QDateTimeEdit *DTPDown = nullptr;
  QRadioButton *rbPrinter = nullptr;
  QRadioButton *rbFiles = nullptr;
  QLineEdit *edtFolder = nullptr;
  QPushButton *btnFolder = nullptr;
  QComboBox *cbbFormat = nullptr;
  TImageButton *IBExport = nullptr;
  QTreeWidget *LVReports = nullptr;
  QProgressBar *pb = nullptr;
  QLabel *lblPrintProcess = nullptr;
  QPushButton *btnPause = nullptr;
  QPushButton *btnCancel = nullptr;
};
