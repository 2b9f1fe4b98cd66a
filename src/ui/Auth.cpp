/*
 * Asks for login, password, host and port, and closes with acceptance once the driver has
 * connected. SetOptions fills the fields from the options; BT_OKClick writes them back, forms the
 * credential and connects, and does nothing until both options and a driver are set. The options
 * hold a password digest, not the typed text: the field shows asterisks for a saved digest, and
 * typing clears it so that the new text is digested instead. FCreate marks filling by the window
 * itself, so that handlers do not take it for the operator's input.
 */
#include "ui/Auth.h"

#include "category/WaitCursor.h"
#include "core/Guarded.h"
#include "core/Options.h"
#include "driver/Driver.h"
#include "ui/ConnectOptions.h"
#include "ui/PortField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The window has no TObject of its own; exceptions are logged in its name.
class TAuthSender : public TObject {
  ORVENT_OBJECT(TfrmAuth, "uAuth")
};
const TAuthSender kSender;

const QString kDefaultSite = QStringLiteral("http://orvent.example");

// The label's name is built from the edit's, so the edit must be named before this call: "LELogin"
// gives "LELogin_Label".
QLabel *BuddyLabel(const QString &text, QLineEdit *edit, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(edit->objectName() + QStringLiteral("_Label"));
  label->setBuddy(edit);
  return label;
}

} // namespace

