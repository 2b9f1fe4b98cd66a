// The map's script generator and controller, without a browser: hostile
// texts stay inside their literals, and the conversation with the page
// (progress, completion, balloon, click selection, bad codes) with fakes.
#include "core/OptionsClient.h"
#include "core/Types.h"
#include "map/MapController.h"
#include "map/MapDriverDGis.h"
#include "map/MapGeoCache.h"
#include "support/QtApp.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJsonObject>

#include <gtest/gtest.h>

// QJSEngine needs an application object to exist, and the core kind is enough because no window is
// opened.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// Keeps the scripts instead of running them. Take hands them over and empties the list, so a check
// after it sees only what was sent since; setting Loaded to false plays a page that is not there
// yet.
struct TFakePage : IMapPage {
  bool Loaded = true;
  QStringList Scripts;
  bool HasDocument() const override { return Loaded; }
  void RunScript(const QString &script) override { Scripts << script; }
  QStringList Take() { return std::exchange(Scripts, {}); }
};

// The -1 values mean "never set", which tells an untouched strip from one given a range of 0.
// Showings counts changes from hidden to shown, so showing a visible strip again adds nothing.
struct TFakeProgress : IMapProgress {
  int Min = -1, Max = -1, Position = -1;
  bool Shown = false;
  int Showings = 0;
  void SetRange(int minimum, int maximum) override { Min = minimum, Max = maximum; }
  void SetPosition(int position) override { Position = position; }
  bool IsShown() const override { return Shown; }
  void SetShown(bool shown) override { Showings += shown && !Shown; Shown = shown; }
};

struct TFakeLog : IMapLog {
  QStringList Lines;
  void AddLine(const QString &line) override { Lines << line; }
};

// Terminals with addresses in a tree of their own.
struct TNetwork {
  // Terminals point to nodes of this tree. Root is declared first and is therefore destroyed after
  // the list.
  TAddress Root;
  TTerminals List;

  // The serial and the name follow from the RID, so RID 7 has serial 1007 and the name "№7". An
  // empty place leaves the terminal without an address, whatever street and home say. Tests go on
  // editing the terminal through the returned reference.
  TTerminal &Add(qint32 rid, const QString &place, const QString &street, const QString &home, bool online = true,
                 quint8 asu = 31) {
    TTerminal t;
    t.RID = rid;
    t.Serial = 1000 + rid;
    t.Status = online;
    t.Ping.Signal.FASU = asu;
    t._Object._Type = QStringLiteral("Жилой дом");
    t._Object.Name = QStringLiteral("№%1").arg(rid);
    if (!place.isEmpty())
      t.Address = Root.AddToTree(rid, QStringLiteral("обл."), place, QStringLiteral("р-н"), street, home);
    return *List.Add(&t);
  }
};

// Runs a generated script against a stand-in of the page in a JavaScript
// engine and gives what reached window.external.
QStringList RunInStandIn(const QString &script, bool geocoderFinds) {
  QJSEngine js;
  js.evaluate(QStringLiteral(
      "var calls = [];"
      "var window = {external: {"
      "  Event: function(m, c, s) { calls.push('Event|' + m + '|' + c + '|' + s); },"
      "  ObjectGeoFind: function(r, lon, lat, a, f) { calls.push('Find|' + r + '|' + a + '|' + f); }}};"
      "var Map = {markers: [], geocode: function(q, types, ok, fail) { calls.push('Q|' + q);"
      "  if (%1) ok({lat: 1, lon: 2, name: 'N'}); else fail(404, 'нет'); },"
      "  setCenter: function(at, zoom) { calls.push('C|' + at.lat + '|' + zoom); },"
      "  addMarker: function(o) { calls.push('M|' + o.hint + '|' + o.rid); }};")
                  .arg(geocoderFinds ? QStringLiteral("true") : QStringLiteral("false")));
  const QJSValue result = js.evaluate(script);
  // A script that fails to parse or throws yields a single "error: " entry, so the caller's
  // comparison fails with the reason in view.
  if (result.isError())
    return {QStringLiteral("error: ") + result.toString()};
  QStringList out;
  const QJSValue calls = js.globalObject().property(QStringLiteral("calls"));
  for (int i = 0; i < calls.property(QStringLiteral("length")).toInt(); ++i)
    out << calls.property(i).toString();
  return out;
}

} // namespace

