// The main window when the server fails it: loads that say their reason, the
// connection watchdog and the login window after a loss, a stalled command
// cancelled, and closing while a command waits.
#include "support/MainWindow.h"

ORVENT_TEST_BROWSER_APPLICATION()

TEST_F(MainWindowTest, ReportLoadSaysItsOwnReasonAndKeepsTheReport) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("40")});
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  const QString noData = QStringLiteral("За выбранный период на сервере отсутствуют данные!");
  auto *up = Find<QDateTimeEdit>(window.get(), "DTPUp");
  auto *down = Find<QDateTimeEdit>(window.get(), "DTPDown");
  const QDate today = QDate::currentDate();
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(today.addMonths(-1), QTime(0, 0)));
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();
  ASSERT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  const int rows = window->ReportList()->ItemCount();
  ASSERT_GT(rows, 27);

  // End before start: that reason alone, and the month stays on screen.
  window->SetReportTypeIndex(rtAny);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(today.addDays(-1), QTime(0, 0)));
  down->setDateTime(QDateTime(today.addDays(-3), QTime(0, 0)));
  EXPECT_FALSE(Show());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Дата окончания периода раньше даты начала"));
  EXPECT_EQ(window->ReportList()->ItemCount(), rows);
  EXPECT_TRUE(window->ChangeReportOptions()) << "the list no longer matches the options";

  // A day after today: loaded, empty, and told as information.
  boxes.clear();
  window->SetReportTypeIndex(rtHour);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(today.addDays(2), QTime(0, 0)));
  EXPECT_TRUE(Show());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_TRUE(boxes[0].text.startsWith(noData));

  // A day without abnormal situations is information as well.
  boxes.clear();
  QTest::mouseClick(Find<QCheckBox>(window.get(), "ChBErrors"), Qt::LeftButton);
  up->setDateTime(QDateTime(today.addDays(2), QTime(0, 0)));
  QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowErrors"), Qt::LeftButton);
  ASSERT_EQ(loaded.count(), 1);
  ASSERT_EQ(boxes.size(), 1) << BoxTexts().toStdString();
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(window->ReportList()->ItemCount(), 1) << "the list says so in one row";
}

TEST_F(MainWindowTest, RefusedLoadSaysTheServersReason) {
  TDemoServer server(QStringList{QStringLiteral("--terminals"), QStringLiteral("40")} + fault::Refuse(cmdReportData));
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  EXPECT_FALSE(Show());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("отсутствуют данные"))) << boxes[0].text.toStdString();
  EXPECT_FALSE(boxes[0].text.isEmpty());
  EXPECT_TRUE(Find<QWidget>(window.get(), "PRight")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A model this version does not decode: said before the server is asked
  // (which would refuse), and its print button is off with the reason.
  for (quint8 code : {10, 21}) {
    SCOPED_TRACE(int(code));
    const TDevice *meter = nullptr;
    for (const TTerminal &t : *window->UI()->Terminals())
      for (const TDevice &d : t.Devices)
        if (d._Type == code && !meter)
          meter = &d;
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
    auto *print = Find<TImageButton>(window.get(), "IBExport");
    EXPECT_FALSE(print->isEnabled());
    EXPECT_TRUE(print->toolTip().contains(QStringLiteral("не расшифровывает"))) << print->toolTip().toStdString();
    boxes.clear();
    window->SetReportTypeIndex(rtDaily);
    window->RGTypeReportsClick();
    EXPECT_FALSE(Show());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Эта версия программы не расшифровывает отчеты приборов")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(meter->TypeToStr())) << boxes[0].text.toStdString();
  }
  // A decoded meter again: printing is offered.
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(FirstVzljot()));
  EXPECT_TRUE(Find<TImageButton>(window.get(), "IBExport")->isEnabled());
}

