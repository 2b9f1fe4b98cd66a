/*
 * Runs the dialog for the connection type and the proxy. SetOptions copies the options into the
 * controls, and BT_OKClick writes the controls back into the same object; until then the options
 * stay untouched, so Cancel has nothing to undo. The enabled states follow a chain: RadioClick
 * calls cbProxyTypeChange, which calls AuthRule, and a user's action enters the chain at its own
 * level. Button ids and list indexes are the stored enum values themselves, so the order of the
 * list entries must match the enum.
 */
#include "ui/ConnectOptions.h"

#include "core/Guarded.h"
#include "core/Options.h"
#include "ui/PortField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The dialog is a QDialog, not a TObject, so this object is what guarded() receives as the sender,
// under the dialog's class name.
class TConnectOptionsSender : public TObject {
  ORVENT_OBJECT(TfrmConnectOptions, "uConnectOptions")
};
const TConnectOptionsSender kSender;

// Fills one row of the grid, label in column 0 and edit in column 1. The label's object name
// derives from the edit's: "leProxyHost" gives "leProxyHost_Label".
QLineEdit *LabelledEdit(const QString &name, const QString &caption, QGridLayout *grid, int row, QWidget *parent) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(name);
  auto *label = new QLabel(caption, parent);
  label->setObjectName(name + QStringLiteral("_Label"));
  label->setBuddy(edit);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

} // namespace

TfrmConnectOptions::TfrmConnectOptions(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmConnectOptions"));
  setWindowTitle(QStringLiteral("Настройки интернет-соединения"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Disabled edits and lists are painted in the button-face colour.
  QPalette p = palette();
  p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Button));
  setPalette(p);
  BuildControls();
  // The title bar keeps the whole title (with the program's name the
  // system adds) beside its icon and buttons.
  QFont title = font();
  title.setBold(true);
  QString shown = windowTitle();
  if (!QGuiApplication::applicationDisplayName().isEmpty())
    shown += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
  // Measured in bold, plus 160 pixels for the icon and buttons, but at least 380: a title of 300
  // gives 460, one of 200 stays at 380.
  const int width = std::max(380, QFontMetrics(title).horizontalAdvance(shown) + 160);
  // The height comes from the layout, so BuildControls must have run before this.
  setFixedSize(width, sizeHint().height());
}

TfrmConnectOptions::~TfrmConnectOptions() = default;

void TfrmConnectOptions::BuildControls() {
  auto *root = new QVBoxLayout(this);

  FRadios = new QButtonGroup(this);
  rbNone = new QRadioButton(QStringLiteral("Прямое подключение к сети интернет"), this);
  rbNone->setObjectName(QStringLiteral("rbNone"));
  rbIEOptions = new QRadioButton(QStringLiteral("Автоматическое определение настроек"), this);
  rbIEOptions->setObjectName(QStringLiteral("rbIEOptions"));
  // The button is out of the user's reach but stays in the group: a stored cntAuto checks it, and
  // OK then writes cntAuto back unless another button was picked.
  rbIEOptions->setEnabled(false);
  rbIEOptions->setVisible(false);
  rbUserOptions = new QRadioButton(QStringLiteral("Установить настройки вручную"), this);
  rbUserOptions->setObjectName(QStringLiteral("rbUserOptions"));
  // The id is the connection type the button stands for.
  FRadios->addButton(rbNone, cntDirect);
  FRadios->addButton(rbIEOptions, cntAuto);
  FRadios->addButton(rbUserOptions, cntManual);
  // As wide as their texts: a click beside a text does not pick it.
  root->addWidget(rbNone, 0, Qt::AlignLeft);
  root->addWidget(rbIEOptions, 0, Qt::AlignLeft);
  root->addWidget(rbUserOptions, 0, Qt::AlignLeft);

  grpProxyOptions = new QGroupBox(QStringLiteral("Прокси"), this);
  grpProxyOptions->setObjectName(QStringLiteral("grpProxyOptions"));
  auto *grid = new QGridLayout(grpProxyOptions);
  lblProxyType = new QLabel(QStringLiteral("Тип: "), grpProxyOptions);
  lblProxyType->setObjectName(QStringLiteral("lblProxyType"));
  cbProxyType = new QComboBox(grpProxyOptions);
  cbProxyType->setObjectName(QStringLiteral("cbProxyType"));
  // The index is the proxy type.
  cbProxyType->addItems({QStringLiteral("Без прокси-сервера"), QStringLiteral("HTTP"), QStringLiteral("HTTP(S)"),
                         QStringLiteral("SOCKS 4"), QStringLiteral("SOCKS 4A"), QStringLiteral("SOCKS 5")});
  grid->addWidget(lblProxyType, 0, 0);
  grid->addWidget(cbProxyType, 0, 1);
  leProxyHost = LabelledEdit(QStringLiteral("leProxyHost"), QStringLiteral("Адрес: "), grid, 1, grpProxyOptions);
  leProxyPort = LabelledEdit(QStringLiteral("leProxyPort"), QStringLiteral("Порт: "), grid, 2, grpProxyOptions);
  SetupPortField(leProxyPort);
  chkProxyAuth = new QCheckBox(QStringLiteral("Аутентификация (опционально)"), grpProxyOptions);
  chkProxyAuth->setObjectName(QStringLiteral("chkProxyAuth"));
  grid->addWidget(chkProxyAuth, 3, 0, 1, 2, Qt::AlignLeft);
  leProxyLogin = LabelledEdit(QStringLiteral("leProxyLogin"), QStringLiteral("Логин: "), grid, 4, grpProxyOptions);
  leProxyPass = LabelledEdit(QStringLiteral("leProxyPass"), QStringLiteral("Пароль: "), grid, 5, grpProxyOptions);
  leProxyPass->setEchoMode(QLineEdit::Password);
  root->addWidget(grpProxyOptions);

  auto *buttons = new QHBoxLayout;
  BT_OK = new QPushButton(QStringLiteral("OK"), this);
  BT_OK->setObjectName(QStringLiteral("BT_OK"));
  BT_OK->setDefault(true);
  BT_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
  BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
  BT_Cancel->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(BT_OK);
  buttons->addWidget(BT_Cancel);
  root->addLayout(buttons);

  connect(FRadios, &QButtonGroup::idClicked, this, &TfrmConnectOptions::RadioClick);
  connect(cbProxyType, &QComboBox::currentIndexChanged, this, &TfrmConnectOptions::cbProxyTypeChange);
  // clicked reports only the user's clicks, as idClicked above does. Code that calls setChecked
  // must run the rules itself, as SetOptions does through RadioClick.
  connect(chkProxyAuth, &QCheckBox::clicked, this, &TfrmConnectOptions::AuthRule);
  connect(BT_OK, &QPushButton::clicked, this, &TfrmConnectOptions::BT_OKClick);
  connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Sets the enabled states only; no button is checked until SetOptions has been given options.
  RadioClick(cntDirect);
}

