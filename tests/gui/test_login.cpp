// The login and connection settings windows, offscreen, driven through
// their object names against the demo server.
#include "controller/FormDriver.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "startup/Main.h"
#include "support/QtApp.h"
#include "support/DemoServer.h"
#include "support/Peers.h"
#include "support/TestSupport.h"
#include "support/Workstation.h"
#include "ui/Auth.h"
#include "ui/AuthWindow.h"
#include "ui/ConnectOptions.h"
#include "ui/ServerCalls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

// Drives the login window and the proxy settings window with synthetic clicks and keys, finding
// the widgets by object name, and then checks the widgets, the options object and the saved file.
// A click on OK runs the whole attempt before it returns, so anything that must happen meanwhile,
// such as closing an error box or pressing cancel, is done by timers firing in the nested event
// loop. The login tests share one demo server, while options, client, driver and directory are new
// for each test. The proxy settings tests need no server.
ORVENT_TEST_APPLICATION(QApplication)

namespace {


// Ends the text of a failed login. It follows the driver's error after a blank line, or stands
// alone when the driver gives no text.
const QString kCheckSentence = QStringLiteral("Пожалуйста, проверьте введенные данные и повторите попытку еще раз.");


// Searches all descendants for both type and name. A miss is recorded as a failure with the name,
// but null is still returned, so callers that dereference at once rely on the name being right.
template <class T> T *Find(QWidget &window, const char *name) {
  T *w = window.findChild<T *>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// The next modal message box: what it said, then closed.
struct TMessageBoxSeen {
  // Stays false when the action ended without a message box, which some tests expect.
  bool seen = false;
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget *parent = nullptr;
};

// Runs `action` (which opens a modal box) and records the box.
TMessageBoxSeen CatchMessageBox(const std::function<void()> &action) {
  TMessageBoxSeen seen;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Other modal widgets are left alone here; only the guard below closes those.
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      seen.seen = true;
      seen.text = box->text();
      seen.title = box->windowTitle();
      seen.icon = box->icon();
      seen.parent = box->parentWidget();
      // Comes after the copying, since ending the box's loop lets its owner destroy it.
      box->done(QMessageBox::Ok);
    }
  });
  poll.start();
  QTimer guard; // never wait for ever
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto *box = QApplication::activeModalWidget())
      box->close();
  });
  guard.start(20000);
  action();
  return seen;
}

class LoginWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so a server that did not start is reported by
    // its own error text instead of by failed logins.
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    logs.SetLogFilePath(dir.Path() + QStringLiteral("logs/"));
    client.SetLogs(&logs);
    client.SetPacketClass([] { return std::make_unique<TPacketClient>(); });
    client.SetTimeouts(5000, 15000);
    driver.SetLogs(&logs);
    driver.SetClient(&client);
    options.SetLogs(&logs);
    options.Load(Path()); // no file yet: defaults, and the path to save to
    options.User() = TOptionsUser{QStringLiteral("demo"), QString(), false};
    // The port is known only once the server runs, and the options hold it as text.
    options.Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server.Port())}};
    options.Connection().HostsIndex = 0;
  }
  QString Path() const { return dir.File(QStringLiteral("client.xml")); }
  // Stores the digest, not the password itself. The tests call it before Window(), so the window
  // already opens with the credential.
  void SaveCredential(const QString &password) {
    options.User().SavePassword = true;
    options.User().Password = PasswordDigest(password);
  }
  // Uses show() and not a modal call, so the test keeps control and can read result() after its
  // clicks. The window works on the fixture's own options and driver, and must be gone before they
  // are.
  std::unique_ptr<TfrmAuth> Window() {
    auto w = std::make_unique<TfrmAuth>();
    w->SetOptions(&options);
    w->SetDriver(&driver);
    w->show();
    return w;
  }
  // Replaces the password field's text the way the operator does.
  static void TypePassword(TfrmAuth &w, const QString &text) {
    // Without the selection made by the click, the keys would be added to what the field already
    // holds, such as the placeholder of a saved password.
    QLineEdit *edit = Find<QLineEdit>(w, "LEPassword");
    QTest::mouseClick(edit, Qt::LeftButton); // a click selects all
    QTest::keyClicks(edit, text);
  }
  static void ClickOK(TfrmAuth &w) { QTest::mouseClick(Find<QPushButton>(w, "BT_OK"), Qt::LeftButton); }

  // One demo server for the whole suite, started on first use.
  static TDemoServer &Server() {
    // A function-level static, so it is built when the first fixture needs it and then lasts until
    // the program ends.
    static TDemoServer demo({QStringLiteral("--terminals"), QStringLiteral("3")});
    return demo;
  }
  TDemoServer &server = Server();
  // The order of these members matters: the client and the driver point to the logs, and the
  // driver to the client. Destruction runs in reverse, so users go before what they use.
  TTempDir dir;
  TLogs logs;
  TClient client;
  TDriverClient driver;
  TClientOptions options;
};