TEST_F(MainWindowTest, WatchdogShowsTheLossAndTheLoginWindow) {
  auto server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
  LogIn(*server);
  Open();
  const int loginsBefore = logins;
  ASSERT_GT(Tree()->model()->rowCount(), 0);

  allowLogin = false; // the operator cancels the login window
  server->Stop();
  QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), 8000);
  EXPECT_EQ(boxes[0].text, kConnectionLost);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(logins, loginsBefore + 1);
  EXPECT_EQ(Tree()->model() ? Tree()->model()->rowCount() : 0, 0);
  EXPECT_EQ(Find<QTreeWidget>(window.get(), "lvMessages")->topLevelItemCount(), 0);
  EXPECT_FALSE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_TRUE(Find<QWidget>(window.get(), "PTop")->isEnabled());
  EXPECT_FALSE(Find<QTimer>(window.get(), "tmrPing")->isActive());
  EXPECT_FALSE(Find<QTimer>(window.get(), "tmrPings")->isActive());

  // The re-login button brings the working state back (the server is back).
  TDemoServer again({QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_TRUE(again.Ok()) << again.Error().toStdString();
  PointAt(again);
  allowLogin = true;
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBRelogin"), Qt::LeftButton);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_TRUE(refreshed.first().first().toBool());
  EXPECT_EQ(logins, loginsBefore + 2);
  EXPECT_GT(Tree()->model()->rowCount(), 0);
  EXPECT_TRUE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_TRUE(Find<QTimer>(window.get(), "tmrPing")->isActive());
  EXPECT_EQ(boxes.size(), 1);
}

// The same loss with the real boxes and the real login window: the box
// first and only once, then the login window, and then nothing at all until
// the operator acts; a server back on the same port lets them in again.
// The boxes run their own event loops, so the operator is a timer.
TEST_F(MainWindowTest, LostServerShowsTheBoxThenTheLoginWindowAndWaits) {
  auto server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
  const QString port = QString::number(server->Port());
  LogIn(*server);
  Open();
  window->SetMessageBoxShow({});
  core->SetAuthWindowFactory([] { return std::make_unique<TAuthWindow>(); });
  const auto logText = [&] {
    QFile file(core->Logs()->FileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };

  // Every window that appears, in order ("box", "login" or another box's text).
  QStringList shown;
  QHash<QWidget *, bool> visible;
  QPointer<QMessageBox> lostBox;
  QPointer<TfrmAuth> login;
  QElapsedTimer clock, boxSince, loginSince;
  bool boxClosedByOperator = false;
  QString logAtLogin, logAfterWait;
  std::unique_ptr<TDemoServer> again;
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  // The operator leans on Enter from before the loss: the key repeats into
  // whatever window is active until the password is typed.
  QTimer heldEnter;
  QObject::connect(&heldEnter, &QTimer::timeout, [&] {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target)
      return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(target, &press);
  });
  QTimer operatorTimer;
  QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      const bool now = w->isVisible();
      if (now && !visible.value(w)) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
          shown << (box->text() == kConnectionLost ? QStringLiteral("box") : box->text());
          if (box->text() == kConnectionLost && !lostBox) {
            lostBox = box;
            boxSince.start();
          }
        } else if (auto *auth = qobject_cast<TfrmAuth *>(w)) {
          shown << QStringLiteral("login");
          if (!login) {
            login = auth;
            loginSince.start();
            logAtLogin = logText();
          }
        } else if (w != window.get()) {
          shown << (QStringLiteral("window ") + w->metaObject()->className());
        }
      }
      visible[w] = now;
    }
    // The operator reads the box for 3 s, then presses OK.
    if (lostBox && lostBox->isVisible() && boxSince.elapsed() >= 3000 && !boxClosedByOperator) {
      boxClosedByOperator = true;
      lostBox->button(QMessageBox::Ok)->click();
    }
    // Looks at the login window for 10 s; meanwhile the server comes back on
    // its port; then the operator types the password and presses OK.
    if (login && login->isVisible() && loginSince.elapsed() >= 10000 && !again) {
      heldEnter.stop();
      logAfterWait = logText();
      again = std::make_unique<TDemoServer>(
          QStringList{QStringLiteral("--terminals"), QStringLiteral("30"), QStringLiteral("--port"), port});
      Find<QLineEdit>(login, "LEPassword")->setText(QStringLiteral("admin"));
      Find<QPushButton>(login, "BT_OK")->click();
    }
    // Whatever went wrong, the nested loops end.
    if (clock.elapsed() > 40000)
      if (QWidget *modal = QApplication::activeModalWidget())
        if (auto *dialog = qobject_cast<QDialog *>(modal))
          dialog->reject();
  });
  clock.start();
  operatorTimer.start(5);
  heldEnter.start(40);

  server->Stop();
  QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0 || clock.elapsed() > 45000, 50000);
  operatorTimer.stop();
  heldEnter.stop();
  const QString log = logText();
  ASSERT_TRUE(again) << shown.join(QStringLiteral(" | ")).toStdString() << "\n"
                     << log.right(3000).toStdString();
  ASSERT_TRUE(again->Ok()) << again->Error().toStdString();

  EXPECT_TRUE(boxClosedByOperator) << "the box stayed until OK";
  EXPECT_EQ(shown.join(QStringLiteral(" | ")), QStringLiteral("box | login"));
  // While the login window waited: no attempt to connect, a log that stays put.
  const QString waitLines = logAfterWait.mid(logAtLogin.size());
  EXPECT_LE(waitLines.count(QLatin1Char('\n')), 2) << waitLines.right(2000).toStdString();
  EXPECT_EQ(log.count(TransportText::ServerUnavailable()), 0) << "connection attempts";
  EXPECT_EQ(log.count(QStringLiteral("Соединение с сервером потеряно")), 1) << "the loss, logged once";

  // Logged in again on the restarted server.
  ASSERT_GT(refreshed.count(), 0);
  EXPECT_TRUE(refreshed.first().first().toBool());
  EXPECT_GT(Tree()->model()->rowCount(), 0);
  EXPECT_TRUE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_TRUE(Find<QTimer>(window.get(), "tmrPing")->isActive());
}

