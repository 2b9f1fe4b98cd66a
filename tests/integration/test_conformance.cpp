// Every model the demo server generates and the workstation decodes, through
// the real server: a day of hours and a month of days for one meter of the
// model and each of its systems must decode to a well-formed grid. Nothing
// here names a model, so a new family is checked as soon as it registers.
#include "Families.h"
#include "core/FormatSettings.h"
#include "core/Types.h"
#include "supported/Supported.h"
#include "supported/Coverage.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Conformance : ::testing::Test {
  static inline std::unique_ptr<TDemoServer> server;
  static void SetUpTestSuite() { server = std::make_unique<TDemoServer>(QStringList{"--terminals", "300"}); }
  static void TearDownTestSuite() { server.reset(); }
};

// The kind the server gives each column of a system's data answer.
std::map<QString, TReportChannel::TKind> Kinds(quint8 code, int system) {
  std::map<QString, TReportChannel::TKind> kinds;
  for (const TReportChannel &c : TFamilyRegistry::Instance().FamilyOf(code)->ReportChannels(code, system))
    kinds[c.Header] = c.Kind;
  return kinds;
}

void CheckGrid(const TReport &r, size_t rows, double first, const std::map<QString, TReportChannel::TKind> &kinds,
               const std::string &what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(r.Items.size(), rows);
  EXPECT_TRUE(SameSecond(r.Items.front().DateTime, first));
  ASSERT_GE(r.Columns.size(), 2u) << "a date and at least one reading";
  for (const TReportColumn &c : r.Columns)
    EXPECT_FALSE(c.Name.trimmed().isEmpty()) << "a column without a caption";
  for (size_t i = 0; i < r.Items.size(); ++i) {
    const TReportItem &item = r.Items[i];
    ASSERT_EQ(item.Strings.size(), qsizetype(r.Columns.size() - 1)) << "row " << i;
    if (i > 0) {
      EXPECT_GT(DaysToSeconds(item.DateTime), DaysToSeconds(r.Items[i - 1].DateTime)) << "rows in time order";
    }
    for (qsizetype j = 0; j < item.Strings.size(); ++j) {
      const QString &name = r.Columns[size_t(j) + 1].Name;
      const QString &cell = item.Strings[j];
      auto kind = kinds.find(name);
      // Flags are copied as the meter sent them.
      if (kind != kinds.end() && kind->second == TReportChannel::Flag)
        continue;
      double v = 0;
      EXPECT_TRUE(cell == supported::kNoValueText || TryStrToFloat(cell, v))
          << "row " << i << ", " << name.toStdString() << ": \"" << cell.toStdString() << "\"";
      if (kind != kinds.end() && kind->second == TReportChannel::Counter && cell != supported::kNoValueText) {
        EXPECT_GE(v, 0) << "row " << i << ", " << name.toStdString() << ": a counter's consumption is not negative";
      }
    }
  }
  // What the server sent for a counter never decreases (where its family
  // says so).
  const quint8 code = r.Device ? r.Device->_Type : 0;
  if (!TFamilyRegistry::Instance().FamilyOf(code)->CountersOnlyGrow(code))
    return;
  for (size_t c = 1; c < r.Columns.size(); ++c) {
    auto kind = kinds.find(r.Columns[c].Name);
    if (kind == kinds.end() || kind->second != TReportChannel::Counter)
      continue;
    double last = -1;
    for (const TReportItem &s : r.Source) {
      const double v = s.CellValue(int(c) - 1);
      if (v == kReportNoValue)
        continue;
      EXPECT_GE(v, last) << r.Columns[c].Name.toStdString() << " at " << DateTimeToStr(s.DateTime).toStdString();
      last = v;
    }
  }
}

} // namespace

TEST_F(Conformance, EveryDecodedModelGivesWellFormedHoursAndDays) {
  ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
  TDriverSession s(server->Address());
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  TTerminals terminals;
  ASSERT_TRUE(s.driver.GetTerminalsList(&terminals)) << s.driver.LastError().toStdString();
  std::map<quint8, TDevice *> meters;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices)
      if (!d.Systems.Items.empty() && !meters.count(d._Type))
        meters[d._Type] = &d;

  int models = 0;
  for (const TModelInfo &model : TFamilyRegistry::Instance().Models()) {
    // Models only listed (not decoded) refuse their reports; see the report tests.
    if (!supported::FindDecoder(model.Code) || !supported::NotDecodedText(model.Code).isEmpty())
      continue;
    ++models;
    SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(model.Name).arg(model.Code).toStdString());
    auto found = meters.find(model.Code);
    ASSERT_NE(found, meters.end()) << "no meter of this model with systems in the network";
    TDevice *d = found->second;
    for (size_t k = 0; k < d->Systems.Items.size(); ++k) {
      TDeviceSystem *system = &d->Systems.Items[k];
      const auto kinds = Kinds(model.Code, int(k) + 1);
      const std::string name = system->Name.toStdString();

      TReport hours;
      ASSERT_TRUE(s.driver.GetReport(d, rtHour, system, EncodeDateTime(2024, 3, 5), 0, &hours))
          << name << ": " << s.driver.LastError().toStdString();
      CheckGrid(hours, 24, EncodeDateTime(2024, 3, 5, 1), kinds, name + ", hours of 05.03.2024");

      TReport days;
      ASSERT_TRUE(s.driver.GetReport(d, rtDaily, system, EncodeDateTime(2024, 2, 10), 0, &days))
          << name << ": " << s.driver.LastError().toStdString();
      CheckGrid(days, 29, EncodeDateTime(2024, 2, 1), kinds, name + ", days of February 2024");
    }
  }
  EXPECT_GT(models, 0) << "the server generates no model with a decoder";
}