TEST_F(LoginWindowTest, SavedCredentialIsUsedAsItIs) {
  SaveCredential(QStringLiteral("demo"));
  auto w = Window();
  EXPECT_EQ(Find<QLineEdit>(*w, "LELogin")->text(), QStringLiteral("demo"));
  // The placeholder does not give away the length: eight asterisks stand for the four letters of
  // "demo".
  EXPECT_EQ(Find<QLineEdit>(*w, "LEPassword")->text(), QStringLiteral("********"));
  EXPECT_TRUE(Find<QCheckBox>(*w, "CB_SavePassword")->isChecked());

  ClickOK(*w);
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_FALSE(w->isVisible());
  // A key other than 0 shows that the server really opened a session.
  EXPECT_NE(driver.Login().SessionKey, 0);

  // Saved at once, with the credential kept (protected, but the same).
  TClientOptions reread;
  // Read by a fresh object, so the values can only come from the file.
  reread.Load(Path());
  EXPECT_TRUE(reread.User().SavePassword);
  EXPECT_EQ(reread.User().Password, PasswordDigest(QStringLiteral("demo")));
  // The digest must not be legible in the file, although Load gives it back unchanged.
  EXPECT_FALSE(QString::fromUtf8(ReadAll(Path())).contains(PasswordDigest(QStringLiteral("demo"))));
}

TEST_F(LoginWindowTest, TypingOneCharacterDiscardsTheSavedCredential) {
  SaveCredential(QStringLiteral("demo"));
  auto w = Window();
  QLineEdit *password = Find<QLineEdit>(*w, "LEPassword");
  // Moves the cursor to the end without selecting, so the key adds to the eight asterisks and the
  // field holds "********x".
  password->end(false);
  QTest::keyClick(password, Qt::Key_X);
  EXPECT_TRUE(options.User().Password.isEmpty()) << "the typed text is used from now on";

  TMessageBoxSeen box = CatchMessageBox([&] { ClickOK(*w); });
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, QStringLiteral("Неверный логин или пароль\r\n\r\n") + kCheckSentence);
  EXPECT_TRUE(w->isVisible()) << "the window stays open after a failure";
  EXPECT_NE(w->result(), QDialog::Accepted);
  EXPECT_EQ(options.User().Password, PasswordDigest(QStringLiteral("********x")))
      << "the digest of what was typed was sent and kept";

  // The same window has to accept a second try after the failure.
  TypePassword(*w, QStringLiteral("demo"));
  ClickOK(*w);
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(options.User().Password, PasswordDigest(QStringLiteral("demo")));
}

