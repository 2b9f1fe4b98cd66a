/*
 * Shows a device's parameters as a table of names and values and saves them back where the
 * presenter allows editing. SetDevice creates a presenter for the device, requests the parameters
 * and fills the table; btnSaveClick reads the table back and passes the rows to the same
 * presenter. Both work through one command interface, either supplied by the caller or created by
 * the window. The menu entry at the end opens the window for the current device.
 */
#include "ui/Properties.h"

#include "controller/FormDriver.h"
#include "driver/DriverClient.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/NodeRecords.h"
#include "ui/RecordParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmProperties::TfrmProperties(QWidget *owner, TFormDriverClient *formDriver, IBoundaryCommands *commands)
    : TCoreForm(owner, formDriver), FCommands(commands) {
  setObjectName(QStringLiteral("frmProperties"));
  setWindowTitle(QStringLiteral("Параметры прибора"));
  setWindowModality(Qt::ApplicationModal);
  // FCommands is the pointer in use in either case, and FOwnCommands owns the object only when the
  // window made it. An interface passed in is not owned and has to outlive the window.
  if (!FCommands) {
    FOwnCommands = std::make_unique<TDriverBoundaryCommands>(formDriver ? formDriver->DriverClient() : nullptr);
    FCommands = FOwnCommands.get();
  }
  auto *layout = new QVBoxLayout(this);
  auto *caption = BoldLabel(QStringLiteral("Форма редактирования и просмотра параметров прибора"), this);
  caption->setObjectName(QStringLiteral("LCaption"));
  auto *info = new QLabel(QStringLiteral("Это форма предназначена для просмотра и изменения (где это предусмотрено "
                                         "системой) настроечных параметров прибора. Эти данные хранятся на сервере. "
                                         "Если Вы не уверены в том, что хотите сделать — пожалуйста, нажмите кнопку "
                                         "\"Закрыть\"."),
                          this);
  info->setObjectName(QStringLiteral("LInfo"));
  info->setWordWrap(true);
  layout->addWidget(caption);
  layout->addWidget(info);
  auto *deviceRow = new QHBoxLayout;
  auto *deviceCaption = BoldLabel(QStringLiteral("Прибор: "), this);
  lblDevice = new QLabel(this);
  lblDevice->setObjectName(QStringLiteral("lblDevice"));
  lblDevice->setWordWrap(true);
  deviceRow->addWidget(deviceCaption);
  deviceRow->addWidget(lblDevice, 1);
  layout->addLayout(deviceRow);
  dbgrdProperties = new QTableWidget(0, 2, this);
  dbgrdProperties->setObjectName(QStringLiteral("dbgrdProperties"));
  dbgrdProperties->setHorizontalHeaderLabels({QStringLiteral("Название"), QStringLiteral("Значение")});
  dbgrdProperties->verticalHeader()->hide();
  dbgrdProperties->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(dbgrdProperties, 1);
  lblStatus = AddStatusLine(layout, this);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnSave = AddButton(buttons, this, "btnSave", QStringLiteral("Сохранить"));
  btnClose = AddButton(buttons, this, "btnClose", QStringLiteral("Закрыть"));
  btnClose->setShortcut(Qt::Key_Escape);
  layout->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, &TfrmProperties::btnSaveClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmProperties::btnCloseClick);
  // Saving stays off until SetDevice has loaded a device that can be edited.
  btnSave->setEnabled(false);
  resize(480, 420);
}

TfrmProperties::~TfrmProperties() = default;

// May be called again for another device: the presenter is replaced and the table filled anew. A
// failed load still shows whatever rows the presenter holds and puts the error in the status line.
void TfrmProperties::SetDevice(const TDevice &device, const TDeviceSystem *system) {
  FPresenter = std::make_unique<TPropertiesPresenter>(*FCommands, device, system);
  lblDevice->setText(FPresenter->DeviceText());
  bool ok = false;
  {
    // The inner block ends the life of the Busy() object with the request, before the table is
    // filled.
    auto busy = Busy();
    ok = FPresenter->UpdateProperties();
  }
  const bool editing = FPresenter->Editing();
  // The row count comes first, because setItem has no effect on a row that does not exist yet.
  dbgrdProperties->setRowCount(static_cast<int>(FPresenter->Rows().size()));
  for (int i = 0; i < dbgrdProperties->rowCount(); ++i) {
    const TPropertyRow &row = FPresenter->Rows()[static_cast<size_t>(i)];
    auto *name = new QTableWidgetItem(row.Name);
    // Table items are editable by default, so the flag is removed: from names in every case, from
    // values only when the device is read-only.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    auto *value = new QTableWidgetItem(row.Value);
    if (!editing)
      value->setFlags(value->flags() & ~Qt::ItemIsEditable);
    // The table takes ownership of the items and deletes those it replaces.
    dbgrdProperties->setItem(i, 0, name);
    dbgrdProperties->setItem(i, 1, value);
  }
  btnSave->setEnabled(editing);
  // A greyed button and locked cells say nothing by themselves.
  const QString readOnly = FPresenter->ReadOnlyReason();
  btnSave->setToolTip(readOnly);
  // A load error takes precedence over the read-only reason, which remains in the button's
  // tooltip.
  lblStatus->setText(ok ? readOnly : QStringLiteral("Не удалось загрузить параметры прибора: ") + FPresenter->LastError());
}

// Sends all rows, changed or not, in table order. item() is not null here because SetDevice puts
// an item into both cells of each row.
void TfrmProperties::btnSaveClick() {
  if (!FPresenter)
    return;
  std::vector<TPropertyRow> rows;
  for (int i = 0; i < dbgrdProperties->rowCount(); ++i)
    rows.push_back({dbgrdProperties->item(i, 0)->text(), dbgrdProperties->item(i, 1)->text()});
  bool ok = false;
  {
    auto busy = Busy();
    ok = FPresenter->SaveProperties(rows);
  }
  lblStatus->setText(ok ? QStringLiteral("Параметры сохранены.") : FPresenter->LastError());
  if (!ok)
    MessageBox(QMessageBox::Critical, FPresenter->LastError());
}

ORVENT_MAIN_ENTRY("mniShowParams", [](TfrmMain &main, QObject *) {
  const TNodeRecords r = CurrentNodeRecords(main);
  if (!r.Device) {
    main.MessageBox(QMessageBox::Warning, QStringLiteral("Выберите прибор."));
    return;
  }
  auto *window = TCoreForm::ShowSingle<TfrmProperties>(&main, main.FormDriver());
  // A refresh of the terminals closes the window, so it does not go on showing a device taken from
  // the earlier list.
  QObject::connect(&main, &TfrmMain::TerminalsRefreshed, window, &QWidget::close);
  window->SetDevice(*r.Device, nullptr);
})
