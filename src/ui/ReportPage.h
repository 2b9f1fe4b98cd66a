#pragma once
// The report page of one meter: the system chooser and the abnormal-situation
// choice; report type, period and the show and print buttons; the report
// table below. Shown by the main window for the selected meter.
#include "core/TypesReport.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QMenu;
class TBusyState;
class TComboBoxView;
class TDateTimePickerView;
class TFormDriverClient;
class TImageButton;
class TLabelView;
class TPopupMenuView;
class TReportList;
class TReportPeriod;
struct TDevice;

class TReportPage : public QWidget {
  Q_OBJECT
public:
  using TMessageBoxShow = std::function<void(QMessageBox::Icon icon, const QString &text)>;
  using TSelectedDevice = std::function<TDevice *()>;

  // `busy`: the owner's command state (the page's own when null);
  // `workingPanel` is disabled while the page loads or prints (the page
  // itself when null).
  TReportPage(QWidget *parent, TFormDriverClient *formDriver, TBusyState *busy, QWidget *workingPanel = nullptr);
  ~TReportPage() override;

  void SetFormDriver(TFormDriverClient *formDriver) { FFormDriver = formDriver; }
  void SetMessageBoxShow(TMessageBoxShow show) { FMessageBox = std::move(show); }
  // The meter the page reports on.
  void SetSelectedDevice(TSelectedDevice device) { FSelectedDevice = std::move(device); }

  // The systems of `device` into the chooser and its caption into the label;
  // false when the meter has none to offer.
  bool ShowSystems(TDevice *device);
  // The show and print controls of the table view.
  void ShowReportControls();
  // No systems, no rows.
  void ClearReportPanel();
  void ClearReportList();
  // A load succeeded and its rows are still on screen.
  bool ReportShown() const { return FReportShown; }
  QString SystemText() const;
  // Chooses the system of that text again; false when the list has none such.
  bool SelectSystem(const QString &text);

  // Report-type radio index (0 hourly … 3 arbitrary) and its choice.
  int ReportTypeIndex() const;
  void SetReportTypeIndex(int index);
  bool ChangeReportOptions() const { return FChangeReportOptions; }
  void SetChangeReportOptions(bool changed) { FChangeReportOptions = changed; }
  // The type, a picker or the chooser changed: the periods follow the type.
  void ReportOptionsChanged(QObject *sender);
  void RGTypeReportsClick();
  void ChBErrorsClick();
  void chbErrorsExClick();
  void IBShowReportClick();
  // Drill-down from a report row (its first cell); false when nothing was loaded.
  bool LVReportsDblClick(const QString &firstCell);
  // The print commands: `sender` is IBExport or one of the menu items.
  void IBExportClick(QObject *sender);

  TReportList *ReportList() const { return LVReports; }
  QMenu *PrintMenu() const { return pmPrintPreview; }

signals:
  // A report load finished.
  void ReportLoaded(bool ok);
  // A print to file wrote `path`.
  void FileSaved(const QString &path);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool LoadReport();
  void MessageBox(QMessageBox::Icon icon, const QString &text);
  // The print buttons: off for the month's abnormal situations and for a
  // meter whose reports cannot be printed (the tooltip says why).
  void ApplyPrintState();

  TFormDriverClient *FFormDriver = nullptr;
  TBusyState *FBusy;
  QPointer<QWidget> FWorkingPanel;
  TMessageBoxShow FMessageBox;
  TSelectedDevice FSelectedDevice;
  bool FChangeReportOptions = false;
  bool FReportShown = false;
  int FOldRGIndex = 1;
  QString FPrintRefusal; // why the selected meter's reports cannot be printed

  QLabel *LSystems = nullptr;
  QComboBox *cbbSystems = nullptr;
  QCheckBox *ChBErrors = nullptr;
  QCheckBox *chbErrorsEx = nullptr;
  std::unique_ptr<TReportPeriod> FPeriod;
  QGroupBox *RGTypeReports = nullptr;
  QLabel *LUpDate = nullptr;
  QLabel *LDownDate = nullptr;
  QDateTimeEdit *DTPUp = nullptr;
  QDateTimeEdit *DTPDown = nullptr;
  TImageButton *IBShowReport = nullptr;
  TImageButton *IBShowErrors = nullptr;
  TImageButton *IBExport = nullptr;
  TImageButton *IBExportAdd = nullptr;
  TReportList *LVReports = nullptr;
  QMenu *pmPrintPreview = nullptr;
  QMenu *pmReportColumns = nullptr;
  QAction *mniPrint = nullptr;
  QAction *mniPrintToFile = nullptr;
  QAction *mniPreview = nullptr;
  QAction *mniPrintOptions = nullptr;

  std::unique_ptr<TComboBoxView> FSystems;
  std::unique_ptr<TPopupMenuView> FColumns;
};
