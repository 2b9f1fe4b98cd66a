// orvent-cli verification: stores the date of the next verification of a
// meter or of the meter behind a pulse channel.
#include "CliCommands.h"

#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <QDate>

namespace {

// Exactly one of --device and --channel, before connecting.
bool CheckVerification(TCliContext &c) {
  const bool device = c.args.contains(QStringLiteral("--device")), channel = c.args.contains(QStringLiteral("--channel"));
  // Equal flags mean both options or neither, and the value of `device` tells which message fits.
  if (device == channel) {
    c.error = device ? QStringLiteral("Укажите что-то одно: --device RID или --channel RID:NAME")
                     : QStringLiteral("Укажите прибор: --device RID или --channel RID:NAME");
    return false;
  }
  double date = 0;
  // The parsed date is dropped; the call only tests it, and Verification parses it again after
  // connecting.
  return CliDate(c, QStringLiteral("--date"), true, date);
}

// Finds the meter in a freshly fetched directory, puts the date into that record and sends the
// record to the server. With --channel the date goes to the meter behind the channel instead of
// the device that carries it.
bool Verification(TCliContext &c) {
  const QString deviceText = CliOption(c.args, QStringLiteral("--device"));
  const QString channelText = CliOption(c.args, QStringLiteral("--channel"));
  double date = 0;
  if (!CliDate(c, QStringLiteral("--date"), true, date))
    return false;
  // --channel RID:NAME names the meter and its channel.
  const qsizetype colon = channelText.indexOf(QLatin1Char(':'));
  bool ok = false;
  // For "12:T1" the colon is at 2 and the RID is 12. Without a colon, left(-1) returns the whole
  // text, so "12" would still parse; the colon test below refuses it.
  const qint32 rid = (channelText.isEmpty() ? deviceText : channelText.left(colon)).toInt(&ok);
  // Compares the values, where CheckVerification looked only for the option names, so an option
  // given with an empty value is caught here.
  if (!ok || deviceText.isEmpty() == channelText.isEmpty() || (!channelText.isEmpty() && colon < 0)) {
    c.error = QStringLiteral("Укажите прибор: --device RID или --channel RID:NAME");
    return false;
  }
  TTerminals terminals;
  if (!c.driver.GetTerminalsList(&terminals))
    return false;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices) {
      if (d.RID != rid)
        continue;
      if (channelText.isEmpty()) {
        // Changes only the local directory copy; the call below sends it to the server.
        d.Verification = date;
        if (!c.driver.SetDeviceDateVerification(&d))
          return false;
        c.output = QJsonObject{{QStringLiteral("Device"), rid},
                               {QStringLiteral("Verification"), DaysToDate(date).toString(Qt::ISODate)},
                               {QStringLiteral("Accepted"), true}};
        return true;
      }
      const QString name = channelText.mid(colon + 1);
      for (TPulseChannel &ch : d.PulseChannels)
        if (ch.ChannelName == name) {
          ch.PulseDevice.Verification = date;
          if (!c.driver.SetPulseDeviceDateVerification(&ch.PulseDevice))
            return false;
          // "Device" is the meter carrying the channel and "PulseDevice" is the one whose date was
          // set.
          c.output = QJsonObject{{QStringLiteral("Device"), rid},
                                 {QStringLiteral("Channel"), name},
                                 {QStringLiteral("PulseDevice"), ch.PulseDevice.RID},
                                 {QStringLiteral("Verification"), DaysToDate(date).toString(Qt::ISODate)},
                                 {QStringLiteral("Accepted"), true}};
          return true;
        }
      // The search ends at the first meter with this RID, so a channel missing there is not looked
      // for elsewhere.
      c.error = QStringLiteral("У прибора %1 нет канала \"%2\"").arg(rid).arg(name);
      return false;
    }
  c.error = QStringLiteral("Прибор %1 не найден").arg(rid);
  return false;
}

} // namespace

// main runs CheckVerification before connecting, so a bad choice of options ends with code 2
// without reaching the server.
ORVENT_CLI_COMMAND_CHECKED("verification", "verification --device RID|--channel RID:NAME --date YYYY-MM-DD", Verification,
                           CheckVerification)
