/*
 * Carries calls from the map page to the program and feeds the page its files. The scheme is
 * registered at startup; later each request passes through requestStarted to Content, which
 * answers from the stored page text, built-in resources or the Leaflet folder. Calls from the page
 * arrive in TIEExternal, which forwards them to whatever handlers are set and gives a neutral
 * answer when there are none. TMapPage keeps the browser on the map page or the blank one.
 */
#include "ui/MapBridge.h"

#ifdef ORVENT_WITH_WEBENGINE
#include "core/Guarded.h"
#include "core/SelfRegister.h"
#include "map/MapDriverDGis.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

// A function outside any class or namespace, because Q_INIT_RESOURCE declares an external function
// and would not link from within a namespace.
static void InitMapResources() { Q_INIT_RESOURCE(map); }

// The engine learns the scheme before the application object is made.
ORVENT_AT_STARTUP(TMapSchemeHandler::RegisterScheme())

// ---- the bridge --------------------------------------------------------------

// An error inside a handler must not reach the page's engine: it is dropped
// and the page gets an empty answer.
QString TIEExternal::GetTerminalInfo(const QString &rid) {
  return Neutral(QString(), [&] { return FGetTerminalInfoEvent ? FGetTerminalInfoEvent(rid) : QString(); });
}

QString TIEExternal::GetTerminalSignal(const QString &rid) {
  return Neutral(QString(), [&] { return FGetTerminalSignalEvent ? FGetTerminalSignalEvent(rid) : QString(); });
}

void TIEExternal::ObjectGeoPoint(const QString &longitude, const QString &latitude) {
  // The comma turns a handler that returns nothing into the bool that Neutral passes back. The
  // test before it matters: calling an empty std::function throws.
  Neutral(false, [&] { return FObjectGeoPointEvent && (FObjectGeoPointEvent(longitude, latitude), true); });
}

void TIEExternal::ObjectGeoFind(const QString &rid, const QString &longitude, const QString &latitude,
                                const QString &address, bool finded) {
  Neutral(false, [&] {
    return FObjectGeoFindEvent && (FObjectGeoFindEvent(rid, longitude, latitude, address, finded), true);
  });
}

void TIEExternal::Event(const QString &method, const QString &code, const QString &message) {
  Neutral(false, [&] { return FEvent && (FEvent(method, code, message), true); });
}

// Afterwards the object may stay on the channel: its methods still answer, with an empty string or
// with nothing done.
void TIEExternal::ClearEvents() {
  FGetTerminalInfoEvent = nullptr;
  FGetTerminalSignalEvent = nullptr;
  FObjectGeoPointEvent = nullptr;
  FObjectGeoFindEvent = nullptr;
  FEvent = nullptr;
}

// ---- the scheme ----------------------------------------------------------------

QByteArray TMapSchemeHandler::SchemeName() { return QByteArrayLiteral("orventmap"); }

void TMapSchemeHandler::RegisterScheme() {
  // An unknown name yields a scheme with an empty name, so equality means it is registered already
  // and a second call does nothing.
  if (QWebEngineUrlScheme::schemeByName(SchemeName()).name() == SchemeName())
    return;
  QWebEngineUrlScheme scheme(SchemeName());
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // A secure context: the page may ask a geocoder on this machine over http
  // and remote ones over https.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QString TMapSchemeHandler::LeafletDir() {
  const QString dir = qEnvironmentVariable("ORVENT_LEAFLET_DIR");
  return dir.isEmpty() ? QStringLiteral("/usr/share/javascript/leaflet") : dir;
}

TMapSchemeHandler::TMapSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent) { InitMapResources(); }

// The two output values count only when the result is true; a path is matched against a fixed set
// of forms, and what fits none of them is refused.
bool TMapSchemeHandler::Content(const QString &path, QByteArray &content, QByteArray &type) const {
  const auto resource = [&](const QString &name, const char *mime) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
      return false;
    content = file.readAll();
    type = mime;
    return true;
  };
  if (path == QLatin1String("/map.html")) {
    content = FPage;
    type = "text/html; charset=utf-8";
    return !FPage.isEmpty();
  }
  if (path == QLatin1String("/map/orvent-map.js"))
    return resource(QStringLiteral(":/map/orvent-map.js"), "text/javascript; charset=utf-8");
  static const QRegularExpression marker(QStringLiteral("^/SignalLevelBrowser/1[0-5]$"));
  // /SignalLevelBrowser/12 becomes :/map/SignalLevelBrowser/12, while 16 does not match and falls
  // through.
  if (marker.match(path).hasMatch())
    return resource(QStringLiteral(":/map") + path, "image/svg+xml");
  static const QRegularExpression signal(QStringLiteral("^/SignalLevelClient/([0-5])$"));
  if (const auto m = signal.match(path); m.hasMatch())
    return resource(QStringLiteral(":/icons/signal%1.svg").arg(m.captured(1)), "image/svg+xml");
  static const QStringList operators = {QStringLiteral("None"), QStringLiteral("MTS"), QStringLiteral("Megafon"),
                                        QStringLiteral("Beeline")};
  if (path.startsWith(QLatin1String("/Operator/"))) {
    // The ten characters of "/Operator/" are cut off and the position in the list is the icon's
    // number, so /Operator/None gives operator0.svg. Reordering the list would change the
    // pictures.
    const qsizetype i = operators.indexOf(path.mid(10));
    return i >= 0 && resource(QStringLiteral(":/icons/operator%1.svg").arg(i), "image/svg+xml");
  }
  // Leaflet's own files only: plain names, nothing outside its folder.
  static const QRegularExpression leaflet(QStringLiteral("^/leaflet/((?:images/)?[A-Za-z0-9_-]+(?:\\.[A-Za-z0-9]+)+)$"));
  // images/a.png fits, but a name starting with a dot or holding a further folder does not, so
  // "../" cannot lead out of the folder. A type other than css, js or png is refused below.
  if (const auto m = leaflet.match(path); m.hasMatch()) {
    const QString name = m.captured(1);
    const char *mime = name.endsWith(QLatin1String(".css"))  ? "text/css; charset=utf-8"
                       : name.endsWith(QLatin1String(".js")) ? "text/javascript; charset=utf-8"
                       : name.endsWith(QLatin1String(".png")) ? "image/png"
                                                              : nullptr;
    return mime && resource(QDir(LeafletDir()).filePath(name), mime);
  }
  return false;
}

void TMapSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job) {
  const QUrl url = job->requestUrl();
  QByteArray content, type;
  if (job->requestMethod() != "GET" || url.host() != QLatin1String("app") ||
      !Content(url.path(), content, type)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The engine reads the buffer after this function has returned, so it belongs to the job and
  // goes with it.
  auto *buffer = new QBuffer(job);
  buffer->setData(content);
  job->reply(type, buffer);
}

// ---- the page ----------------------------------------------------------------

bool TMapPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool) {
  // Loads the form starts with setUrl come through here too, so a new address used there must be
  // allowed here.
  if (url == QUrl(T2GisMap::PageUrl()) || url == QUrl(QStringLiteral("about:blank")))
    return true;
  ++FRefused;
  emit NavigationRefused(url);
  return false;
}
#endif
