/*
 * Builds, as plain strings, the HTML of the map page and the JavaScript statements later run
 * inside it. The methods keep no state: they take values, escape them and return text, so they can
 * be called in any order, while the scripts themselves need the page's `Map` object. Free text
 * goes through JsString, and marker hints go through Html before that. The scripts answer through
 * window.external: Event carries notes, alerts and drawn markers, and ObjectGeoFind carries the
 * result of geocoding a terminal.
 */
#include "map/MapDriverDGis.h"

#include "core/Types.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Both placeholders are compared with the whole value in QueryAddress; a match goes to the
// geocoder unchanged instead of through StripPlacePrefix.
const QString kUnknownPlace = QStringLiteral("*Unknown*");
const QString kUnknownStreet = QStringLiteral("*Unknown*, *Unknown*");

QString Number(qint64 n) { return QString::number(n); }

} // namespace

QString T2GisMap::Root() { return QStringLiteral("orventmap://app"); }

QString T2GisMap::PageUrl() { return Root() + QStringLiteral("/map.html"); }

// Goes through the UTF-16 units once, so a backslash added by an escape is never escaped again,
// and surrogate pairs are copied through unit by unit. For example, it's becomes 'it\'s' with the
// outer apostrophes included.
QString T2GisMap::JsString(const QString &text) {
  QString out;
  // The 2 covers the enclosing apostrophes; escapes make the string grow beyond this.
  out.reserve(text.size() + 2);
  out += QLatin1Char('\'');
  for (QChar c : text) {
    const char16_t u = c.unicode();
    switch (u) {
    case '\\': out += QStringLiteral("\\\\"); break;
    case '\'': out += QStringLiteral("\\'"); break;
    case '"': out += QStringLiteral("\\\""); break;
    case '\n': out += QStringLiteral("\\n"); break;
    case '\r': out += QStringLiteral("\\r"); break;
    case '\t': out += QStringLiteral("\\t"); break;
    // "</script>" and "<!--" cannot close or open anything inside a page.
    case '<': out += QStringLiteral("\\x3C"); break;
    case '>': out += QStringLiteral("\\x3E"); break;
    default:
      if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
        out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
      else
        out += c;
    }
  }
  out += QLatin1Char('\'');
  return out;
}

