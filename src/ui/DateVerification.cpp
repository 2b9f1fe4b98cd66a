/*
 * Shows a device's next verification date and saves the one the operator picks. The constructor
 * only builds the controls; SetRecords must follow, since it creates the presenter that supplies
 * the device text and starting date and later does the saving. The menu entry at the end does both
 * in that order for the current selection.
 */
#include "ui/DateVerification.h"

#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"
#include "ui/DateFields.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/NodeRecords.h"
#include "ui/RecordParts.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDateVerification::TfrmDateVerification(QWidget *owner, TFormDriverClient *formDriver,
                                           IContractCommands *commands)
    : TCoreForm(owner, formDriver), FCommands(commands) {
  setObjectName(QStringLiteral("frmDateVerification"));
  setWindowTitle(QStringLiteral("Информация о поверке"));
  setWindowModality(Qt::ApplicationModal);
  // As in the contract window, commands given by the caller win; otherwise the window owns a set
  // built on the driver client, or on null without a formDriver.
  if (!FCommands) {
    FOwnCommands = std::make_unique<TDriverContractCommands>(formDriver ? formDriver->DriverClient() : nullptr);
    FCommands = FOwnCommands.get();
  }
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(BoldLabel(QStringLiteral("Прибор: "), this));
  lblDevice = new QLabel(this);
  lblDevice->setObjectName(QStringLiteral("lblDevice"));
  lblDevice->setWordWrap(true);
  layout->addWidget(lblDevice);
  layout->addWidget(BoldLabel(QStringLiteral("Дата следующей поверки:"), this));
  dtpDateVerification = new QDateEdit(this);
  dtpDateVerification->setObjectName(QStringLiteral("dtpDateVerification"));
  dtpDateVerification->setCalendarPopup(true);
  dtpDateVerification->setDisplayFormat(FormatSettings().ShortDateFormat);
  MakeTypable(dtpDateVerification);
  layout->addWidget(dtpDateVerification);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnSave = AddButton(buttons, this, "btnSave", QStringLiteral("Сохранить"));
  btnSave->setDefault(true);
  btnClose = AddButton(buttons, this, "btnClose", QStringLiteral("Закрыть"));
  btnClose->setShortcut(Qt::Key_Escape);
  layout->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, &TfrmDateVerification::btnSaveClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmDateVerification::btnCloseClick);
  resize(420, 180);
}

TfrmDateVerification::~TfrmDateVerification() = default;

// A new presenter replaces the earlier one, so a reused window starts afresh with the new records
// and drops a date picked but not saved.
void TfrmDateVerification::SetRecords(TTerminal *terminal, TDevice *device, TPulseChannel *pulseChannel) {
  FPresenter = std::make_unique<TVerificationPresenter>(*FCommands, terminal, device, pulseChannel);
  lblDevice->setText(FPresenter->DeviceText());
  dtpDateVerification->setDate(DaysToDate(FPresenter->InitialDate(NowDays())));
}

void TfrmDateVerification::btnSaveClick() {
  // Before SetRecords there is no presenter and nothing to save.
  if (!FPresenter)
    return;
  bool ok = false;
  {
    // The block ends the busy state before the error box or the close.
    auto busy = Busy();
    ok = FPresenter->Save(DateToDays(dtpDateVerification->date()));
  }
  // A failure keeps the window open with the chosen date, so the operator can try again.
  if (!ok) {
    MessageBox(QMessageBox::Critical, FPresenter->LastError());
    return;
  }
  close();
}

ORVENT_MAIN_ENTRY("mniVerification", [](TfrmMain &main, QObject *) {
  const TNodeRecords r = CurrentNodeRecords(main);
  // Either a device or a pulse channel is enough; the terminal is passed on without a check.
  if (!r.Device && !r.PulseChannel) {
    main.MessageBox(QMessageBox::Warning, QStringLiteral("Выберите прибор или импульсный канал."));
    return;
  }
  auto *window = TCoreForm::ShowSingle<TfrmDateVerification>(&main, main.FormDriver());
  // The window was given pointers to records of the tree, so it closes when the terminals are
  // refreshed.
  QObject::connect(&main, &TfrmMain::TerminalsRefreshed, window, &QWidget::close);
  window->SetRecords(r.Terminal, r.Device, r.PulseChannel);
})