TEST(MapScripts, QueryStripsKindWordsAndKeepsUnknowns) {
  TNetwork n;
  // The query is place, street and home; region and district stay out of it. Kind words go from
  // the place and the street, with or without a blank after the dot, while the home keeps its
  // "д.".
  struct Case {
    QString place, street, home, query;
  } cases[] = {
      {QStringLiteral("г. Екатеринбург"), QStringLiteral("ул. Мира"), QStringLiteral("д. 5"),
       QStringLiteral("Екатеринбург, Мира, д. 5")},
      {QStringLiteral("пос. Лесной"), QStringLiteral("пр-т Победы"), QStringLiteral("д. 1"),
       QStringLiteral("Лесной, Победы, д. 1")},
      {QStringLiteral("Уфа"), QStringLiteral("бульвар Культуры"), QStringLiteral("7"),
       QStringLiteral("Уфа, Культуры, 7")},
      {QStringLiteral("г.Уфа"), QStringLiteral("ул.Ленина"), QStringLiteral("2"), QStringLiteral("Уфа, Ленина, 2")},
      // A name that merely begins like a kind word stays whole.
      {QStringLiteral("Гагарин"), QStringLiteral("Улица"), QStringLiteral("3"), QStringLiteral("Гагарин, Улица, 3")},
      {QStringLiteral("*Unknown*"), QStringLiteral("*Unknown*"), QStringLiteral("*Unknown*"),
       QStringLiteral("*Unknown*, *Unknown*, *Unknown*")},
  };
  int rid = 1;
  for (const Case &c : cases) {
    const TTerminal &t = n.Add(rid++, c.place, c.street, c.home);
    EXPECT_EQ(T2GisMap::QueryAddress(t), c.query) << c.place.toStdString();
  }
  EXPECT_EQ(T2GisMap::QueryAddress(n.Add(99, QString(), QString(), QString())), QString());
}

TEST(MapScripts, IconByStateAndSignal) {
  TNetwork n;
  const QString base = T2GisMap::Root() + QStringLiteral("/SignalLevelBrowser/");
  // The state outweighs the signal: an offline terminal gets 10 even at 31, the strongest level.
  // Online, the last digit grows with the signal, from 11 at 5 to 15 at 31, and 99 counts as no
  // signal known.
  EXPECT_EQ(T2GisMap::IconUrl(&n.Add(1, QString(), {}, {}, false, 31)), base + "10") << "offline";
  EXPECT_EQ(T2GisMap::IconUrl(&n.Add(2, QString(), {}, {}, true, 99)), base + "10") << "signal unknown";
  EXPECT_EQ(T2GisMap::IconUrl(&n.Add(3, QString(), {}, {}, true, 5)), base + "11");
  EXPECT_EQ(T2GisMap::IconUrl(&n.Add(4, QString(), {}, {}, true, 31)), base + "15");
}

