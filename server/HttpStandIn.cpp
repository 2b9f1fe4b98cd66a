/*
 * Answers the map's HTTP requests locally from a fixed table of city centres and one drawn
 * picture. Accept hooks up each new socket, Read gathers bytes until the blank line that ends a
 * request head, and Answer turns that head into a complete reply, with Search for places and Tile
 * for the image. An unfinished head is kept on its own socket, so connections do not mix. A
 * connection carries one answer and is then closed.
 */
#include "HttpStandIn.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace {

// Search tries the rows from the top and stops at the first name found in the query. Coordinates
// are in degrees.
struct TCityCentre {
  const char *Name;
  double Lat, Lon;
};

// The real centres of the network's cities, and the workstation's home city.
const TCityCentre kCentres[] = {
    {"Екатеринбург", 56.8389, 60.6057},   {"Нижний Тагил", 57.9194, 59.9650}, {"Каменск-Уральский", 56.4149, 61.9189},
    {"Первоуральск", 56.9080, 59.9428},   {"Челябинск", 55.1644, 61.4368},    {"Магнитогорск", 53.4072, 58.9791},
    {"Тюмень", 57.1522, 65.5272},         {"Тобольск", 58.1981, 68.2538},     {"Уфа", 54.7388, 55.9721},
};

// FNV-1a: the same number for the same text on every run and machine.
quint64 Fnv(const QByteArray &bytes) {
  quint64 h = 1469598103934665603ULL;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

// Search runs both city names and query through this, so case, ё against е and extra spaces make
// no difference. Lowering comes first so that a capital Ё is replaced too.
QString Normalised(const QString &text) {
  return text.toLower().replace(QChar(u'ё'), QChar(u'е')).simplified();
}

// Content-Length counts bytes, not characters, which matters for Cyrillic text in UTF-8.
// "Connection: close" agrees with Read, which hangs up after one answer.
QByteArray Response(int status, const char *reason, const QByteArray &type, const QByteArray &body) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  out += "Content-Type: " + type + "\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += "Access-Control-Allow-Origin: *\r\n";
  out += "Cache-Control: max-age=3600\r\n";
  out += "Connection: close\r\n\r\n";
  return out + body;
}

constexpr qsizetype kMaxHead = 16 * 1024;

} // namespace

THttpStandIn::THttpStandIn(QObject *parent) : QObject(parent), FServer(new QTcpServer(this)) {
  connect(FServer, &QTcpServer::newConnection, this, &THttpStandIn::Accept);
}

THttpStandIn::~THttpStandIn() = default;

bool THttpStandIn::Listen(const QHostAddress &address, quint16 port, QString &error) {
  if (FServer->listen(address, port))
    return true;
  error = QStringLiteral("--http-port: cannot listen on %1:%2: %3")
              .arg(address.toString())
              .arg(port)
              .arg(FServer->errorString());
  return false;
}

// After Listen with port 0 this is the port the system picked; it is 0 while not listening.
quint16 THttpStandIn::Port() const { return FServer->serverPort(); }

QByteArray THttpStandIn::Search(const QString &query) {
  const QString q = Normalised(query);
  QJsonArray places;
  for (const TCityCentre &c : kCentres) {
    const QString name = QString::fromUtf8(c.Name);
    const QString lower = Normalised(name);
    if (!q.contains(lower))
      continue;
    // The city itself at its centre; anything in it a fixed step away.
    QString rest = q;
    rest.remove(lower);
    // Strips what is left around the removed name: "г. Уфа" leaves nothing and gets the centre,
    // while "г. Уфа, ул. Ленина 5" leaves "ул. ленина 5" and gets a shifted point.
    rest.remove(QRegularExpression(QStringLiteral("^[\\s,]*(г\\.)?[\\s,]*|[\\s,]+$")));
    double lat = c.Lat, lon = c.Lon;
    QString display = name + QStringLiteral(", Россия");
    if (!rest.isEmpty()) {
      const quint64 h = Fnv(q.toUtf8());
      // Each 16-bit piece of the hash becomes 0 to 1, then -0.5 to 0.5, so the point lies within
      // 0.04 degrees of latitude and 0.07 of longitude from the centre. The normalised query is
      // hashed, so another spelling of case or spacing lands on the same point.
      lat += (static_cast<double>(h & 0xFFFF) / 0xFFFF - 0.5) * 0.08;
      lon += (static_cast<double>((h >> 16) & 0xFFFF) / 0xFFFF - 0.5) * 0.14;
      display = query.simplified() + QStringLiteral(", Россия");
    }
    places.append(QJsonObject{{QStringLiteral("lat"), QString::number(lat, 'f', 7)},
                              {QStringLiteral("lon"), QString::number(lon, 'f', 7)},
                              {QStringLiteral("display_name"), display}});
    break;
  }
  return QJsonDocument(places).toJson(QJsonDocument::Compact);
}

const QByteArray &THttpStandIn::Tile() {
  static const QByteArray png = [] {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    // Only the top row and left column are drawn; the neighbouring tiles' lines close the other
    // two sides.
    for (int i = 0; i < 256; ++i) { // a faint border, so that tiles show as a grid
      image.setPixel(i, 0, 0xFFD8D4CC);
      image.setPixel(0, i, 0xFFD8D4CC);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }();
  return png;
}

QByteArray THttpStandIn::Answer(const QByteArray &head) {
  const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
  // Exactly method, target and version: a doubled space yields an extra empty part and is answered
  // with 400.
  if (request.size() != 3 || !request[2].startsWith("HTTP/"))
    return Response(400, "Bad Request", "text/plain", "bad request\n");
  if (request[0] != "GET")
    return Response(405, "Method Not Allowed", "text/plain", "only GET\n");
  const QUrl url(QString::fromLatin1(request[1]));
  const QString path = url.path();
  if (path == QLatin1String("/search")) {
    const QUrlQuery query(url);
    if (query.queryItemValue(QStringLiteral("format")) != QLatin1String("json"))
      return Response(400, "Bad Request", "text/plain", "format=json only\n");
    return Response(200, "OK", "application/json; charset=utf-8",
                    Search(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)));
  }
  // Only the shape of the path is checked; the numbers go unused because the picture is the same
  // for every tile.
  static const QRegularExpression tile(QStringLiteral("^/tiles/\\d{1,2}/\\d{1,7}/\\d{1,7}\\.png$"));
  if (tile.match(path).hasMatch())
    return Response(200, "OK", "image/png", Tile());
  return Response(404, "Not Found", "text/plain", "not found\n");
}

void THttpStandIn::Accept() {
  while (QTcpSocket *socket = FServer->nextPendingConnection()) {
    // Without this, closed sockets would pile up as children of the server until it is destroyed.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
  }
}

void THttpStandIn::Read(QTcpSocket *socket) {
  QByteArray head = socket->property("head").toByteArray() + socket->readAll();
  const qsizetype end = head.indexOf("\r\n\r\n");
  // A head may arrive in several pieces, so the bytes so far wait in the socket's property for the
  // next readyRead. Past the limit without a blank line, the answer is 431.
  if (end < 0 && head.size() <= kMaxHead) {
    socket->setProperty("head", head);
    return;
  }
  // The + 2 keeps the line break before the blank line, so Answer finds the end of the first line
  // even when the head has no header fields.
  socket->write(end < 0 ? Response(431, "Request Header Fields Too Large", "text/plain", "too large\n")
                        : Answer(head.left(end + 2)));
  // Qt sends the pending bytes before it closes the connection, so the answer is not cut short.
  socket->disconnectFromHost();
}
