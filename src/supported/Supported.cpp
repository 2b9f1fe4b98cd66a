#include "supported/Supported.h"

#include "core/Guarded.h"
#include "proto/Proto.h"

namespace supported {

bool TDevice::SendCommand(TPacketClient *packet, qint32 clientID) {
  FError.clear();
  return guarded(this, FLogs, [&] {
    if (!FClient) {
      FError = QStringLiteral("Не создан TClient");
      return false;
    }
    if (!packet) {
      FError = QStringLiteral("Не создан TPacket");
      return false;
    }
    packet->Header.Version = 2;
    packet->Header.ID = clientID;
    if (!FClient->SendPacket(packet)) {
      FError = QStringLiteral("Ошибка при отправке данных");
      Log(QStringLiteral("Ошибка отправки: TDevice.SendCommand, "));
      return false;
    }
    packet->Clear();
    if (!FClient->ReadPacket(packet)) {
      FError = QStringLiteral("Ошибка при полученние данных");
      Log(QStringLiteral("Ошибка получения: TDevice.SendCommand, "));
      return false;
    }
    if (packet->Command.SubCommand == 1) {
      FError = QStringLiteral("Сервер не принял данные");
      Log(QStringLiteral("Ошибка отправки — сервер не принял данные: TDevice.SendCommand, "));
      return false;
    }
    return true;
  });
}

QString TDevice::GetString(TMemoryStream *buff) {
  if (!buff) {
    FError = QStringLiteral("Не создан TStream");
    return {};
  }
  return guardedOr<QString>(QString(), this, FLogs, [&] { return buff->ReadText(); });
}

} // namespace supported
