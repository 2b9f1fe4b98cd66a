// Взлет decoders: what the golden fixtures (tests/data/families/Vzljot)
// cannot say: the refused column choice, parameters without a chosen system
// and the abnormal-situation list.
#include "supported/Vzljot.h"
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

// The packet has no blocks and Data is never filled, so both refusals must come without an answer
// to read. The column choice throws, while the parameters only return false, so a caller has to
// handle the two differently.
TEST(Vzljot, NoColumnChoiceAndNoParametersWithoutASystem) {
  TPacketClient empty;
  for (quint8 code : {9, 10, 17, 22}) {
    ::TDevice device;
    device._Type = code;
    TReport report;
    report.Device = &device;
    EXPECT_THROW(Decoder(code)->ReportWriteColumnsSelected(&empty, &report), EAbstractError) << int(code);
  }
  for (quint8 code : {17, 22}) {
    ::TDevice device;
    device._Type = code;
    TReport report;
    report.Device = &device;
    EXPECT_FALSE(Decoder(code)->ReportReadParams(&empty, &report)) << "no system chosen, " << int(code);
  }
}

TEST(Vzljot, AbnormalSituationsHaveFixedColumns) {
  TReportErrors errors;
  auto situations = AnswerPacket([](TAnswer &b) {
    // The first count is 0 and the situation is still expected, so the rows must not be counted by
    // it.
    b.Integer(0);
    b.Integer(1);
    b.Text(At(5, 3, 2024, 3, 15));
    b.Text(QStringLiteral("12"));
    b.Text(QStringLiteral("Отсутствие питания"));
  });
  ASSERT_TRUE(Decoder(9)->ReportReadErrors(situations.get(), &errors));
  ASSERT_EQ(errors.Columns.size(), 3u);
  EXPECT_EQ(errors.Columns[2].Name, QStringLiteral("Текст ошибки"));
  // The three columns are date, code and text, but Strings holds only the last two. The outer item
  // is the day, the inner one a situation on it.
  EXPECT_EQ(errors.Items.at(0).Items.at(0).Strings, (QStringList{QStringLiteral("12"), QStringLiteral("Отсутствие питания")}));
}
