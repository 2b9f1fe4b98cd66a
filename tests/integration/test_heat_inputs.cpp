// ВКТ-7, ИМ2300 and ТВ7 against the demo server: their reports decode, the
// column choice is saved and read back (and kept in the state file), the
// latest readings reach orvent-cli, and each template prints to PDF through
// the real office with the channels the report does not show cut out.
#include "core/FormatSettings.h"
#include "print/Print.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/PrintSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Runs each test on its own demo server, with a connected driver session and a meter list loaded
// in SetUp. A test picks a meter by model code with Find, then reaches the server in two ways:
// direct driver calls through FSession, and orvent-cli runs through Cli and CliJson. The column
// test saves on one path and reads back on the other, so it checks what the server holds and not
// one client's memory. Find hands out pointers into FTerminals, which must stay unchanged while
// they are in use.
class HeatInputs : public ::testing::Test {
protected:
  // The session needs the server's address and the list needs the session, so the order is fixed.
  // A failed ASSERT here makes gtest skip the test body, which may therefore use all three without
  // checks.
  void SetUp() override {
    FServer = std::make_unique<TDemoServer>(
        QStringList{QStringLiteral("--terminals"), QStringLiteral("40"), QStringLiteral("--state"), State()});
    ASSERT_TRUE(FServer->Ok()) << FServer->Error().toStdString();
    FSession = std::make_unique<TDriverSession>(FServer->Address());
    ASSERT_TRUE(FSession->Connect()) << FSession->driver.LastError().toStdString();
    ASSERT_TRUE(FSession->driver.GetTerminalsList(&FTerminals)) << FSession->driver.LastError().toStdString();
  }

  QString State() const { return FDir.File(QStringLiteral("state.json")); }

  // Gives the first meter of the model that has at least one system, so callers may use
  // Systems.Items[0]. Null means the network has no such meter.
  TDevice *Find(quint8 code) {
    for (TTerminal &t : FTerminals)
      for (TDevice &d : t.Devices)
        if (d._Type == code && !d.Systems.Items.empty())
          return &d;
    return nullptr;
  }

  // orvent-cli with the server's port; its exit code, output and errors.
  int Cli(const QStringList &args, QString &out, QString &err) {
    // orvent-cli keeps its office profile in the temporary folder: a private
    // one, so that prints of other programs on the machine do not meet it.
    const TCliRun run = RunCli(args, TCliOptions().Port(FServer->Port())
        .WorkDir(FDir.File(QStringLiteral("work")))
        .TemplatesDir(QStringLiteral(ORVENT_SOURCE_DIR "/data/templates"))
        .TempDir(FDir.File(QStringLiteral("tmp")))
        .TimeoutMs(180000));
    out = run.OutText();
    err = run.ErrText();
    return run.Code;
  }
  // A non-zero exit code is recorded but does not stop the test. Output that is not JSON gives a
  // null document, whose array() and object() are empty, so the caller's own checks then run on
  // empty data.
  QJsonDocument CliJson(const QStringList &args) {
    QString out, err;
    EXPECT_EQ(Cli(args, out, err), 0) << err.toStdString();
    return QJsonDocument::fromJson(out.toUtf8());
  }

  // Members are destroyed in reverse order: the session goes before its server, and the folder
  // with the state file goes last.
  TTempDir FDir;
  std::unique_ptr<TDemoServer> FServer;
  std::unique_ptr<TDriverSession> FSession;
  TTerminals FTerminals;
};