// Server texts cannot leave their literal, and HTML in them stays text.
TEST(MapScripts, HostileTextsStayInsideTheirLiterals) {
  // The escape \x01 ends before the "g" because that is no hexadecimal digit; a letter from a to f
  // there would be read as part of the number.
  const QString hostile = QStringLiteral("a'b\"c\\d</script><img src=x onerror=alert(1)>\u2028e\u2029f\x01g\r\nh");
  QJSEngine js;
  const QJSValue back = js.evaluate(T2GisMap::JsString(hostile));
  ASSERT_FALSE(back.isError()) << back.toString().toStdString();
  EXPECT_EQ(back.toString(), hostile);
  // The round trip above shows that the value survives; this looks at the raw form. "</" could
  // close the script element even inside a string, and a bare line break or control character does
  // not belong in a literal.
  const QString literal = T2GisMap::JsString(hostile);
  for (const char *bad : {"</", "\u2028", "\u2029", "\r", "\n", "\x01"})
    EXPECT_FALSE(literal.contains(QString::fromUtf8(bad))) << bad;

  TNetwork n;
  TTerminal &t = n.Add(7, QStringLiteral("г. X'); window.external.Event('note', 1, 'x"),
                       QStringLiteral("ул. <b onmouseover=alert(1)>"), QStringLiteral("</script>"));
  t._Object.Name = QStringLiteral("<img src=x onerror=alert(2)>");
  const QStringList calls = RunInStandIn(T2GisMap().AddTerminal(&t, 3), true);
  ASSERT_EQ(calls.size(), 4) << calls.join('\n').toStdString();
  EXPECT_TRUE(calls[0].startsWith(QStringLiteral("Q|X'); window.external.Event('note', 1, 'x, ")));
  // The order is query, found position, marker, answer. The description passed to ObjectGeoFind is
  // plain text and keeps its characters, whereas the marker's hint is shown as HTML and is
  // escaped.
  EXPECT_TRUE(calls[1].startsWith(QStringLiteral("Find|7|clientAddress — X');"))) << calls[1].toStdString();
  EXPECT_TRUE(calls[1].endsWith(QStringLiteral("; foundAddress — N|true")));
  EXPECT_FALSE(calls[2].contains(QLatin1Char('<'))) << "the hint is HTML-escaped: " << calls[2].toStdString();
  EXPECT_TRUE(calls[2].contains(QStringLiteral("&lt;img src=x onerror=alert(2)&gt;")));
  EXPECT_TRUE(calls[2].endsWith(QStringLiteral("|7")));
  // The answer carries the RID and the position given to AddTerminal. The controller counts these
  // answers to know when the drawing is complete.
  EXPECT_EQ(calls[3], QStringLiteral("Event|addmarker|7|3"));

  // Not found: the description without a found name, the alert, and the answer all the same.
  const QStringList missed = RunInStandIn(T2GisMap().AddTerminal(&t, 3), false);
  // The alert takes the place of the marker, so there are still four calls. Its text ends with the
  // query, which is what lets the controller tell whose request failed.
  ASSERT_EQ(missed.size(), 4);
  EXPECT_TRUE(missed[1].startsWith(QStringLiteral("Find|7|clientAddress — X'")) && missed[1].endsWith("|false"));
  EXPECT_TRUE(missed[2].startsWith(QStringLiteral("Event|alert|404|нет X'")));
  EXPECT_EQ(missed[3], QStringLiteral("Event|addmarker|7|3"));

  EXPECT_EQ(T2GisMap().AddTerminal(nullptr, 0), QString());
  // A TermID goes into the script bare, so only a whole number does.
  EXPECT_EQ(T2GisMap().AddAddress(QStringLiteral("Уфа"), QStringLiteral("1);alert(1"), QStringLiteral("p")), QString());
  // Blanks around the TermID are trimmed. An address has no position and its marker no rid, hence
  // the two "undefined" values.
  EXPECT_EQ(RunInStandIn(T2GisMap().AddAddress(QStringLiteral("Уфа'"), QStringLiteral(" 42 "), QStringLiteral("<p>")),
                         true),
            (QStringList{QStringLiteral("Q|Уфа'"), QStringLiteral("M|&lt;p&gt;|undefined"),
                         QStringLiteral("Event|addmarker|42|undefined")}));
  // The cache seed is an expression whatever the names hold.
  const QString seed = T2GisMap().SeedGeoCache(
      QJsonObject{{QStringLiteral("a</script>\u2028"), QJsonObject{{QStringLiteral("lon"), 1}, {QStringLiteral("lat"), 2}}}});
  EXPECT_FALSE(seed.contains(QStringLiteral("</")) || seed.contains(QChar(0x2028)));
  // The stub's seedCache does nothing, so this shows that the seed parses and can be called even
  // with such a key.
  EXPECT_FALSE(js.evaluate(QStringLiteral("var OrventMap={seedCache:function(){}};var window={OrventMap:1};") + seed).isError());
}

TEST(MapScripts, CityAndPage) {
  // The 8 is the zoom handed to setCenter, and the 2 comes back as the code of the "city set"
  // note.
  const QStringList calls = RunInStandIn(T2GisMap().FindAndSetCity(QStringLiteral("Уфа"), 8, 2), true);
  EXPECT_EQ(calls, (QStringList{QStringLiteral("Q|Уфа"), QStringLiteral("C|1|8"), QStringLiteral("Event|note|2|city set")}));
  const QString page = T2GisMap().CreateMap({QStringLiteral("http://t/{z}/{x}/{y}.png"), QStringLiteral("© x"),
                                             QStringLiteral("http://g/search')</script>")});
  EXPECT_TRUE(page.contains(QStringLiteral("<title>Карта города</title>")));
  EXPECT_TRUE(page.contains(QStringLiteral("window.external.Event('note', 0,'map created')")));
  // The page has three script elements of its own; a fourth closing tag could come only from the
  // geocoder setting.
  EXPECT_EQ(page.count(QStringLiteral("</script>")), 3) << "a setting cannot close the script";
  // "http:" alone is no failure, since the tile address may hold it. The check fails when the page
  // also names leaflet.js without the program's own root before it.
  EXPECT_FALSE(page.contains(QStringLiteral("http:")) && page.contains(QStringLiteral("leaflet.js")) &&
               !page.contains(T2GisMap::Root() + QStringLiteral("/leaflet/leaflet.js")))
      << "Leaflet comes from the program, never from the network";
}

