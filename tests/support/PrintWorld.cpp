/*
 * Builds the world the print tests share: a demo server, then a session that loads terminals and
 * the address tree and links them. StartSession uses Server, so StartServer must have succeeded
 * first.
 */
#include "support/PrintWorld.h"

#include "print/LibreOfficeEngine.h"
#include "print/SpreadsheetEngine.h"

#include <QHash>

bool TPrintWorld::StartServer() {
  if (!CheckFoxExcel())
    return false;
  Server = std::make_unique<TDemoServer>(
      QStringList{QStringLiteral("--terminals"), QString::number(FTerminals)});
  return Server->Ok();
}

bool TPrintWorld::StartSession() {
  Session = std::make_unique<TDriverSession>(Server->Address(), QStringLiteral("demo"), 5000, 30000);
  if (!Session->Connect() || !Session->driver.GetTerminalsList(&Terminals) ||
      !Session->driver.GetTerminalsAddress(&Root))
    return false;
  LinkAddresses();
  return true;
}

void TPrintWorld::LinkAddresses() {
  QHash<qint32, TAddress *> nodes;
  const auto collect = [&](TAddress *node, auto &&self) -> void {
    // Nodes with RID 0 are left out, so a terminal whose AddressRID is 0 finds nothing and keeps
    // its Address.
    if (node->RID != 0)
      nodes.insert(node->RID, node);
    for (int i = 0; i < node->ChildCount(); ++i)
      self(node->Child(i), self);
  };
  collect(&Root, collect);
  // The pointers lead into the tree under Root, so reloading Root requires linking again.
  for (TTerminal &t : Terminals)
    if (TAddress *a = nodes.value(t._Object.AddressRID))
      t.Address = a;
}

void TPrintWorld::TearDown() {
  TLibreOfficeEngine::ShutdownOffice();
  // The session goes before the server it is connected to.
  Session.reset();
  Server.reset();
}

TDevice *TPrintWorld::Find(quint8 code, int systems) {
  for (TTerminal &t : Terminals)
    for (TDevice &d : t.Devices)
      if (d._Type == code && int(d.Systems.Items.size()) >= systems)
        return &d;
  return nullptr;
}