TEST_F(HeatInputs, ReportsDecodeWithTheirSpecialChannelsAndReadings) {
  for (quint8 code : {1, 4, 13}) {
    TDevice *d = Find(code);
    ASSERT_NE(d, nullptr) << int(code);
    TReport r;
    ASSERT_TRUE(FSession->driver.GetReport(d, rtDaily, &d->Systems.Items[0], EncodeDateTime(2024, 2, 10), 0, &r))
        << int(code) << " " << FSession->driver.LastError().toStdString();
    // The date lies inside February 2024, a leap year, and the daily report covers the whole
    // month: 29 rows.
    ASSERT_EQ(r.Items.size(), 29u);
    QStringList names;
    for (const TReportColumn &c : r.Columns) {
      names << c.Name;
      EXPECT_TRUE(c.Show) << "no saved choice: every column shows";
    }
    for (const char *n : {"HC", "BOC", "BHP", "V1", "t1"})
      EXPECT_TRUE(names.contains(QLatin1String(n))) << int(code) << " " << n;
    int values = 0;
    for (const TReportItem &row : r.Items)
      for (const QString &cell : row.Strings) {
        EXPECT_NE(cell, QStringLiteral("2147483647")) << int(code);
        values += cell != QStringLiteral("---");
      }
    // Cells with "---" are not counted. The bound is 29 * 5 = 145, so the rows must hold more than
    // five values on average.
    EXPECT_GT(values, 29 * 5) << int(code);
    ASSERT_TRUE(FSession->driver.GetReportParams(&r)) << int(code);
    ASSERT_EQ(r.Params.size(), 1u);
    EXPECT_EQ(r.Params[0].T3, code == 13 ? QString() : QStringLiteral("0")) << "the first heat input has two pipes";
    ASSERT_TRUE(FSession->driver.GetLastReportData(&r)) << int(code);
    // The first column has no cell in Strings: column j pairs with Strings[j - 1], hence one
    // string fewer than columns.
    EXPECT_EQ(r.LastData.Strings.size(), qsizetype(r.Columns.size() - 1));
    // Code 4 is held to the last reading alone. For the others the first reading must be as wide
    // as the last and strictly earlier.
    if (code != 4) {
      EXPECT_EQ(r.FirstData.Strings.size(), qsizetype(r.Columns.size() - 1));
      EXPECT_LT(r.FirstData.DateTime, r.LastData.DateTime);
    }
  }
}

TEST_F(HeatInputs, TheColumnChoiceRoundTripsAndIsKeptInTheStateFile) {
  TDevice *d = Find(13);
  ASSERT_NE(d, nullptr);
  const QStringList device = {QStringLiteral("--device"), QString::number(d->RID), QStringLiteral("--system"),
                              d->Systems.Items[0].Name};
  // With nothing saved the command answers an empty list. That does not mean that all columns are
  // hidden: a report without a saved choice shows every one.
  EXPECT_EQ(CliJson(QStringList{QStringLiteral("columns")} + device).array(), QJsonArray());
  EXPECT_EQ(CliJson(QStringList{QStringLiteral("columns")} + device +
                    QStringList{QStringLiteral("--set"), QStringLiteral("t1,V1,HC")})
                .array(),
            (QJsonArray{QStringLiteral("t1"), QStringLiteral("V1"), QStringLiteral("HC")}));
  // The file is read while the server still runs, so the choice must already be on disk. For RID
  // 42 the search is for "42/1" with its quotes, and the opening quote keeps 142/1 from matching.
  EXPECT_TRUE(ReadAll(State()).contains(QStringLiteral("\"%1/1\"").arg(d->RID).toUtf8()));

  // The report shows the choice; an unticked column is saved through the driver.
  TReport r;
  ASSERT_TRUE(FSession->driver.GetReport(d, rtDaily, &d->Systems.Items[0], EncodeDateTime(2024, 2, 10), 0, &r));
  QStringList shown;
  // The walk starts at 1 because the first column is not part of the choice, and it follows the
  // report's column order.
  for (size_t j = 1; j < r.Columns.size(); ++j)
    if (r.Columns[j].Show)
      shown << r.Columns[j].Name;
  EXPECT_EQ(shown, (QStringList{QStringLiteral("t1"), QStringLiteral("V1"), QStringLiteral("HC")}));
  for (TReportColumn &c : r.Columns)
    if (c.Name == QStringLiteral("V1"))
      c.Show = false;
  // SetColumns takes the Show flags from the report, where V1 has just been cleared. The command
  // line then reads the result from a separate process.
  ASSERT_TRUE(FSession->driver.SetColumns(d, &d->Systems.Items[0], &r)) << FSession->driver.LastError().toStdString();
  EXPECT_EQ(CliJson(QStringList{QStringLiteral("columns")} + device).array(),
            (QJsonArray{QStringLiteral("t1"), QStringLiteral("HC")}));
}

