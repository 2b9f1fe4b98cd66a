// Every golden fixture under tests/data/families: its answers go through the
// meter's decoder in the order a report command runs them, and the grid,
// parameters and readings must be those the fixture expects.
#include "core/FormatSettings.h"
#include "core/Models.h"
#include "core/Types.h"
#include "driver/DriverClient.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "supported/Supported.h"
#include "support/FamilyFixtures.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The source directory comes from the build, so the fixtures are found whatever the working
// directory.
const QString kFixtures = QStringLiteral(ORVENT_SOURCE_DIR "/tests/data/families");

// The driver's period rules, reached without a connection.
struct TPeriods : TDriverClient {
  using TDriverClient::ReportPeriod;
};

// Each call builds a new packet with the answer as item 0. The callers pass get() of a temporary,
// which lives only until the end of that statement, so a decoder must not keep the pointer.
std::unique_ptr<TPacketClient> Answer(const TFamilyFixture &f, quint16 command) {
  auto p = std::make_unique<TPacketClient>();
  p->Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(FixtureAnswer(f, command))));
  return p;
}

// The first difference of two tables, or empty: "<what> row R ..., column C:
// expected ..., got ...".
QString FirstDifference(const QString &what, const QStringList &wantHeader, const QStringList &gotHeader,
                        const std::vector<QStringList> &want, const std::vector<QStringList> &got) {
  // Words a missing cell differently from an empty one, which shows as a pair of quotes.
  auto cell = [](const QStringList &row, qsizetype i) {
    return i < row.size() ? QStringLiteral("\"%1\"").arg(row[i]) : QStringLiteral("nothing");
  };
  // A missing cell is read as \x01, so it differs from an empty one. With "a" wanted and "a", ""
  // received, the second caption is reported as expected nothing, got "".
  for (qsizetype c = 0; c < std::max(wantHeader.size(), gotHeader.size()); ++c)
    if (wantHeader.value(c, QStringLiteral("\x01")) != gotHeader.value(c, QStringLiteral("\x01")))
      return QStringLiteral("%1 caption %2: expected %3, got %4").arg(what).arg(c + 1).arg(cell(wantHeader, c), cell(gotHeader, c));
  for (size_t r = 0; r < std::max(want.size(), got.size()); ++r) {
    // Must come before want[r] and got[r] are used. Rows both tables have are compared first: with
    // 3 wanted and 2 received, the count is reported only if the first two agree.
    if (r >= want.size() || r >= got.size())
      return QStringLiteral("%1: expected %2 rows, got %3").arg(what).arg(want.size()).arg(got.size());
    for (qsizetype c = 0; c < std::max(want[r].size(), got[r].size()); ++c)
      if (want[r].value(c, QStringLiteral("\x01")) != got[r].value(c, QStringLiteral("\x01")))
        return QStringLiteral("%1 row %2 (%3), column %4 (%5): expected %6, got %7")
            .arg(what)
            .arg(r + 1)
            .arg(want[r].value(0), QString::number(c + 1), wantHeader.value(c), cell(want[r], c), cell(got[r], c));
  }
  return {};
}

// The fields of a parameter record by name, for [expect 1304].
const QString *ParamField(const TReportParam &p, const QString &name) {
  // The table pairs names with member pointers. The result points into p and is valid only as long
  // as p is; an unknown name gives null.
  for (const TReportParamField &f : ReportParamFields())
    if (name == QLatin1String(f.Name))
      return &(p.*f.Field);
  return nullptr;
}

QStringList Reading(const TReportItem &item) {
  return QStringList{DateTimeToStr(item.DateTime)} + item.Strings;
}

// GoogleTest accepts only ASCII letters, digits and underscores in these names, and they must be
// unique. The extension is cut and the rest replaced, so Tem/2-hourly.txt becomes Tem_2_hourly.
// Cyrillic letters pass isLetterOrNumber, hence the second condition.
std::string Name(const ::testing::TestParamInfo<QString> &info) {
  QString n = QDir(kFixtures).relativeFilePath(info.param);
  n.chop(4);
  for (QChar &c : n)
    if (!c.isLetterOrNumber() || c.unicode() > 127)
      c = u'_';
  return n.toStdString();
}