// ---- the controller ----------------------------------------------------------

class MapController : public ::testing::Test {
protected:
  // The terminals and the time are fetched through callbacks, so a test may add terminals or move
  // the clock after this point and the controller will see it.
  void SetUp() override {
    controller.SetTerminals([this] { return &net.List; });
    controller.SetSetTerminalInTree([this](const TTerminal *t) {
      selected << t->RID;
      return true;
    });
    controller.SetClock([this] { return now; });
    controller.SetGeoCache(&cache);
    controller.SetMapComponent(&page, &progress, &log);
  }
  // Counts scripts that hold a geocoder request. The request for the home city is one of them, so
  // it adds 1 until Take empties the list.
  int AddMarkerCount() const { return static_cast<int>(page.Scripts.filter(QStringLiteral("Map.geocode(")).size()); }

  // The controller is handed pointers to the page, strip, log and cache. They are declared before
  // it and so outlive it.
  TNetwork net;
  TFakePage page;
  TFakeProgress progress;
  TFakeLog log;
  TMapGeoCache cache;
  TMapController controller;
  QList<qint32> selected;
  qint64 now = 100000;
};

TEST_F(MapController, DrawingSkipsAndCompletesWhenEveryTerminalAnswered) {
  net.Add(1, QStringLiteral("г. Уфа"), QStringLiteral("ул. Мира"), QStringLiteral("1"));
  net.Add(2, QString(), {}, {});                                                        // no address
  net.Add(3, QStringLiteral("г. Уфа"), QStringLiteral("ул. Мира"), QStringLiteral("3"));
  net.Add(4, QStringLiteral("г. Благовещенск"), QStringLiteral("ул. Мира"), QStringLiteral("4")); // excluded

  // Drawing takes two steps: "map created" makes the controller ask for the home city, and "city
  // set" starts the markers.
  controller.MapEvent("note", "0", "map created");
  ASSERT_EQ(page.Scripts.size(), 1);
  EXPECT_TRUE(page.Take()[0].startsWith(QStringLiteral("Map.geocode('Уфа', ['city']")));
  controller.MapEvent("note", "1", "city set");
  EXPECT_EQ(AddMarkerCount(), 2);
  // Positions are places in the terminal list. The terminals at 0 and 2 are drawn and those at 1
  // and 3 skipped, so the count is 2 + 1 = 3 although only two scripts were sent.
  EXPECT_EQ(controller.MapMarkersCount(), 3) << "one more than the last position drawn";
  EXPECT_EQ(progress.Max, 2);
  EXPECT_FALSE(progress.Shown);

  // The last position answers first: the view is not fitted until all have.
  page.Take();
  // The arguments are the RID and the position. The strip appears with the first answer, not when
  // the drawing starts.
  controller.MapEvent("addmarker", "3", "2");
  EXPECT_TRUE(progress.Shown);
  EXPECT_FALSE(controller.MapAddMarkersCompeted());
  EXPECT_TRUE(page.Scripts.isEmpty());
  controller.MapEvent("addmarker", "3", "2"); // repeated: not counted twice
  controller.MapEvent("addmarker", "1", "junk");
  // Two markers are awaited and one has answered. Had the repeat or the unreadable position been
  // counted, the drawing would have completed with terminal 1 still missing.
  EXPECT_EQ(progress.Position, 1);
  controller.MapEvent("addmarker", "1", "0");
  EXPECT_TRUE(controller.MapAddMarkersCompeted());
  EXPECT_EQ(page.Take(), QStringList{QStringLiteral("Map.setBounds(Map.markers.getBounds());")});
  EXPECT_EQ(log.Lines.last(), QString::fromUtf8(TMapController::kCompletedLine));
  EXPECT_FALSE(progress.Shown);
  EXPECT_EQ(progress.Showings, 1);
  // A late answer after completion does not bring the strip back.
  controller.MapEvent("addmarker", "1", "0");
  EXPECT_FALSE(progress.Shown);
}

