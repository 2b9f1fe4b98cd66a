#pragma once
// The bridge between the map page and the workstation: the object the page
// reaches as window.external (exactly five methods over the web channel),
// the program's own scheme that serves the page, Leaflet and the pictures,
// and the page that stays where it was put.
#ifdef ORVENT_WITH_WEBENGINE
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

// Published on the channel as "orventExternal"; it has no other public
// method, property or slot the page could reach.
class TIEExternal : public QObject {
  Q_OBJECT
public:
  using TGetTerminalEvent = std::function<QString(const QString &rid)>;
  using TObjectGeoPointEvent = std::function<void(const QString &lon, const QString &lat)>;
  using TObjectGeoFindEvent =
      std::function<void(const QString &rid, const QString &lon, const QString &lat, const QString &address, bool)>;
  using TEvent = std::function<void(const QString &method, const QString &code, const QString &message)>;

  explicit TIEExternal(QObject *parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE QString GetTerminalInfo(const QString &rid);
  Q_INVOKABLE QString GetTerminalSignal(const QString &rid);
  Q_INVOKABLE void ObjectGeoPoint(const QString &longitude, const QString &latitude);
  Q_INVOKABLE void ObjectGeoFind(const QString &rid, const QString &longitude, const QString &latitude,
                                 const QString &address, bool finded);
  Q_INVOKABLE void Event(const QString &method, const QString &code, const QString &message);

  void SetGetTerminalInfoEvent(TGetTerminalEvent e) { FGetTerminalInfoEvent = std::move(e); }
  void SetGetTerminalSignalEvent(TGetTerminalEvent e) { FGetTerminalSignalEvent = std::move(e); }
  void SetObjectGeoPointEvent(TObjectGeoPointEvent e) { FObjectGeoPointEvent = std::move(e); }
  void SetObjectGeoFindEvent(TObjectGeoFindEvent e) { FObjectGeoFindEvent = std::move(e); }
  void Set_Event(TEvent e) { FEvent = std::move(e); }
  void ClearEvents();

private:
  TGetTerminalEvent FGetTerminalInfoEvent;
  TGetTerminalEvent FGetTerminalSignalEvent;
  TObjectGeoPointEvent FObjectGeoPointEvent;
  TObjectGeoFindEvent FObjectGeoFindEvent;
  TEvent FEvent;
};

// Serves orventmap://app/...: the page, Leaflet from the system's files,
// our page script and the pictures of markers and balloons.
class TMapSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
public:
  static QByteArray SchemeName();
  // Called before the application object exists (the scheme must be known
  // to the browser engine from the start).
  static void RegisterScheme();
  // Where Leaflet is installed; ORVENT_LEAFLET_DIR overrides it.
  static QString LeafletDir();

  explicit TMapSchemeHandler(QObject *parent = nullptr);
  void SetPage(const QString &html) { FPage = html.toUtf8(); }
  void requestStarted(QWebEngineUrlRequestJob *job) override;

  // The content and type for a path, or false when there is none.
  bool Content(const QString &path, QByteArray &content, QByteArray &type) const;

private:
  QByteArray FPage;
};

// A page that stays the map: every navigation but the map page's own (and
// the blank page it is closed with) is refused, no window is opened, and
// script dialogs stay silent.
class TMapPage : public QWebEnginePage {
  Q_OBJECT
public:
  using QWebEnginePage::QWebEnginePage;
  int RefusedNavigations() const { return FRefused; }

signals:
  void NavigationRefused(const QUrl &url);

protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
  void javaScriptAlert(const QUrl &, const QString &) override {}
  bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
  bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
  int FRefused = 0;
};
#endif