QString TfrmAuth::SiteAddress() {
  // The environment may replace the site address, but a value that is malformed, has no host or
  // uses a scheme other than http or https falls back to the default. This also covers an unset
  // variable, and limits what LLZORMLinkClick can pass to the desktop.
  const QUrl url(qEnvironmentVariable("ORVENT_SITE_URL"), QUrl::StrictMode);
  if (url.isValid() && !url.host().isEmpty() &&
      (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
    return url.toString(QUrl::StripTrailingSlash);
  return kDefaultSite;
}

TfrmAuth::TfrmAuth(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAuth"));
  setWindowTitle(QStringLiteral("Авторизация"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  BuildControls();
  LCaption->setText(QStringLiteral("Форма авторизации"));
  LInfo->setText(QStringLiteral("Пожалуйста, введите необходимую информацию."));
  // The height doubles as state: BT_ConnectSettingsClick compares it with kHeightCollapsed to tell
  // whether the settings are hidden. Setting any other height here would make its first click
  // collapse instead of expand.
  setFixedSize(kWidth, kHeightCollapsed);
}

TfrmAuth::~TfrmAuth() = default;

void TfrmAuth::BuildControls() {
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 8);
  root->setSpacing(6);

  PInfo = new QFrame(this);
  PInfo->setObjectName(QStringLiteral("PInfo"));
  PInfo->setAutoFillBackground(true);
  QPalette header = PInfo->palette();
  header.setColor(QPalette::Window, QColor(0xC2, 0xE1, 0xFF)); // 16769474 as the system stores colours
  header.setColor(QPalette::WindowText, Qt::black);
  PInfo->setPalette(header);
  auto *headerLayout = new QVBoxLayout(PInfo);
  headerLayout->setContentsMargins(12, 8, 12, 8);
  headerLayout->setSpacing(2);
  LCaption = new QLabel(PInfo);
  LCaption->setObjectName(QStringLiteral("LCaption"));
  QFont bold = LCaption->font();
  bold.setBold(true);
  LCaption->setFont(bold);
  LInfo = new QLabel(PInfo);
  LInfo->setObjectName(QStringLiteral("LInfo"));
  headerLayout->addWidget(LCaption);
  headerLayout->addWidget(LInfo);
  root->addWidget(PInfo);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(12, 0, 12, 0);
  body->setSpacing(6);
  root->addLayout(body);

  auto *fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->setVerticalSpacing(6);
  LELogin = new QLineEdit(this);
  LELogin->setObjectName(QStringLiteral("LELogin"));
  LEPassword = new QLineEdit(this);
  LEPassword->setObjectName(QStringLiteral("LEPassword"));
  LEPassword->setEchoMode(QLineEdit::Password);
  fields->addWidget(BuddyLabel(QStringLiteral("Логин: "), LELogin, this), 0, 0);
  fields->addWidget(LELogin, 0, 1);
  fields->addWidget(BuddyLabel(QStringLiteral("Пароль: "), LEPassword, this), 1, 0);
  fields->addWidget(LEPassword, 1, 1);
  body->addLayout(fields);

  auto *checks = new QHBoxLayout;
  CB_ShowPassword = new QCheckBox(QStringLiteral("Показывать пароль"), this);
  CB_ShowPassword->setObjectName(QStringLiteral("CB_ShowPassword"));
  CB_SavePassword = new QCheckBox(QStringLiteral("Сохранить пароль"), this);
  CB_SavePassword->setObjectName(QStringLiteral("CB_SavePassword"));
  BT_ConnectSettings = new QPushButton(QStringLiteral(".:."), this);
  BT_ConnectSettings->setObjectName(QStringLiteral("BT_ConnectSettings"));
  BT_ConnectSettings->setToolTip(QStringLiteral("Показать настройки подключения"));
  BT_ConnectSettings->setFixedWidth(32);
  // Push buttons in a dialog are auto-default, so Enter would press the focused one. Turning this
  // off here and on the other secondary buttons leaves Enter to OK.
  BT_ConnectSettings->setAutoDefault(false);
  checks->addWidget(CB_ShowPassword);
  checks->addWidget(CB_SavePassword);
  checks->addStretch();
  checks->addWidget(BT_ConnectSettings);
  body->addLayout(checks);

  GB_ConnectSetting = new QGroupBox(QStringLiteral("Настройки подключения"), this);
  GB_ConnectSetting->setObjectName(QStringLiteral("GB_ConnectSetting"));
  auto *group = new QGridLayout(GB_ConnectSetting);
  group->setHorizontalSpacing(8);
  Label1 = new QLabel(QStringLiteral("IP адрес: "), GB_ConnectSetting);
  Label1->setObjectName(QStringLiteral("Label1"));
  CB_Hosts = new QComboBox(GB_ConnectSetting);
  CB_Hosts->setObjectName(QStringLiteral("CB_Hosts"));
  // The row number is used as an index into the options' Hosts list, so free text that matches no
  // entry must not be possible.
  CB_Hosts->setEditable(false);
  LEPort = new QLineEdit(GB_ConnectSetting);
  LEPort->setObjectName(QStringLiteral("LEPort"));
  SetupPortField(LEPort);
  btnConnectOptions = new QPushButton(QStringLiteral("Настройки интернет-соединения"), GB_ConnectSetting);
  btnConnectOptions->setObjectName(QStringLiteral("btnConnectOptions"));
  btnConnectOptions->setAutoDefault(false);
  group->addWidget(Label1, 0, 0);
  group->addWidget(CB_Hosts, 0, 1);
  group->addWidget(BuddyLabel(QStringLiteral("Порт: "), LEPort, GB_ConnectSetting), 1, 0);
  group->addWidget(LEPort, 1, 1);
  group->addWidget(btnConnectOptions, 2, 0, 1, 2);
  GB_ConnectSetting->setVisible(false);
  GB_ConnectSetting->setEnabled(false);
  body->addWidget(GB_ConnectSetting);
  body->addStretch();

  auto *buttons = new QHBoxLayout;
  LLZORM = new QLabel(this);
  LLZORM->setObjectName(QStringLiteral("LLZORM"));
  const QString site = SiteAddress();
  LLZORM->setTextFormat(Qt::RichText);
  // The address may come from the environment and is placed in rich text, hence the escaping of
  // both parts.
  LLZORM->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(site.toHtmlEscaped(), QUrl(site).host().toHtmlEscaped()));
  LLZORM->setToolTip(QStringLiteral("Перейти на сайт компании-разработчика"));
  LLZORM->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // With external links on, the label would open the address itself and linkActivated would not be
  // emitted.
  LLZORM->setOpenExternalLinks(false);
  BT_OK = new QPushButton(QStringLiteral("OK"), this);
  BT_OK->setObjectName(QStringLiteral("BT_OK"));
  BT_OK->setDefault(true);
  BT_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
  BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
  BT_Cancel->setAutoDefault(false);
  buttons->addWidget(LLZORM);
  buttons->addStretch();
  buttons->addWidget(BT_OK);
  buttons->addWidget(BT_Cancel);
  body->addLayout(buttons);

  for (QLineEdit *edit : {LELogin, LEPassword, LEPort})
    edit->installEventFilter(this);

  connect(CB_ShowPassword, &QCheckBox::toggled, this, [this](bool on) {
    LEPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
  });
  // Connected to clicked, not toggled: setChecked() in SetOptions does not emit clicked, so
  // loading the options cannot clear and save the credential.
  connect(CB_SavePassword, &QCheckBox::clicked, this, &TfrmAuth::CB_SavePasswordClick);
  // textEdited: only the operator's typing, never the window's own filling.
  connect(LEPassword, &QLineEdit::textEdited, this, &TfrmAuth::LEPasswordChange);
  connect(BT_ConnectSettings, &QPushButton::clicked, this, &TfrmAuth::BT_ConnectSettingsClick);
  connect(CB_Hosts, &QComboBox::currentIndexChanged, this, &TfrmAuth::CB_HostsChange);
  connect(btnConnectOptions, &QPushButton::clicked, this, &TfrmAuth::btnConnectOptionsClick);
  connect(BT_OK, &QPushButton::clicked, this, &TfrmAuth::BT_OKClick);
  connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(LLZORM, &QLabel::linkActivated, this, &TfrmAuth::LLZORMLinkClick);
}

void TfrmAuth::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!parentWidget()) {
    // A window without a parent is centred on the free area of its screen. For an area of 1920 by
    // 1040 at the origin and a window of 400 by 300, the centres are (959, 519) and (199, 149), so
    // it moves to (760, 370).
    if (QScreen *screen = this->screen())
      move(screen->availableGeometry().center() - rect().center());
  }
}