TEST_F(MapController, NothingToDrawCompletesAtOnceAndWithoutAPageNothingRuns) {
  net.Add(1, QStringLiteral("*Unknown*"), QStringLiteral("x"), QStringLiteral("1"));
  EXPECT_TRUE(controller.MapUpdate());
  // With nothing drawn the last position stays 0, so the count is 1. No answer will ever come in
  // this case, so completion cannot wait for one.
  EXPECT_EQ(controller.MapMarkersCount(), 1);
  EXPECT_EQ(progress.Max, 0);
  EXPECT_TRUE(controller.MapAddMarkersCompeted());
  page.Loaded = false;
  page.Take();
  EXPECT_FALSE(controller.MapUpdate());
  EXPECT_TRUE(page.Scripts.isEmpty());
}

// Without the geocoder the home city is not found: the known terminals are drawn all the same.
TEST_F(MapController, UnfoundHomeCityStillDraws) {
  net.Add(1, QStringLiteral("г. Уфа"), QStringLiteral("ул. Мира"), QStringLiteral("1"));
  controller.MapEvent("alert", "0", "Геокодер недоступен: Уфа");
  // An alert matters only while the home city is being looked up, and the page has not been asked
  // for it yet.
  EXPECT_EQ(AddMarkerCount(), 0) << "not after a city request";
  controller.MapEvent("note", "0", "map created");
  controller.MapEvent("alert", "0", "Геокодер недоступен: Пермь");
  EXPECT_EQ(AddMarkerCount(), 1) << "the city request only: another place's alert draws nothing";
  controller.MapEvent("alert", "0", "Геокодер недоступен: Уфа");
  // The two are the city request and the one terminal. The failed lookup is then over, so the same
  // alert once more starts no further drawing.
  EXPECT_EQ(AddMarkerCount(), 2);
  controller.MapEvent("alert", "0", "Геокодер недоступен: Уфа");
  EXPECT_EQ(AddMarkerCount(), 2);
}

TEST_F(MapController, RedrawRequestsAreRateLimited) {
  net.Add(1, QStringLiteral("г. Уфа"), QStringLiteral("ул. Мира"), QStringLiteral("1"));
  controller.MapEvent("note", "1", "city set");
  // The clock stands still across these notes, so the first one draws and the others fall within
  // the gap. There is one terminal, hence one request per drawing.
  controller.MapEvent("note", "1", "city set");
  controller.MapEvent("note", "2", "city set");
  EXPECT_EQ(AddMarkerCount(), 1);
  // Moving by exactly the gap is enough, so the limit itself already allows a new drawing.
  now += TMapController::kRedrawGapMs;
  controller.MapEvent("note", "1", "city set");
  EXPECT_EQ(AddMarkerCount(), 2);
  controller.MapEvent("note", "x", "y"); // not a number: only logged
  EXPECT_EQ(log.Lines.last(), QStringLiteral("note: x, y"));
}

