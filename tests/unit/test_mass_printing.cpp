// The mass printing window's logic: what is printed for the chosen meter
// kind, the refusals before a run, and the names of the files it writes.
#include "controller/FormDriverMassPrinting.h"
#include "core/FormatSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The ticked list mixes kinds, repeats a meter and holds a pulse meter both whole and by channel.
// MetersOfKind has to filter by group, drop repeats and keep the order of ticking.
TEST(MassPrinting, PrintsTheTickedMetersOfTheChosenKindEachOnce) {
  TDevice heat, heat2, electric, pulse;
  heat.Group = heat2.Group = dvgHeatMeter;
  electric.Group = dvgElectricMeter;
  pulse.Group = dvgPulseMeter;
  // Sized before the channel addresses are taken: resizing later could move the elements and leave
  // ch1 and ch2 dangling.
  pulse.PulseChannels.resize(2);
  TPulseChannel *ch1 = &pulse.PulseChannels[0], *ch2 = &pulse.PulseChannels[1];
  // A null second member stands for the device itself. The bare pulse node sits between its two
  // channels, yet kind 2 expects just ch1 and ch2, so it adds no entry without a channel and no
  // second copy of one.
  const std::vector<TTickedNode> ticked = {{&heat, nullptr}, {&electric, nullptr}, {&pulse, ch1}, {&heat2, nullptr},
                                           {&heat, nullptr}, {&pulse, nullptr},    {&pulse, ch2}};
  // Reduces the result to pairs of pointers, so the comparison is by identity of device and
  // channel, not by content.
  auto devices = [&](int kind) {
    std::vector<std::pair<TDevice *, TPulseChannel *>> out;
    for (const TMassPrintMeter &m : TFormDriverMassPrinting::MetersOfKind(ticked, kind))
      out.emplace_back(m.Device, m.Channel);
    return out;
  };
  using P = std::pair<TDevice *, TPulseChannel *>;
  EXPECT_EQ(devices(0), (std::vector<P>{{&heat, nullptr}, {&heat2, nullptr}}));
  EXPECT_EQ(devices(1), (std::vector<P>{{&electric, nullptr}}));
  EXPECT_EQ(devices(2), (std::vector<P>{{&pulse, ch1}, {&pulse, ch2}}));
}

TEST(MassPrinting, ARunIsRefusedWithoutAParameterGroupMetersOrAFolder) {
  TDevice heat;
  heat.Group = dvgHeatMeter;
  TMassPrintingChoice choice;
  // The text ends in 2 and the index is 1, so both lead to ParameterGroup 2; this case does not
  // tell which of them BuildJob takes.
  choice.SystemText = "Группа параметров 2";
  choice.SystemIndex = 1;
  choice.SystemLabel = "Выбор:";
  choice.ToFiles = true;
  // The spaces around the folder are trimmed, which is why the job is expected to hold "/tmp".
  choice.Folder = " /tmp ";
  choice.Type = rtAny;
  choice.Up = 46000;
  choice.Down = 46010;
  TMassPrintJob job;
  QString error;
  // Starts true, so the false expected after the first refusal has to come from a BuildJob call.
  bool warning = true;
  // An ASSERT, because the refusals below are made by spoiling one thing at a time in this
  // accepted choice; if it were refused itself, they would prove nothing.
  ASSERT_TRUE(TFormDriverMassPrinting::BuildJob(choice, {{&heat, nullptr}}, job, error, warning));
  EXPECT_EQ(job.ParameterGroup, 2);
  EXPECT_EQ(job.Folder, "/tmp");
  EXPECT_EQ(job.Type, rtAny);
  EXPECT_EQ(job.Meters.size(), 1u);

  // An empty text with index -1 is a list with nothing in it. The message quotes SystemLabel, and
  // the flag comes back false, unlike the refusal for missing meters.
  TMassPrintingChoice noList = choice;
  noList.SystemText.clear();
  noList.SystemIndex = -1;
  EXPECT_FALSE(TFormDriverMassPrinting::BuildJob(noList, {{&heat, nullptr}}, job, error, warning));
  EXPECT_EQ(error, "Отсутствует список в поле \"Выбор:\"!\r\nОбратитесь в обслуживающую организацию.");
  EXPECT_FALSE(warning);

  // The choice is valid here and just the ticked list is empty. That is a warning, and its text
  // names heat meters, the kind the choice has when none is set.
  EXPECT_FALSE(TFormDriverMassPrinting::BuildJob(choice, {}, job, error, warning));
  EXPECT_TRUE(warning);
  EXPECT_TRUE(error.contains("теплосчетчики")) << error.toStdString();

  TMassPrintingChoice noFolder = choice;
  // Blanks trim to nothing, so with ToFiles set this counts as no folder.
  noFolder.Folder = "  ";
  EXPECT_FALSE(TFormDriverMassPrinting::BuildJob(noFolder, {{&heat, nullptr}}, job, error, warning));
  EXPECT_TRUE(error.contains("папку"));
}

