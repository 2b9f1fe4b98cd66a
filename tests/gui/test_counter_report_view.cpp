// Electricity meters and pulse counters in the report list, offscreen, with
// the demo server's data: the chosen tariff names the report although the
// server keeps one set of readings, the month's base row is red, and a pulse
// channel shows its own readings only.
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"
#include "ui/ReportList.h"

#include <QApplication>
#include <QColor>
#include <gtest/gtest.h>

// Asks a demo server for counter reports through the form controller and reads the result back
// from the list's item model. One server is shared by the suite; each test opens its own driver
// session and fetches the terminals, from which a suitable meter is picked by type code.
// UpdateReport then fills the list, whose single group holds the report's rows. Captions, row
// counts and colours are checked through model roles, so nothing depends on painted pixels.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

struct CounterReportView : ::testing::Test {
  static inline std::unique_ptr<TDemoServer> server;
  static void SetUpTestSuite() { server = std::make_unique<TDemoServer>(QStringList{"--terminals", "60"}); }
  static void TearDownTestSuite() { server.reset(); }

  // Declared before the controller, which keeps pointers to its driver and logs. Members are
  // destroyed in reverse order, so the session goes last.
  std::unique_ptr<TDriverSession> s;
  TFormDriverClient controller;
  TTerminals terminals;
  TReportList list;

  void SetUp() override {
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    s = std::make_unique<TDriverSession>(server->Address());
    ASSERT_TRUE(s->Connect()) << s->driver.LastError().toStdString();
    ASSERT_TRUE(s->driver.GetTerminalsList(&terminals));
    controller.SetLogs(&s->logs);
    controller.SetDriver(&s->driver);
    // The list does not judge readings itself; it asks the controller about each item's colour
    // through this callback.
    list.SetRedRule([this](int item) { return controller.IsReportItemRed(item); });
    list.resize(900, 500);
  }
  // Returns the first meter of the type that has systems and, if asked, pulse channels, or null.
  // The pointer leads into terminals and is valid only while that list is unchanged.
  TDevice *Meter(quint8 code, bool withChannels = false) {
    for (TTerminal &t : terminals)
      for (TDevice &d : t.Devices)
        if (d._Type == code && !d.Systems.Items.empty() && (!withChannels || !d.PulseChannels.empty()))
          return &d;
    return nullptr;
  }
  // The list's rows under its only group: the first cell of each and whether it is red.
  std::vector<std::pair<QString, bool>> Rows() {
    std::vector<std::pair<QString, bool>> rows;
    // Readings are children of the group at row 0, hence the group index as parent in the calls
    // below.
    const QAbstractItemModel *m = list.model();
    const QModelIndex group = m->index(0, 0);
    for (int i = 0; i < m->rowCount(group); ++i) {
      const QModelIndex cell = m->index(i, 0, group);
      rows.emplace_back(m->data(cell).toString(), m->data(cell, Qt::ForegroundRole).value<QColor>() == QColor(Qt::red));
    }
    return rows;
  }
  // A picture for a person to look at, when ORVENT_SHOTS names a folder.
  void Shot(const QString &name) {
    const QString dir = qEnvironmentVariable("ORVENT_SHOTS");
    if (!dir.isEmpty())
      list.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }
};

} // namespace

TEST_F(CounterReportView, MercuryMonthsUnderTheChosenTariff) {
  TDevice *d = Meter(5);
  ASSERT_NE(d, nullptr);
  // The third entry and not the first, so that a report that ignored the choice would carry the
  // wrong name.
  const QString tariff = d->Systems.Items[2].Name;
  // Both ends are the same day; for monthly data this still yields the whole year, 12 rows from
  // 01.2024.
  ASSERT_TRUE(controller.UpdateReport(&list, d, rtMonthly, tariff, EncodeDateTime(2024, 1, 1), EncodeDateTime(2024, 1, 1)))
      << controller.ReportError().toStdString();
  Shot(QStringLiteral("mercury-months"));
  const QAbstractItemModel *m = list.model();
  ASSERT_EQ(m->rowCount(), 1);
  EXPECT_TRUE(m->data(m->index(0, 0)).toString().endsWith(QStringLiteral(", ") + tariff))
      << m->data(m->index(0, 0)).toString().toStdString();
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("A+(кВт*ч)"));
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 12u) << "the year's months; the base month before it is no row";
  EXPECT_EQ(rows[0].first, QStringLiteral("01.2024"));
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_FALSE(rows[i].second) << rows[i].first.toStdString();
  double kwh = 0;
  // Column 1 of the first month, parsed from the displayed text. The limits are wide but catch a
  // wrong unit: a value left in W*h would be 1000 times larger.
  ASSERT_TRUE(TryStrToFloat(m->data(m->index(0, 1, m->index(0, 0))).toString(), kwh));
  EXPECT_GT(kwh, 100) << "a month of a building in kWh";
  EXPECT_LT(kwh, 100000);
}

TEST_F(CounterReportView, APulseChannelShowsItsOwnReadings) {
  TDevice *d = Meter(23, true);
  ASSERT_NE(d, nullptr);
  // Must be set before UpdateReport. It points into the device's own list, and the last channel is
  // taken so that a default to the first would not go unnoticed where there are several.
  d->SelectedPulseChannel = &d->PulseChannels.back();
  ASSERT_TRUE(controller.UpdateReport(&list, d, rtHour, d->Systems.Items[0].Name, EncodeDateTime(2024, 3, 5),
                                      EncodeDateTime(2024, 3, 5)))
      << controller.ReportError().toStdString();
  Shot(QStringLiteral("pulsar-channel"));
  // A report of the whole meter would have a column for more than this one channel.
  ASSERT_EQ(list.ColumnCount(), 2) << "the time and the channel's consumption";
  EXPECT_TRUE(list.model()->headerData(1, Qt::Horizontal).toString().startsWith(QStringLiteral("Расход(")));
  // One day given as both ends makes 24 hourly rows.
  EXPECT_EQ(Rows().size(), 24u);
}