bool TfrmAuth::eventFilter(QObject *watched, QEvent *event) {
  // A click in a field selects all of it, so that typing replaces it.
  if (event->type() == QEvent::MouseButtonRelease) {
    auto *edit = qobject_cast<QLineEdit *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Text already selected, for example by dragging, is left as it is. The event is not consumed,
    // so the field still handles the release.
    if (edit && mouse->button() == Qt::LeftButton && !edit->hasSelectedText())
      edit->selectAll();
  }
  return QDialog::eventFilter(watched, event);
}

// The pointer is kept and written through later, so the options object must outlive this window's
// use of it. With null the handlers that need options return at once.
void TfrmAuth::SetOptions(TOptions *options) {
  FOptions = options;
  if (!FOptions)
    return;
  // Refilling CB_Hosts emits currentIndexChanged, which CB_HostsChange ignores while this flag is
  // set. It is reset outside the guarded call, so an exception during filling does not leave it
  // on.
  FCreate = true;
  guarded(&kSender, FOptions->Logs(), [&] {
    const TOptionsUser &user = FOptions->User();
    LELogin->setText(user.Login);
    CB_SavePassword->setChecked(user.SavePassword);
    // Eight asterisks stand for the saved credential, never the password.
    LEPassword->setText(user.SavePassword && !user.Password.isEmpty() ? QStringLiteral("********") : QString());
    const TOptionsConnection &c = FOptions->Connection();
    CB_Hosts->clear();
    for (const TOptionsHost &host : c.Hosts)
      CB_Hosts->addItem(host.Host);
    // A stored index beyond the end of the list, or an empty list, leaves no host chosen and the
    // port blank.
    if (c.HostsIndex < c.Hosts.size()) {
      CB_Hosts->setCurrentIndex(c.HostsIndex);
      LEPort->setText(c.Hosts[c.HostsIndex].Port);
    } else {
      CB_Hosts->setCurrentIndex(-1);
      LEPort->clear();
    }
    return true;
  });
  FCreate = false;
}

// Ticking the box just records the choice; the file is written after a successful login. Unticking
// erases the digest and also the field, whose asterisks would no longer stand for anything.
void TfrmAuth::CB_SavePasswordClick(bool checked) {
  if (!FOptions)
    return;
  guarded(&kSender, FOptions->Logs(), [&] {
    FOptions->User().SavePassword = checked;
    if (!checked) {
      FOptions->User().Password.clear();
      FCreate = true;
      LEPassword->clear();
      FCreate = false;
      FOptions->Save(); // the credential leaves the file at once
      LEPassword->setFocus();
    }
    return true;
  });
}

void TfrmAuth::LEPasswordChange() {
  if (FCreate || !FOptions)
    return;
  // BT_OKClick digests the field only when no saved digest is present, so without this the old one
  // would be sent in place of what was typed.
  FOptions->User().Password.clear(); // the typed text is used from now on
}

void TfrmAuth::BT_ConnectSettingsClick() {
  if (height() == kHeightCollapsed) {
    GB_ConnectSetting->setVisible(true);
    GB_ConnectSetting->setEnabled(true);
    setFixedSize(kWidth, kHeightExpanded);
    BT_ConnectSettings->setToolTip(QStringLiteral("Спрятать настройки подключения"));
  } else {
    setFixedSize(kWidth, kHeightCollapsed);
    GB_ConnectSetting->setVisible(false);
    GB_ConnectSetting->setEnabled(false);
    BT_ConnectSettings->setToolTip(QStringLiteral("Показать настройки подключения"));
  }
}

