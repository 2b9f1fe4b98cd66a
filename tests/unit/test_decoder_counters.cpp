// Electricity meters and pulse counters: what the golden fixtures
// (tests/data/families/{Mercury,Ce301,Axion,Pulsar}) cannot say: converting
// a report twice, abnormal situations, refused latest readings, parameters
// and the column choice.
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

namespace {

// The report points at the device stored beside it, so the object has to stay where it was built:
// a copy's report would still point at the first object's device.
struct TMeterReport {
  ::TDevice device;
  TReport report;
  explicit TMeterReport(quint8 code) {
    device._Type = code;
    report.Device = &device;
    report._Type = rtHour;
  }
};

} // namespace

// Conversion may rewrite the source rows, so a second pass could scale them twice: for code 5 a
// cell of 1.000 would shrink to 0.001. The copies taken after the first pass show that neither
// grid nor source moves.
TEST(Counters, AConvertedReportConvertsTheSameAgain) {
  for (quint8 code : {5, 11, 12, 23}) {
    SCOPED_TRACE(int(code));
    TMeterReport m(code);
    auto data = TableAnswer({"Дата", "A+", "R+"}, {{At(5, 3, 2024, 0), "2000", "4294967295"},
                                                    {At(5, 3, 2024, 1), "6001", ""},
                                                    {At(5, 3, 2024, 2), "8000", "4000"}});
    auto d = Decoder(code);
    ASSERT_TRUE(d->ReportReadData(data.get(), &m.report));
    ASSERT_TRUE(d->ReportPrepare(&m.report));
    ASSERT_TRUE(d->ReportConversion(&m.report));
    const TReportItems items = m.report.Items, source = m.report.Source;
    ASSERT_TRUE(d->ReportConversion(&m.report));
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(m.report.Items[i].Strings, items[i].Strings) << "row " << i;
    for (size_t i = 0; i < source.size(); ++i)
      EXPECT_EQ(m.report.Source[i].Strings, source[i].Strings) << "source row " << i;
    if (code == 5) {
      // The source holds the readings in kWh for the print: scaled once,
      // the marker and the empty cell as received.
      EXPECT_EQ(m.report.Source[0].Strings, (QStringList{"1.000", "4294967295"}));
      // The readings are divided by 2000: 6001 / 2000 = 3.0005, which rounds to 3.001.
      EXPECT_EQ(m.report.Source[1].Strings, (QStringList{"3.001", ""}));
      // The first hour only serves as the base, so the first grid row is the 1:00 one: (6001 -
      // 2000) / 2000 = 2.0005, shown as 2.001. R+ has no value at either end and gives dashes.
      EXPECT_EQ(items[0].Strings, (QStringList{"2.001", "---"}));
      // Reading a new answer into the same report scales it again.
      ASSERT_TRUE(d->ReportReadData(data.get(), &m.report));
      // ReportPrepare is not called again; the grid from the first pass already has the hours of
      // this answer.
      ASSERT_TRUE(d->ReportConversion(&m.report));
      EXPECT_EQ(m.report.Source[0].Strings.at(0), QStringLiteral("1.000"));
    }
  }
}

TEST(Counters, ElectricitySituationsTakeTheServersColumnsAndBothMarkers) {
  auto answer = TableAnswer({"Дата", "Код", "Описание", "Значение"},
                            {{At(5, 3, 2024, 3), "1", "Отключение фазы A", "4294967295"},
                             {At(5, 3, 2024, 4), "2147483647", "", "230.5"},
                             {At(6, 3, 2024, 1), "30", "Перезапуск счетчика", "4294967295.5"}});
  // Both decoders get the same answer object, so reading it must not use it up.
  for (quint8 code : {5, 11}) {
    TReportErrors errors;
    ASSERT_TRUE(Decoder(code)->ReportReadErrors(answer.get(), &errors)) << int(code);
    ASSERT_EQ(errors.Columns.size(), 4u);
    EXPECT_EQ(errors.Columns[2].Name, QStringLiteral("Описание"));
    ASSERT_EQ(errors.Items.size(), 2u) << "two days";
    EXPECT_EQ(errors.Items[0].Items[0].Strings, (QStringList{"1", "Отключение фазы A", "---"}));
    // An empty text stays empty; only the marker texts mean "no value".
    EXPECT_EQ(errors.Items[0].Items[1].Strings, (QStringList{"---", "", "230.5"}));
    // The extra ".5" keeps this cell as it is: situations match the marker as a whole text, while
    // IsMissing also accepts a marker with a fraction.
    EXPECT_EQ(errors.Items[1].Items[0].Strings.at(2), QStringLiteral("4294967295.5"));
  }
}

TEST(Counters, PulseCountersHaveFixedSituationColumns) {
  auto answer = AnswerPacket([](TAnswer &b) {
    // The row follows the two counts directly, with no column names in between; the names checked
    // below come from the decoder.
    b.Integer(3).Integer(1).Text(At(5, 3, 2024, 3)).Text("4").Text("Разряд батареи");
  });
  for (quint8 code : {12, 23}) {
    TReportErrors errors;
    ASSERT_TRUE(Decoder(code)->ReportReadErrors(answer.get(), &errors)) << int(code);
    ASSERT_EQ(errors.Columns.size(), 3u);
    EXPECT_EQ(errors.Columns[2].Name, QStringLiteral("Текст ошибки"));
    EXPECT_EQ(errors.Items.at(0).Items.at(0).Strings, (QStringList{"4", "Разряд батареи"}));
  }
}

