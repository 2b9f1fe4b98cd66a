#pragma once
// The window "Графики и анализ": the operator picks a heat meter in the
// window's own terminal tree, a system, a period to the minute and whether to
// check the coolant temperature; the window draws the chart and, for the
// check, the summary on the "Статистика" page. The logic is in
// TFormDriverAnalysis.
#include "category/NodeStore.h"
#include "controller/FormDriverAnalysis.h"
#include "ui/CoreForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTimeEdit;
class TChartView;
class TfrmContract;
class TImageButton;
class TTerminalTreePanel;

class TfrmAnalysis : public TCoreForm {
  Q_OBJECT
public:
  // `commands`: the driver of `formDriver` when null.
  TfrmAnalysis(QWidget *owner, TFormDriverClient *formDriver, IChartCommands *commands = nullptr);
  ~TfrmAnalysis() override;

  TTerminalTreePanel *TreePanel() const { return FTree; }
  TFormDriverAnalysis &Logic() { return FLogic; }

  // First activation only: the period of the last 24 hours, the chart page,
  // the tree loaded.
  void FormActivate() override;
  // Loads (`first`) or refreshes the tree, narrowed to heat meters and
  // collapsed; false when the lists did not come.
  bool LoadTree(bool first);
  void vstTerminalsChange(TNodeId node);
  void cbbSystemsChange();
  void chkAnalysisTemperatureClick();
  void IBShowReportClick();
  // Prints the chart on a landscape page through the print preview.
  void IBExportClick();
  // The chart on one landscape page of a PDF; false with `error`.
  bool ExportPdf(const QString &path, QString &error) const;
  // Opens the contract window for the terminal of the node the tree's menu
  // was opened on.
  void mniShowObjectContractClick();
  // The node the tree's menu was opened on.
  TNodeId PopupNode() const { return FPopupNode; }

  // Tests see the PDF instead of the preview window.
  using TPreviewShow = std::function<void(const QString &pdfPath)>;
  void SetPreviewShow(TPreviewShow show) { FPreviewShow = std::move(show); }

protected:
  void FormClose(TCloseAction &action) override;

private:
  void BuildLeft(QWidget *panel);
  void BuildRight(QWidget *panel);
  void cbbTreeFilterChange();
  void ShowTexts(const charts::TAnalysisTexts &texts);

  TFormDriverAnalysis FLogic;
  TNodeId FPopupNode = kNoNode;
  TPreviewShow FPreviewShow;
  QPointer<TfrmContract> FContract;

  QLabel *lblHelpCaption = nullptr;
  QLabel *lblHelpInfo = nullptr;
  QSplitter *splLeft = nullptr;
  QWidget *PLeft = nullptr;
  QWidget *PRight = nullptr;
  TTerminalTreePanel *FTree = nullptr;
  QComboBox *cbbTreeMeterFilter = nullptr;
  QGroupBox *grpTypeReport = nullptr;
  QComboBox *cbbSystems = nullptr;
  QRadioButton *rbCH = nullptr;
  QRadioButton *rbGVS = nullptr;
  QDateEdit *dtpUp = nullptr;
  QTimeEdit *dtpUpTime = nullptr;
  QDateEdit *dtpDown = nullptr;
  QTimeEdit *dtpDownTime = nullptr;
  QCheckBox *chkAnalysisTemperature = nullptr;
  TImageButton *IBShowReport = nullptr;
  TImageButton *IBExport = nullptr;
  QTabWidget *pgcAnalysis = nullptr;
  QWidget *tsGraphics = nullptr;
  QWidget *tsAnalysis = nullptr;
  TChartView *chtChart = nullptr;
  QLabel *lblAssayTitle = nullptr;
  QLabel *lblAssayPeriod = nullptr;
  QLabel *lblAssayMessage = nullptr;
  QPlainTextEdit *mmoText = nullptr;
  QMenu *pmObjectContract = nullptr;
};