TEST_F(LoginWindowTest, FailedLoginShowsTheDriversTextAndTheFixedSentence) {
  struct TCase {
    const char *name;
    QString login, password;
    bool wired;     // the driver has its connection
    QString port;   // empty: the demo server's
    QString error;  // the driver's text, or empty
  };
  // An empty port means the shared server's and an empty error means the fixed sentence alone. The
  // third case uses a port with no listener, so the connection itself fails; the last one uses a
  // driver that was given no client.
  const std::vector<TCase> cases = {
      {"wrong password", QStringLiteral("demo"), QStringLiteral("nope"), true, {},
       QStringLiteral("Неверный логин или пароль")},
      {"empty login", QString(), QStringLiteral("demo"), true, {}, QStringLiteral("Не указан логин")},
      {"nobody listens", QStringLiteral("demo"), QStringLiteral("demo"), true, QString::number(FreePort()),
       QStringLiteral("Невозможно установить подключение. Проверьте настройки соединения")},
      {"driver without connection", QStringLiteral("demo"), QStringLiteral("demo"), false, {}, QString()},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the window so that it outlives it; the window keeps a pointer to its driver.
    TDriverClient unwired;
    unwired.SetLogs(&logs);
    options.User().Login = c.login;
    // Set anew in each pass, otherwise the unused port of the third case would carry over into the
    // fourth.
    options.Connection().Hosts[0].Port = c.port.isEmpty() ? QString::number(server.Port()) : c.port;
    auto w = Window();
    // Replaces the driver that Window() has just set.
    w->SetDriver(c.wired ? static_cast<TDriver *>(&driver) : &unwired);
    TypePassword(*w, c.password);
    TMessageBoxSeen box = CatchMessageBox([&] { ClickOK(*w); });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, c.error.isEmpty() ? kCheckSentence : c.error + QStringLiteral("\r\n\r\n") + kCheckSentence);
    EXPECT_EQ(box.title, QStringLiteral("ОРВЕНТ"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.parent, w.get()) << "the box belongs to the login window";
    EXPECT_TRUE(w->isVisible());
  }
}

// A server that holds the login back: the window keeps painting, after a
// second its own strip says what is awaited, and "Отмена" ends the wait with
// no error box and the window still open for another try.
TEST_F(LoginWindowTest, StalledLoginIsCancelledFromTheLoginWindow) {
  // A server of its own, because the 20 s delay on the login answer would spoil the other tests on
  // the shared one.
  TDemoServer stalled(QStringList{QStringLiteral("--terminals"), QStringLiteral("3")} + fault::Delay(cmdLogin, 20000));
  ASSERT_TRUE(stalled.Error().isEmpty()) << stalled.Error().toStdString();
  options.Connection().Hosts[0].Port = QString::number(stalled.Port());
  // Made before the login window, as the program does.
  TServerCalls calls(&driver);
  auto w = Window();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  TypePassword(*w, QStringLiteral("demo"));
  int ticks = 0;
  QTimer heartbeat;
  heartbeat.setInterval(10);
  // Counts how often the event loop turns. Firing every 10 ms, it could reach about 100 in the
  // second before the strip appears, so the 50 required below leave room for a slow machine.
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
  heartbeat.start();
  QString stripText;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *strip = w->findChild<QWidget *>(QStringLiteral("pnlCommandProgress"));
    if (!strip || !strip->isVisible())
      return;
    // Read before the click, because the cancel ends the wait and the strip goes with it.
    stripText = strip->findChild<QLabel *>(QStringLiteral("lblCommandProgress"))->text();
    QTest::mouseClick(strip->findChild<QPushButton *>(QStringLiteral("btnCommandCancel")), Qt::LeftButton);
  });
  poll.start();
  QElapsedTimer clock;
  clock.start();
  // Used here to prove the opposite: a box raised after the cancel would be caught and reported
  // below.
  TMessageBoxSeen box = CatchMessageBox([&] { ClickOK(*w); });
  poll.stop();
  // The limit lies well between the strip's appearance after about 1 s and the server's answer
  // after 20 s.
  EXPECT_LT(clock.elapsed(), 10000) << "the cancel ended the wait, not the server";
  EXPECT_EQ(stripText, QStringLiteral("Подключение к серверу…"));
  EXPECT_GE(ticks, 50) << "the loop turned while it waited";
  EXPECT_FALSE(box.seen) << box.text.toStdString();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(driver.Runner(), &calls) << "the program's one runner served the login, none of the window's own";
  // Cancelling also closes the connection, so a late answer has nowhere to arrive.
  EXPECT_FALSE(client.Active());
}