TEST_F(MapController, FoundAnswersAreCachedAndSeedTheNextDrawing) {
  net.Add(5, QStringLiteral("г. Уфа"), QStringLiteral("ул. Мира"), QStringLiteral("1"));
  // The drawing has to come first, because answers are kept only for terminals that were drawn;
  // 777 was not.
  controller.MapUpdate();
  // The page gives longitude before latitude. The cached name is the part after "foundAddress — ",
  // and the key is the query text, the same one QueryAddress builds for the terminal.
  controller.MapGeoFind("5", "55.5", "54.25", QStringLiteral("clientAddress — Уфа, Мира, 1; foundAddress — Мира 1, Уфа"),
                        true);
  controller.MapGeoFind("15", "0", "0", "D", false);
  EXPECT_EQ(log.Lines.last(), QStringLiteral("not found: 15, D [lon 0, lat 0]"));
  controller.MapGeoFind("777", "1", "1", "x", true); // not drawn: not kept
  ASSERT_EQ(cache.Count(), 1);
  const TMapGeoPoint *p = cache.Find(QStringLiteral("Уфа, Мира, 1"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name, QStringLiteral("Мира 1, Уфа"));
  // Emptying the list makes index 0 below the first script of the second drawing, which is where
  // the seed with the cached point is expected.
  page.Take();
  now += TMapController::kRedrawGapMs;
  controller.MapUpdate();
  ASSERT_FALSE(page.Scripts.isEmpty());
  EXPECT_TRUE(page.Scripts[0].contains(QStringLiteral("\"Уфа, Мира, 1\":{\"lat\":54.25,\"lon\":55.5")))
      << page.Scripts[0].toStdString();

  // The file keeps them across openings; a damaged file is an empty cache.
  TTempDir dir;
  TMapGeoCache saved(dir.Path() + QStringLiteral("g.json"));
  saved.Store(QStringLiteral("q"), TMapGeoPoint{1.5, 2.5, QStringLiteral("n")});
  ASSERT_TRUE(saved.Save());
  // A second object reads the same path, so the point found can only have come from the file. Lat
  // is the second value of the point, hence 2.5.
  TMapGeoCache loaded(dir.Path() + QStringLiteral("g.json"));
  ASSERT_TRUE(loaded.Load());
  ASSERT_NE(loaded.Find(QStringLiteral("q")), nullptr);
  EXPECT_EQ(loaded.Find(QStringLiteral("q"))->Lat, 2.5);
  QFile bad(dir.Path() + QStringLiteral("bad.json"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{not json");
  bad.close();
  TMapGeoCache damaged(bad.fileName());
  EXPECT_FALSE(damaged.Load());
  EXPECT_EQ(damaged.Count(), 0);
}

TEST_F(MapController, BalloonEscapesServerTextsAndClickSelects) {
  // The terminal is offline with an unknown signal, and tags are placed in the street, firmware,
  // error text and meter serial, so each of these reaches the balloon by its own route.
  TTerminal &t = net.Add(12, QStringLiteral("г. Уфа"), QStringLiteral("ул. <i>"), QStringLiteral("1"), false, 99);
  t.Firmware = QStringLiteral("<script>alert(1)</script>");
  t.Errors = true;
  t.ErrorText = QStringLiteral("\"><img src=x onerror=alert(1)>");
  t.Model = {QStringLiteral("ТСД"), QStringLiteral("3")};
  TDevice d = records::Meter(100, 1, dvgHeatMeter, QStringLiteral("<b>77</b>"), 4);
  d.ErrorText = QStringLiteral("Норма");
  t.Devices.push_back(d);

  const QString html = controller.MapGetTerminalInfo(QStringLiteral("12"));
  EXPECT_FALSE(html.contains(QStringLiteral("<script")));
  EXPECT_FALSE(html.contains(QStringLiteral("<img src=x")));
  EXPECT_FALSE(html.contains(QStringLiteral("<i>")));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;")));
  EXPECT_TRUE(html.contains(QStringLiteral("<font color=\"red\">Не в сети</font>")));
  EXPECT_TRUE(html.contains(QStringLiteral("последний сеанс:</font></b> Нет данных<br>")));
  // 99 is not converted to a level in dBm: it is shown as it stands in both units, with the icon
  // for level 0.
  EXPECT_TRUE(html.contains(QStringLiteral("/SignalLevelClient/0\"/> (99 дБм, 99 asu)")));
  EXPECT_TRUE(html.contains(QStringLiteral("Подключено приборов:</font></b> 1<li>")));
  EXPECT_TRUE(html.contains(QStringLiteral(", №&lt;b&gt;77&lt;/b&gt;, сет. №4, Статус: Норма</li>")));
  // The button sends its own caption as the event text, and the click handler below acts on
  // exactly that caption. Changing one without the other would stop the button from selecting the
  // terminal.
  EXPECT_TRUE(html.endsWith(QStringLiteral(
      "<input align=\"center\" type=\"submit\" value=\"Перейти к отчету\" onclick=\"window.external.Event('click', 12, value);\">")));
  // Unknown or bad RIDs: an empty balloon, never a crash.
  for (const char *rid : {"13", "", "12); alert(1", "abc"})
    EXPECT_EQ(controller.MapGetTerminalInfo(QString::fromUtf8(rid)), QString()) << rid;

  // A click with another text is only logged; selecting takes the caption, a numeric RID and a
  // terminal in the list.
  controller.MapEvent("click", "12", "другое");
  EXPECT_TRUE(selected.isEmpty());
  EXPECT_EQ(log.Lines.last(), QStringLiteral("click: 12, другое"));
  controller.MapEvent("click", "13", "Перейти к отчету"); // not in the list
  controller.MapEvent("click", "x", "Перейти к отчету");
  EXPECT_TRUE(selected.isEmpty());
  controller.MapEvent("click", "12", "Перейти к отчету");
  EXPECT_EQ(selected, QList<qint32>{12});
  controller.MapEvent("alert", "404", "x Уфа"); // no city asked for: dropped
  EXPECT_EQ(log.Lines.last(), QStringLiteral("click: 12, Перейти к отчету"));
}

TEST_F(MapController, AddressFileLinesAndDrawing) {
  // The first field is skipped, the second is the phone and the third the TermID. The fourth is
  // joined by ", " to everything after it, so later semicolons stay in the text: "d" and "e;f"
  // give "d, e;f".
  EXPECT_EQ(TMapController::ParseAddressLine(QStringLiteral("a;b;c;d;e;f")),
            (TMapAddress{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d, e;f")}));
  EXPECT_EQ(TMapController::ParseAddressLine(QStringLiteral("a;b")),
            (TMapAddress{QString(), QString(), QStringLiteral(", ")}))
      << "a field without a following separator is empty";
  // Windows-1251 is read as well as UTF-8; every line counts, the first too.
  const QList<TMapAddress> ansi = TMapController::ParseAddressCsv(QByteArray("x;\xf2\xe5\xeb;5;\xd3\xf4\xe0;\r\n"));
  // The bytes after the first semicolon are not valid UTF-8, so the text is taken as Windows-1251.
  // The closing line break does not count as a second line.
  ASSERT_EQ(ansi.size(), 1);
  EXPECT_EQ(ansi[0].Phone, QStringLiteral("тел"));
  EXPECT_EQ(ansi[0].Value, QStringLiteral("Уфа, "));

  TTempDir dir;
  const QString path = dir.Path() + QStringLiteral("address.csv");
  controller.SetAddressFile(path);
  EXPECT_FALSE(controller.MapShowAddress()) << "no file";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The semicolon inside the second line's TermID splits it, leaving "1)" as the third field. That
  // is no whole number, so the line draws nothing and is logged by its number.
  file.write("1;+7 900;42;Уфа;Мира 1\n2;+7 901;1);alert(1;Уфа;Мира 2\n");
  file.close();
  page.Take();
  EXPECT_TRUE(controller.MapShowAddress());
  ASSERT_EQ(page.Scripts.size(), 2) << page.Scripts.join('\n').toStdString();
  EXPECT_EQ(page.Scripts[0], QStringLiteral("Map.markers.removeAll();"));
  EXPECT_TRUE(page.Scripts[1].contains(QStringLiteral("window.external.Event('addmarker', 42);")));
  EXPECT_TRUE(log.Lines.last().contains(QStringLiteral("строка 2")));
}

// The map's settings live in client.xml; absent ones keep the defaults.
TEST(MapOptions, KeptInTheOptionsFile) {
  TTempDir dir;
  const QString path = dir.Path() + QStringLiteral("client.xml");
  TClientOptions written;
  EXPECT_EQ(written.Map().HomeCity, QStringLiteral("Уфа"));
  EXPECT_EQ(written.Map().ExcludedSettlements.size(), 3);
  // These values differ from the defaults, so a setting lost on saving or loading would make the
  // comparison below fail.
  written.Map().GeocoderUrl = QStringLiteral("http://127.0.0.1:9/search");
  written.Map().ExcludedSettlements = {QStringLiteral("г. А"), QStringLiteral("пос. Б")};
  written.Map().HomeScale = 11;
  ASSERT_TRUE(written.Save(path));
  TClientOptions read;
  ASSERT_TRUE(read.Load(path));
  EXPECT_EQ(read.Map(), written.Map());

  QFile partial(dir.Path() + QStringLiteral("partial.xml"));
  ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
  // Only HomeCity is given, so the tile address has to come from the defaults rather than end up
  // empty.
  partial.write("<?xml version=\"1.0\"?><Client Version=\"3.0\"><Map HomeCity=\"Пермь\"/></Client>");
  partial.close();
  TClientOptions some;
  ASSERT_TRUE(some.Load(partial.fileName()));
  EXPECT_EQ(some.Map().HomeCity, QStringLiteral("Пермь"));
  EXPECT_EQ(some.Map().TileUrl, TClientOptions::DefaultMap().TileUrl);
}
