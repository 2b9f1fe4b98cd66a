// Commands about one meter against the demo server: the systems of one
// meter agree with the directory's list, and an electricity meter's column
// choice is saved and shown by the next report.
#include "core/FormatSettings.h"
#include "core/Models.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"

#include <gtest/gtest.h>

namespace {

// Sends requests about single meters and compares the answers with the directory that SetUp loads
// into FTerminals. OfCode picks a model's meters from that list as pointers into it, so the
// argument of a call and the values expected from it come from the same object. One test walks the
// models that have a SystemsCommand; the other saves a column choice and asks for the same report
// again.
class MeterCommands : public ::testing::Test {
protected:
  void SetUp() override {
    FServer = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("60")});
    ASSERT_TRUE(FServer->Ok()) << FServer->Error().toStdString();
    FSession = std::make_unique<TDriverSession>(FServer->Address());
    ASSERT_TRUE(FSession->Connect()) << FSession->driver.LastError().toStdString();
    ASSERT_TRUE(FSession->driver.GetTerminalsList(&FTerminals)) << FSession->driver.LastError().toStdString();
  }

  // Meters without systems are left out, so callers may take Systems.Items[0]. The order is that
  // of the directory, and an unknown code gives an empty vector.
  std::vector<TDevice *> OfCode(quint8 code) {
    std::vector<TDevice *> out;
    for (TTerminal &t : FTerminals)
      for (TDevice &d : t.Devices)
        if (d._Type == code && !d.Systems.Items.empty())
          out.push_back(&d);
    return out;
  }

  // The session is declared after the server, so it is destroyed first, while the server still
  // exists.
  std::unique_ptr<TDemoServer> FServer;
  std::unique_ptr<TDriverSession> FSession;
  TTerminals FTerminals;
};

TEST_F(MeterCommands, SystemsOfOneMeterAgreeWithTheDirectory) {
  TDriverClient &driver = FSession->driver;
  int meters = 0, named = 0;
  for (const TModel &model : Models()) {
    if (!model.SystemsCommand)
      continue;
    SCOPED_TRACE(model.Code);
    const std::vector<TDevice *> devices = OfCode(model.Code);
    // Without this check a model absent from the demo network would pass with nothing compared.
    ASSERT_FALSE(devices.empty());
    for (TDevice *d : devices) {
      TDeviceSystems systems;
      QString caption;
      ASSERT_TRUE(driver.GetSystems(d, &systems, caption)) << driver.LastError().toStdString();
      EXPECT_EQ(caption, model.ChooserLabel);
      // This one is fatal because the loop below uses one index for both lists.
      ASSERT_EQ(systems.Items.size(), d->Systems.Items.size());
      EXPECT_EQ(systems.Count, static_cast<int>(d->Systems.Items.size()));
      // Heat inputs come as names alone; the ТЭМ meters with kinds and the
      // operator's names, which land on their own systems.
      const bool typed = model.Family == QStringLiteral("Tem");
      for (size_t i = 0; i < systems.Items.size(); ++i) {
        const TDeviceSystem &one = systems.Items[i], &listed = d->Systems.Items[i];
        EXPECT_EQ(one.Name, listed.Name);
        EXPECT_EQ(one._Type, typed ? listed._Type : QString());
        EXPECT_EQ(one.UserType, typed ? listed.UserType : QString());
        // Counts the operator's names that were met. If all were empty, the UserType comparison
        // would hold without proving anything, so the total is checked after the loop.
        named += one.UserType.isEmpty() ? 0 : 1;
      }
      ++meters;
    }
  }
  EXPECT_GT(meters, 4);
  EXPECT_GT(named, 0) << "no system with an operator's name was compared";

  // An unknown meter is refused; the session goes on.
  TDevice ghost = *OfCode(1).front();
  // The device is a copy, so the changed RID does not touch the directory's entry.
  ghost.RID = 999999;
  TDeviceSystems none;
  QString caption;
  EXPECT_FALSE(driver.GetSystems(&ghost, &none, caption));
  EXPECT_FALSE(driver.LastError().isEmpty());
  EXPECT_TRUE(none.Items.empty());
  TDeviceSystems again;
  EXPECT_TRUE(driver.GetSystems(OfCode(2).front(), &again, caption)) << driver.LastError().toStdString();
}

TEST_F(MeterCommands, ElectricityColumnChoiceIsShownByTheNextReport) {
  TDriverClient &driver = FSession->driver;
  for (quint8 code : {5, 11}) {
    SCOPED_TRACE(code);
    TDevice *d = OfCode(code).front();
    TDeviceSystem *system = &d->Systems.Items[0];
    const double day = EncodeDateTime(2024, 2, 10);
    TReport r;
    ASSERT_TRUE(driver.GetReport(d, rtDaily, system, day, 0, &r)) << driver.LastError().toStdString();
    // Column 2 is the one to be hidden, so at least three must exist.
    ASSERT_GE(r.Columns.size(), 3u);
    for (const TReportColumn &c : r.Columns)
      EXPECT_TRUE(c.Show) << "nothing saved yet: " << c.Name.toStdString();
    const QString hidden = r.Columns[2].Name;
    r.Columns[2].Show = false;
    ASSERT_TRUE(driver.SetColumns(d, system, &r)) << driver.LastError().toStdString();

    // A fresh report is filled, so its Show flags cannot be left over from the one edited above.
    TReport next;
    ASSERT_TRUE(driver.GetReport(d, rtDaily, system, day, 0, &next)) << driver.LastError().toStdString();
    // Hiding a column does not remove it: the next report has as many columns, and only the flag
    // of the hidden one differs.
    ASSERT_EQ(next.Columns.size(), r.Columns.size());
    for (const TReportColumn &c : next.Columns)
      EXPECT_EQ(c.Show, c.Name != hidden) << c.Name.toStdString();
  }
}

} // namespace
