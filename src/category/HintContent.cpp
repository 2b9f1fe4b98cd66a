/*
 * Turns terminal and meter records into ready-made hint texts and works out where on the screen a
 * hint window goes. The two content builders read one record each and return plain values, with
 * colours and picture numbers instead of widgets, so a window only has to paint them. Placement is
 * separate: it takes the hovered rectangle, the pointer, the hint's size and the monitors, and
 * picks the monitor first because every later limit depends on it. Nothing here keeps state
 * between calls.
 */
#include "category/HintContent.h"

#include "core/SortKeys.h"
#include "core/FormatSettings.h"
#include "core/Models.h"

#include <climits>

namespace {
// Stands in for a missing address and for dates stored as 0.
const QString kNoData = QStringLiteral("Нет данных");
const QString kLineEnd = QStringLiteral("\r\n");
const QString kBullet = QStringLiteral(" • ");

// The last pixel inside the rectangle is left + width - 1. With left 0 and width 100, x = 99 gives
// 0 and x = 100 gives 1, so a point just past the edge is already outside. The squares are taken
// in 64 bits, and no root is needed because the distances are only compared.
qint64 DistanceSquared(const QPoint &p, const QRect &r) {
  const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() >= r.left() + r.width() ? p.x() - (r.left() + r.width() - 1) : 0);
  const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() >= r.top() + r.height() ? p.y() - (r.top() + r.height() - 1) : 0);
  return dx * dx + dy * dy;
}
} // namespace

QRect NearestMonitor(const QPoint &point, const std::vector<QRect> &monitors) {
  QRect best;
  qint64 bestDistance = LLONG_MAX;
  for (const QRect &m : monitors) {
    const qint64 d = DistanceSquared(point, m);
    // The strict comparison keeps the first of several equally near monitors. A monitor that holds
    // the point has distance 0, which no later one can beat.
    if (d < bestDistance) {
      bestDistance = d;
      best = m;
    }
  }
  return best;
}

std::optional<QRect> PlaceHint(const QRect &rect, const QPoint &cursor, const QSize &size,
                               const std::vector<QRect> &monitors) {
  // Edges as the window system counts them: right and bottom are exclusive.
  int left = rect.left(), top = rect.top();
  // QRect::right() would give left + width - 1, so the exclusive edges are computed from the size.
  const int right = rect.left() + rect.width();
  int bottom = rect.top() + rect.height();
  if (!(left < cursor.x() && cursor.x() < right && top < cursor.y() && cursor.y() < bottom))
    return std::nullopt;
  // The 4 pixel shift comes before the monitor is chosen, so the choice uses the shifted left edge
  // together with the unshifted top.
  left += 4;
  bottom += 4;
  const QRect monitor = NearestMonitor(QPoint(left, top), monitors);
  int width = size.width(), height = size.height();
  if (!monitor.isEmpty()) {
    // Cutting the size first guarantees that the shifts below can succeed: a hint no wider than
    // the monitor still fits after being moved left.
    width = std::min(width, monitor.width());
    height = std::min(height, monitor.height());
  }
  // For a rectangle with top 1000 and height 20, bottom is now 1024. A hint 120 high on a monitor
  // ending at 1080 would reach 1144, so it goes to 1000 - 4 - 120 = 876 and ends at 996. Without a
  // monitor the position below stays as it is.
  int y = bottom; // the window's top edge: 4 pixels below the rectangle
  if (!monitor.isEmpty()) {
    const int monitorBottom = monitor.top() + monitor.height();
    const int monitorRight = monitor.left() + monitor.width();
    if (monitorBottom < bottom + height) {
      // No room below: the window's bottom edge 4 pixels above the rectangle.
      y = top - 4 - height;
    }
    if (left + width > monitorRight)
      left = monitorRight - width;
    // Needed for a rectangle that starts left of the monitor, such as a row scrolled sideways.
    if (left < monitor.left())
      left = monitor.left();
    // Neither below nor above: keep it on the monitor.
    if (y < monitor.top())
      y = monitor.top();
  }
  return QRect(left, y, width, height);
}

// Matches exact bucket values, not ranges: 12 falls to the default picture just as 99 does.
int SignalImageOfLevel(quint8 level) {
  switch (level) {
  case 10: return 2;
  case 15: return 3;
  case 20: return 4;
  case 25: return 5;
  case 31: return 6;
  default: return 1;
  }
}

