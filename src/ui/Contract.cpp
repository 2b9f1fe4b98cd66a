/*
 * Builds the contract window, fills it from a TContractPresenter and hands the edited form back to
 * be saved. The constructor leaves the fields locked; SetTerminal loads the presenter, fills the
 * two combo boxes, shows the form and unlocks it if the presenter allows saving. ShowForm and
 * FormData mirror each other, one copying a TContractForm into the widgets and the other reading
 * it back, so a field added to one belongs in the other too. Reset is just another SetTerminal for
 * the same terminal. The menu entry at the end opens the single window and gives it the selected
 * terminal.
 */
#include "ui/Contract.h"

#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"
#include "ui/DateFields.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/NodeRecords.h"
#include "ui/RecordParts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The parent owns the field. The name is read as Latin-1, so it should stay plain ASCII.
QLineEdit *Edit(const char *name, QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}
} // namespace

TfrmContract::TfrmContract(QWidget *owner, TFormDriverClient *formDriver, IContractCommands *commands)
    : TCoreForm(owner, formDriver) {
  setObjectName(QStringLiteral("frmContract"));
  setWindowTitle(QStringLiteral("Договор на обслуживание"));
  setWindowModality(Qt::ApplicationModal);
  // Without commands from the caller the window makes its own around the driver client, which is
  // null when there is no formDriver. FOwnCommands is declared before FPresenter, so it is
  // destroyed after it and the presenter does not outlive the commands it was built on.
  if (!commands) {
    FOwnCommands = std::make_unique<TDriverContractCommands>(formDriver ? formDriver->DriverClient() : nullptr);
    commands = FOwnCommands.get();
  }
  FPresenter = std::make_unique<TContractPresenter>(*commands);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(BoldLabel(QStringLiteral("Форма редактирования и просмотра договора на обсуживание объекта учета"), this));
  auto *help = new QLabel(QStringLiteral("Данные с договора на обслуживание объекта необходимы для проведения корректного "
                                         "анализа качества предоставляемой услуги. Если Вы не уверены в том, что хотите "
                                         "сделать — пожалуйста, нажмите кнопку \"Закрыть\"."),
                          this);
  help->setWordWrap(true);
  layout->addWidget(help);

  auto *head = new QFormLayout;
  lblTerminal = new QLabel(this);
  lblTerminal->setObjectName(QStringLiteral("lblTerminal"));
  lblAddress = new QLabel(this);
  lblAddress->setObjectName(QStringLiteral("lblAddress"));
  lblAddress->setWordWrap(true);
  head->addRow(QStringLiteral("Установленный терминал:"), lblTerminal);
  head->addRow(QStringLiteral("Адрес установки:"), lblAddress);
  lbledtUser = Edit("lbledtUser", this);
  head->addRow(QStringLiteral("Потребитель:"), lbledtUser);
  auto *number = new QHBoxLayout;
  lbledtContract = Edit("lbledtContract", this);
  dtpContract = new QDateEdit(this);
  dtpContract->setObjectName(QStringLiteral("dtpContract"));
  dtpContract->setCalendarPopup(true);
  dtpContract->setDisplayFormat(FormatSettings().ShortDateFormat);
  MakeTypable(dtpContract);
  number->addWidget(lbledtContract, 1);
  number->addWidget(new QLabel(QStringLiteral("от"), this));
  number->addWidget(dtpContract);
  head->addRow(QStringLiteral("Договор №:"), number);
  layout->addLayout(head);

  auto *heating = new QGroupBox(QStringLiteral("Центральное отопление"), this);
  auto *heatingForm = new QFormLayout(heating);
  cbbTempSchedule = new QComboBox(heating);
  cbbTempSchedule->setObjectName(QStringLiteral("cbbTempSchedule"));
  lbledtTempDeflex = Edit("lbledtTempDeflex", heating);
  lbledtFlowPmin = Edit("lbledtFlowPmin", heating);
  lbledtFlowPmax = Edit("lbledtFlowPmax", heating);
  heatingForm->addRow(QStringLiteral("Температурный график:"), cbbTempSchedule);
  heatingForm->addRow(QStringLiteral("Допустимое отклонение температуры, %:"), lbledtTempDeflex);
  heatingForm->addRow(QStringLiteral("Давление в подающем трубопроводе, Pmin:"), lbledtFlowPmin);
  heatingForm->addRow(QStringLiteral("Давление в подающем трубопроводе, Pmax:"), lbledtFlowPmax);
  layout->addWidget(heating);

  auto *water = new QGroupBox(QStringLiteral("Горячее водоснабжение"), this);
  auto *waterForm = new QFormLayout(water);
  lbledtTmax = Edit("lbledtTmax", water);
  lbledtTmin = Edit("lbledtTmin", water);
  lbledtTDeflexDay = Edit("lbledtTDeflexDay", water);
  lbledtTDeflexNight = Edit("lbledtTDeflexNight", water);
  cbbHWTypes = new QComboBox(water);
  cbbHWTypes->setObjectName(QStringLiteral("cbbHWTypes"));
  waterForm->addRow(QStringLiteral("Температура в подающей линии, Tmax:"), lbledtTmax);
  waterForm->addRow(QStringLiteral("Температура в подающей линии, Tmin:"), lbledtTmin);
  waterForm->addRow(QStringLiteral("Допустимое отклонение температуры, дневное, %:"), lbledtTDeflexDay);
  waterForm->addRow(QStringLiteral("Допустимое отклонение температуры, ночное, %:"), lbledtTDeflexNight);
  waterForm->addRow(QStringLiteral("Тип горячего водоснабжения:"), cbbHWTypes);
  layout->addWidget(water);

  // Shown: the loads are saved with the contract, so the operator sees them.
  auto *loads = new QGroupBox(QStringLiteral("Планируемое к потреблению количество тепловой энергии"), this);
  auto *loadsLayout = new QVBoxLayout(loads);
  // Starts with no rows; ShowForm sets one row per load. Column 0 is the load's name, 1 its
  // heating value (CH), 2 its hot water value (HW).
  dbgrdQ = new QTableWidget(0, 3, loads);
  dbgrdQ->setObjectName(QStringLiteral("dbgrdQ"));
  dbgrdQ->setHorizontalHeaderLabels({QString(), QStringLiteral("ЦО"), QStringLiteral("ГВС")});
  dbgrdQ->verticalHeader()->hide();
  dbgrdQ->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  dbgrdQ->setMinimumHeight(160);
  loadsLayout->addWidget(dbgrdQ);
  // The stretch of 1 lets the loads table take the extra height when the window grows.
  layout->addWidget(loads, 1);

  lblStatus = AddStatusLine(layout, this);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnSave = AddButton(buttons, this, "btnSave", QStringLiteral("Сохранить"));
  btnReset = AddButton(buttons, this, "btnReset", QStringLiteral("Сбросить"));
  btnClose = AddButton(buttons, this, "btnClose", QStringLiteral("Закрыть"));
  // A plain QWidget does not close on Escape as a QDialog does, so the button carries the
  // shortcut.
  btnClose->setShortcut(Qt::Key_Escape);
  layout->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, &TfrmContract::btnSaveClick);
  connect(btnReset, &QPushButton::clicked, this, &TfrmContract::btnResetClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmContract::btnCloseClick);
  resize(560, 720);
  // Nothing is loaded yet, so editing and saving stay locked until SetTerminal succeeds.
  SetEditable(false);
}

