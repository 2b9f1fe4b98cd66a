// The decoder readers of the base and of every registered model. Byte 0
// picks the reader (bits 2-5) and the report type (bits 6-7); byte 1 is the
// meter's code (a byte that is no registered code picks one of them); the rest
// is the answer's buffer item. A reader may fail (false or an exception the
// command layer catches), never fault; a data table that reads is also laid
// on its grid and converted.
#include "FuzzQuiet.h"
#include "core/FormatSettings.h"
#include "core/Types.h"
#include "proto/ParseClient.h"
#include "supported/Supported.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace {
const fuzz::TQuietWarnings kQuiet;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<quint8> codes = supported::RegisteredDecoders();
  if (size < 2 || codes.empty())
    return 0;
  const quint8 code = std::binary_search(codes.begin(), codes.end(), data[1]) ? data[1] : codes[data[1] % codes.size()];
  const int reader = (data[0] >> 2) % 9;
  TPacketClient packet;
  packet.Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(
      QByteArray(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2)))));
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
