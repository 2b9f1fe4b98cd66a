/*
 * Builds a modal window that shows the print settings of one device group at a time and stores
 * them for one or several groups. FormActivate reads the system printers and creates the
 * presenter, which supplies the group names and the initial group. From then on a row number in
 * the list doubles as the group number handed to the presenter. Values travel from Load through
 * ShowFields into the widgets, and back through Fields into Store, whose rejected fields MarkBad
 * colours. Until FormActivate has run there is no presenter, and the click handlers that need one
 * return early.
 */
#include "ui/PrintSetup.h"

#include "controller/FormDriver.h"
#include "print/Printers.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/TerminalTreePanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The validator only restricts typing to whole numbers from 0 to 99999, and an edit may still be
// left empty. Text put in by setText is not filtered, so the final check of the values rests with
// the presenter's Store. The validator is a child of the edit and is deleted with it.
QLineEdit *NumberEdit(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setValidator(new QIntValidator(0, 99999, edit));
  edit->setMaximumWidth(70);
  return edit;
}

QToolButton *SpinButton(QWidget *parent, const char *name, const QString &text) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(text);
  // With auto-repeat a held button keeps emitting clicked, so one long press walks through many
  // steps.
  b->setAutoRepeat(true);
  return b;
}

// The presenter's field names to the window's edits.
const char *const kBadStyle = "background: #ffd0d0;";
} // namespace

