#pragma once
// The report kind and its period as the report windows show them: the group
// "Тип отчета" with its four kinds, and two labelled pickers that stay hidden
// until the controller shows and fills them for a kind.
#include <memory>

class QButtonGroup;
class QDateTimeEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QObject;
class QWidget;
class TDateTimePickerView;
class TFormDriverClient;
class TLabelView;

class TReportPeriod {
public:
  // The controls on `parent`; the kinds two to a column, or two to a row.
  explicit TReportPeriod(QWidget *parent, bool kindsByRow = false);
  ~TReportPeriod();

  QGroupBox *RGTypeReports = nullptr;
  QButtonGroup *TypeButtons = nullptr; // ids are the report kinds
  QLabel *LUpDate = nullptr;
  QLabel *LDownDate = nullptr;
  QDateTimeEdit *DTPUp = nullptr;
  QDateTimeEdit *DTPDown = nullptr;

  TDateTimePickerView *Up() const { return FUp.get(); }
  TDateTimePickerView *Down() const { return FDown.get(); }
  // The checked kind, -1 for none.
  int TypeIndex() const;
  void SetTypeIndex(int index);
  // The start's label and picker at (`row`, `column`) and the next column,
  // the end's in the row below.
  void AddPickers(QGridLayout *grid, int row, int column) const;
  // Passes a change of the kind (`sender` is RGTypeReports) or of a picker
  // to the controller, which sets or keeps the pickers in step.
  void Changed(TFormDriverClient *driver, QObject *sender) const;

private:
  std::unique_ptr<TDateTimePickerView> FUp;
  std::unique_ptr<TDateTimePickerView> FDown;
  std::unique_ptr<TLabelView> FLabelUp;
  std::unique_ptr<TLabelView> FLabelDown;
};
