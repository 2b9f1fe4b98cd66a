// The column choice of every model: the report view offers it exactly where
// the model's decoder stores it on the server, and what is stored is what
// the next report shows.
#include "core/Models.h"
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

namespace {

// The server's answer to the column request after it stored `written` (the
// buffer of the save request): a count, N, the names.
TAnswerPacket StoredChoice(TMemoryStream &written) {
  written.Seek(0);
  const int count = written.ReadByte();
  QStringList names;
  for (int i = 0; i < count; ++i)
    names << written.ReadText();
  return AnswerPacket([&](TAnswer &b) {
    b.Integer(static_cast<qint32>(names.size()));
    b.Integer(static_cast<qint32>(names.size()));
    for (const QString &n : names)
      b.Text(n);
  });
}

TEST(ColumnChoice, OfferedExactlyWhereTheChoiceIsStoredAndReadBack) {
  int offered = 0;
  for (const TModel &model : Models()) {
    SCOPED_TRACE(model.Code);
    auto decoder = Decoder(model.Code);
    if (!decoder) {
      EXPECT_FALSE(model.ColumnChoice) << "a choice without a decoder";
      continue;
    }
    TReport chosen;
    chosen.Columns = Cols({"Дата", "A+", "A-", "R+"});
    chosen.Columns[1].Show = chosen.Columns[3].Show = true;
    TPacketClient request;
    request.Data = {TData::String("1"), TData::String("0"), TData::Buff(std::make_shared<TMemoryStream>())};
    bool stored = false;
    try {
      stored = decoder->ReportWriteColumnsSelected(&request, &chosen);
    } catch (const std::exception &) {
      stored = false; // the model has no way to store a choice
    }
    EXPECT_EQ(model.ColumnChoice, stored) << model.Name.toStdString();
    if (!stored)
      continue;
    ++offered;
    // The next report starts with every column shown; the saved choice hides A-.
    TReport next;
    next.Columns = Cols({"Дата", "A+", "A-", "R+"});
    for (TReportColumn &c : next.Columns)
      c.Show = true;
    auto answer = StoredChoice(*request.Data[2].IsBuff);
    ASSERT_TRUE(decoder->ReportReadColumnsSelected(answer.get(), &next));
    EXPECT_TRUE(next.Columns[1].Show);
    EXPECT_FALSE(next.Columns[2].Show) << model.Name.toStdString() << ": the saved choice is not read back";
    EXPECT_TRUE(next.Columns[3].Show);
  }
  // The heat inputs and the electricity meters.
  EXPECT_EQ(offered, 5);
}

} // namespace
