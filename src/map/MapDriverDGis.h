#pragma once
// The texts the workstation hands to the map page: the page itself and the
// one-line scripts that centre the map on a city, put markers for terminals
// and addresses, fit the view, clear and zoom. The page draws with Leaflet
// (installed with the system) through our own page script, which offers the
// map object `Map` these scripts use. Nothing here touches a browser.
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct TTerminal;

// Where the page finds its tiles and its geocoder.
struct TMapPageSettings {
  // Leaflet's template, e.g. "https://tile.openstreetmap.org/{z}/{x}/{y}.png".
  QString TileUrl;
  // HTML shown in the corner of the map (the tile server's terms ask for it).
  QString TileAttribution;
  // A Nominatim-compatible search address, e.g. "https://nominatim.openstreetmap.org/search".
  QString GeocoderUrl;
};

class T2GisMap {
public:
  // The page and its pictures are served under this root (a scheme of the
  // program's own, never the network).
  static QString Root();
  static QString PageUrl();

  // The page's text with its settings.
  QString CreateMap(const TMapPageSettings &settings) const;
  QString FindAndSetCity(const QString &city, int scale, int nextCommand) const;
  // Empty for no terminal.
  QString AddTerminal(const TTerminal *terminal, int index) const;
  // Empty when TermID is not a whole number: it goes into the script bare.
  QString AddAddress(const QString &address, const QString &termID, const QString &phone) const;
  QString SetMarkersBounds() const;
  QString ClearMarkers() const;
  QString ZoomIn() const;
  QString ZoomOut() const;
  // Known answers of the geocoder by query (objects {lon, lat, name}): the
  // page draws them at once, without asking the geocoder.
  QString SeedGeoCache(const QJsonObject &answers) const;

  // What the geocoder is asked for a terminal: the settlement and the street
  // with their kind words ("г.", "ул.", ...) removed; empty without an address.
  static QString QueryAddress(const TTerminal &terminal);
  // A place name without its leading kind word ("г. Уфа" -> "Уфа").
  static QString StripPlacePrefix(const QString &text);
  // The marker picture of a terminal by its state and signal.
  static QString IconUrl(const TTerminal *terminal);
  // The text as a JavaScript string literal in apostrophes: quotes,
  // backslashes, line and paragraph separators, control characters and
  // "</" cannot end the literal or the script.
  static QString JsString(const QString &text);
  // The text for an HTML context (no markup survives).
  static QString Html(const QString &text);
  // The settlement of a terminal's address (two levels above the leaf), or null.
  static const struct TAddress *Settlement(const TTerminal &terminal);
};