TEST_F(HeatInputs, ReportWithLastAddsTheFirstAndLastReadings) {
  TDevice *d = Find(1);
  ASSERT_NE(d, nullptr);
  const QJsonObject o = CliJson({QStringLiteral("report"), QStringLiteral("--device"), QString::number(d->RID),
                                 QStringLiteral("--type"), QStringLiteral("day"), QStringLiteral("--from"),
                                 QStringLiteral("2024-02-10"), QStringLiteral("--last")})
                            .object();
  // If the answer has no Columns, this is 0 - 1 = -1, which no array size equals, so an empty
  // answer cannot pass the checks below.
  const qsizetype cells = o.value(QStringLiteral("Columns")).toArray().size() - 1;
  for (const char *key : {"FirstData", "LastData"}) {
    const QJsonObject reading = o.value(QLatin1String(key)).toObject();
    EXPECT_EQ(reading.value(QStringLiteral("Strings")).toArray().size(), cells) << key;
    // Only the date at the start is compared, so the time of the reading is free. The std::string
    // makes == compare the text and not the pointers.
    EXPECT_TRUE(reading.value(QStringLiteral("DateTime")).toString().startsWith(
        key == std::string("FirstData") ? QStringLiteral("01.02.2024") : QStringLiteral("29.02.2024")))
        << key;
  }
}

TEST_F(HeatInputs, EachTemplatePrintsWithTheCutChannelsGone) {
  if (!TPrint::CheckFoxExcel())
    GTEST_SKIP() << "office not installed";
  struct {
    quint8 code;
    bool extended;
    const char *hide; // hidden by the operator's choice
  } cases[] = {{1, false, "M2"}, {1, true, "BOC"}, {13, false, "P2"}};
  // One server serves all the cases. The second case meets the choice that the first stored for
  // the same meter, and sends its own list before it prints.
  for (const auto &c : cases) {
    TDevice *d = Find(c.code);
    ASSERT_NE(d, nullptr);
    const QStringList device = {QStringLiteral("--device"), QString::number(d->RID)};
    // Every channel but one.
    QJsonObject report = CliJson(QStringList{QStringLiteral("report"), QStringLiteral("--type"), QStringLiteral("day"),
                                             QStringLiteral("--from"), QStringLiteral("2024-02-10")} +
                                 device)
                             .object();
    QStringList keep;
    int v1 = -1;
    const QJsonArray columns = report.value(QStringLiteral("Columns")).toArray();
    for (int j = 1; j < columns.size(); ++j) {
      const QString name = columns[j].toObject().value(QStringLiteral("Name")).toString();
      if (name == QStringLiteral("V1"))
        v1 = j - 1;
      // The hidden channel is left out by name; the rest are joined with commas for --set.
      if (name != QLatin1String(c.hide))
        keep << name;
    }
    ASSERT_GE(v1, 0);
    CliJson(QStringList{QStringLiteral("columns")} + device + QStringList{QStringLiteral("--set"), keep.join(',')});
    // The V1 cell of the fourth row is the probe for the PDF. It is read before the choice is
    // saved, and V1 is never the hidden channel, so the print must still show it.
    const QString value = report.value(QStringLiteral("Items"))
                              .toArray()[3]
                              .toObject()
                              .value(QStringLiteral("Strings"))
                              .toArray()[v1]
                              .toString();
    // A "---" found in the PDF would not prove that real values reached the template.
    ASSERT_NE(value, QStringLiteral("---"));

    // The flag is part of the name because code 1 prints twice: 1-0.pdf, then 1-1.pdf.
    const QString pdf = FDir.File(QStringLiteral("%1-%2.pdf").arg(c.code).arg(c.extended));
    QStringList args = QStringList{QStringLiteral("print"), QStringLiteral("--type"), QStringLiteral("day"),
                                   QStringLiteral("--from"), QStringLiteral("2024-02-10"), QStringLiteral("--pdf"), pdf} +
                       device;
    if (c.extended)
      args << QStringLiteral("--extended");
    QString out, err;
    ASSERT_EQ(Cli(args, out, err), 0) << err.toStdString();
    // The checks work on the extracted text. Channels that must be gone are matched as whole
    // words, so a longer word that contains "M3" does not count.
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(d->Serial)) << int(c.code);
    EXPECT_TRUE(text.contains(value)) << int(c.code) << " " << value.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BHP"))) << "a shown channel keeps its caption";
    // The first heat input has no third pipe: its channels go with the hidden one.
    for (const char *gone : {c.hide, "t3", "V3", "M3"})
      EXPECT_FALSE(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(gone))).match(text).hasMatch())
          << int(c.code) << " " << gone << "\n"
          << text.toStdString();
    // The equality works both ways: the heading must appear with --extended and must be absent
    // without it.
    EXPECT_EQ(text.contains(QString::fromUtf8("Подробное отображение НС")), c.extended) << int(c.code);
  }
}

} // namespace