class FamilyFixture : public ::testing::TestWithParam<QString> {};

} // namespace

TEST_P(FamilyFixture, DecodesToTheExpectedGrid) {
  TFamilyFixture f;
  QString error;
  // Stops here on failure, since everything below relies on the loaded fixture.
  ASSERT_TRUE(LoadFamilyFixture(GetParam(), f, error)) << error.toStdString();
  const std::string file = QDir(kFixtures).relativeFilePath(f.Path).toStdString();
  SCOPED_TRACE(file);

  std::unique_ptr<supported::TDevice> decoder;
  QString prefix;
  ASSERT_TRUE(supported::CreateDecoder(f.Code, decoder, prefix, nullptr, nullptr)) << "no decoder for " << int(f.Code);

  // As GetReport: the system's number, the period, data, units, the saved
  // column choice when the server keeps one, the grid and its conversion.
  ::TDevice device;
  device._Type = f.Code;
  TDeviceSystem system;
  system.Name = f.SystemName;
  system._Type = f.SystemType;
  const quint8 number = decoder->GetSystemNumber(&system, prefix);
  // A fixture may leave the number out; it is then not checked, but still used for the parameters
  // below.
  if (f.Number) {
    EXPECT_EQ(number, *f.Number) << "the number of system \"" << f.SystemName.toStdString() << "\"";
  }
  // The report holds plain pointers to device and system, which are declared before it and so
  // outlive it.
  TReport report;
  report.Device = &device;
  report._Type = f.Type;
  report.GeneralType = f.General;
  report.System = &system;
  QString fromText, toText;
  TPeriods().ReportPeriod(f.Code, f.Type, f.From, f.To, false, &report, fromText, toText);

  ASSERT_TRUE(decoder->ReportReadData(Answer(f, cmdReportData).get(), &report));
  ASSERT_TRUE(decoder->ReportReadUnits(Answer(f, cmdReportUnits).get(), &report));
  if (f.Columns)
    decoder->ReportReadColumnsSelected(Answer(f, cmdColumns).get(), &report);
  ASSERT_TRUE(decoder->ReportPrepare(&report));
  ASSERT_TRUE(decoder->ReportConversion(&report));

  // Taken after the conversion, so the names are compared as the last step left them.
  QStringList captions;
  for (const TReportColumn &c : report.Columns)
    captions << FixtureCaption(c);
  std::vector<QStringList> rows;
  // The label goes in front of the strings, so column 1 in a reported difference is the label.
  for (const TReportItem &i : report.Items)
    rows.push_back(QStringList{FixtureRowLabel(i, f.General != rgtNone)} + i.Strings);
  const QString grid = FirstDifference(QStringLiteral("grid"), f.Grid.Header, captions, f.Grid.Rows, rows);
  EXPECT_TRUE(grid.isEmpty()) << file << ": " << grid.toStdString();

  if (f.Params) {
    // As GetReportParams: the system carries its number.
    system.Number = number;
    // The report points at system, so the number just set reaches the decoder through it.
    ASSERT_TRUE(decoder->ReportReadParams(Answer(f, cmdReportParams).get(), &report));
    std::vector<QStringList> got;
    for (const TReportParam &p : report.Params) {
      QStringList fields;
      // Only the fields named in the fixture's header are compared, in its order.
      for (const QString &name : f.ExpectParams->Header) {
        const QString *field = ParamField(p, name);
        ASSERT_NE(field, nullptr) << file << ": no parameter field " << name.toStdString();
        fields << *field;
      }
      got.push_back(fields);
    }
    // The same header is passed twice because the names were already resolved above; only rows can
    // differ.
    const QString diff =
        FirstDifference(QStringLiteral("parameters"), f.ExpectParams->Header, f.ExpectParams->Header, f.ExpectParams->Rows, got);
    EXPECT_TRUE(diff.isEmpty()) << file << ": " << diff.toStdString();
  }

  if (f.FirstLast) {
    // A fresh report, so nothing left from the grid can pass for a reading.
    TReport readings;
    readings.Device = &device;
    readings.System = &system;
    const bool read = decoder->ReportReadDataLast(Answer(f, cmdReportLastData).get(), &readings);
    if (f.FirstLastFails) {
      EXPECT_FALSE(read) << file << ": the first and last readings should be refused";
    } else {
      ASSERT_TRUE(read) << file << ": the first and last readings";
      std::vector<QStringList> got;
      // When the fixture expects no readings and both came back empty, there are no rows to
      // compare. Otherwise both rows are built, so an unexpected reading shows up as 0 rows
      // expected and 2 received.
      if (!f.ExpectFirstLast->empty() || !readings.FirstData.Strings.isEmpty() || !readings.LastData.Strings.isEmpty())
        got = {Reading(readings.FirstData), Reading(readings.LastData)};
      const QString diff = FirstDifference(QStringLiteral("first and last"), {}, {}, *f.ExpectFirstLast, got);
      EXPECT_TRUE(diff.isEmpty()) << file << ": " << diff.toStdString();
    }
  }
}

