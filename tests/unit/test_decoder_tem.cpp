// ТЭМ decoders: what the golden fixtures (tests/data/families/Tem, Tesmart) cannot
// say: the parameter table and its short or malformed answers, the column
// rule by name, the fixed abnormal-situation columns and the refused column
// choice.
#include "supported/Tem.h"
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

namespace {
// N rows, C columns (the server counts one more than the names it sends),
// the header names, then the texts as given.
TAnswerPacket ParamsAnswer(qint32 n, qint32 c, const QStringList &texts) {
  return AnswerPacket([&](TAnswer &b) {
    b.Integer(n);
    b.Integer(c);
    for (const QString &t : texts)
      b.Text(t);
  });
}

QStringList Fields(const TReportParam &p) { return {p.DU, p.Fmax, p.Gmax, p.Gmin, p.Kv}; }
} // namespace

TEST(Tem, EveryModelIsRegisteredWithItsClassAndPrefix) {
  for (quint8 code : {2, 3, 24, 25}) {
    QString prefix;
    auto d = Decoder(code, &prefix);
    ASSERT_NE(d, nullptr) << int(code);
    EXPECT_EQ(prefix, QStringLiteral("Система"));
    EXPECT_STREQ(d->ClassName(), code == 25 ? "TTesmart" : "TTem");
    TDeviceSystem system;
    system.Name = QStringLiteral("Система 3");
    EXPECT_EQ(d->GetSystemNumber(&system, prefix), 3);
  }
}

TEST(Tem, ParameterTable) {
  const QStringList header = {"DU", "Fmax", "Gmax", "Gmin", "Kv"};
  struct {
    const char *name;
    TAnswerPacket answer;
    bool ok;
    std::vector<QStringList> rows;
  } cases[] = {
      {"two pipes", ParamsAnswer(2, 6, header + QStringList{"50", "1000", "48.00", "0.192", "1.0", "40", "1000", "30.00", "0.120", "1.0"}),
       true, {{"50", "1000", "48.00", "0.192", "1.0"}, {"40", "1000", "30.00", "0.120", "1.0"}}},
      {"no rows", ParamsAnswer(0, 6, header), true, {}},
      // Fewer texts than the rows announce: what is missing stays empty.
      {"short answer", ParamsAnswer(2, 6, header + QStringList{"50", "1000", "48.00"}), true,
       {{"50", "1000", "48.00", "", ""}, {"", "", "", "", ""}}},
      {"header only, one column", ParamsAnswer(1, 1, {"25", "500", "12", "0.05", "0.5"}), true,
       {{"25", "500", "12", "0.05", "0.5"}}},
      {"negative rows", ParamsAnswer(-1, 6, header), false, {}},
      {"a count nobody sends", ParamsAnswer(100000, 6, header), false, {}},
      {"no columns", ParamsAnswer(1, 0, {}), false, {}},
  };
  for (auto &c : cases) {
    TReport report;
    report.Params.resize(3); // earlier rows are dropped, or kept on failure
    EXPECT_EQ(Decoder(2)->ReportReadParams(c.answer.get(), &report), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(report.Params.size(), 3u) << c.name;
      continue;
    }
    std::vector<QStringList> got;
    for (const TReportParam &p : report.Params)
      got.push_back(Fields(p));
    EXPECT_EQ(got, c.rows) << c.name;
  }
  TReport report;
  TPacketClient empty;
  EXPECT_FALSE(Decoder(25)->ReportReadParams(&empty, &report)) << "an answer without a block";
}

TEST(Tem, ColumnRuleByName) {
  // The rule as it stands: any name of three or more characters beginning
  // with "t" is a counter, so a temperature named that way would be
  // differenced; the demo server names its temperatures T1, T2, T3.
  struct {
    const char *name;
    bool counter;
    int decimals;
  } cases[] = {{"Q1", true, 3}, {"q", true, 3},      {"M2", true, 3},   {"V1", true, 3},  {"Tнар", true, 2},
               {"tхв", true, 2}, {"T1", false, 2},   {"t", false, 2},   {"P1", false, 2}, {"Дата", false, 2},
               {"", false, 2}};
  for (const auto &c : cases) {
    int decimals = -1;
    EXPECT_EQ(supported::TTem::IsCounter(QString::fromUtf8(c.name), decimals), c.counter) << c.name;
    EXPECT_EQ(decimals, c.decimals) << c.name;
  }
}

TEST(Tem, AbnormalSituationsAndNoColumnChoice) {
  TReportErrors errors;
  auto situations = AnswerPacket([](TAnswer &b) {
    b.Integer(2);
    b.Integer(2);
    b.Text(At(5, 3, 2024, 23, 40)).Text(QStringLiteral("1")).Text(QStringLiteral("Расход G1 меньше Gmin"));
    b.Text(At(6, 3, 2024, 0, 15)).Text(QStringLiteral("12")).Text(QStringLiteral("2147483647"));
  });
  ASSERT_TRUE(Decoder(24)->ReportReadErrors(situations.get(), &errors));
  ASSERT_EQ(errors.Columns.size(), 3u);
  EXPECT_EQ(errors.Columns[1].Name, QStringLiteral("Код"));
  ASSERT_EQ(errors.Items.size(), 2u) << "two days";
  EXPECT_EQ(errors.Items[1].Items.at(0).Strings, (QStringList{QStringLiteral("12"), QStringLiteral("---")}));

  TPacketClient empty;
  TReport report;
  EXPECT_THROW(Decoder(3)->ReportWriteColumnsSelected(&empty, &report), EAbstractError);
}
