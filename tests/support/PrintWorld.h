#pragma once
// What the print tests with the real office share: a demo server, its
// terminals with their addresses linked, the office shut down at the end,
// and an output that prints to a file without asking.
#include "core/Types.h"
#include "print/Print.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>

// The base of a test program's world (a gtest environment). Ready stays
// false when the office or the server is missing or the lists did not load.
class TPrintWorld : public ::testing::Environment {
public:
  explicit TPrintWorld(int terminals) : FTerminals(terminals) {}
  void TearDown() override;

  // The first meter of the model, with at least `systems` systems.
  TDevice *Find(quint8 code, int systems = 1);

  std::unique_ptr<TDemoServer> Server;
  std::unique_ptr<TDriverSession> Session; // when StartSession made it
  TTerminals Terminals;
  TAddress Root;
  bool Ready = false;

protected:
  // The office is there and the server listens.
  bool StartServer();
  // A logged-in session with the terminals and the addresses, linked.
  bool StartSession();
  // Each terminal points at its address node.
  void LinkAddresses();

private:
  int FTerminals;
};

// Prints to `Path` without a dialog; a layout's question is answered `Yes`.
class TFileOutput : public IPrintOutput {
public:
  QString Path;
  bool Yes = false;
  bool ChooseFile(const QString &, QString &path) override {
    path = Path;
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
  bool AskYesNo(const QString &) override { return Yes; }
};