TEST_F(LoginWindowTest, UncheckingSavePasswordWritesTheFileAtOnce) {
  SaveCredential(QStringLiteral("demo"));
  ASSERT_TRUE(options.Save());
  // Makes sure the file starts with the opposite value, so the "false" found later must come from
  // the click.
  ASSERT_TRUE(QString::fromUtf8(ReadAll(Path())).contains(QStringLiteral("Save=\"true\"")));
  auto w = Window();
  w->activateWindow();
  // Needed for the last check: focusWidget() gives null while the application has no active
  // window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

  QTest::mouseClick(Find<QCheckBox>(*w, "CB_SavePassword"), Qt::LeftButton);
  const QString file = QString::fromUtf8(ReadAll(Path()));
  EXPECT_TRUE(file.contains(QStringLiteral("Save=\"false\""))) << file.toStdString();
  TClientOptions reread;
  // Reading the file again shows that the saved password went together with the flag.
  reread.Load(Path());
  EXPECT_FALSE(reread.User().SavePassword);
  EXPECT_TRUE(reread.User().Password.isEmpty());
  QLineEdit *password = Find<QLineEdit>(*w, "LEPassword");
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), password);
}

TEST_F(LoginWindowTest, ConnectionGroupHostsAndPort) {
  // The first host has port 1 and the second the real one. A login through the first can therefore
  // work only if the port typed later is stored with it.
  options.Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QStringLiteral("1")},
                                TOptionsHost{QStringLiteral("localhost"), QString::number(server.Port())}};
  options.Connection().HostsIndex = 1;
  auto w = Window();
  QPushButton *toggle = Find<QPushButton>(*w, "BT_ConnectSettings");
  QGroupBox *group = Find<QGroupBox>(*w, "GB_ConnectSetting");
  // The window has two heights, 245 with the connection group hidden and 378 with it shown.
  EXPECT_EQ(w->height(), 245);
  EXPECT_FALSE(group->isVisible());
  // The layout's minimum is compared with the window's height because a larger minimum would mean
  // squeezed or clipped controls.
  EXPECT_LE(w->layout()->minimumSize().height(), 245) << "the controls fit the small window";

  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(w->height(), 378);
  EXPECT_TRUE(group->isVisible());
  EXPECT_TRUE(group->isEnabled());
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("Спрятать настройки подключения"));
  EXPECT_LE(w->layout()->minimumSize().height(), 378) << "the controls fit the large window";

  QComboBox *hosts = Find<QComboBox>(*w, "CB_Hosts");
  QLineEdit *port = Find<QLineEdit>(*w, "LEPort");
  ASSERT_EQ(hosts->count(), 2);
  EXPECT_EQ(hosts->currentIndex(), 1);
  EXPECT_EQ(port->text(), QString::number(server.Port()));
  hosts->setCurrentIndex(0);
  EXPECT_EQ(port->text(), QStringLiteral("1")) << "choosing a host shows its port";

  // The typed port belongs to the chosen host and is what the login uses.
  QTest::mouseClick(port, Qt::LeftButton);
  // The click before must have selected the old "1"; otherwise the digits would join it and the
  // port check below would fail.
  QTest::keyClicks(port, QString::number(server.Port()));
  TypePassword(*w, QStringLiteral("demo"));
  ClickOK(*w);
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(options.Connection().HostsIndex, 0);
  EXPECT_EQ(options.Connection().Hosts[0].Port, QString::number(server.Port()));

  auto again = Window();
  // Opened and closed again, the group must end up disabled as well as hidden, with the first
  // tooltip back.
  QTest::mouseClick(Find<QPushButton>(*again, "BT_ConnectSettings"), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(*again, "BT_ConnectSettings"), Qt::LeftButton);
  EXPECT_EQ(again->height(), 245);
  EXPECT_FALSE(Find<QGroupBox>(*again, "GB_ConnectSetting")->isEnabled());
  EXPECT_EQ(Find<QPushButton>(*again, "BT_ConnectSettings")->toolTip(),
            QStringLiteral("Показать настройки подключения"));
}