// A report whose answer the server holds back: after a second the status bar
// says what is awaited; "Отмена" ends the wait within a second, nothing of
// the report shows, and the watchdog's re-login follows.
TEST_F(MainWindowTest, StalledReportIsCancelledAndTheSessionStartsAgain) {
  TDemoServer server(StalledReports());
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  const int loginsBefore = logins;

  TServerCalls *calls = window->ServerCalls();
  ASSERT_NE(calls, nullptr);
  QElapsedTimer clock;
  qint64 cancelledAt = -1;
  QString awaited;
  bool stripShown = false;
  QObject::connect(calls, &TServerCalls::Slow, calls, [&](const QString &what) {
    awaited = what;
    stripShown = Find<QWidget>(window.get(), "pnlCommandProgress")->isVisible();
    cancelledAt = clock.elapsed();
    QTest::mouseClick(Find<QPushButton>(window.get(), "btnCommandCancel"), Qt::LeftButton);
  });
  clock.start();
  EXPECT_FALSE(Show());
  const qint64 ended = clock.elapsed();
  ASSERT_GE(cancelledAt, 0) << "the strip came";
  EXPECT_GE(cancelledAt, TServerCalls::kStripDelayMs - 50);
  EXPECT_LT(ended - cancelledAt, 1000) << "cancel ends the wait within a second";
  EXPECT_EQ(awaited, QStringLiteral("Загрузка отчета…"));
  EXPECT_TRUE(stripShown);
  EXPECT_FALSE(Find<QWidget>(window.get(), "pnlCommandProgress")->isVisible());
  EXPECT_EQ(window->ReportList()->ItemCount(), 0) << "nothing half-loaded";
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_EQ(boxes[0].text, QStringLiteral("Операция отменена"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The connection closed: the watchdog tells so and logs in again.
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTRY_VERIFY_WITH_TIMEOUT(boxes.size() >= 2, 8000);
  EXPECT_EQ(boxes[1].text, kConnectionLost);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_TRUE(refreshed.last().first().toBool());
  EXPECT_EQ(logins, loginsBefore + 1);
}

// Closing the window while a command waits ends the command; the window then
// goes with its worker joined.
TEST_F(MainWindowTest, ClosingWhileACommandWaitsEndsItAndJoinsTheWorker) {
  TDemoServer server(StalledReports());
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  QTimer::singleShot(300, window.get(), [this] { window->close(); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(Show());
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_TRUE(boxes.isEmpty()) << "no box for a window that is going: " << BoxTexts().toStdString();
  window.reset();
  SUCCEED() << "destroyed with the worker joined";
}
