/*
 * Shows the program and server versions, a change list and licence texts in a two-page window. The
 * constructor builds the widgets and reads the licence list once from the compiled-in resources;
 * FormActivate takes the versions and the change list from the driver anew on each call. Choosing
 * a row in the licence list leads to ShowLicense, which uses the row number as an index into
 * FComponents, so the tree and that vector must keep the same order.
 */
#include "ui/About.h"

#include "controller/FormDriver.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/RecordParts.h"
#include "ui/Rtf.h"

#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares an external function, so it has to stand outside any namespace; inside
// the anonymous one below it would name a different symbol. The explicit call matters when this
// code is linked from a static library, where the linker may otherwise drop the resource data.
static void InitAboutResources() { Q_INIT_RESOURCE(about); }

namespace {
QLabel *ValueLabel(const char *name, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText); // the server's text is never markup
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
} // namespace

TfrmAbout::TfrmAbout(QWidget *owner, TFormDriverClient *formDriver) : TCoreForm(owner, formDriver) {
  InitAboutResources();
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("О программе"));

  auto *layout = new QVBoxLayout(this);
  auto *versions = new QGridLayout;
  versions->addWidget(BoldLabel(QStringLiteral("Версия программы: "), this), 0, 0);
  lblVersionSelf = ValueLabel("lblVersionSelf", this);
  versions->addWidget(lblVersionSelf, 0, 1);
  versions->addWidget(BoldLabel(QStringLiteral("Версия сервера: "), this), 1, 0);
  lblVersionServer = ValueLabel("lblVersionServer", this);
  versions->addWidget(lblVersionServer, 1, 1);
  versions->setColumnStretch(1, 1);
  layout->addLayout(versions);

  pcAbout = new QTabWidget(this);
  pcAbout->setObjectName(QStringLiteral("pcAbout"));
  redtChangeLog = new QTextEdit(pcAbout);
  redtChangeLog->setObjectName(QStringLiteral("redtChangeLog"));
  redtChangeLog->setReadOnly(true);
  redtChangeLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pcAbout->addTab(redtChangeLog, QStringLiteral("Изменения"));

  auto *licenses = new QSplitter(Qt::Vertical, pcAbout);
  licenses->setObjectName(QStringLiteral("splLicenses"));
  licenses->setChildrenCollapsible(false);
  lvLicenses = new QTreeWidget(licenses);
  lvLicenses->setObjectName(QStringLiteral("lvLicenses"));
  lvLicenses->setHeaderLabels({QStringLiteral("Составная часть"), QStringLiteral("Лицензия")});
  lvLicenses->setRootIsDecorated(false);
  lvLicenses->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLicenses->setEditTriggers(QAbstractItemView::NoEditTriggers);
  memLicense = new QPlainTextEdit(licenses);
  memLicense->setObjectName(QStringLiteral("memLicense"));
  memLicense->setReadOnly(true);
  memLicense->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The list keeps its height and the licence text takes the extra space when the window grows.
  licenses->setStretchFactor(0, 0);
  licenses->setStretchFactor(1, 1);
  pcAbout->addTab(licenses, QStringLiteral("Лицензии"));
  layout->addWidget(pcAbout, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnClose = AddButton(buttons, this, "btnClose", QStringLiteral("Закрыть"));
  btnClose->setDefault(true);
  btnClose->setShortcut(Qt::Key_Escape);
  layout->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  // With no current item the row becomes -1, which ShowLicense answers by clearing the text.
  connect(lvLicenses, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *item) { ShowLicense(item ? lvLicenses->indexOfTopLevelItem(item) : -1); });

  // Must follow the connection above: selecting the first row emits currentItemChanged, and that
  // signal is what loads the first licence text.
  FillLicenses();
  resize(640, 520);
}

TfrmAbout::~TfrmAbout() = default;

// Static, so it can run before a window exists; that is why it registers the resources itself. A
// file that is absent and a file that is empty both give an empty string.
QString TfrmAbout::LicenseText(const QString &file) {
  InitAboutResources();
  QFile f(QStringLiteral(":/licenses/") + file);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(f.readAll());
}

void TfrmAbout::FillLicenses() {
  QString error;
  const QString list = LicenseText(QStringLiteral("components.tsv"));
  // An empty list skips the parser and leaves `error` empty, which selects the "not found"
  // message; a parser failure shows its own text if it gave one. FComponents is cleared so that no
  // partly read rows remain.
  if (list.isEmpty() || !ParseLicenseComponents(list, FComponents, error)) {
    FComponents.clear();
    memLicense->setPlainText(error.isEmpty() ? QStringLiteral("Список лицензий не найден.") : error);
    return;
  }
  for (const TLicenseComponent &c : FComponents)
    new QTreeWidgetItem(lvLicenses, {c.Name, c.License});
  lvLicenses->resizeColumnToContents(0);
  if (!FComponents.empty())
    lvLicenses->setCurrentItem(lvLicenses->topLevelItem(0));
}

void TfrmAbout::ShowLicense(int row) {
  if (row < 0 || row >= static_cast<int>(FComponents.size())) {
    memLicense->clear();
    return;
  }
  const QString text = LicenseText(FComponents[static_cast<size_t>(row)].File);
  memLicense->setPlainText(text.isEmpty()
                               ? QStringLiteral("Текст лицензии не найден: %1").arg(FComponents[static_cast<size_t>(row)].File)
                               : text);
  memLicense->moveCursor(QTextCursor::Start);
}

void TfrmAbout::FormActivate() {
  TFormDriverClient *driver = FormDriver();
  lblVersionSelf->setText(driver ? driver->SelfVersion().Text() : QString());
  lblVersionServer->setText(AboutServerVersionText(driver ? driver->ServerVersionText() : QString()));
  const QByteArray log = driver ? driver->ServerChangeLog() : QByteArray();
  // Whitespace alone counts as no list. With no driver the log is empty too, so the same message
  // appears.
  if (log.trimmed().isEmpty())
    redtChangeLog->setPlainText(QStringLiteral("Сервер не прислал перечень изменений."));
  else if (IsRtf(log))
    redtChangeLog->setHtml(RtfToHtml(log));
  else
    redtChangeLog->setPlainText(ChangeLogPlainText(log));
  redtChangeLog->moveCursor(QTextCursor::Start);
}

ORVENT_MAIN_ENTRY("mniAbout", [](TfrmMain &main, QObject *) {
  auto *window = TCoreForm::ShowSingle<TfrmAbout>(&main, main.FormDriver());
  // Opened again: the versions as the session knows them now.
  window->FormActivate();
})
