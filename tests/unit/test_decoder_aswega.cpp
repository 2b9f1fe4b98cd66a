// Aswega and Логика decoders: what the golden fixtures
// (tests/data/families/Aswega, Logika) cannot say: malformed parameter
// answers, the parameters to save, repeated conversion, the refused column
// choice and the abnormal-situation layouts.
#include "supported/Aswega.h"
#include "supported/Logika.h"
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

namespace {
// A converted report of a meter: the rows given, the grid of their period.
struct TConverted {
  ::TDevice device;
  TReport report;
  TConverted(quint8 code, TReportType type, const QStringList &header, const std::vector<QStringList> &rows) {
    device._Type = code;
    report.Device = &device;
    report._Type = type;
    report.Up = EncodeDateTime(2024, 3, 1);
    report.Down = EncodeDateTime(2024, 3, 3);
    auto decoder = Decoder(code);
    EXPECT_TRUE(decoder->ReportReadData(TableAnswer(header, rows).get(), &report));
    EXPECT_TRUE(decoder->ReportPrepare(&report));
    EXPECT_TRUE(decoder->ReportConversion(&report));
  }
};
} // namespace

TEST(Aswega, ParameterAnswers) {
  ::TDevice device;
  device._Type = 14;
  TReport report;
  report.Device = &device;
  report.Params.resize(3);
  // No rows: the shared texts are still there and the list is emptied.
  auto none = AnswerPacket([](TAnswer &b) { b.Integer(0).Text(QStringLiteral("94/2")).Text(QStringLiteral("К")); });
  ASSERT_TRUE(Decoder(14)->ReportReadParams(none.get(), &report));
  EXPECT_TRUE(report.Params.empty());
  // A count the answer cannot hold, a negative one and a short answer fail
  // without touching what was read before.
  report.Params.resize(2);
  for (qint32 n : {1000000, -1, 2}) {
    auto bad = AnswerPacket([n](TAnswer &b) {
      b.Integer(n).Text(QStringLiteral("94/2")).Text(QStringLiteral("К")).Text(QStringLiteral("50"));
      b.Text(QStringLiteral("0.5")).Text(QStringLiteral("25"));
    });
    EXPECT_FALSE(Decoder(14)->ReportReadParams(bad.get(), &report)) << n;
    EXPECT_EQ(report.Params.size(), 2u) << n;
  }
}

TEST(Aswega, SavedParametersCarryTheTypeAndConfigurationThatWereRead) {
  TReportParams read(2), edited(2), out;
  for (TReportParam &p : read) {
    p._Type = QStringLiteral("94/2");
    p.Config = QStringLiteral("Закрытая");
  }
  edited[0].DU = QStringLiteral("65");
  edited[1].Gmax = QStringLiteral("30");
  QString error;
  ASSERT_TRUE(supported::TAswega::ParamsToSave(read, edited, out, error));
  ASSERT_EQ(out.size(), 2u);
  for (const TReportParam &p : out) {
    EXPECT_EQ(p._Type, QStringLiteral("94/2"));
    EXPECT_EQ(p.Config, QStringLiteral("Закрытая"));
  }
  EXPECT_EQ(out[0].DU, QStringLiteral("65"));
  EXPECT_EQ(out[1].Gmax, QStringLiteral("30"));
  // Nothing read: nothing to save, and nothing is sent empty.
  EXPECT_FALSE(supported::TAswega::ParamsToSave({}, edited, out, error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(supported::TAswega::ParamsToSave(read, {}, out, error));
}

TEST(AswegaAndLogika, ASecondConversionChangesNothing) {
  const QStringList header = {QStringLiteral("Дата"), QStringLiteral("M1"), QStringLiteral("t1"), QStringLiteral("HC")};
  const std::vector<QStringList> rows = {{At(29, 2, 2024), QStringLiteral("10.5"), QStringLiteral("70.25"), QStringLiteral("0")},
                                         {At(1, 3, 2024), QStringLiteral("12"), QStringLiteral("69.5"), QStringLiteral("3")},
                                         {At(2, 3, 2024), QStringLiteral("13.25"), QStringLiteral("2147483647"), QStringLiteral("0")}};
  for (quint8 code : {6, 16, 7}) {
    TConverted c(code, rtAny, header, rows);
    const TReportItems once = c.report.Items;
    const TReportItems source = c.report.Source;
    ASSERT_TRUE(Decoder(code)->ReportConversion(&c.report)) << int(code);
    ASSERT_EQ(c.report.Items.size(), once.size());
    for (size_t i = 0; i < once.size(); ++i)
      EXPECT_EQ(c.report.Items[i].Strings, once[i].Strings) << int(code) << " row " << i;
    for (size_t i = 0; i < source.size(); ++i)
      EXPECT_EQ(c.report.Source[i].Strings, source[i].Strings) << "the source is never rewritten";
  }
  // What was converted, for the record: the daily differences and values.
  TConverted aswega(14, rtAny, header, rows);
  EXPECT_EQ(aswega.report.Items[0].Strings, (QStringList{QStringLiteral("1.500"), QStringLiteral("69.5"), QStringLiteral("3.00")}));
  TConverted logika(7, rtAny, header, rows);
  EXPECT_EQ(logika.report.Items[1].Strings, (QStringList{QStringLiteral("13.25"), QStringLiteral("---"), QStringLiteral("0")}));
}

TEST(AswegaAndLogika, CodesWithoutARuleColumnChoiceAndSituations) {
  // A code the Aswega class was not registered for converts nothing.
  supported::TAswega stray(nullptr, nullptr);
  ::TDevice other;
  other._Type = 2;
  TReport report;
  report.Device = &other;
  EXPECT_FALSE(stray.ReportConversion(&report));

  TPacketClient empty;
  for (quint8 code : {6, 14, 15, 16, 7, 8, 18}) {
    ::TDevice device;
    device._Type = code;
    TReport r;
    r.Device = &device;
    EXPECT_THROW(Decoder(code)->ReportWriteColumnsSelected(&empty, &r), EAbstractError) << int(code);
  }

  // Aswega: fixed columns, no header in the answer; Логика: the server's own.
  auto fixed = AnswerPacket([](TAnswer &b) {
    b.Integer(3).Integer(1);
    b.Text(At(5, 3, 2024, 0, 10)).Text(QStringLiteral("12")).Text(QStringLiteral("Отсутствие питания"));
  });
  TReportErrors errors;
  ASSERT_TRUE(Decoder(15)->ReportReadErrors(fixed.get(), &errors));
  ASSERT_EQ(errors.Columns.size(), 3u);
  EXPECT_EQ(errors.Items.at(0).Items.at(0).Strings.at(0), QStringLiteral("12"));
  auto server = TableAnswer({QStringLiteral("Дата"), QStringLiteral("Код"), QStringLiteral("Описание"), QStringLiteral("Канал")},
                            {{At(5, 3, 2024, 2), QStringLiteral("4"), QStringLiteral("Обрыв"), QStringLiteral("2147483647")}});
  ASSERT_TRUE(Decoder(8)->ReportReadErrors(server.get(), &errors));
  ASSERT_EQ(errors.Columns.size(), 4u);
  EXPECT_EQ(errors.Columns[3].Name, QStringLiteral("Канал"));
  EXPECT_EQ(errors.Items.at(0).Items.at(0).Strings,
            (QStringList{QStringLiteral("4"), QStringLiteral("Обрыв"), QStringLiteral("---")}));
}