TTerminalHintContent TerminalHintContent(const TTerminal &t) {
  TTerminalHintContent c;
  switch (t._Operator.Self()) {
  case toMTS: c.OperatorImage = 1; break;
  case toMegafon: c.OperatorImage = 2; break;
  case toBeeline: c.OperatorImage = 3; break;
  // Wi-Fi has no operator picture: the blank one, never the previous terminal's.
  case toNone:
  case toWiFi: c.OperatorImage = 0; break;
  }
  c.Caption = t.Model._Type + QStringLiteral(" - ") + t.Model.Num + QStringLiteral(", SW: ") + t.Firmware +
              QStringLiteral(", №") + QString::number(t.Serial);
  // The fields are filled in the order prefix, value, colour, bold.
  c.Status = {QStringLiteral("статус: "), t.Status ? QStringLiteral("В сети") : QStringLiteral("Не в сети"),
              t.Status ? hcGreen : hcRed, true};
  c.Error = {QStringLiteral("Ошибка: "), t.Errors ? t.ErrorText : QStringLiteral("Отсутствуют"),
             t.Errors ? hcRed : hcGreen, false};
  TSignal signal = t.Ping.Signal;
  c.SignalImage = SignalImageOfLevel(signal.Level());
  const int asu = signal.FASU;
  c.Ping = {QStringLiteral("посл. ур. сигнала: ") + QString(13, QLatin1Char(' ')),
            QStringLiteral("(") + QString::number(signal.dBm()) + QStringLiteral(" дБм, ") + QString::number(asu) +
                QStringLiteral(" asu)"),
            hcDefault, false};
  c.PingDateTime = {QStringLiteral("последний сеанс: "), t.Ping.DateTime == 0 ? kNoData : DateTimeToStr(t.Ping.DateTime),
                    hcDefault, false};
  c.Sent = {QStringLiteral("отправлено за день:"), QString::number(t.Traffic.Sent) + QStringLiteral(" байт"), hcBlue,
            false};
  c.Received = {QStringLiteral("получено за день:"), QString::number(t.Traffic.Received) + QStringLiteral(" байт"),
                hcOlive, false};
  // Without an address record the text stays "no data". With one, the settlement is put in front
  // only when it is known, which avoids a leading comma.
  QString address = kNoData;
  if (t.Address) {
    const QString settlement = TerminalSettlement(&t);
    address = settlement.isEmpty() ? t.Address->Value : settlement + QStringLiteral(", ") + t.Address->Value;
  }
  c.Address = {QStringLiteral("адрес: "), address, hcDefault, false};
  c.DevicesCount = {QStringLiteral("Подключено приборов:  "), QString::number(t.DevicesCount()), hcDefault, false};
  for (const TDevice &d : t.Devices) {
    // A meter without an error text has no status to show: no empty "Статус:".
    const QString status = d.ErrorText.trimmed();
    c.DevicesList += kBullet + d.TypeToStr() + QStringLiteral(", №") + d.Serial + QStringLiteral(", сет. №") +
                     QString::number(d.NetworkNumber) +
                     (status.isEmpty() ? QString() : QStringLiteral(", Статус: ") + status) + kLineEnd;
  }
  c.DevicesLines = t.DevicesCount();
  return c;
}

TDeviceHintContent DeviceHintContent(const TDevice &d) {
  TDeviceHintContent c;
  c.Caption = d.TypeToStr() + QStringLiteral(", SW: ") + d.SWVersion + QStringLiteral(", №") + d.Serial +
              QStringLiteral(", сет. №") + QString::number(d.NetworkNumber);
  c.Error = {QStringLiteral("Нештатная ситуация: "), d.Error ? d.ErrorText : QStringLiteral("Отсутствует"),
             d.Error ? hcRed : hcGreen, true};
  c.Registration = {QStringLiteral("Дата регистрации: "),
                    d.DateRegistration == 0 ? kNoData : DateTimeToStr(d.DateRegistration), hcDefault, false};
  c.Verification = {QStringLiteral("Дата след. поверки:"), d.Verification == 0 ? kNoData : DateToStr(d.Verification),
                    hcDefault, true};
  // Counts the lines written to the list, and is reported only after the branch that fills it.
  int count = 0;
  if (d.Group == dvgPulseMeter) {
    for (const TPulseChannel &ch : d.PulseChannels) {
      const TPulseDevice &p = ch.PulseDevice;
      QString line = kBullet;
      // A channel without a name starts directly with its device type, with no stray comma.
      if (!ch.Name.isEmpty())
        line += ch.Name + QStringLiteral(", ");
      line += p._Type + QLatin1Char(' ') + p.Name + QStringLiteral(" [№") + p.Serial + QStringLiteral("]") +
              QStringLiteral("(След. поверка: ") + (p.Verification == 0 ? kNoData : DateToStr(p.Verification)) +
              QStringLiteral(")") + kLineEnd;
      c.UsesList += line;
    }
    count = d.PulseChannelsCount();
  } else {
    // The count the server announced, but never beyond the systems it sent.
    count = std::max(0, std::min<int>(d.Systems.Count, static_cast<int>(d.Systems.Items.size())));
    for (int i = 0; i < count; ++i) {
      const TDeviceSystem &s = d.Systems.Items[size_t(i)];
      c.UsesList += kBullet + SystemCaption(s, d._Type, sccHint) + kLineEnd;
    }
  }
  c.Uses = {QStringLiteral("задействовано: "), QString::number(count), hcDefault, false};
  c.UsesLines = count;
  return c;
}
