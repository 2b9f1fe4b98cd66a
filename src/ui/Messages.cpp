/*
 * Two list windows on the message store. TfrmMessages builds the widgets and leaves the content to
 * its presenter FUI, which fills the tree and answers its signals; activation sets up the columns
 * and then loads the events. TfrmErrors needs no presenter: each refresh empties its list and
 * rebuilds it from the store's silent terminals and the meters with abnormal situations.
 */
#include "ui/Messages.h"

#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmMessages::TfrmMessages(QWidget *owner, TFormDriverClient *formDriver, TMessages *messages)
    : TCoreForm(owner, formDriver) {
  setObjectName(QStringLiteral("frmMessages"));
  setWindowTitle(QStringLiteral("События системы"));
  resize(760, 420);
  if (TClientOptions *o = formDriver ? formDriver->Options() : nullptr)
    SetLayoutEntry(&o->Forms().frmMessages.Windows);
  FUI.SetFormDriver(formDriver);
  // A store passed by the caller wins over the controller's. Without a controller the presenter
  // gets no logs and just the passed store, which may be null.
  if (formDriver) {
    FUI.SetLogs(formDriver->Logs());
    FUI.SetMessages(messages ? messages : formDriver->Messages());
  } else {
    FUI.SetMessages(messages);
  }

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *top = new QWidget(this);
  top->setObjectName(QStringLiteral("PTop"));
  auto *topLayout = new QVBoxLayout(top);
  FCaption = new QLabel(top);
  FCaption->setObjectName(QStringLiteral("LCaption"));
  QFont bold = FCaption->font();
  bold.setBold(true);
  FCaption->setFont(bold);
  FInfo = new QLabel(top);
  FInfo->setObjectName(QStringLiteral("LInfo"));
  topLayout->addWidget(FCaption);
  topLayout->addWidget(FInfo);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("vstList"));
  auto *bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("PBottom"));
  bottom->setFixedHeight(8);
  layout->addWidget(top);
  layout->addWidget(FList, 1);
  layout->addWidget(bottom);

  // FormCreate
  FCaption->setText(QStringLiteral("Форма просмотра событий, возникающих в системе ОРВЕНТ"));
  FInfo->clear();
}

// Left to the QWidget destructor, the tree would be deleted after FUI, since members are destroyed
// before the base class.
TfrmMessages::~TfrmMessages() {
  // The tree goes before the presenter its handlers call.
  delete FList;
}

// The captions call clears the tree and sets its column count, so it has to run before the events
// are loaded.
void TfrmMessages::FormActivate() {
  FUI.LoadvstListCaptions(FList);
  FUI.LoadvstMessagesItems(FList);
}

// Activation comes first because the presenter searches the rows already in the list.
bool TfrmMessages::ShowMessage(const TORVENTMessage *message) {
  ActivateOnce();
  return FUI.ShowMessage(FList, message) != nullptr;
}

// ---------------------------------------------------------------- errors

TfrmErrors::TfrmErrors(QWidget *owner, TFormDriverClient *formDriver) : TCoreForm(owner, formDriver) {
  setObjectName(QStringLiteral("frmErrors"));
  setWindowTitle(QStringLiteral("Ошибки"));
  resize(560, 320);
  auto *layout = new QVBoxLayout(this);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("vstErrors"));
  FList->setColumnCount(2);
  FList->setHeaderLabels({QStringLiteral("Узел учета"), QStringLiteral("Ошибки")});
  FList->setRootIsDecorated(false);
  layout->addWidget(FList);
  auto *buttons = new QHBoxLayout;
  auto *add = new QPushButton(QStringLiteral("Обновить"), this);
  add->setObjectName(QStringLiteral("btnAddData"));
  auto *clear = new QPushButton(QStringLiteral("Очистить"), this);
  clear->setObjectName(QStringLiteral("btnClear"));
  buttons->addStretch(1);
  buttons->addWidget(add);
  buttons->addWidget(clear);
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, &TfrmErrors::btnAddDataClick);
  connect(clear, &QPushButton::clicked, this, &TfrmErrors::btnClearClick);
}

TfrmErrors::~TfrmErrors() = default;

void TfrmErrors::FormActivate() { btnAddDataClick(); }

void TfrmErrors::btnAddDataClick() {
  // Emptying first keeps a repeated refresh from doubling the rows, and lets the count at the end
  // stand for this refresh alone.
  btnClearClick();
  TMessages *store = FormDriver() ? FormDriver()->Messages() : nullptr;
  auto add = [&](const QString &where, const QString &what, const QColor &color) {
    auto *row = new QTreeWidgetItem(FList, {where, what});
    row->setForeground(1, color);
  };
  // Both lists are held by pointer and may be null; a missing one adds no rows.
  if (store && store->TerminalsDisabled)
    for (const TTerminal &t : *store->TerminalsDisabled)
      add(GetTerminalAddressSerialToStr(&t), QStringLiteral("Нет связи с ТСД с ") + DateTimeToStr(t.Ping.DateTime),
          FRed);
  if (store && store->DevicesHasHC)
    for (const TDevice &d : *store->DevicesHasHC)
      add(GetTerminalAddressSerialToStr(d.Terminal) + QStringLiteral(", ") + GetDeviceName(&d),
          d.ErrorText.isEmpty() ? QStringLiteral("Нештатная ситуация") : d.ErrorText, FRed);
  // With no rows from either list, a single green line takes their place, so the window is never
  // left blank.
  if (FList->topLevelItemCount() == 0)
    add(QString(), QStringLiteral("Ошибок нет"), FGreen);
  // Done after the last row is added, because the width is taken from the content.
  FList->resizeColumnToContents(0);
}

void TfrmErrors::btnClearClick() { FList->clear(); }