void TfrmConnectOptions::SetOptions(TOptions *options) {
  FOptions = options;
  // With null the controls keep what they show, and OK does nothing.
  if (!FOptions)
    return;
  guarded(&kSender, FOptions->Logs(), [&] {
    const TOptionsConnection &c = FOptions->Connection();
    const TOptionsProxy &proxy = c.Proxy;
    // A stored type past the last list entry is shown as ptNone instead of selecting nothing.
    cbProxyType->setCurrentIndex(proxy._Type <= ptSOCKS5 ? proxy._Type : ptNone);
    // setCurrentIndex signals only a change of index, so the rule is called directly for the case
    // where the index was already right.
    cbProxyTypeChange();
    leProxyHost->setText(proxy.Host);
    leProxyPort->setText(proxy.Port);
    chkProxyAuth->setChecked(proxy.Auth);
    leProxyLogin->setText(proxy.Login);
    leProxyPass->setText(proxy.Password);
    // Even the hidden automatic button is checked for its type.
    const int tag = c._Type <= cntManual ? c._Type : cntDirect;
    FRadios->button(tag)->setChecked(true);
    // Comes last because the rules it runs read the list and the check box filled above.
    RadioClick(tag);
    return true;
  });
}

void TfrmConnectOptions::RadioClick(int tag) {
  if (tag < cntManual) {
    for (QWidget *w : std::initializer_list<QWidget *>{grpProxyOptions, cbProxyType, leProxyHost, leProxyPort,
                                                        chkProxyAuth, leProxyLogin, leProxyPass})
      w->setEnabled(false);
    return;
  }
  // The group must be enabled before cbProxyTypeChange runs, since AuthRule at the end of the
  // chain asks whether it is.
  grpProxyOptions->setEnabled(true);
  cbProxyType->setEnabled(true);
  cbProxyTypeChange();
}

void TfrmConnectOptions::cbProxyTypeChange() {
  const bool proxy = cbProxyType->currentIndex() > ptNone;
  leProxyHost->setEnabled(proxy);
  leProxyPort->setEnabled(proxy);
  chkProxyAuth->setEnabled(proxy);
  AuthRule();
}

void TfrmConnectOptions::AuthRule() {
  // isEnabledTo(this) looks at the group and its parents below the dialog, so disabling the dialog
  // itself does not change the answer. Login and password need all three: the tick, manual
  // settings and a proxy type other than ptNone.
  const bool on = chkProxyAuth->isChecked() && grpProxyOptions->isEnabledTo(this) &&
                  cbProxyType->currentIndex() > ptNone;
  leProxyLogin->setEnabled(on);
  leProxyPass->setEnabled(on);
}

void TfrmConnectOptions::BT_OKClick() {
  if (!FOptions)
    return;
  // An exception keeps the window open.
  guarded(&kSender, FOptions->Logs(), [&] {
    // The proxy's port is checked only when a proxy is used.
    if (leProxyPort->isEnabled() && !CheckPortField(leProxyPort, QStringLiteral("Порт прокси-сервера"), this))
      return false;
    // Writing starts only here, after the port check, so a refused port leaves every option as it
    // was.
    TOptionsConnection &c = FOptions->Connection();
    const int tag = FRadios->checkedId();
    // checkedId() is -1 when no button is checked; anything outside cntDirect to cntManual is
    // stored as cntDirect.
    c._Type = static_cast<TOptionsConnectType>(tag >= cntDirect && tag <= cntManual ? tag : cntDirect);
    const int type = cbProxyType->currentIndex();
    c.Proxy._Type = static_cast<TOptionsProxyType>(type >= ptNone && type <= ptSOCKS5 ? type : ptNone);
    c.Proxy.Host = leProxyHost->text();
    // A disabled field's text that is no port is not kept either.
    if (PortError(leProxyPort->text().trimmed()).isEmpty() || leProxyPort->text().isEmpty())
      c.Proxy.Port = leProxyPort->text();
    // The login and password are stored even when authentication is off or their fields are
    // disabled, so switching the proxy off does not lose them.
    c.Proxy.Auth = chkProxyAuth->isChecked();
    c.Proxy.Login = leProxyLogin->text();
    c.Proxy.Password = leProxyPass->text();
    // Called after the last write, so a caller that sees Accepted finds the new values already in
    // the options.
    accept();
    return true;
  });
}
