// What the main window is built from, offscreen: the busy guard, the promo
// pane and the menu entries other windows register.
#include "support/MainWindow.h"

ORVENT_TEST_BROWSER_APPLICATION()

// ---- the busy guard ----

TEST(BusyGuard, DeferredActionsRunOnceAfterTheLastGuard) {
  TBusyState state;
  int refreshes = 0, other = 0;
  {
    TBusyGuard outer(state, {}, false);
    {
      TBusyGuard inner(state, {}, false);
      state.RunWhenIdle(QStringLiteral("refresh"), [&] { ++refreshes; });
      state.RunWhenIdle(QStringLiteral("refresh"), [&] { ++refreshes; });
      state.RunWhenIdle(QStringLiteral("other"), [&] { ++other; });
    }
    EXPECT_TRUE(state.Busy()) << "the outer sequence still runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 0);
  }
  EXPECT_FALSE(state.Busy());
  QTRY_COMPARE(refreshes, 1);
  EXPECT_EQ(other, 1);
  // Idle: at once.
  state.RunWhenIdle(QStringLiteral("refresh"), [&] { ++refreshes; });
  EXPECT_EQ(refreshes, 2);
}

TEST(BusyGuard, PanelsAndCursorComeBackWhenTheSequenceThrows) {
  TBusyState state;
  QWidget window;
  auto *panel = new QWidget(&window);
  auto *alreadyOff = new QWidget(&window);
  alreadyOff->setEnabled(false);
  auto *child = new QWidget(panel);
  try {
    TBusyGuard busy(state, {panel, alreadyOff});
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // A panel inside a disabled one: its own state is what comes back.
    TBusyGuard nested(state, {child});
    throw std::runtime_error("server gone");
  } catch (const std::runtime_error &) {
  }
  EXPECT_TRUE(panel->isEnabled());
  EXPECT_TRUE(child->isEnabled());
  EXPECT_FALSE(alreadyOff->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(state.Busy());
}

// ---- the promo pane ----

#ifdef ORVENT_WITH_WEBENGINE
TEST(PromoBrowser, StyledAndKeptFromOtherLocalFiles) {
  TTempDir dir;
  QFile secret(dir.File(QStringLiteral("secret.txt")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("password");
  secret.close();
  QFile page(dir.File(QStringLiteral("promo.html")));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><body style='border:3px solid red'><p>Акция</p><script>"
             "window.leak='none';try{var x=new XMLHttpRequest();x.open('GET','secret.txt',false);x.send();"
             "window.leak=x.responseText;}catch(e){window.leak='blocked';}</script></body></html>");
  page.close();

  TPromoBrowser browser;
  browser.resize(300, 80);
  browser.show();
  QSignalSpy complete(&browser, &TPromoBrowser::DocumentComplete);
  browser.Navigate(dir.File(QStringLiteral("promo.html")));
  ASSERT_TRUE(complete.wait(30000));
  ASSERT_TRUE(complete.last().first().toBool());

  QVariant result;
  bool done = false;
  browser.View()->page()->runJavaScript(
      QStringLiteral("[getComputedStyle(document.body).overflowY, getComputedStyle(document.body).borderStyle,"
                     " document.body.style.cursor, document.documentElement.style.backgroundColor,"
                     " typeof document.oncontextmenu, typeof document.oncopy, typeof document.onselectstart,"
                     " String(window.leak)].join('|')"),
      [&](const QVariant &v) {
        result = v;
        done = true;
      });
  QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
  const QStringList parts = result.toString().split(QLatin1Char('|'));
  ASSERT_EQ(parts.size(), 8) << result.toString().toStdString();
  EXPECT_EQ(parts[0], QStringLiteral("hidden"));
  EXPECT_EQ(parts[1], QStringLiteral("none"));
  EXPECT_EQ(parts[2], QStringLiteral("default"));
  EXPECT_EQ(parts[3], QStringLiteral("rgb(194, 225, 255)"));
  EXPECT_EQ(parts[4], QStringLiteral("function"));
  EXPECT_EQ(parts[5], QStringLiteral("function"));
  EXPECT_EQ(parts[6], QStringLiteral("function"));
  EXPECT_NE(parts[7], QStringLiteral("password")) << "another local file was read";

  // An empty path shows the blank page.
  browser.Navigate(QString());
  EXPECT_EQ(browser.CurrentAddress(), QStringLiteral("about:blank"));
}
#endif

// A window reaches the main window through a registered opener: the item is
// enabled (a button shown) and using it calls the opener with the item.
TEST(MainEntries, RegisteredItemsAreOfferedAndOpenTheirWindow) {
  static QList<QObject *> opened;
  opened.clear();
  RegisterMainEntry("mniVerification", [](TfrmMain &, QObject *sender) { opened << sender; });
  RegisterMainEntry("IBMap", [](TfrmMain &, QObject *sender) { opened << sender; });
  TfrmMain window(nullptr);
  window.SetMessageBoxShow([](QMessageBox::Icon, const QString &) {}); // no session here
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Find<QWidget>(&window, "PTop")->setEnabled(true); // as after a login
  auto *item = window.findChild<QAction *>(QStringLiteral("mniVerification"));
  auto *button = window.findChild<TImageButton *>(QStringLiteral("IBMap"));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(button->isVisible());
  item->trigger();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(opened, (QList<QObject *>{item, button}));
}