QString T2GisMap::Html(const QString &text) {
  // toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards, because doing it first
  // would turn the & of &#39; into &amp;.
  return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

const TAddress *T2GisMap::Settlement(const TTerminal &terminal) {
  // terminal.Address is the leaf of the address tree. A missing leaf, parent or grandparent gives
  // null, which callers must check.
  const TAddress *parent = terminal.Address ? terminal.Address->FParent : nullptr;
  return parent ? parent->FParent : nullptr;
}

// The pattern is anchored at the start, so one kind word goes and a second one stays: "ул. пр.
// Мира" gives "пр. Мира". Case does not matter. An abbreviation without its dot, as in "г Уфа", is
// left as it is.
QString T2GisMap::StripPlacePrefix(const QString &text) {
  // Abbreviations end with a dot; whole words are followed by a space.
  static const QRegularExpression prefix(
      QStringLiteral("^\\s*(?:(?:г|гор|пос|п|пгт|рп|с|д|дер|ст|х|мкр|ул|пр|пр-т|просп|пер|б-р|бул|ш|наб|пл|туп)\\.\\s*"
                     "|(?:пр-т|б-р|пгт|рп|проезд|бульвар|проспект|переулок|улица|шоссе|площадь|микрорайон|тракт|"
                     "поселок|посёлок|село|деревня|город)\\s+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  QString out = text;
  out.remove(prefix);
  return out.trimmed();
}

// A settlement "г. Уфа" with the leaf value "ул. Ленина, 5" gives "Уфа, Ленина, 5". Without a
// settlement the text starts with the comma: ", Ленина, 5".
QString T2GisMap::QueryAddress(const TTerminal &terminal) {
  if (!terminal.Address)
    return QString();
  const TAddress *settlement = Settlement(terminal);
  QString s = settlement ? settlement->Value : QString();
  if (s != kUnknownPlace)
    s = StripPlacePrefix(s);
  QString a = terminal.Address->Value;
  if (a != kUnknownStreet)
    a = StripPlacePrefix(a);
  return s + QStringLiteral(", ") + a;
}

// Levels are matched exactly: 20 gives ".../SignalLevelBrowser/13", while a value in between, such
// as 17, falls back to picture 10. No terminal and a zero Status give picture 10 too.
QString T2GisMap::IconUrl(const TTerminal *terminal) {
  int picture = 10;
  if (terminal && terminal->Status) {
    switch (terminal->Ping.Signal.Level()) {
    case 10: picture = 11; break;
    case 15: picture = 12; break;
    case 20: picture = 13; break;
    case 25: picture = 14; break;
    case 31: picture = 15; break;
    default: picture = 10;
    }
  }
  return Root() + QStringLiteral("/SignalLevelBrowser/") + Number(picture);
}

QString T2GisMap::CreateMap(const TMapPageSettings &settings) const {
  const QString root = Root();
  // `Map` stays undefined until the autoload callback has run, and the note with code 0 is sent
  // right after that. The three settings are filled in by a single arg() call, so a "%2" inside a
  // tile address is not taken for a place to fill.
  const QStringList lines = {
      QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\""),
      QStringLiteral("\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"),
      QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" style=\"overflow-x: hidden; overflow-y: hidden\">"),
      QStringLiteral("<head>"),
      QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"),
      QStringLiteral("<title>Карта города</title>"),
      QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1/leaflet/leaflet.css\"/>").arg(root),
      QStringLiteral("<script type=\"text/javascript\" src=\"%1/leaflet/leaflet.js\"></script>").arg(root),
      QStringLiteral("<script type=\"text/javascript\" src=\"%1/map/orvent-map.js\"></script>").arg(root),
      QStringLiteral("<script type=\"text/javascript\">"),
      QStringLiteral("var Map;OrventMap.autoload(function() {Map = OrventMap.create('MapId', {tiles: %1, "
                     "attribution: %2, geocoder: %3});window.external.Event('note', 0,'map created');});</script>")
          .arg(JsString(settings.TileUrl), JsString(settings.TileAttribution), JsString(settings.GeocoderUrl)),
      QStringLiteral("</head>"),
      QStringLiteral("<body align=\"center\" style=\"height:100%; padding:0px; margin:0px;\">"),
      QStringLiteral("<div id=\"MapId\" style=\"position:fixed; width:100%; height:100%\"></div>"),
      QStringLiteral("</body>"),
      QStringLiteral("</html>"),
  };
  return lines.join(QStringLiteral("\r\n"));
}

// nextCommand comes back as the code of the 'note' event once the map is centred, which lets the
// receiver choose its next step. If the city is not found, an 'alert' with the city's name comes
// instead and no note follows.
QString T2GisMap::FindAndSetCity(const QString &city, int scale, int nextCommand) const {
  const QString c = JsString(city);
  return QStringLiteral("Map.geocode(") + c + QStringLiteral(", ['city'], function(found) {") +
         QStringLiteral("Map.setCenter(found, ") + Number(scale) + QStringLiteral(");") +
         QStringLiteral("window.external.Event('note', ") + Number(nextCommand) + QStringLiteral(",'city set');") +
         QStringLiteral("}, function(code, message) {") +
         QStringLiteral("window.external.Event('alert', code, message+' '+") + c + QStringLiteral(");") +
         QStringLiteral("});");
}