// Only creates the widgets and their connections. The lists and fields stay empty until
// FormActivate fills them, and the device type is kept for the presenter made there.
TfrmPrintSetup::TfrmPrintSetup(QWidget *owner, TFormDriverClient *formDriver, quint8 deviceType)
    : TCoreForm(owner, formDriver), FDeviceType(deviceType) {
  setObjectName(QStringLiteral("frmPrintSetup"));
  setWindowTitle(QStringLiteral("Настройка печати"));
  setWindowModality(Qt::ApplicationModal);

  auto *left = new QVBoxLayout;
  auto *lblDevicesCaption = new QLabel(QStringLiteral("Список приборов:"), this);
  lblDevicesCaption->setObjectName(QStringLiteral("lblDevicesCaption"));
  lstDevices = new QListWidget(this);
  lstDevices->setObjectName(QStringLiteral("lstDevices"));
  // Extended selection lets one save cover several groups; btnSaveClick collects every selected
  // row.
  lstDevices->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto *lblHelp = new QLabel(QStringLiteral("Для выделения нескольких приборов удерживайте клавишу \"Ctrl\""), this);
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  lblHelp->setWordWrap(true);
  left->addWidget(lblDevicesCaption);
  left->addWidget(lstDevices, 1);
  left->addWidget(lblHelp);

  auto *printer = new QGroupBox(QStringLiteral("Принтер"), this);
  auto *printerBox = new QVBoxLayout(printer);
  cbbPrinters = new QComboBox(printer);
  cbbPrinters->setObjectName(QStringLiteral("cbbPrinters"));
  // The "#" target exists only to make the text a link: a click then emits linkActivated, which
  // opens the properties message.
  lblPrintersProperty = new QLabel(QStringLiteral("<a href=\"#\">Свойства принтера</a>"), printer);
  lblPrintersProperty->setObjectName(QStringLiteral("lblPrintersProperty"));
  lblPrinterNote = new QLabel(printer);
  lblPrinterNote->setObjectName(QStringLiteral("lblPrinterNote"));
  lblPrinterNote->setWordWrap(true);
  lblPrinterNote->setStyleSheet(QStringLiteral("color: #a00000;"));
  printerBox->addWidget(cbbPrinters);
  printerBox->addWidget(lblPrintersProperty);
  printerBox->addWidget(lblPrinterNote);

  auto *settings = new QGroupBox(QStringLiteral("Настройки печати"), this);
  auto *form = new QFormLayout(settings);
  lbledtCountOfCopy = NumberEdit(settings, "lbledtCountOfCopy");
  btnSpCopiesUp = SpinButton(settings, "btnSpCopiesUp", QStringLiteral("▲"));
  btnSpCopiesDown = SpinButton(settings, "btnSpCopiesDown", QStringLiteral("▼"));
  auto *copies = new QHBoxLayout;
  copies->addWidget(lbledtCountOfCopy);
  copies->addWidget(btnSpCopiesUp);
  copies->addWidget(btnSpCopiesDown);
  copies->addStretch();
  form->addRow(QStringLiteral("Копии:"), copies);
  lbledtZoom = NumberEdit(settings, "lbledtZoom");
  btnSpZoomUp = SpinButton(settings, "btnSpZoomUp", QStringLiteral("▲"));
  btnSpZoomDown = SpinButton(settings, "btnSpZoomDown", QStringLiteral("▼"));
  auto *zoom = new QHBoxLayout;
  zoom->addWidget(lbledtZoom);
  zoom->addWidget(btnSpZoomUp);
  zoom->addWidget(btnSpZoomDown);
  zoom->addStretch();
  form->addRow(QStringLiteral("Масштаб, %:"), zoom);
  cbbOrientation = new QComboBox(settings);
  cbbOrientation->setObjectName(QStringLiteral("cbbOrientation"));
  // The order matters, because the index itself is stored as the orientation: 0 is portrait, 1 is
  // landscape.
  cbbOrientation->addItems({QStringLiteral("Книжная ориентация"), QStringLiteral("Альбомная ориентация")});
  form->addRow(cbbOrientation);

  auto *margins = new QGroupBox(QStringLiteral("Поля"), this);
  auto *marginsForm = new QFormLayout(margins);
  // Adds one margin row and returns its edit. The row layouts have no parent of their own at
  // first; addRow hands them to the form layout.
  const auto margin = [&](const char *name, const QString &caption) {
    QLineEdit *edit = NumberEdit(margins, name);
    auto *row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(new QLabel(QStringLiteral("см"), margins));
    row->addStretch();
    marginsForm->addRow(caption, row);
    return edit;
  };
  lbledtMarginsTop = margin("lbledtMarginsTop", QStringLiteral("Верхнее:"));
  lbledtMarginsLeft = margin("lbledtMarginsLeft", QStringLiteral("Левое:"));
  lbledtMarginsBottom = margin("lbledtMarginsBottom", QStringLiteral("Нижнее:"));
  lbledtMarginsRight = margin("lbledtMarginsRight", QStringLiteral("Правое:"));

  btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnReset = new QPushButton(QStringLiteral("Сбросить"), this);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnReset);
  buttons->addWidget(btnClose);

  auto *right = new QVBoxLayout;
  right->addWidget(printer);
  right->addWidget(settings);
  right->addWidget(margins);
  right->addStretch();
  auto *columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto *all = new QVBoxLayout(this);
  all->addLayout(columns, 1);
  all->addLayout(buttons);
  setFixedSize(680, 520);

  // itemClicked comes from the mouse only, so the row that SelectGroup sets in code does not load
  // the group a second time.
  connect(lstDevices, &QListWidget::itemClicked, this, [this] { lstDevicesClick(); });
  connect(lblPrintersProperty, &QLabel::linkActivated, this, [this] { lblPrintersPropertyClick(); });
  // The step buttons hold no number of their own. They pass the current text and a signed step to
  // the presenter's static function and show the text it returns, so they work before a presenter
  // exists. Copies move by 1, zoom by 5.
  connect(btnSpCopiesUp, &QToolButton::clicked, this,
          [this] { lbledtCountOfCopy->setText(TFormDriverPrintSetup::CopiesStep(lbledtCountOfCopy->text(), 1)); });
  connect(btnSpCopiesDown, &QToolButton::clicked, this,
          [this] { lbledtCountOfCopy->setText(TFormDriverPrintSetup::CopiesStep(lbledtCountOfCopy->text(), -1)); });
  connect(btnSpZoomUp, &QToolButton::clicked, this,
          [this] { lbledtZoom->setText(TFormDriverPrintSetup::ZoomStep(lbledtZoom->text(), 5)); });
  connect(btnSpZoomDown, &QToolButton::clicked, this,
          [this] { lbledtZoom->setText(TFormDriverPrintSetup::ZoomStep(lbledtZoom->text(), -5)); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TfrmPrintSetup::~TfrmPrintSetup() = default;

// Starts the window afresh: the printers are read again and a new presenter replaces the old one,
// so values typed but not stored are dropped.
void TfrmPrintSetup::FormActivate() {
  TPrinters printers(FormDriver() ? FormDriver()->Logs() : nullptr);
  QStringList names;
  QString def;
  QString note;
  if (!printers.List(names, def)) {
    note = printers.LastError();
    // After a failed query, names collected before the failure must not reach the presenter or the
    // combo box.
    names.clear();
  } else if (names.isEmpty()) {
    note = QStringLiteral("В системе нет принтеров.");
  }
  FPresenter = std::make_unique<TFormDriverPrintSetup>(FormDriver() ? FormDriver()->Options() : nullptr, FDeviceType,
                                                      names, def);
  // Rows are added in the order of GroupNames and must stay so, since their numbers are passed to
  // Load and Store as group numbers.
  lstDevices->clear();
  lstDevices->addItems(FPresenter->GroupNames());
  cbbPrinters->clear();
  cbbPrinters->addItems(names);
  // The note has to be set before SelectGroup. ShowFields replaces it only with a non-empty note
  // from Load, so a printer error stays visible when the group has nothing to report.
  lblPrinterNote->setText(note);
  SelectGroup(FPresenter->InitialGroup());
}

// Makes `line` the only selected group and loads it. It uses the presenter unchecked, so callers
// must make sure that one exists. A negative line selects nothing and sets just the fallback
// printer, leaving the other fields as they are.
void TfrmPrintSetup::SelectGroup(int line) {
  lstDevices->clearSelection();
  if (line < 0) {
    // No group holds the meter's model: nothing to show until one is clicked.
    cbbPrinters->setCurrentIndex(cbbPrinters->findText(FPresenter->FallbackPrinter()));
    return;
  }
  // ClearAndSelect drops a selection of several lines, so the fields and the highlighted group
  // agree.
  lstDevices->setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
  QString note;
  const TPrintSetupFields fields = FPresenter->Load(line, note);
  ShowFields(fields, note);
}

// Loads the clicked group unless more than one line is selected. Example: click one group, then
// add two more with Ctrl. The first click fills the fields, the next two leave them alone, and a
// save then writes the same values to all three groups.
void TfrmPrintSetup::lstDevicesClick() {
  if (!FPresenter || lstDevices->selectedItems().size() > 1 || lstDevices->currentRow() < 0)
    return; // with several lines the fields keep their values
  QString note;
  // The note is passed by reference, so the text Load writes is there when ShowFields reads it,
  // whichever argument is evaluated first.
  ShowFields(FPresenter->Load(lstDevices->currentRow(), note), note);
}

// Hands the texts over unparsed, so that Store can judge them and name the bad ones. With no
// printer chosen the printer name is empty.
TPrintSetupFields TfrmPrintSetup::Fields() const {
  TPrintSetupFields f;
  f.Copies = lbledtCountOfCopy->text();
  f.Zoom = lbledtZoom->text();
  f.Orientation = cbbOrientation->currentIndex();
  f.Top = lbledtMarginsTop->text();
  f.Left = lbledtMarginsLeft->text();
  f.Bottom = lbledtMarginsBottom->text();
  f.Right = lbledtMarginsRight->text();
  f.Printer = cbbPrinters->currentText();
  return f;
}

void TfrmPrintSetup::ShowFields(const TPrintSetupFields &fields, const QString &note) {
  lbledtCountOfCopy->setText(fields.Copies);
  lbledtZoom->setText(fields.Zoom);
  cbbOrientation->setCurrentIndex(fields.Orientation);
  lbledtMarginsTop->setText(fields.Top);
  lbledtMarginsLeft->setText(fields.Left);
  lbledtMarginsBottom->setText(fields.Bottom);
  lbledtMarginsRight->setText(fields.Right);
  // A stored printer that this system lacks gives findText -1, which leaves the box blank instead
  // of showing some other printer.
  cbbPrinters->setCurrentIndex(cbbPrinters->findText(fields.Printer));
  if (!note.isEmpty())
    lblPrinterNote->setText(note);
  // Marks from an earlier save belong to the old values and are cleared with them.
  MarkBad({});
}

// Sets the style of all seven widgets on each call, so a corrected field loses its colour as soon
// as it is missing from `bad`. With only "Zoom" in `bad`, the zoom edit turns pink and the other
// six go back to the default look.
void TfrmPrintSetup::MarkBad(const TPrintSetupErrors &bad) {
  // The strings are keys looked up in the presenter's error set and must match its spelling
  // exactly; a key that differs would leave its field unmarked.
  const std::pair<const char *, QWidget *> edits[] = {
      {"Copies", lbledtCountOfCopy}, {"Zoom", lbledtZoom},           {"Top", lbledtMarginsTop},
      {"Left", lbledtMarginsLeft},   {"Bottom", lbledtMarginsBottom}, {"Right", lbledtMarginsRight},
      {"Orientation", cbbOrientation}};
  for (const auto &[name, edit] : edits)
    edit->setStyleSheet(bad.contains(QLatin1String(name)) ? QLatin1String(kBadStyle) : QString());
}

// Stores the fields for every selected group and returns true only when the presenter accepted
// them. An empty selection is refused before Store is called.
bool TfrmPrintSetup::btnSaveClick() {
  if (!FPresenter)
    return false;
  std::vector<int> groups;
  for (const QModelIndex &index : lstDevices->selectionModel()->selectedRows())
    groups.push_back(index.row());
  if (groups.empty()) {
    MessageBox(QMessageBox::Warning, QStringLiteral("Выберите в списке приборы, для которых сохраняются настройки."));
    return false;
  }
  TPrintSetupErrors bad;
  QString error;
  const bool ok = FPresenter->Store(groups, Fields(), bad, error);
  // Runs for both outcomes and before the message box, so the marked fields can be seen behind the
  // error text.
  MarkBad(bad);
  if (!ok) {
    MessageBox(QMessageBox::Critical, error);
    return false;
  }
  return true;
}

// Returns to the group shown on opening and loads it again, which discards unsaved typing and any
// wider selection.
void TfrmPrintSetup::btnResetClick() {
  if (!FPresenter)
    return;
  SelectGroup(FPresenter->InitialGroup());
}

// Lists the options the chosen printer reports, one line each with its default and supported
// values. Nothing can be changed here.
void TfrmPrintSetup::lblPrintersPropertyClick() {
  const QString name = cbbPrinters->currentText();
  if (name.isEmpty()) {
    MessageBox(QMessageBox::Warning, QStringLiteral("Не выбран принтер."));
    return;
  }
  TPrinters printers(FormDriver() ? FormDriver()->Logs() : nullptr);
  QList<TPrinters::TOption> options;
  if (!printers.Options(name, options)) {
    MessageBox(QMessageBox::Critical, printers.LastError());
    return;
  }
  QStringList lines{QStringLiteral("Свойства принтера \"%1\":").arg(name)};
  // One arg call with three strings fills all the markers in a single pass, so a "%1" inside a
  // printer's own text is left as it is.
  for (const TPrinters::TOption &o : options)
    lines << QStringLiteral("%1: %2 (возможно: %3)")
                 .arg(o.Caption, o.Default.isEmpty() ? QStringLiteral("не задано") : o.Default,
                      o.Supported.join(QStringLiteral(", ")));
  if (options.isEmpty())
    lines << QStringLiteral("Принтер не сообщает своих настроек.");
  MessageBox(QMessageBox::Information, lines.join(QStringLiteral("\r\n")));
}

// The window gets the device's type code by value and keeps no pointer to the tree's record. With
// no tree or no device at the current node the code is 0.
ORVENT_MAIN_ENTRY("mniPrintOptions", [](TfrmMain &main, QObject *) {
  TTerminalTreePanel *tree = main.TreePanel();
  const TDevice *device = tree ? tree->Device(tree->CurrentNode()) : nullptr;
  TCoreForm::ShowSingle<TfrmPrintSetup>(&main, main.FormDriver(), device ? device->_Type : quint8(0));
})
