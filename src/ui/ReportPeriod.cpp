/*
 * Creates the report-type radio buttons and the two labelled date pickers, and passes their
 * changes to the form driver. The widgets are children of the given parent, which also places the
 * type group, while AddPickers puts the labels and pickers into a grid. The driver reaches them
 * through view adapters held here. Changed decides by sender which driver call to make.
 */
#include "ui/ReportPeriod.h"

#include "controller/FormDriver.h"
#include "ui/DateFields.h"
#include "ui/ReportViewAdapters.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

// With kindsByRow the types fill the grid row by row, otherwise column by column: index 2 lands in
// row 1, column 0 in the first case and in row 0, column 1 in the second. No type is checked yet.
TReportPeriod::TReportPeriod(QWidget *parent, bool kindsByRow) {
  RGTypeReports = new QGroupBox(QStringLiteral("Тип отчета"), parent);
  RGTypeReports->setObjectName(QStringLiteral("RGTypeReports"));
  auto *types = new QGridLayout(RGTypeReports);
  TypeButtons = new QButtonGroup(RGTypeReports);
  const QStringList typeNames = {QStringLiteral("Часовой"), QStringLiteral("Суточный"), QStringLiteral("Месячный"),
                                 QStringLiteral("Произвольный")};
  for (int i = 0; i < typeNames.size(); ++i) {
    auto *radio = new QRadioButton(typeNames[i], RGTypeReports);
    radio->setObjectName(QStringLiteral("RGTypeReports_%1").arg(i));
    // The button id is the type index, and Changed casts it to TReportType, so the order of the
    // names matters.
    TypeButtons->addButton(radio, i);
    if (kindsByRow)
      types->addWidget(radio, i / 2, i % 2);
    else
      types->addWidget(radio, i % 2, i / 2);
  }
  LUpDate = new QLabel(parent);
  LUpDate->setObjectName(QStringLiteral("LUpDate"));
  LDownDate = new QLabel(parent);
  LDownDate->setObjectName(QStringLiteral("LDownDate"));
  DTPUp = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
  DTPUp->setObjectName(QStringLiteral("DTPUp"));
  DTPUp->setCalendarPopup(true);
  DTPDown = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
  DTPDown->setObjectName(QStringLiteral("DTPDown"));
  DTPDown->setCalendarPopup(true);
  MakeTypable(DTPUp);
  MakeTypable(DTPDown);
  // Hidden explicitly, so showing the parent does not reveal them; each needs its own show call.
  for (QWidget *w : std::initializer_list<QWidget *>{LUpDate, LDownDate, DTPUp, DTPDown})
    w->hide();
  FUp = std::make_unique<TDateTimePickerView>(DTPUp);
  FDown = std::make_unique<TDateTimePickerView>(DTPDown);
  FLabelUp = std::make_unique<TLabelView>(LUpDate);
  FLabelDown = std::make_unique<TLabelView>(LDownDate);
}

TReportPeriod::~TReportPeriod() = default;

// Gives -1 while no button is checked.
int TReportPeriod::TypeIndex() const { return TypeButtons->checkedId(); }

// An index without a button, such as -1, leaves the choice as it was. Checking from code does not
// emit idClicked.
void TReportPeriod::SetTypeIndex(int index) {
  if (QAbstractButton *button = TypeButtons->button(index))
    button->setChecked(true);
}

void TReportPeriod::AddPickers(QGridLayout *grid, int row, int column) const {
  grid->addWidget(LUpDate, row, column);
  grid->addWidget(DTPUp, row, column + 1);
  grid->addWidget(LDownDate, row + 1, column);
  grid->addWidget(DTPDown, row + 1, column + 1);
}

// Does nothing without a driver or for a sender other than these three.
void TReportPeriod::Changed(TFormDriverClient *driver, QObject *sender) const {
  if (!driver)
    return;
  if (sender == RGTypeReports) {
    const int type = TypeIndex();
    // With no type checked the index is -1, which must not reach the cast.
    if (type >= 0)
      driver->UpdataDateTime(static_cast<TReportType>(type), FUp.get(), FDown.get(), FLabelUp.get(), FLabelDown.get());
  } else if (sender == DTPUp) {
    driver->OnDateTimePickerChange(FUp.get());
  } else if (sender == DTPDown) {
    driver->OnDateTimePickerChange(FDown.get());
  }
}