// The port takes digits only; a port that is none (from the options file, or
// out of range) is named in the window and no connection is tried.
TEST_F(LoginWindowTest, BadPortIsNamedBeforeConnecting) {
  auto w = Window();
  QTest::mouseClick(Find<QPushButton>(*w, "BT_ConnectSettings"), Qt::LeftButton);
  QLineEdit *port = Find<QLineEdit>(*w, "LEPort");
  port->clear();
  // Key presses pass through the field's input check, which drops the "a".
  QTest::keyClicks(port, QStringLiteral("17a515"));
  EXPECT_EQ(port->text(), QStringLiteral("17515")) << "letters are not taken";
  struct TCase {
    QString port, message;
  } cases[] = {
      {QStringLiteral("80a80"),
       QStringLiteral("Порт сервера: \"80a80\" не является номером порта (число от 1 до 65535).")},
      {QStringLiteral("70000"),
       QStringLiteral("Порт сервера: \"70000\" не является номером порта (число от 1 до 65535).")},
      {QString(), QStringLiteral("Порт сервера: не указан номер порта (число от 1 до 65535).")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.port.toStdString());
    // setText() skips the check made on key presses, so text that cannot be typed still gets in,
    // as it would from an options file.
    port->setText(c.port);
    // The tooltip carries the warning and is empty for a valid port, as checked after the loop.
    EXPECT_FALSE(port->toolTip().isEmpty()) << "marked as it is typed";
    TypePassword(*w, QStringLiteral("demo"));
    TMessageBoxSeen box = CatchMessageBox([&] { ClickOK(*w); });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, c.message);
    EXPECT_TRUE(w->isVisible());
    // The key is still 0, so the refusal came before a login request could succeed.
    EXPECT_EQ(driver.Login().SessionKey, 0) << "no login was tried";
    EXPECT_FALSE(client.Active());
  }
  port->setText(QString::number(server.Port()));
  EXPECT_TRUE(port->toolTip().isEmpty());
  // The password typed in the last pass is still in the field, so correcting the port is enough.
  ClickOK(*w);
  EXPECT_EQ(w->result(), QDialog::Accepted);
}

// A second request while the window is open yields false and leaves it
// working: the operator still logs in with it.
TEST_F(LoginWindowTest, SecondRequestWhileOpenLeavesTheWindowWorking) {
  // These variables keep the core's files and lock inside the test's directory. They apply to the
  // whole process, hence the removal at the end.
  qputenv("ORVENT_WORK_DIR", (dir.Path() + QStringLiteral("work")).toUtf8());
  qputenv("ORVENT_LOCK_DIR", dir.Path().toUtf8());
  TCoreOptions o = WorkstationCore(QStringLiteral("ClientZORMMutex"));
  {
    // The inner block destroys the core before the file is looked for and before the variables are
    // removed.
    TCore core(&o);
    core.Options()->User().Login = QStringLiteral("demo");
    core.Options()->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server.Port())}};
    TfrmAuth *form = nullptr;
    core.SetAuthWindowFactory([&] {
      auto window = std::make_unique<TAuthWindow>();
      // The core owns the window, so this pointer is only borrowed, for the timers that act while
      // the window is open.
      form = window->Form();
      return window;
    });
    // Both flags start with the value that fails, so a timer that did not run cannot pass the
    // test.
    bool second = true;
    bool stillOpen = false;
    // Fires inside the event loop of the first request, which blocks further down. The second
    // request is therefore a true nested call, made while the window is showing.
    QTimer::singleShot(100, [&] {
      if (!form || !form->isVisible()) {
        ADD_FAILURE() << "the login window is not showing";
        if (form)
          form->reject();
        return;
      }
      second = core.Authorization();
      stillOpen = form->isVisible();
      TypePassword(*form, QStringLiteral("demo"));
      ClickOK(*form);
    });
    QTimer guard; // a failed login must not leave the test waiting
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      // A message box on top is closed first, because its loop runs inside the one of the login
      // window.
      if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != form)
        modal->close();
      if (form)
        form->reject();
    });
    guard.start(30000);
    EXPECT_TRUE(core.Authorization());
    // Stopped as soon as the window is done, since the guard would otherwise use a pointer to a
    // form that may be gone.
    guard.stop();
    EXPECT_FALSE(second);
    EXPECT_TRUE(stillOpen);
  }
  EXPECT_TRUE(QFileInfo::exists(dir.Path() + QStringLiteral("work/client.xml")));
  qunsetenv("ORVENT_WORK_DIR");
  qunsetenv("ORVENT_LOCK_DIR");
}

// ------------------------------------------------------------------ connection settings

