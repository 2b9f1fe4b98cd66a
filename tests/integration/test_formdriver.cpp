// The controller base against the demo server: the version check, the login
// kind, the news and the promo rotation. The windows are small recording
// views: the controller never sees a widget.
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "core/Stream.h"
#include "core/Version.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "support/QtApp.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/Peers.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Checks the controller by feeding it a real demo server and recording what it hands to its views.
// The server cases start a TDemoServer, check Error(), build a TSession on its port and log in,
// since the calls under test go through that session's driver. Three of them then stop the server
// while the session is still open, to see what the controller returns and what it keeps. Two cases
// need no server and use a bare controller. The application object is needed because the promo
// timer is driven by the event loop.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// One logged-in session: log, connection, driver and controller.
struct TSession : TDriverSession {
  // The log and the driver belong to the base, which is built before the controller and destroyed
  // after it, so the pointers handed over here stay valid for the controller's whole life.
  explicit TSession(quint16 port) : TDriverSession(QStringLiteral("127.0.0.1:%1").arg(port)) {
    controller.SetLogs(&logs);
    controller.SetDriver(&driver);
  }
  // Connect takes only the password, so the login name has to be in the user options before the
  // call.
  bool Login(const QString &login, const QString &password) {
    options.User().Login = login;
    return Connect(password);
  }

  TFormDriverClient controller;
};

// What the update notice was shown with.
struct TNotice {
  // A counter rather than a flag, so that a notice shown twice also fails the test.
  int shown = 0;
  QString self, serv;
  QByteArray changeLog;
  // The callback captures this, so the notice has to be alive for every version check made after
  // attaching. The texts are copied out during the call, and the tests read only those copies.
  void Attach(TFormDriver &controller) {
    controller.SetUpdateNotice([this](pfrmUpdatesParams p) {
      ++shown;
      self = p->SelfVersion;
      serv = p->ServVersion;
      if (p->ChangeLog) {
        // Reading goes on from the current position. Without the rewind, a stream left at its end
        // would give none of its text, though Size() bytes are asked for.
        p->ChangeLog->Seek(0);
        changeLog = p->ChangeLog->ReadBytes(p->ChangeLog->Size());
      }
    });
  }
};

// ------------------------------------------------------------------ version

struct TVersionCase {
  // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
  // characters allowed in an identifier.
  const char *name;
  QString self;   // empty: the program's own version
  QString server; // empty: the program's own version
  bool blockStart;
  TCheckVersionType expected;
};

// GoogleTest finds this by argument type. Without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const TVersionCase &c, std::ostream *os) { *os << c.name; }

class CheckVersionTest : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(CheckVersionTest, AgainstDemoServer) {
  const TVersionCase &c = GetParam();
  // Taking the built version for an empty field keeps the equal case true after each version
  // change.
  const QString server = c.server.isEmpty() ? ProgramVersionText() : c.server;
  QStringList args = {QStringLiteral("--version-text"), server};
  if (c.blockStart)
    args << QStringLiteral("--block-start");
  TDemoServer demo(args);
  ASSERT_TRUE(demo.Error().isEmpty()) << demo.Error().toStdString();
  TSession s(demo.Port());
  ASSERT_TRUE(s.Login(QStringLiteral("demo"), QStringLiteral("demo"))) << s.driver.LastError().toStdString();
  // Has to come before CheckVersion, which compares the server's text with whatever own version is
  // set at that moment.
  if (!c.self.isEmpty())
    s.controller.SetSelfVersionText(c.self);
  TNotice notice;
  notice.Attach(s.controller);