TEST(Counters, ElectricityLatestReadingRefusesWhatIsNoNumber) {
  // One cell that is no number refuses the whole answer, even beside a good "0"; a decimal comma
  // counts as no number. Either marker and an empty cell are shown as dashes. Numbers are divided
  // by 2000, so 2001 gives 1.0005, shown as 1.001, and 1e3 gives 0.500.
  struct {
    QStringList cells;
    bool ok;
    QStringList shown;
  } cases[] = {
      {{"2001", "4294967295"}, true, {"1.001", "---"}},
      {{"1,5", "0"}, false, {}},
      {{"abc", "0"}, false, {}},
      {{"", "2147483647"}, true, {"---", "---"}},
      {{"-4000", "1e3"}, true, {"-2.000", "0.500"}},
  };
  for (quint8 code : {5, 11})
    for (const auto &c : cases) {
      SCOPED_TRACE(c.cells.join('|').toStdString());
      TMeterReport m(code);
      // An old value that a successful read must replace, not extend.
      m.report.LastData.Strings = {"stale"};
      auto answer = TableAnswer({"Дата", "A+", "R+"}, {QStringList{At(5, 3, 2024, 10)} + c.cells});
      EXPECT_EQ(Decoder(code)->ReportReadDataLast(answer.get(), &m.report), c.ok);
      if (c.ok) {
        EXPECT_EQ(m.report.LastData.Strings, c.shown);
        EXPECT_TRUE(SameSecond(m.report.LastData.DateTime, EncodeDateTime(2024, 3, 5, 10)));
      }
    }
  // A header without a row has nothing to show.
  TMeterReport m(5);
  auto empty = TableAnswer({"Дата", "A+"}, {});
  EXPECT_FALSE(Decoder(5)->ReportReadDataLast(empty.get(), &m.report));
}

TEST(Counters, ParametersAndColumnChoice) {
  TPacketClient empty;
  // Electricity meters: no parameters to read, a column choice to save.
  for (quint8 code : {5, 11}) {
    TMeterReport m(code);
    m.report.Columns = Cols({"Дата", "A+", "A-", "R+"});
    m.report.Columns[1].Show = m.report.Columns[3].Show = true;
    // Even a packet without data succeeds here, because these meters have no parameters to take
    // from it.
    EXPECT_TRUE(Decoder(code)->ReportReadParams(&empty, &m.report));
    EXPECT_TRUE(m.report.Params.empty());
    TPacketClient request;
    request.Data = {TData::String("1"), TData::String("0"), TData::Buff(std::make_shared<TMemoryStream>())};
    ASSERT_TRUE(Decoder(code)->ReportWriteColumnsSelected(&request, &m.report)) << int(code);
    TMemoryStream &b = *request.Data[2].IsBuff;
    // Only the two columns marked as shown are written; A- and the date are left out of both count
    // and list.
    EXPECT_EQ(b.ReadByte(), 2);
    EXPECT_EQ(b.ReadText(), QStringLiteral("A+"));
    EXPECT_EQ(b.ReadText(), QStringLiteral("R+"));
    EXPECT_EQ(b.Remaining(), 0);
  }
  // Pulse counters: both refused, the parameters left as they were.
  for (quint8 code : {12, 23}) {
    TMeterReport m(code);
    // Filled beforehand to prove that the refused read throws before it clears or changes the
    // list.
    m.report.Params.resize(1);
    m.report.Params[0].DU = QStringLiteral("50");
    EXPECT_THROW(Decoder(code)->ReportReadParams(&empty, &m.report), EAbstractError);
    EXPECT_THROW(Decoder(code)->ReportWriteColumnsSelected(&empty, &m.report), EAbstractError);
    ASSERT_EQ(m.report.Params.size(), 1u);
    EXPECT_EQ(m.report.Params[0].DU, QStringLiteral("50"));
  }
}

TEST(Counters, SystemsPrefixesAndNumbers) {
  struct {
    quint8 code;
    const char *prefix, *system;
    // For codes 5 and 11 the result is 0 even though the name matches the prefix and ends in a
    // number; only the pulse counters take the number from the name.
    int number;
  } cases[] = {
      {5, "Тариф", "Тариф 3", 0},
      {11, "Система", "Система 2", 0},
      {12, "Система", "Система 2", 2},
      {23, "Система", "Система 1", 1},
  };
  for (const auto &c : cases) {
    QString prefix;
    auto d = Decoder(c.code, &prefix);
    ASSERT_TRUE(d) << int(c.code);
    EXPECT_EQ(prefix, QString::fromUtf8(c.prefix));
    TDeviceSystem s;
    s.Name = QString::fromUtf8(c.system);
    EXPECT_EQ(d->GetSystemNumber(&s, prefix), c.number) << int(c.code);
  }
  // Electricity meters read a plain list, pulse counters a typed one.
  auto plain = AnswerPacket([](TAnswer &b) { b.Integer(2).Text("Тариф 1").Text("Тариф 2"); });
  TDeviceSystems systems;
  ASSERT_TRUE(Decoder(5)->GetSystems(plain.get(), &systems));
  ASSERT_EQ(systems.Items.size(), 2u);
  EXPECT_EQ(systems.Items[1].Name, QStringLiteral("Тариф 2"));
  // The typed list pairs each name with a type and ends with a second count, for the user's own
  // types, here 0.
  auto typed = AnswerPacket([](TAnswer &b) { b.Integer(1).Text("Система 1").Text("Импульсные входы").Integer(0); });
  ASSERT_TRUE(Decoder(23)->GetSystems(typed.get(), &systems));
  // The list held two systems from the plain answer; reading replaces them.
  ASSERT_EQ(systems.Items.size(), 1u);
  EXPECT_EQ(systems.Items[0]._Type, QStringLiteral("Импульсные входы"));
}