// Makes one test of each file, so a failure names its fixture and the others still run.
INSTANTIATE_TEST_SUITE_P(Families, FamilyFixture, ::testing::ValuesIn(FamilyFixtureFiles(kFixtures)), Name);

TEST(FamilyFixtures, EveryDecodedModelHasOneInItsFamilysFolder) {
  QSet<int> covered;
  for (const QString &path : FamilyFixtureFiles(kFixtures)) {
    TFamilyFixture f;
    QString error;
    // A file that does not load is passed over here, because its own test above already fails with
    // the reason. Its code counts as covered only if another fixture has it.
    if (!LoadFamilyFixture(path, f, error))
      continue;
    covered.insert(f.Code);
    // One spelling of a family everywhere: the folder is the table's Family.
    EXPECT_EQ(QFileInfo(path).dir().dirName(), ModelOf(f.Code).Family) << path.toStdString();
  }
  const std::vector<quint8> codes = supported::RegisteredDecoders();
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(codes.empty());
  for (quint8 code : codes)
    EXPECT_TRUE(covered.contains(code)) << "no fixture for device type " << int(code);
}

TEST(FamilyFixtures, AMalformedFileSaysWhereAndWhy) {
  TTempDir dir;
  struct {
    const char *name;
    const char *text;
    // The end of the message. A fault tied to one line gives its number after the file name; one
    // that concerns the whole file, such as a section not present, gives the name alone.
    const char *error;
  } cases[] = {
      {"x-hourly.txt", "", "the name is <code>-<case>.txt"},
      {"9-a.txt", "[request]\ntype = week\n", "9-a.txt:2: type is hour, day, month or any"},
      {"9-b.txt", "[request]\n[1302]\nДата | W\n05.03.2024\n[1301]\n[expect grid]\nДата\n",
       "9-b.txt: a row of 1 cells under a header of 2"},
      {"9-c.txt", "[request]\n[1302]\nДата\n[1301]\n[1304]\na | b\n[expect grid]\nДата\n",
       "9-c.txt: [1304] and [expect 1304] go together"},
      {"9-d.txt", "[1303]\n", "9-d.txt:1: unknown section [1303]"},
      {"9-e.txt", "[request]\ntype = hour\n", "9-e.txt: no [1302] section"},
  };
  for (const auto &c : cases) {
    const QString path = dir.Path() + QString::fromUtf8(c.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.text);
    // Closing writes out the buffered text before the loader opens the file by its path.
    file.close();
    TFamilyFixture f;
    QString error;
    EXPECT_FALSE(LoadFamilyFixture(path, f, error)) << c.name;
    // Only the end is compared, because the message may begin with the temporary directory, which
    // is not fixed.
    EXPECT_TRUE(error.endsWith(QString::fromUtf8(c.error))) << error.toStdString();
  }
}