struct TEnabled {
  // The tests fill these flags by position, so this order must match the literals and the list in
  // EnabledOf.
  bool group, type, host, port, auth, login, pass;
  bool operator==(const TEnabled &) const = default;
};

// Lets gtest print the flags by name when a comparison fails.
std::ostream &operator<<(std::ostream &os, const TEnabled &e) {
  return os << "group " << e.group << " type " << e.type << " host " << e.host << " port " << e.port << " auth "
            << e.auth << " login " << e.login << " pass " << e.pass;
}

// isEnabled() gives the effective state, so a field inside a disabled parent also reads as false.
TEnabled EnabledOf(TfrmConnectOptions &w) {
  return {Find<QGroupBox>(w, "grpProxyOptions")->isEnabled(), Find<QComboBox>(w, "cbProxyType")->isEnabled(),
          Find<QLineEdit>(w, "leProxyHost")->isEnabled(),     Find<QLineEdit>(w, "leProxyPort")->isEnabled(),
          Find<QCheckBox>(w, "chkProxyAuth")->isEnabled(),    Find<QLineEdit>(w, "leProxyLogin")->isEnabled(),
          Find<QLineEdit>(w, "leProxyPass")->isEnabled()};
}

TEST(ConnectOptionsWindow, EnableRulesFromTheOptions) {
  struct TCase {
    TOptionsConnectType connection;
    TOptionsProxyType proxy;
    bool auth;
    const char *checked;
    TEnabled enabled;
  };
  const TEnabled none{false, false, false, false, false, false, false};
  // The rules build on each other: the group and the type need manual settings, host, port and the
  // check box also need a proxy type, and login and password also need the check box. The first
  // three cases have authorization on and still expect those two fields off.
  const std::vector<TCase> cases = {
      {cntDirect, ptHTTP, true, "rbNone", none},
      {cntAuto, ptSOCKS5, true, "rbIEOptions", none},
      {cntManual, ptNone, true, "rbUserOptions", {true, true, false, false, false, false, false}},
      {cntManual, ptHTTP, false, "rbUserOptions", {true, true, true, true, true, false, false}},
      {cntManual, ptSOCKS4A, true, "rbUserOptions", {true, true, true, true, true, true, true}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.checked + std::string(" proxy ") + std::to_string(c.proxy));
    TOptions options;
    options.Connection()._Type = c.connection;
    options.Connection().Proxy = {c.proxy, QStringLiteral("proxy.local"), QStringLiteral("3128"), c.auth,
                                  QStringLiteral("user"), QStringLiteral("secret")};
    TfrmConnectOptions w;
    w.SetOptions(&options);
    w.show();
    EXPECT_TRUE(Find<QRadioButton>(w, c.checked)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(w, "rbIEOptions")->isVisible()) << "the automatic button is never shown";
    EXPECT_EQ(EnabledOf(w), c.enabled);
    // The list's positions must equal the values of the proxy enumeration; the tests below select
    // entries by those values too.
    EXPECT_EQ(Find<QComboBox>(w, "cbProxyType")->currentIndex(), c.proxy);
    EXPECT_EQ(Find<QLineEdit>(w, "leProxyHost")->text(), QStringLiteral("proxy.local"));
    EXPECT_EQ(Find<QLineEdit>(w, "leProxyPass")->echoMode(), QLineEdit::Password);
  }
}

