// The map window in a real browser engine, offscreen, against the demo
// server's geocoder and tile stand-in: the page loads, the network's
// terminals get markers, a marker's balloon comes through the bridge and its
// button selects the terminal, the page cannot be taken elsewhere, a
// second opening draws from the cache without a geocoder, and the markers
// come even while the tiles do not.
#include "support/QtApp.h"

#ifdef ORVENT_WITH_WEBENGINE
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "map/MapController.h"
#include "map/MapDriverDGis.h"
#include "support/DemoServer.h"
#include "support/Peers.h"
#include "support/TestSupport.h"
#include "ui/Map.h"
#include "ui/MapBridge.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>

#include <gtest/gtest.h>

ORVENT_TEST_BROWSER_APPLICATION()

namespace {

constexpr int kWaitMs = 60000;

// The value of a script in the page, waited for.
QVariant Js(QWebEnginePage *page, const QString &script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant &v) {
    result = v;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, kWaitMs))
    return QStringLiteral("<no answer>");
  return result;
}

class MapWindow : public ::testing::Test {
protected:
  void SetUp() override {
    httpPort = FreePort();
    server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--http-port"), QString::number(httpPort)});
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    options.SetWorkDir(dir.Path());
    SetServices(httpPort);
    formDriver.SetOptions(&options);
    formDriver.SetSetTerminalInTree([this](const TTerminal *t) {
      selected << t->RID;
      return true;
    });
    // Three terminals of the demo network's cities, one with hostile texts.
    Add(1, QStringLiteral("г. Екатеринбург"), QStringLiteral("ул. Мира"), QStringLiteral("д. 1"));
    TTerminal &hostile = Add(2, QStringLiteral("г. Челябинск"), QStringLiteral("ул. Ленина"), QStringLiteral("д. 2"));
    hostile._Object.Name = QStringLiteral("</script><img src=x onerror=\"window.external.Event('note',1,'x')\">'");
    hostile.ErrorText = QStringLiteral("<img src=x onerror=\"document.title='pwned'\">");
    hostile.Errors = true;
    Add(3, QStringLiteral("г. Тюмень"), QStringLiteral("ул. Мира"), QStringLiteral("д. 3"));
    Add(4, QStringLiteral("г. Нигде"), QStringLiteral("ул. Мира"), QStringLiteral("д. 4")); // unknown to the geocoder
  }

  void SetServices(int port) {
    options.Map().TileUrl = QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(port);
    options.Map().GeocoderUrl = QStringLiteral("http://127.0.0.1:%1/search").arg(port);
    options.Map().HomeCity = QStringLiteral("Екатеринбург");
  }

  TTerminal &Add(qint32 rid, const QString &place, const QString &street, const QString &home) {
    TTerminal t;
    t.RID = rid;
    t.Serial = 5000 + rid;
    t.Status = true;
    t.Ping.Signal.FASU = static_cast<quint8>(rid * 8);
    t._Object._Type = QStringLiteral("Жилой дом");
    t._Object.Name = QStringLiteral("№%1").arg(rid);
    t.Address = addresses.AddToTree(rid, QStringLiteral("обл."), place, QStringLiteral("р-н"), street, home);
    return *terminals.Add(&t);
  }

  // Opens the window on our list and waits for the drawing to complete.
  TfrmMap *OpenAndDraw() {
    TfrmMap::SetDisclaimerAnswer([](const QString &) { return true; });
    TfrmMap *window = TfrmMap::Open(nullptr, &formDriver);
    if (!window)
      return nullptr;
    window->Controller()->SetTerminals([this] { return &terminals; });
    if (!QTest::qWaitFor([&] { return window->Controller()->MapAddMarkersCompeted(); }, kWaitMs))
      return nullptr;
    return window;
  }

  QStringList LogLines(TfrmMap *window) {
    QStringList out;
    auto *list = window->findChild<QTreeWidget *>(QStringLiteral("lvLogs"));
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
      out << list->topLevelItem(i)->text(0);
    return out;
  }

  TTempDir dir;
  int httpPort = 0;
  std::unique_ptr<TDemoServer> server;
  TClientOptions options;
  TFormDriverClient formDriver;
  TAddress addresses;
  TTerminals terminals;
  QList<qint32> selected;
};