// Makes one geocode call with two callbacks. Success reports the coordinates, draws the marker and
// sends 'addmarker'; failure reports zero coordinates with false, sends an alert and then the same
// 'addmarker'. Either way one 'addmarker' ends the request, so the receiver can count answers.
QString T2GisMap::AddTerminal(const TTerminal *terminal, int index) const {
  if (!terminal)
    return QString();
  const TTerminal &t = *terminal;
  const QString q = QueryAddress(t);
  const TAddress *settlement = Settlement(t);
  // The hint keeps the full address values with their kind words, unlike the query. A missing
  // settlement or address leaves its place between the brackets empty.
  const QString hint = t._Object._Type + QLatin1Char(' ') + t._Object.Name + QStringLiteral(" (") +
                       (settlement ? settlement->Value : QString()) + QStringLiteral(", ") +
                       (t.Address ? t.Address->Value : QString()) + QStringLiteral(") [№") + Number(t.Serial) +
                       QLatin1Char(']');
  const QString r = Number(t.RID);
  const QString i = Number(index);
  const QString addMarker = QStringLiteral("window.external.Event('addmarker', ") + r + QStringLiteral(", ") + i +
                            QStringLiteral(");");
  // found.name is joined on while the script runs in the page, so it needs no escaping here. The
  // hint is escaped for HTML first and for JavaScript last, because the page undoes these layers
  // in the opposite order.
  return QStringLiteral("Map.geocode(") + JsString(q) + QStringLiteral(", ['city', 'settlement', 'house'], ") +
         QStringLiteral("function(found) {") +
         QStringLiteral("window.external.ObjectGeoFind('") + r + QStringLiteral("', found.lon, found.lat, ") +
         JsString(QStringLiteral("clientAddress — ") + q + QStringLiteral("; foundAddress — ")) +
         QStringLiteral("+found.name, true);") +
         QStringLiteral("Map.addMarker({at: found, icon: ") + JsString(IconUrl(terminal)) +
         QStringLiteral(", hint: ") + JsString(Html(hint)) + QStringLiteral(", rid: '") + r +
         QStringLiteral("', header: '<b><center>Информация об узле учета</center></b>'});") + addMarker +
         QStringLiteral("}, function(code, message) {") +
         QStringLiteral("window.external.ObjectGeoFind('") + r + QStringLiteral("', 0, 0, ") +
         JsString(QStringLiteral("clientAddress — ") + q) + QStringLiteral(", false);") +
         QStringLiteral("window.external.Event('alert', code, message+' '+") + JsString(q) + QStringLiteral(");") +
         addMarker + QStringLiteral("});");
}

QString T2GisMap::AddAddress(const QString &address, const QString &termID, const QString &phone) const {
  bool ok = false;
  // The number is written back from its parsed value, so " 0042 " goes into the script as 42, and
  // "42a" yields no script at all.
  const qint64 id = termID.trimmed().toLongLong(&ok);
  if (!ok)
    return QString();
  return QStringLiteral("Map.geocode(") + JsString(address) + QStringLiteral(", ['city', 'settlement', 'house'], ") +
         QStringLiteral("function(found) {") + QStringLiteral("Map.addMarker({at: found, icon: ") +
         JsString(Root() + QStringLiteral("/SignalLevelBrowser/10")) + QStringLiteral(", hint: ") +
         JsString(Html(phone)) + QStringLiteral("});") + QStringLiteral("window.external.Event('addmarker', ") +
         Number(id) + QStringLiteral(");") + QStringLiteral("}, function(code, message) {") + QStringLiteral("});");
}

QString T2GisMap::SetMarkersBounds() const { return QStringLiteral("Map.setBounds(Map.markers.getBounds());"); }

QString T2GisMap::ClearMarkers() const { return QStringLiteral("Map.markers.removeAll();"); }

QString T2GisMap::ZoomIn() const {
  // The page declares Map with var, so before the map is created this test reads undefined and the
  // script does nothing.
  return QStringLiteral("if (Map) {if (Map.getMaxZoom()>Map.getZoom())Map.zoomIn()}");
}

QString T2GisMap::ZoomOut() const {
  return QStringLiteral("if (Map) {if (Map.getMinZoom()<Map.getZoom())Map.zoomOut()}");
}

QString T2GisMap::SeedGeoCache(const QJsonObject &answers) const {
  // JSON is a JavaScript expression; the separators and "<" are escaped so
  // that no text can end it early.
  QString json = QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact));
  json.replace(QChar(0x2028), QStringLiteral("\\u2028"))
      .replace(QChar(0x2029), QStringLiteral("\\u2029"))
      .replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
  // Asking for a property of window gives undefined when the page script has not loaded, where the
  // bare name would raise an error.
  return QStringLiteral("if (window.OrventMap) OrventMap.seedCache(") + json + QStringLiteral(");");
}