TEST(ConnectOptionsWindow, OperatorChangesAndOK) {
  TOptions options;
  TfrmConnectOptions w;
  w.SetOptions(&options); // direct, no proxy
  w.show();
  QTest::mouseClick(Find<QRadioButton>(w, "rbUserOptions"), Qt::LeftButton);
  EXPECT_EQ(EnabledOf(w), (TEnabled{true, true, false, false, false, false, false}))
      << "manual settings with NONE keep the proxy fields off";
  Find<QComboBox>(w, "cbProxyType")->setCurrentIndex(ptHTTP);
  EXPECT_EQ(EnabledOf(w), (TEnabled{true, true, true, true, true, false, false}));
  QTest::mouseClick(Find<QCheckBox>(w, "chkProxyAuth"), Qt::LeftButton);
  EXPECT_EQ(EnabledOf(w), (TEnabled{true, true, true, true, true, true, true}));
  // Going to no proxy and back must not lose the choices: HTTP and authorization are still set, so
  // all seven controls come back enabled.
  QTest::mouseClick(Find<QRadioButton>(w, "rbNone"), Qt::LeftButton);
  EXPECT_EQ(EnabledOf(w), (TEnabled{false, false, false, false, false, false, false}));
  QTest::mouseClick(Find<QRadioButton>(w, "rbUserOptions"), Qt::LeftButton);
  EXPECT_EQ(EnabledOf(w), (TEnabled{true, true, true, true, true, true, true}));

  QTest::keyClicks(Find<QLineEdit>(w, "leProxyHost"), QStringLiteral("10.0.0.5"));
  QTest::keyClicks(Find<QLineEdit>(w, "leProxyPort"), QStringLiteral("8080"));
  QTest::keyClicks(Find<QLineEdit>(w, "leProxyLogin"), QStringLiteral("ivanov"));
  QTest::keyClicks(Find<QLineEdit>(w, "leProxyPass"), QStringLiteral("s3cret"));
  // Until OK the edits live in the widgets alone.
  EXPECT_EQ(options.Connection()._Type, cntDirect) << "nothing changes before OK";
  QTest::mouseClick(Find<QPushButton>(w, "BT_OK"), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  const TOptionsConnection &c = options.Connection();
  EXPECT_EQ(c._Type, cntManual);
  EXPECT_EQ(c.Proxy,
            (TOptionsProxy{ptHTTP, QStringLiteral("10.0.0.5"), QStringLiteral("8080"), true,
                           QStringLiteral("ivanov"), QStringLiteral("s3cret")}));
}

TEST(ConnectOptionsWindow, BadProxyPortKeepsTheWindowOpen) {
  TOptions options;
  options.Connection()._Type = cntManual;
  options.Connection().Proxy = {ptHTTP, QStringLiteral("proxy.local"), QStringLiteral("3128"), false, {}, {}};
  // A copy, because a reference would change along with the options and equal them in any case.
  const TOptionsConnection before = options.Connection();
  TfrmConnectOptions w;
  w.SetOptions(&options);
  w.show();
  QLineEdit *port = Find<QLineEdit>(w, "leProxyPort");
  port->clear();
  QTest::keyClicks(port, QStringLiteral("80a80"));
  EXPECT_EQ(port->text(), QStringLiteral("8080")) << "letters are not taken";
  // Only setText() can bring this text in, as typing the same characters has just given "8080".
  port->setText(QStringLiteral("80a80")); // as an old options file may hold it
  TMessageBoxSeen box = CatchMessageBox([&] { QTest::mouseClick(Find<QPushButton>(w, "BT_OK"), Qt::LeftButton); });
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, QStringLiteral("Порт прокси-сервера: \"80a80\" не является номером порта (число от 1 до 65535)."));
  EXPECT_TRUE(w.isVisible());
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(options.Connection(), before) << "nothing saved";

  // Without a proxy the port is not asked for.
  QTest::mouseClick(Find<QRadioButton>(w, "rbNone"), Qt::LeftButton);
  // The bad port text is still in the field, but without a proxy it no longer blocks OK.
  QTest::mouseClick(Find<QPushButton>(w, "BT_OK"), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(options.Connection()._Type, cntDirect);
}

TEST(ConnectOptionsWindow, CancelKeepsTheOptions) {
  TOptions options;
  const TOptionsConnection before = options.Connection();
  TfrmConnectOptions w;
  w.SetOptions(&options);
  w.show();
  QTest::mouseClick(Find<QRadioButton>(w, "rbUserOptions"), Qt::LeftButton);
  // Both edits would alter the options if accepted: a manual connection and a SOCKS5 proxy.
  Find<QComboBox>(w, "cbProxyType")->setCurrentIndex(ptSOCKS5);
  QTest::mouseClick(Find<QPushButton>(w, "BT_Cancel"), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Rejected);
  // Compares the whole connection with the copy taken before the window existed, so a change
  // written early would show.
  EXPECT_EQ(options.Connection(), before);
}

} // namespace
