// The answer readers of the session and directory commands: the first byte
// picks the command, the rest is the answer's buffer item as the server
// would send it. Every reader must fail cleanly or succeed, never fault.
#include "FuzzQuiet.h"
#include "core/Types.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"

#include <QDir>
#include <cstdint>
#include <unistd.h>

namespace {
// A connection that answers every request with the same buffer item.
class TReplayClient : public TClient {
public:
  QByteArray answer;
  bool SendPacket(TPacket *) override { return true; }
  bool ReadPacket(TPacket *packet) override {
    auto *p = static_cast<TPacketClient *>(packet);
    p->Command.SubCommand = 0;
    p->Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(answer)));
    return true;
  }
};

const QString &PromoDir() {
  static const QString dir = QDir::tempPath() + QStringLiteral("/orvent-fuzz-promos-%1/").arg(getpid());
  // Removed when the fuzzer ends.
  static const struct TCleanup {
    ~TCleanup() { QDir(dir).removeRecursively(); }
  } cleanup;
  return dir;
}
} // namespace

namespace {
const fuzz::TQuietWarnings kQuiet;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  TReplayClient client;
  client.answer = QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
  TDriverClient driver;
  driver.SetClient(&client);
  switch (data[0] % 11) {
  case 0: {
    TVersionInfo info;
    driver.GetVersion(&info);
    break;
  }
  case 1: {
    TMessages news;
    driver.GetNews(&news);
    break;
  }
  case 2: {
    TPromos promos;
    driver.GetPromos(PromoDir(), &promos);
    break;
  }
  case 3:
    driver.GetLoginInfo();
    break;
  case 4: {
    TDevicesSystems systems;
    driver.GetDevicesSystems(&systems);
    break;
  }
  case 5: {
    TTerminals terminals;
    driver.GetTerminalsList(&terminals);
    break;
  }
  case 6: {
    TAddress root;
    driver.GetTerminalsAddress(&root);
    break;
  }
  case 7: {
    TServiceProviders providers;
    driver.GetTerminalsProviders(&providers);
    break;
  }
  case 8: {
    TGroupObjects groups;
    driver.GetTerminalsGroupsObjects(&groups);
    break;
  }
  default: {
    TTerminals terminals;
    terminals.SetCount(2);
    terminals.Items(0)->RID = 1;
    terminals.Items(1)->RID = 2;
    driver.GetTerminalsPing(&terminals);
    break;
  }
  }
  return 0;
}