TEST_F(MapWindow, DrawsTheNetworkAnswersBalloonsAndStaysOnItsPage) {
  // "Нет" opens nothing.
  TfrmMap::SetDisclaimerAnswer([](const QString &text) {
    EXPECT_TRUE(text.startsWith(QStringLiteral("Внимание! Данный функционал")));
    return false;
  });
  EXPECT_EQ(TfrmMap::Open(nullptr, &formDriver), nullptr);

  QPointer<TfrmMap> window = OpenAndDraw();
  ASSERT_TRUE(window) << "the drawing did not complete";
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Карта узлов учета"));
  TMapPage *page = window->Page();
  EXPECT_EQ(page->url(), QUrl(T2GisMap::PageUrl()));
  EXPECT_EQ(Js(page, QStringLiteral("Map.markers.count()")).toInt(), 3);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Js(page, QStringLiteral("document.querySelectorAll('.leaflet-tile-loaded').length")).toInt() > 0; },
      kWaitMs))
      << "tiles of the stand-in";
  const QStringList lines = LogLines(window);
  EXPECT_TRUE(lines.contains(QString::fromUtf8(TMapController::kCompletedLine))) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral("not found: 4, clientAddress — Нигде, Мира, д. 4")).size(), 1)
      << lines.join('\n').toStdString();
  EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("pnlProgress"))->isHidden());
  // Hostile names stayed text: no extra drawing was asked, no element made.
  EXPECT_EQ(lines.filter(QStringLiteral("note: 1, x")).size(), 0);
  EXPECT_EQ(Js(page, QStringLiteral("document.querySelectorAll('img[src=x]').length")).toInt(), 0);

  // A click on the marker of terminal 2 opens its balloon through the bridge.
  Js(page, QStringLiteral("Map.markers.list().filter(function(m){return m.orventRid==='2';})[0].fire('click'); 1"));
  const auto balloon = [&] {
    return Js(page, QStringLiteral("var p=document.querySelector('.leaflet-popup-content');p?p.innerHTML:''")).toString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return balloon().contains(QStringLiteral("Перейти к отчету")); }, kWaitMs));
  EXPECT_TRUE(balloon().contains(QStringLiteral("Информация об узле учета")));
  EXPECT_TRUE(balloon().contains(QStringLiteral("&lt;img src=x")));
  EXPECT_NE(Js(page, QStringLiteral("document.title")).toString(), QStringLiteral("pwned"));
  // Its button selects the terminal in the main tree.
  Js(page, QStringLiteral("document.querySelector('.leaflet-popup-content input').click(); 1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !selected.isEmpty(); }, kWaitMs));
  EXPECT_EQ(selected, QList<qint32>{2});

  // The two methods nobody answers: an empty text, no effect, no error.
  Js(page, QStringLiteral("window.signalAnswer='x';window.external.ObjectGeoPoint(1, 2);"
                          "window.external.GetTerminalSignal(2, function(v){window.signalAnswer=v;}); 1"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Js(page, QStringLiteral("window.signalAnswer")) == QVariant(QString()); },
                              kWaitMs));

  // The page cannot be taken elsewhere nor open windows.
  const int refused = page->RefusedNavigations();
  Js(page, QStringLiteral("window.location.href='http://127.0.0.1:%1/search?q=x&format=json'; 1").arg(httpPort));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->RefusedNavigations() > refused; }, kWaitMs));
  EXPECT_EQ(Js(page, QStringLiteral("window.open('about:blank') === null")), QVariant(true));
  EXPECT_EQ(page->url(), QUrl(T2GisMap::PageUrl()));
  EXPECT_EQ(Js(page, QStringLiteral("Map.markers.count()")).toInt(), 3) << "still the same page";
  // window.external is ours for good.
  EXPECT_EQ(Js(page, QStringLiteral("window.external = 1; typeof window.external.Event")), QVariant(QStringLiteral("function")));

  window->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, kWaitMs));

  // The answers were kept: with the geocoder gone a new window draws them all.
  QFile cache(dir.Path() + QStringLiteral("map-geocache.json"));
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object().size(), 3);
  server->Stop();
  SetServices(FreePort());
  QPointer<TfrmMap> again = OpenAndDraw();
  ASSERT_TRUE(again);
  EXPECT_EQ(Js(again->Page(), QStringLiteral("Map.markers.count()")).toInt(), 3);
  again->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return again.isNull(); }, kWaitMs));
}

TEST_F(MapWindow, DrawsItsMarkersWhileTheTilesAreStillComing) {
  // A tile server that takes requests and never answers: the page's load
  // does not end, yet the map is there and the terminals get their markers.
  QTcpServer silentTiles;
  ASSERT_TRUE(silentTiles.listen(QHostAddress::LocalHost));
  QList<QTcpSocket *> held;
  QObject::connect(&silentTiles, &QTcpServer::newConnection, [&] {
    while (QTcpSocket *s = silentTiles.nextPendingConnection())
      held << s;
  });
  options.Map().TileUrl = QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(silentTiles.serverPort());

  QPointer<TfrmMap> window = OpenAndDraw();
  ASSERT_TRUE(window) << "the drawing did not complete";
  TMapPage *page = window->Page();
  EXPECT_EQ(Js(page, QStringLiteral("Map.markers.count()")).toInt(), 3);
  EXPECT_GT(held.size(), 0) << "the tiles were asked for";
  // Their pictures come through the workstation's own scheme, and the view
  // holds them all.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return Js(page, QStringLiteral("var a=Array.from(document.querySelectorAll('img.leaflet-marker-icon'));"
                                       "a.length===3&&a.every(function(i){return i.complete&&i.naturalWidth>0;})"))
            .toBool();
      },
      kWaitMs))
      << "marker pictures";
  EXPECT_EQ(Js(page, QStringLiteral("Map.getBounds().contains(Map.markers.getBounds())")), QVariant(true));
  window->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, kWaitMs));
}

} // namespace
#else
#include <QApplication>
ORVENT_TEST_APPLICATION(QApplication)
#endif