TfrmContract::~TfrmContract() = default;

// Line edits become read-only instead of disabled, so their text can still be selected and copied.
// Reset and Close are left alone: after a failed load the operator can still try again or leave.
void TfrmContract::SetEditable(bool editable) {
  for (QLineEdit *e : {lbledtUser, lbledtContract, lbledtTempDeflex, lbledtFlowPmin, lbledtFlowPmax, lbledtTmax,
                       lbledtTmin, lbledtTDeflexDay, lbledtTDeflexNight})
    e->setReadOnly(!editable);
  // The list type is spelled out because the pointers are of different classes and no common type
  // would be deduced.
  for (QWidget *w : std::initializer_list<QWidget *>{dtpContract, cbbTempSchedule, cbbHWTypes})
    w->setEnabled(editable);
  // This covers the whole table, yet the name column stays fixed because ShowForm clears the
  // editable flag of its items.
  dbgrdQ->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  btnSave->setEnabled(editable);
}

void TfrmContract::SetStatus(const QString &text) { lblStatus->setText(text); }

// Can be called again on an open window, as Reset and the menu entry do; whatever the fields held
// is then overwritten. The form is shown even after a failed load, but locked.
void TfrmContract::SetTerminal(TTerminal *terminal) {
  {
    // The inner block ends the busy state before any message box can open below.
    auto busy = Busy();
    FPresenter->SetTerminal(terminal);
  }
  lblTerminal->setText(TContractPresenter::TerminalText(terminal));
  lblAddress->setText(TContractPresenter::AddressText(terminal));
  // Both lists must be filled before ShowForm, because the form refers to their entries by
  // position. Setting an index on a box that is still empty would leave nothing selected.
  cbbTempSchedule->clear();
  for (const TTemperatureScheduleItem &s : FPresenter->TempSchedules())
    cbbTempSchedule->addItem(s.Name, s.RID);
  cbbHWTypes->clear();
  for (const THWTypeItem &h : FPresenter->HWTypes())
    cbbHWTypes->addItem(h.Name, h.RID);
  ShowForm(FPresenter->Form());
  SetEditable(FPresenter->CanSave());
  // CanSave doubles as the sign of a successful load: when it is false, the presenter's LastError
  // is shown both in the status line and in a box. A contract absent from the server is not an
  // error here and leaves the form open for entry.
  if (!FPresenter->CanSave()) {
    const QString text = QStringLiteral("Не удалось загрузить договор: ") + FPresenter->LastError();
    SetStatus(text);
    MessageBox(QMessageBox::Critical, text);
  } else {
    SetStatus(FPresenter->HasContract() ? QString()
                                        : QStringLiteral("Договор на сервере не найден: заполните форму и сохраните."));
  }
}

