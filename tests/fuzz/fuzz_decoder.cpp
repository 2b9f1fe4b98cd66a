// The decoder readers of the base and of the Взлет models: the first byte
// picks the meter code and the reader, the rest is the answer's buffer item.
// A reader may fail (false or an exception the command layer catches), never
// fault; a data table that reads is also laid on its grid and converted.
#include "core/FormatSettings.h"
#include "core/Types.h"
#include "proto/ParseClient.h"
#include "supported/Supported.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  static const quint8 codes[] = {9, 10, 17, 22};
  const quint8 code = codes[data[0] & 3];
  const int reader = (data[0] >> 2) % 9;
  TPacketClient packet;
  packet.Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(
      QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)))));
  std::unique_ptr<supported::TDevice> decoder;
  QString prefix;
  if (!supported::CreateDecoder(code, decoder, prefix, nullptr, nullptr))
    __builtin_trap();
  ::TDevice device;
  device._Type = code;
  TDeviceSystem system;
  system.Name = prefix + QStringLiteral(" 1");
  TReport report;
  report.Device = &device;
  report.System = &system;
  report._Type = static_cast<TReportType>(data[0] >> 6);
  report.Up = EncodeDateTime(2024, 2, 1);
  report.Down = EncodeDateTime(2024, 2, 29);
  try {
    switch (reader) {
    case 0:
      if (decoder->ReportReadData(&packet, &report) && decoder->ReportPrepare(&report))
        decoder->ReportConversion(&report);
      break;
    case 1:
      report.Columns = {TReportColumn{QStringLiteral("Дата"), QString(), false}, TReportColumn{QStringLiteral("W"), QString(), false}};
      decoder->ReportReadUnits(&packet, &report);
      break;
    case 2: {
      TReportErrors errors;
      decoder->ReportReadErrors(&packet, &errors);
      break;
    }
    case 3:
      decoder->ReportReadDataLast(&packet, &report);
      break;
    case 4:
      decoder->ReportReadParams(&packet, &report);
      break;
    case 5:
      decoder->ReportReadTemperature(&packet, &report);
      break;
    case 6:
      decoder->ReportReadColumnsSelected(&packet, &report);
      break;
    case 7: {
      TDeviceSystems systems;
      decoder->GetSystems(&packet, &systems);
      break;
    }
    default: {
      TMemoryStream &b = *packet.Buffer(0);
      TDeviceSystem named;
      named.Name = b.Data().size() < 64 ? QString::fromLatin1(b.Data()) : QString();
      decoder->GetSystemNumber(&named, prefix);
      break;
    }
    }
  } catch (const std::exception &) {
  }
  return 0;
}