TEST(MassPrinting, FileNamesAreSafeOnTheFileSystem) {
  struct TCase {
    QString base;
    QString name;
  };
  // Leading dots and spaces go first, then each forbidden or control character turns into an
  // underscore: ". /etc/passwd" becomes "/etc/passwd" and then "_etc_passwd". A base with nothing
  // left, such as "...", is replaced by "Отчет".
  const TCase cases[] = {
      {"ул. Ленина, д. 5 Взлет ТСРВ-024 №123 11.2026", "ул. Ленина, д. 5 Взлет ТСРВ-024 №123 11.2026.pdf"},
      {"a/b\\c", "a_b_c.pdf"},
      {"..hidden", "hidden.pdf"},
      {". /etc/passwd", "_etc_passwd.pdf"},
      {QString("tab\there\nline\x01"), "tab_here_line_.pdf"},
      {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h.pdf"},
      {"", "Отчет.pdf"},
      {"...", "Отчет.pdf"},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(TMassPrint::SafeFileName(c.base, "pdf"), c.name) << c.base.toStdString();
  // The limit is in bytes, not characters: 300 letters of two UTF-8 bytes make 600. The base is
  // shortened, so the suffix survives.
  const QString longName = TMassPrint::SafeFileName(QString(300, QChar(0x0416)), "xlsx");
  EXPECT_LE(longName.toUtf8().size(), 250);
  EXPECT_TRUE(longName.endsWith(".xlsx"));
}

TEST(MassPrinting, AnExistingFileGetsANumberedNeighbourNotOverwritten) {
  TTempDir dir;
  const QString folder = dir.Path();
  EXPECT_EQ(TMassPrint::UniquePath(folder, "a b.pdf"), QDir(folder).filePath("a b.pdf"));
  // Opening for writing creates an empty file, and the temporary QFile closes it at the end of the
  // statement. The number goes before the suffix, starts at 2 and rises until a name is free.
  QFile(QDir(folder).filePath("a b.pdf")).open(QIODevice::WriteOnly);
  EXPECT_EQ(TMassPrint::UniquePath(folder, "a b.pdf"), QDir(folder).filePath("a b (2).pdf"));
  QFile(QDir(folder).filePath("a b (2).pdf")).open(QIODevice::WriteOnly);
  EXPECT_EQ(TMassPrint::UniquePath(folder, "a b.pdf"), QDir(folder).filePath("a b (3).pdf"));
}

TEST(MassPrinting, ThePeriodInAFileNameFollowsTheReportType) {
  // One pair of dates serves the four types: the hourly text is the first day, the daily its
  // month, the monthly its year, and rtAny joins both ends.
  const double up = DateToDays(QDate(2026, 11, 1)), down = DateToDays(QDate(2026, 11, 15));
  EXPECT_EQ(TMassPrint::PeriodText(rtHour, up, down), "01.11.2026");
  EXPECT_EQ(TMassPrint::PeriodText(rtDaily, up, down), "11.2026");
  EXPECT_EQ(TMassPrint::PeriodText(rtMonthly, up, down), "2026");
  EXPECT_EQ(TMassPrint::PeriodText(rtAny, up, down), "01.11.2026-15.11.2026");
}

TEST(MassPrinting, FileFormatsAreToldBySuffix) {
  EXPECT_EQ(FileFormatOf("/a/b.XLSX"), TFileFormat::Xlsx);
  EXPECT_EQ(FileFormatOf("/a/b.ods"), TFileFormat::Ods);
  EXPECT_EQ(FileFormatOf("/a/b.pdf"), TFileFormat::Pdf);
  // The dot belongs to a folder, so the file has no suffix and falls to Pdf.
  EXPECT_EQ(FileFormatOf("/a.ods/b"), TFileFormat::Pdf);
  TFileFormat f = TFileFormat::Pdf;
  EXPECT_TRUE(ParseFileFormat("Ods", f));
  EXPECT_EQ(f, TFileFormat::Ods);
  // Letter case is forgiven, as with "Ods" above, but an unlisted format is refused and does not
  // fall back to Pdf as a file name would.
  EXPECT_FALSE(ParseFileFormat("xls", f));
}

} // namespace