void TfrmContract::ShowForm(const TContractForm &form) {
  lbledtUser->setText(form.User);
  lbledtContract->setText(form.Contract);
  // The form keeps the date as a day number; FormData converts it back with DateToDays.
  dtpContract->setDate(DaysToDate(form.Date));
  // This is a position in the list, not the RID stored as the item's data; -1 selects nothing.
  cbbTempSchedule->setCurrentIndex(form.TempSchedule);
  lbledtTempDeflex->setText(form.TempDeflex);
  lbledtFlowPmin->setText(form.FlowPmin);
  lbledtFlowPmax->setText(form.FlowPmax);
  lbledtTmax->setText(form.Tmax);
  lbledtTmin->setText(form.Tmin);
  lbledtTDeflexDay->setText(form.TDeflexDay);
  lbledtTDeflexNight->setText(form.TDeflexNight);
  cbbHWTypes->setCurrentIndex(form.HWType);
  dbgrdQ->setRowCount(static_cast<int>(form.Q.size()));
  for (int i = 0; i < dbgrdQ->rowCount(); ++i) {
    const TContractForm::TLoad &q = form.Q[static_cast<size_t>(i)];
    auto *name = new QTableWidgetItem(q.Name);
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    // The table owns its items, and setItem deletes the one it replaces, so repeated calls do not
    // pile up old items.
    dbgrdQ->setItem(i, 0, name);
    dbgrdQ->setItem(i, 1, new QTableWidgetItem(q.CH));
    dbgrdQ->setItem(i, 2, new QTableWidgetItem(q.HW));
  }
}

// Works on a copy, so the presenter's own form is not changed by reading the window. Text is taken
// as typed, without any check here.
TContractForm TfrmContract::FormData() const {
  // The loaded form carries what the window does not edit (load identifiers).
  TContractForm form = FPresenter->Form();
  form.User = lbledtUser->text();
  form.Contract = lbledtContract->text();
  form.Date = DateToDays(dtpContract->date());
  // Gives -1 when nothing is selected, the same value ShowForm accepts.
  form.TempSchedule = cbbTempSchedule->currentIndex();
  form.TempDeflex = lbledtTempDeflex->text();
  form.FlowPmin = lbledtFlowPmin->text();
  form.FlowPmax = lbledtFlowPmax->text();
  form.Tmax = lbledtTmax->text();
  form.Tmin = lbledtTmin->text();
  form.TDeflexDay = lbledtTDeflexDay->text();
  form.TDeflexNight = lbledtTDeflexNight->text();
  form.HWType = cbbHWTypes->currentIndex();
  // Bounded by both counts, so neither side is overrun: with 3 table rows and 2 loads in the form,
  // only rows 0 and 1 are read.
  for (int i = 0; i < dbgrdQ->rowCount() && i < static_cast<int>(form.Q.size()); ++i) {
    // A cell without an item has a null pointer and counts as empty text.
    form.Q[static_cast<size_t>(i)].CH = dbgrdQ->item(i, 1) ? dbgrdQ->item(i, 1)->text() : QString();
    form.Q[static_cast<size_t>(i)].HW = dbgrdQ->item(i, 2) ? dbgrdQ->item(i, 2)->text() : QString();
  }
  return form;
}

void TfrmContract::btnSaveClick() {
  bool ok = false;
  {
    // The guard lives only for the save itself, so the hourglass is gone before the result is
    // shown.
    auto busy = Busy();
    ok = FPresenter->Save(FormData());
  }
  // The window stays open after a successful save, unlike the verification window, and only the
  // status line tells of it.
  if (ok) {
    SetStatus(QStringLiteral("Договор сохранен."));
    return;
  }
  // The form keeps the operator's input.
  SetStatus(FPresenter->LastError());
  MessageBox(QMessageBox::Critical, FPresenter->LastError());
}

void TfrmContract::btnResetClick() {
  // "Нет" is the default answer, so a stray Enter keeps the input. "Да" loads the same terminal
  // again, which replaces the unsaved text with the presenter's freshly loaded form.
  if (Question(QStringLiteral("Вы действительно хотите отменить сделанные изменения?")))
    SetTerminal(FPresenter->Terminal());
}

// Without a selected terminal the entry warns and no window is created.
ORVENT_MAIN_ENTRY("mniShowObjectContract", [](TfrmMain &main, QObject *) {
  TTerminal *terminal = CurrentNodeRecords(main).Terminal;
  if (!terminal) {
    main.MessageBox(QMessageBox::Warning, QStringLiteral("Выберите терминал или объект учета."));
    return;
  }
  // Shown first and loaded afterwards, so a load error appears over a visible window. If the
  // window is already open it is reused and SetTerminal switches it to the current selection.
  auto *window = TCoreForm::ShowSingle<TfrmContract>(&main, main.FormDriver());
  // The terminal record goes with the next reload of the tree.
  QObject::connect(&main, &TfrmMain::TerminalsRefreshed, window, &QWidget::close);
  window->SetTerminal(terminal);
})
