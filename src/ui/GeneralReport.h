#pragma once
// The "Сводный отчет" window: the operator ticks meters or pulse channels of
// one kind in the window's own terminal tree, picks the period (and for heat
// meters the parameter group and report type) and gets one table over all of
// them, which the export previews and prints. The logic is in
// TFormDriverGeneralReport; the table comes from the tree's presenter.
#include "controller/FormDriverGeneralReport.h"
#include "ui/CoreForm.h"

#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QSplitter;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class TImageButton;
class TReportPeriod;
class TTerminalTreePanel;
struct TReportListView;

class TfrmGeneralReport : public TCoreForm {
  Q_OBJECT
public:
  TfrmGeneralReport(QWidget *owner, TFormDriverClient *formDriver);
  ~TfrmGeneralReport() override;

  TFormDriverGeneralReport &Logic() { return FLogic; }
  TTerminalTreePanel *TreePanel() const { return FTree; }
  // The chosen meter kind.
  TTreeShowMeterFilter Kind() const;
  // The fully ticked meter and channel nodes the operator can see, in tree
  // order.
  std::vector<TCheckedNode> CheckedNodes() const;

  void FormActivate() override;
  // Loads (full) or refreshes the tree, narrowed to the chosen kind and
  // collapsed; false when the lists did not come.
  bool LoadTree(bool full);
  void IBShowReportClick();
  void IBExportClick();

protected:
  void FormClose(TCloseAction &action) override;

private slots:
  void TreeDataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &roles);

private:
  void BuildLeft(QWidget *panel);
  void BuildRight(QWidget *panel);
  void cbbTreeFilterChange();
  void ChangeReportOptions(QObject *sender);
  void ClearReportList();
  void ShowReportList(const TReportListView &list);
  void ShowTimes(bool times);
  int ReportTypeIndex() const;
  void SetReportTypeIndex(int index);

  TFormDriverGeneralReport FLogic;

  QLabel *lblHelpCaption = nullptr;
  QLabel *lblHelpInfo = nullptr;
  QWidget *PLeft = nullptr;
  QWidget *PRight = nullptr;
  QSplitter *splLeft = nullptr;
  TTerminalTreePanel *FTree = nullptr;
  QComboBox *cbbTreeMeterFilter = nullptr;
  QToolButton *btnCheckAll = nullptr;
  QLabel *LSystems = nullptr;
  QComboBox *cbbSystems = nullptr;
  std::unique_ptr<TReportPeriod> FPeriod;
  QGroupBox *RGTypeReports = nullptr;
  QLabel *LUpDate = nullptr;
  QLabel *LDownDate = nullptr;
  QDateTimeEdit *DTPUp = nullptr;
  QDateTimeEdit *DTPDown = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *Label2 = nullptr;
  QTimeEdit *dtpUpTime = nullptr;
  QTimeEdit *dtpDownTime = nullptr;
  TImageButton *IBShowReport = nullptr;
  TImageButton *IBExport = nullptr;
  QTreeWidget *LVReports = nullptr;
};