void TfrmAuth::CB_HostsChange(int index) {
  if (FCreate || !FOptions)
    return;
  const TOptionsHosts &hosts = FOptions->Connection().Hosts;
  // The index is -1 when nothing is chosen. The port follows the host, and a port typed for the
  // previous host is replaced, since edits are stored on OK.
  if (index >= 0 && index < hosts.size())
    LEPort->setText(hosts[index].Port);
}

void TfrmAuth::btnConnectOptionsClick() {
  if (FConnectOptionsShowing || !FOptions)
    return;
  // exec() runs its own event loop, so the flag keeps a queued click from opening a second window.
  // It is dropped after the inner block has destroyed the first.
  FConnectOptionsShowing = true;
  {
    TfrmConnectOptions window(this);
    window.SetOptions(FOptions);
    window.exec();
  }
  FConnectOptionsShowing = false;
}

void TfrmAuth::BT_OKClick() {
  // Clicks queued while a login runs must not start another one.
  if (!FOptions || !FDriver || FBusy || !isVisible())
    return;
  FBusy = true;
  // The destructor clears FBusy on each way out of the method. It stands outside the guarded call,
  // so the flag also covers the time the error box is open.
  struct TDone {
    bool &busy;
    ~TDone() { busy = false; }
  } done{FBusy};
  // An exception leaves the window open with nothing shown.
  guarded(&kSender, FOptions->Logs(), [&] {
    setResult(QDialog::Rejected);
    // A port that is no port is named here, before any connection.
    if (CB_Hosts->currentIndex() >= 0 && !PortError(LEPort->text().trimmed()).isEmpty()) {
      // The settings are unfolded first so that the field the message is about can be seen.
      if (height() == kHeightCollapsed)
        BT_ConnectSettingsClick();
      CheckPortField(LEPort, QStringLiteral("Порт сервера"), this);
      return false;
    }
    TOptionsUser &user = FOptions->User();
    TOptionsConnection &c = FOptions->Connection();
    user.Login = LELogin->text();
    const int index = CB_Hosts->currentIndex();
    // HostsIndex is stored as a quint8: row 256 would wrap to 0 and point at another host, so rows
    // above 255 are not stored.
    if (index >= 0 && index < c.Hosts.size() && index <= 255) {
      c.HostsIndex = static_cast<quint8>(index);
      c.Hosts[index].Port = LEPort->text();
    }

    QString credential;
    // A saved digest is used as it stands, because the field then holds asterisks and digesting
    // them would give a wrong credential. With saving on but no digest, one is made from the field
    // and kept; with saving off it goes into the local variable alone. After a failed attempt a
    // kept digest is reused until the operator types.
    if (user.SavePassword) {
      if (user.Password.isEmpty())
        user.Password = PasswordDigest(LEPassword->text());
      credential = user.Password;
    } else {
      credential = PasswordDigest(LEPassword->text());
    }

    bool connected = false;
    {
      TWaitCursor wait;
      // With the program's runner (made before this window) the connection
      // is made on the background thread: the window paints and, after a
      // second, offers "Отмена". Without one it is made here.
      connected = FDriver->Serve(QStringLiteral("Подключение к серверу…"),
                                 [&] { return FDriver->ConnectToServer(FOptions, credential); });
    }
    if (FDriver->Cancelled())
      return false; // the operator's own choice: nothing to tell
    if (connected) {
      // Cleared before Save(), so that no digest reaches the file when the operator did not ask to
      // keep it.
      if (!user.SavePassword)
        user.Password.clear();
      // Accepting comes before saving, so an exception from Save() does not undo a login that has
      // succeeded.
      accept();
      FOptions->Save();
      return true;
    }

    QString text;
    if (!FDriver->LastError().isEmpty())
      text = FDriver->LastError() + QStringLiteral("\r\n\r\n");
    text += QStringLiteral("Пожалуйста, проверьте введенные данные и повторите попытку еще раз.");
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ОРВЕНТ"), text, QMessageBox::Ok, this);
    // By default the box guesses the format from the text; plain format shows the driver's message
    // literally and keeps its line breaks.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
  });
}

void TfrmAuth::LLZORMLinkClick() { QDesktopServices::openUrl(QUrl(SiteAddress())); }
