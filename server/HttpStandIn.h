#pragma once
// The demo server's stand-in for the map's web services, so that the map
// works offline: a geocoder answering as Nominatim's search does
// (GET /search?q=...&format=json: a JSON list of places with lat, lon and
// display_name) for the cities of the generated network and any street in
// them, with fixed coordinates around each city's real centre; and plain
// map tiles (GET /tiles/Z/X/Y.png).
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

class THttpStandIn : public QObject {
  Q_OBJECT
public:
  explicit THttpStandIn(QObject *parent = nullptr);
  ~THttpStandIn() override;

  // Port 0 picks a free one; false with the reason in `error`.
  bool Listen(const QHostAddress &address, quint16 port, QString &error);
  quint16 Port() const;

  // The JSON answer to a search for `query` (an empty list when unknown).
  static QByteArray Search(const QString &query);
  // The picture every tile shows.
  static const QByteArray &Tile();
  // The whole HTTP answer to one request head ("GET /path HTTP/1.1\r\n...").
  static QByteArray Answer(const QByteArray &head);

private:
  void Accept();
  void Read(QTcpSocket *socket);

  QTcpServer *FServer = nullptr;
};