  EXPECT_EQ(s.controller.CheckVersion(), c.expected);
  // Both the optional and the mandatory result count as newer; they differ in what the caller does
  // next, not in whether the notice is shown.
  const bool newer = c.expected != cvtNotNew;
  EXPECT_EQ(notice.shown, newer ? 1 : 0) << "the notice appears exactly when a newer version exists";
  if (newer) {
    EXPECT_EQ(notice.self, s.controller.SelfVersion().Text());
    // Compared with the raw text: in the UnparsableMandatory case the window gets "2.1.beta" as
    // the server sent it, not a parsed and padded form.
    EXPECT_EQ(notice.serv, server);
    EXPECT_TRUE(notice.changeLog.startsWith("{\\rtf")) << "the server's change log reaches the window";
  }
  EXPECT_TRUE(s.client.Active()) << "the session goes on after the check";
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CheckVersionTest,
    ::testing::Values(
        TVersionCase{"Older", QStringLiteral("2.1.0.15"), QStringLiteral("2.1.0.14"), false, cvtNotNew},
        TVersionCase{"Equal", QStringLiteral("2.1.0.15"), QStringLiteral("2.1.0.15"), true, cvtNotNew},
        TVersionCase{"Newer", QStringLiteral("2.1.0.15"), QStringLiteral("2.1.0.16"), false, cvtNewNotBlock},
        TVersionCase{"NewerBlocking", QStringLiteral("2.1.0.15"), QStringLiteral("3.0.0.0"), true, cvtNewYesBlock},
        TVersionCase{"ReleaseBeforeBuild", QStringLiteral("2.3.0.15"), QStringLiteral("2.3.1.0"), false,
                     cvtNewNotBlock},
        TVersionCase{"GreaterBuildWins", QStringLiteral("2.3.1.15"), QStringLiteral("2.3.1.9"), true, cvtNotNew},
        TVersionCase{"RunningVersionEqual", QString(), QString(), true, cvtNotNew},
        TVersionCase{"RunningVersionOlder", QString(), QStringLiteral("255.0.0.0"), false, cvtNewNotBlock},
        TVersionCase{"UnparsableOptional", QString(), QStringLiteral("2.1.beta"), false, cvtNotNew},
        TVersionCase{"UnparsableMandatory", QString(), QStringLiteral("2.1.beta"), true, cvtNewYesBlock}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CheckVersion, UnparsableVersionIsLoggedEitherWay) {
  for (bool block : {false, true}) {
    SCOPED_TRACE(block);
    QStringList args = {QStringLiteral("--version-text"), QStringLiteral("v-next")};
    if (block)
      args << QStringLiteral("--block-start");
    // The version and the flag are start arguments, so each turn needs a server of its own.
    TDemoServer demo(args);
    ASSERT_TRUE(demo.Error().isEmpty()) << demo.Error().toStdString();
    TSession s(demo.Port());
    ASSERT_TRUE(s.Login(QStringLiteral("demo"), QStringLiteral("demo")));
    s.controller.CheckVersion();
    EXPECT_TRUE(s.Log().contains(QStringLiteral("Версия сервера \"v-next\" не распознана"))) << s.Log().toStdString();
  }
}

TEST(CheckVersion, UnreachableServerLetsTheWorkGoOn) {
  // A much higher, mandatory version: had the check gone through, the result would be
  // cvtNewYesBlock. So cvtNotNew below can only come from the failed request.
  TDemoServer demo({QStringLiteral("--version-text"), QStringLiteral("9.9.9.9"), QStringLiteral("--block-start")});
  ASSERT_TRUE(demo.Error().isEmpty()) << demo.Error().toStdString();
  TSession s(demo.Port());
  ASSERT_TRUE(s.Login(QStringLiteral("demo"), QStringLiteral("demo")));
  // Stopped after the login, so it is the version request that fails and not the connection
  // attempt.
  demo.Stop();
  TNotice notice;
  notice.Attach(s.controller);
  EXPECT_EQ(s.controller.CheckVersion(), cvtNotNew);
  EXPECT_EQ(notice.shown, 0);
  EXPECT_TRUE(s.Log().contains(QStringLiteral("Проверка версии не выполнена"))) << s.Log().toStdString();
}

TEST(CheckVersion, RunningVersionComesFromTheBuild) {
  TFormDriverClient controller;
  EXPECT_EQ(controller.SelfVersion().Text(), QStringLiteral(ORVENT_VERSION_TEXT));
  // Short or broken texts never make the check throw: padded, or all zeros.
  controller.SetSelfVersionText(QStringLiteral("3.2"));
  EXPECT_EQ(controller.SelfVersion().Text(), QStringLiteral("3.2.0.0"));
  controller.SetSelfVersionText(QStringLiteral("x.y"));
  EXPECT_EQ(controller.SelfVersion().Major(), 0);
  EXPECT_EQ(controller.SelfVersion().Build(), 0);
}

// ------------------------------------------------------------------ login info, news

struct TPanels : IStatusPanels {
  // Holds only the panels that were written to or seeded, so its size shows whether another panel
  // was touched.
  std::map<int, QString> texts;
  int calls = 0;
  void SetPanelText(int index, const QString &text) override {
    ++calls;
    texts[index] = text;
  }
};

TEST(UpdateLoginInfo, ShowsFullAccessOnlyForTheAdministrator) {
  TDemoServer demo;
  ASSERT_TRUE(demo.Error().isEmpty()) << demo.Error().toStdString();
  for (auto [login, admin] : {std::pair{"admin", true}, std::pair{"demo", false}}) {
    SCOPED_TRACE(login);
    TSession s(demo.Port());
    ASSERT_TRUE(s.Login(QString::fromLatin1(login), QString::fromLatin1(login)));
    TPanels panels;
    // The old text makes the "demo" case meaningful: an empty text is expected there, and a
    // controller that merely skipped the panel would leave this one standing.
    panels.texts[3] = QStringLiteral("прежний текст");
    EXPECT_TRUE(s.controller.UpdateLoginInfo(&panels));
    EXPECT_EQ(s.controller.IsLoginAdmin(), admin);
    EXPECT_EQ(s.controller.IsLoginUser(), !admin);
    EXPECT_EQ(panels.texts[3], admin ? QStringLiteral("Полный доступ") : QString());
    EXPECT_EQ(panels.texts.size(), 1u) << "only panel 3 is touched";
  }
}

struct TNewsRow {
  QString caption, text;
  int image;
  // Not owned: points into the controller's message store, so it is good only while that store
  // keeps its items in place.
  const TORVENTMessage *message;
};

struct TNewsView : INewsList {
  std::vector<TNewsRow> rows;
  // open goes up in BeginUpdate and down in EndUpdate. A value of 1 in AddItem rules out both a
  // row added outside an update and a nested update.
  int updates = 0, open = 0, fits = 0;
  void BeginUpdate() override { ++open; }
  void Clear() override { rows.clear(); }
  void AddItem(const QString &caption, const QString &text, int image, const TORVENTMessage *m) override {
    EXPECT_EQ(open, 1) << "rows are added inside one update";
    rows.push_back({caption, text, image, m});
  }
  void FitColumns() override { ++fits; }
  void EndUpdate() override {
    --open;
    ++updates;
  }
};

TEST(UpdateNews, ListsTheServersNewsAndKeepsThemWhenTheServerIsGone) {
  TDemoServer demo;
  ASSERT_TRUE(demo.Error().isEmpty()) << demo.Error().toStdString();
  TSession s(demo.Port());
  ASSERT_TRUE(s.Login(QStringLiteral("demo"), QStringLiteral("demo")));
  TNewsView view;
  ASSERT_TRUE(s.controller.UpdateNews(&view)) << s.controller.LastError().toStdString();
  ASSERT_EQ(view.rows.size(), 4u);
  EXPECT_EQ(view.updates, 1);
  EXPECT_EQ(view.open, 0);
  EXPECT_EQ(view.fits, 1);
  const std::vector<int> statuses = {0, 1, 2, 0}; // the demo server's news, in its order
  for (size_t i = 0; i < view.rows.size(); ++i) {
    const TNewsRow &row = view.rows[i];
    ASSERT_NE(row.message, nullptr);
    EXPECT_EQ(row.image, statuses[i]);
    EXPECT_EQ(row.text, row.message->Text);
    EXPECT_EQ(row.caption, DateTimeToStr(row.message->DateStart));
    // Compares addresses, not contents: a row pointing at an equal copy would fail here.
    EXPECT_EQ(row.message, &s.controller.Messages()->Items[i]) << "the row refers to the stored message";
  }
  EXPECT_TRUE(view.rows[1].text.startsWith(QStringLiteral("Плановые работы")));

  demo.Stop();
  EXPECT_FALSE(s.controller.UpdateNews(&view));
  EXPECT_FALSE(s.controller.LastError().isEmpty());
  ASSERT_EQ(view.rows.size(), 4u) << "the list stays as it was";
  // Still 1, so the failed request did not complete another update on the view; the controller has
  // to fetch first and redraw only after success.
  EXPECT_EQ(view.updates, 1);
  ASSERT_EQ(s.controller.Messages()->Items.size(), 4u);
  // The rows still point at live messages: the store was not emptied.
  EXPECT_EQ(view.rows[1].message->Text, view.rows[1].text);
}

// ------------------------------------------------------------------ promos

struct TBrowser : IPromoBrowser {
  QStringList pages;
  void Navigate(const QString &path) override { pages << path; }
};

TEST(Promos, RingShowsEachPromoForItsOwnInterval) {
  TDemoServer demo;
  ASSERT_TRUE(demo.Error().isEmpty()) << demo.Error().toStdString();
  TSession s(demo.Port());
  ASSERT_TRUE(s.Login(QStringLiteral("demo"), QStringLiteral("demo")));
  TBrowser browser;
  s.controller.SetPromoBrowser(&browser);
  // The closing slash matters, as the file names below are appended to this text directly.
  const QString cache = s.dir.Path() + QStringLiteral("promo/");
  ASSERT_TRUE(s.controller.UpdatePromos(cache)) << s.controller.LastError().toStdString();
  EXPECT_EQ(s.controller.PromoTimerInterval(), 0) << "the first promo is due at once";

  // The timer itself shows the first one: the server's first item.
  QElapsedTimer waited;
  waited.start();
  // The timer fires only while events are processed, so the test pumps them itself, for up to 50
  // ms at a time, and gives up after 5 seconds.
  while (browser.pages.isEmpty() && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(browser.pages.size(), 1);
  EXPECT_EQ(browser.pages[0], cache + QStringLiteral("promo_water.png"));
  EXPECT_TRUE(QFileInfo::exists(browser.pages[0])) << "the promo was downloaded";
  EXPECT_EQ(s.controller.PromoTimerInterval(), 8000);

  // Then the ring in ascending id order (water 2, power 3, heat 1), each
  // for its own interval.
  const std::vector<std::pair<QString, int>> expected = {
      {QStringLiteral("promo_power.png"), 12000}, {QStringLiteral("promo_heat.png"), 10000},
      {QStringLiteral("promo_water.png"), 8000}, {QStringLiteral("promo_power.png"), 12000}};
  // Pages are turned by hand and no events are pumped in this loop, so the armed timer does not
  // slip in a page of its own. The third step returns to water and the fourth shows that the ring
  // goes on past that point.
  for (const auto &[name, interval] : expected) {
    // The result is false although a page is shown, just as for the empty list in the next test,
    // so it does not tell whether there was a promo.
    EXPECT_FALSE(s.controller.ShowPromo(&browser));
    EXPECT_EQ(browser.pages.last(), cache + name);
    EXPECT_EQ(s.controller.PromoTimerInterval(), interval);
  }

  demo.Stop();
  EXPECT_FALSE(s.controller.UpdatePromos(cache));
  EXPECT_FALSE(s.controller.PromoTimerActive()) << "a failed update leaves the rotation stopped";
}

TEST(Promos, EmptyListAndZeroInterval) {
  TFormDriverClient controller;
  TBrowser browser;
  EXPECT_FALSE(controller.ShowPromo(&browser));
  // One navigation to an empty path, which is not the same as no navigation: the list has one
  // element.
  EXPECT_EQ(browser.pages, QStringList{QString()}) << "an empty list shows an empty page";
  EXPECT_FALSE(controller.PromoTimerActive());

  TPromos one;
  TPromo p;
  p.ID = 7;
  p.Path = QStringLiteral("/tmp/promo7.png");
  p.Interval = 0; // the server said 0 s
  one.Add(p);
  // The links must point at the stored element, not at the local p, so they are set after Add. A
  // ring of one item is its own neighbour on both sides.
  one.Items[0].Next = one.Items[0].Last = &one.Items[0];
  controller.SetPromos(std::move(one));
  controller.ShowPromo(&browser);
  EXPECT_EQ(browser.pages.last(), QStringLiteral("/tmp/promo7.png"));
  // An interval of 0 is raised to the minimum, as a timer of 0 ms would turn pages on each pass of
  // the event loop.
  EXPECT_EQ(controller.PromoTimerInterval(), TFormDriver::kMinPromoIntervalMs);
  controller.StopPromoTimer();
}

} // namespace
