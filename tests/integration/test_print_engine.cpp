// The spreadsheet engine against the real office, and the printer service
// against a private CUPS daemon.
#include "print/LibreOfficeEngine.h"
#include "print/Printers.h"
#include "support/PrintSupport.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The tests write inputs to kData and read the effect on kPrint, whose formulas follow it: 21
// written to B1 of kData reads as 42 in B2 of kPrint.
const QString kData = QStringLiteral("Datas");
const QString kPrint = QString::fromUtf8("Лист1");

// Hashes the whole content, so comparing two results notices a change of any byte, not only of the
// size or the file time.
QByteArray Md5(const QString &path) {
  return QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Md5);
}

// One office profile for the whole program, so that tests share the office
// as the workstation's prints do.
class TOfficeEnvironment : public ::testing::Environment {
public:
  // The folder name is appended straight to Path(), with no separator added here.
  static QString Folder() { return Dir().Path() + QStringLiteral("office"); }
  // A function-local static is built on first use and destroyed at program exit, so the folder
  // outlives TearDown, which runs while the office may still be using its profile.
  static TTempDir &Dir() {
    static TTempDir dir;
    return dir;
  }
  // An engine that goes away leaves the office process running (the reuse test sees the same pid
  // twice), so the process is ended once here, after the last test.
  void TearDown() override { TLibreOfficeEngine::ShutdownOffice(); }
};
// googletest takes ownership of the environment, so nothing here deletes it. The variable exists
// only to make the registration run during static initialisation, before the tests start.
[[maybe_unused]] const auto *gOffice = ::testing::AddGlobalTestEnvironment(new TOfficeEnvironment);

// googletest builds a new fixture for each test, so the template copy and the output folder are
// private to it, while the office process is shared. A test that kills the office or changes its
// limits must leave both usable for the next one.
class PrintEngine : public ::testing::Test {
protected:
  void SetUp() override {
    if (!CheckFoxExcel())
      GTEST_SKIP() << "office not installed";
    // A copy of the template in a folder of its own, to see lock files.
    ASSERT_TRUE(QDir().mkpath(FTemplates.Path()));
    // The Cyrillic letters and the plus sign have to survive the way to the office, so each test
    // that opens the template also covers such a path.
    FTemplate = FTemplates.File(QStringLiteral("шаблон+1.fods"));
    // ORVENT_SOURCE_DIR must be a string literal, because it is joined to the rest of the path at
    // compile time.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVENT_SOURCE_DIR "/tests/data/print/engine.fods"),
                            FTemplate));
    // Taken before any engine opens the copy, so that it describes the untouched file.
    FHash = Md5(FTemplate);
  }

  // Returns the result instead of asserting: a fatal assertion would leave only this helper, so
  // the tests wrap the call in their own ASSERT_TRUE.
  bool Open(TLibreOfficeEngine &e) {
    const bool ok = e.Open(FTemplate);
    EXPECT_TRUE(ok) << e.LastError().toStdString();
    return ok;
  }

  // A failed read is recorded here as a test failure, so an expectation of an empty string cannot
  // pass merely because the read failed.
  QString Text(TLibreOfficeEngine &e, const QString &sheet, const QString &cell) {
    QString t;
    EXPECT_TRUE(e.GetText(sheet, cell, t)) << e.LastError().toStdString();
    return t;
  }

  // Exports go to FOut, not here: the first test lists this folder and expects the template to be
  // the only file in it.
  TTempDir FTemplates;
  TTempDir FOut;
  QString FTemplate;
  QByteArray FHash;
};

TEST_F(PrintEngine, FillsRecalculatesProtectsAndExportsVisibleSheets) {
  TLibreOfficeEngine e(TOfficeEnvironment::Folder(), nullptr);
  ASSERT_TRUE(Open(e));
  QStringList sheets;
  ASSERT_TRUE(e.SheetNames(sheets));
  EXPECT_EQ(sheets, QStringList({kData, kPrint}));

  // Literal texts are never parsed; numbers are numbers.
  ASSERT_TRUE(e.SetText(kData, 0, 0, QStringLiteral("=1+1")));
  // A parser could take this for a date or a number and store something else; A3 of kPrint must
  // show the same five characters.
  ASSERT_TRUE(e.SetText(kData, QStringLiteral("A2"), QStringLiteral("05.03")));
  // The formula result tells a number from a text: 21 must come back doubled as 42.
  ASSERT_TRUE(e.SetNumber(kData, QStringLiteral("B1"), 21));
  EXPECT_EQ(Text(e, kData, QStringLiteral("A1")), QStringLiteral("=1+1"));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("A2")), QStringLiteral("=1+1"));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("A3")), QStringLiteral("05.03"));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("B3")), QString::fromUtf8("текст"));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("B2")), QStringLiteral("42"));
  // A later write is seen by the next read.
  ASSERT_TRUE(e.SetNumber(kData, 1, 0, 1.5));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("B2")), QStringLiteral("3"));
  // Indexes are zero-based, column first, so 0, 3 is cell A4. The text is looked for again in the
  // PDF.
  ASSERT_TRUE(e.SetText(kData, 0, 3, QString::fromUtf8("Ввод №1")));

  // Margins are in centimetres. Orientation 2 is landscape, as the size read back shows: 29.7 wide
  // by 21 high for A4, against a width of 21 for orientation 1.
  TPageSetup setup;
  setup.TopCm = 1.5;
  setup.LeftCm = 2;
  setup.BottomCm = 1;
  setup.RightCm = 0.5;
  setup.Orientation = 2;
  setup.Zoom = 85;
  ASSERT_TRUE(e.SetPageSetup(kPrint, setup)) << e.LastError().toStdString();
  TPageSetup got;
  double width = 0, height = 0;
  ASSERT_TRUE(e.GetPageSetup(kPrint, got, width, height));
  // The margins are compared with a tolerance of 0.01 cm, since they may be rounded when stored;
  // orientation and zoom are whole numbers and must match exactly.
  EXPECT_NEAR(got.TopCm, 1.5, 0.01);
  EXPECT_NEAR(got.LeftCm, 2, 0.01);
  EXPECT_NEAR(got.RightCm, 0.5, 0.01);
  EXPECT_EQ(got.Orientation, 2);
  EXPECT_EQ(got.Zoom, 85);
  EXPECT_NEAR(width, 29.7, 0.01);
  EXPECT_NEAR(height, 21, 0.01);
  // The data sheet keeps its own page style.
  ASSERT_TRUE(e.GetPageSetup(kData, got, width, height));
  EXPECT_EQ(got.Orientation, 1);
  EXPECT_NEAR(width, 21, 0.01);

  // Hiding and protecting come after the last write and before the export, so the PDF is made from
  // a workbook in the state a finished print has.
  ASSERT_TRUE(e.SetSheetVisible(kData, false));
  ASSERT_TRUE(e.ProtectSheet(kData, QStringLiteral("12345")));
  ASSERT_TRUE(e.ProtectSheet(kPrint, QStringLiteral("777")));
  ASSERT_TRUE(e.ProtectWorkbook(QStringLiteral("2147483646")));
  bool on = false;
  ASSERT_TRUE(e.IsSheetProtected(kPrint, on));
  EXPECT_TRUE(on);
  ASSERT_TRUE(e.IsWorkbookProtected(on));
  EXPECT_TRUE(on);

  const QString pdf = FOut.File(QString::fromUtf8("отчёт.pdf"));
  ASSERT_TRUE(e.ExportPdf(pdf)) << e.LastError().toStdString();
  // The document is closed before the template's folder is listed, because the office keeps a lock
  // file beside an open document.
  ASSERT_TRUE(e.Close());
  EXPECT_FALSE(e.IsOpen());

  // The written values must reach the paper through the formulas of kPrint, as kData is hidden by
  // now; the marker text must stay out for the same reason.
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QString::fromUtf8("Отчёт по узлу"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("=1+1")));
  EXPECT_TRUE(text.contains(QStringLiteral("05.03")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("Ввод №1")));
  EXPECT_FALSE(text.contains(QString::fromUtf8("СКРЫТЫЙ-МАРКЕР"))) << "hidden sheet printed";

  // The template is untouched and nothing was left beside it.
  EXPECT_EQ(Md5(FTemplate), FHash);
  // QDir::Hidden is needed because the office's lock files start with a dot and would be left out
  // of a plain listing.
  EXPECT_EQ(QDir(FTemplates.Path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({QFileInfo(FTemplate).fileName()}));
}

TEST_F(PrintEngine, DeleteAndInsertMoveCellsAndKeepReferences) {
  TLibreOfficeEngine e(TOfficeEnvironment::Folder(), nullptr);
  ASSERT_TRUE(Open(e));
  // r is zero-based, so 2 writes "d3" into A3 and 4 writes "d5" into A5. Each text names its own
  // row, which shows below where a moved formula points.
  for (int r = 2; r <= 4; ++r)
    ASSERT_TRUE(e.SetText(kData, 0, r, QStringLiteral("d%1").arg(r + 1)));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("D1")), QStringLiteral("d5"));

  // Deleting row 4's cells moves row 5 up; D1 follows it.
  ASSERT_TRUE(e.DeleteCells(kPrint, QStringLiteral("A4:B4"), TDeleteShift::Up));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("A4")), QStringLiteral("d5"));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("D1")), QStringLiteral("d5"));
  // The row that stood here has moved up and nothing below takes its place.
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("A5")), QString());

  // Inserting above row 4 moves it down and repeats its formula (shifted
  // by one row) in the new row, but not its constant.
  ASSERT_TRUE(e.InsertCellsDown(kPrint, QStringLiteral("A4:B4")));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("A5")), QStringLiteral("d5"));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("B5")), QString::fromUtf8("конст"));
  // The formula now in A5 reads the data row holding d5; its copy one row higher reads the row
  // before, hence d4.
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("A4")), QStringLiteral("d4"));
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("B4")), QString());
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("D1")), QStringLiteral("d5"));

  // Deleting with a left shift moves the row's right part over.
  ASSERT_TRUE(e.DeleteCells(kPrint, QStringLiteral("A5"), TDeleteShift::Left));
    // Only A5 is deleted, so the constant from B5 slides into it. D1 had been following exactly
    // that deleted cell.
    EXPECT_EQ(Text(e, kPrint, QStringLiteral("A5")), QString::fromUtf8("конст"));
  // A reference to a deleted cell breaks, as in the office itself.
  EXPECT_EQ(Text(e, kPrint, QStringLiteral("D1")), QStringLiteral("#REF!"));
}

TEST_F(PrintEngine, SortsRowsByTheGivenSheetColumnAndAligns) {
  TLibreOfficeEngine e(TOfficeEnvironment::Folder(), nullptr);
  ASSERT_TRUE(Open(e));
  // The range starts at column B, so the key column C is its second column.
  const QStringList names = {QString::fromUtf8("в"), QString::fromUtf8("А"), QString::fromUtf8("б")};
  // Paired with the names above by position: в has 2, А has 3, б has 1.
  const QStringList keys = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")};
  for (int i = 0; i < 3; ++i) {
    // Column 1 and row 10 are zero-based, so the loop fills B11 to B13 with names and C11 to C13
    // with keys.
    ASSERT_TRUE(e.SetText(kData, 1, 10 + i, names[i]));
    ASSERT_TRUE(e.SetText(kData, 2, 10 + i, keys[i]));
  }
  TCellRange range;
  ASSERT_TRUE(ParseRangeName(QStringLiteral("B11:C13"), range));
  // The key column is counted from 1 inside the range, so 2 means C. Ascending keys 1, 2, 3 give
  // б, в, А, which also shows that the names move together with their keys.
  ASSERT_TRUE(e.SortRows(kData, range, 2, true)) << e.LastError().toStdString();
  QStringList sorted;
  for (int i = 0; i < 3; ++i)
    sorted << Text(e, kData, CellName(1, 10 + i));
  EXPECT_EQ(sorted, QStringList({QString::fromUtf8("б"), QString::fromUtf8("в"), QString::fromUtf8("А")}));
  // By names: Russian order, case ignored.
  ASSERT_TRUE(e.SortRows(kData, range, 1, true));
  // The list is appended to with <<, so the first result has to be dropped before the second is
  // read.
  sorted.clear();
  for (int i = 0; i < 3; ++i)
    sorted << Text(e, kData, CellName(1, 10 + i));
  EXPECT_EQ(sorted, QStringList({QString::fromUtf8("А"), QString::fromUtf8("б"), QString::fromUtf8("в")}));
  // The range has two columns, so a fifth key column must be refused.
  EXPECT_FALSE(e.SortRows(kData, range, 5, true));
  EXPECT_TRUE(e.AlignLeft(kPrint, QStringLiteral("A4:C4"))) << e.LastError().toStdString();
}

TEST_F(PrintEngine, BadRequestsFailWithText) {
  TLibreOfficeEngine e(TOfficeEnvironment::Folder(), nullptr);
  // The engine exists but nothing has been opened yet; a write must return false here.
  EXPECT_FALSE(e.SetText(kData, 0, 0, QStringLiteral("x"))) << "no document open";
  EXPECT_FALSE(e.Open(FTemplates.File(QStringLiteral("нет.fods"))));
  EXPECT_TRUE(e.LastError().contains(QString::fromUtf8("не найден"))) << e.LastError().toStdString();
  QFile junk(FTemplates.File(QStringLiteral("junk.txt")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("just text");
  // Closing flushes the text to disk, so the engine meets a file with real content and not an
  // empty one.
  junk.close();
  EXPECT_FALSE(e.Open(junk.fileName())) << "a text file is not a workbook";

  ASSERT_TRUE(Open(e));
  // Zoom is the only field changed from its default, so it is what the call is refused for.
  TPageSetup bad;
  bad.Zoom = 5;
  // The calls are stored as lambdas that hold e by reference and run only in the loop below, where
  // Name tells which of them failed.
  struct TCase {
    const char *Name;
    std::function<bool()> Call;
  } cases[] = {
      {"missing sheet", [&] { return e.SetText(QStringLiteral("Нет"), 0, 0, QStringLiteral("x")); }},
      {"bad cell name", [&] { return e.SetText(kData, QStringLiteral("1A"), QStringLiteral("x")); }},
      {"bad range", [&] { return e.DeleteCells(kData, QStringLiteral("B2:A1"), TDeleteShift::Up); }},
      {"zoom out of range", [&] { return e.SetPageSetup(kPrint, bad); }},
      {"export to a missing folder",
       [&] { return e.ExportPdf(QStringLiteral("/nonexistent/dir/out.pdf")); }},
  };
  for (const TCase &c : cases) {
    EXPECT_FALSE(c.Call()) << c.Name;
    EXPECT_FALSE(e.LastError().isEmpty()) << c.Name;
  }
  // A file the office cannot store (a folder of that name): one line with
  // the file and why, never the office's internals.
  const QString taken = FTemplates.File(QStringLiteral("taken.pdf"));
  // A folder in the place of the file blocks the write even for root, whom file permissions would
  // not stop.
  ASSERT_TRUE(QDir().mkpath(taken));
  EXPECT_FALSE(e.ExportPdf(taken));
  EXPECT_TRUE(e.LastError().startsWith(QStringLiteral("Невозможно сохранить PDF ") + taken + QStringLiteral(": ")))
      << e.LastError().toStdString();
  EXPECT_FALSE(e.LastError().contains(QLatin1Char('\n'))) << e.LastError().toStdString();
  // These fragments stand for C++ scope names, source file names and file URLs, none of which help
  // an operator.
  for (const char *internal : {"::", ".cxx", "file://"})
    EXPECT_FALSE(e.LastError().contains(QLatin1String(internal))) << e.LastError().toStdString();
  // The document is still usable after the failures.
  EXPECT_TRUE(e.SetText(kData, 0, 0, QStringLiteral("ok")));
  EXPECT_EQ(Text(e, kData, QStringLiteral("A1")), QStringLiteral("ok"));
}

TEST_F(PrintEngine, OfficeIsReusedAndRestartedAfterItDied) {
  // Each call builds and drops its own engine, so the office process is the only thing carried
  // from one print to the next. Writing the file name into the sheet and finding it in the PDF
  // proves that this call's own data was printed.
  auto print = [&](const QString &name) {
    TLibreOfficeEngine e(TOfficeEnvironment::Folder(), nullptr);
    if (!Open(e))
      return false;
    const QString pdf = FOut.File(name);
    // The chain stops at the first step that fails, so LastError() describes that step.
    const bool ok = e.SetText(kData, 0, 0, name) && e.ExportPdf(pdf) && e.Close();
    EXPECT_TRUE(ok) << e.LastError().toStdString();
    return ok && PdfText(pdf).contains(name);
  };
  ASSERT_TRUE(print(QStringLiteral("first.pdf")));
  const int pid = TLibreOfficeEngine::OfficePid();
  // Must be fatal: with a pid of 0 the kill below would reach the test program's own process
  // group.
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(print(QStringLiteral("second.pdf")));
  EXPECT_EQ(TLibreOfficeEngine::OfficePid(), pid) << "a second print starts no new office";

  ::kill(-pid, SIGKILL);
  // The signal is delivered asynchronously; the pause lets the group die, so that the third print
  // meets a dead office and not one that is still dying.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(print(QStringLiteral("third.pdf")));
  const int again = TLibreOfficeEngine::OfficePid();
  EXPECT_GT(again, 0);
  // A different pid shows that a new process was started.
  EXPECT_NE(again, pid);
}

TEST_F(PrintEngine, HungOfficeIsEndedByTheWatchdog) {
  TLibreOfficeEngine e(TOfficeEnvironment::Folder(), nullptr);
  // Opened before the office is stopped, so that GetText is the call that meets the hang.
  ASSERT_TRUE(Open(e));
  const int pid = TLibreOfficeEngine::OfficePid();
  ASSERT_GT(pid, 0);
  // Only the second limit is shortened. SIGSTOP then freezes the group without ending it, so its
  // connections stay open and a call would wait instead of failing at once.
  TLibreOfficeEngine::SetTimeouts(60000, 1500);
  ::kill(-pid, SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  QString text;
  EXPECT_FALSE(e.GetText(kData, 0, 0, text));
  const auto spent = std::chrono::steady_clock::now() - start;
  // The limits are static and shared by the whole program, so they are raised again before the
  // checks: the Open below and later tests need time to start an office.
  TLibreOfficeEngine::SetTimeouts(60000, 60000);
  EXPECT_LT(spent, std::chrono::seconds(30)) << "the call was not cut off";
  EXPECT_FALSE(e.LastError().isEmpty());
  // The document was lost with its process, so the engine must no longer claim to have one. The
  // same engine object can open the template again below.
  EXPECT_FALSE(e.IsOpen());
  // Signal 0 sends nothing and only asks whether the process exists. An unreaped zombie would
  // still answer, so -1 also means that the child was waited for.
  EXPECT_EQ(::kill(pid, 0), -1) << "the hung group is gone";
  // The next print starts a new office.
  ASSERT_TRUE(Open(e));
  EXPECT_NE(TLibreOfficeEngine::OfficePid(), pid);
}

} // namespace

namespace {

// Two queues of a private CUPS daemon; "second" is the default.
// Without a running print service the operator is told so, not given the
// library's errno text.
TEST(PrintersWithoutService, ListSaysThePrintServiceIsNotRunning) {
  // The socket named below is never created in this new folder, so connecting fails even on a
  // machine with a print service of its own.
  TTempDir dir;
  // The library keeps the server it was told; the default is read again
  // from the environment once this one is forgotten.
  cupsSetServer(QFile::encodeName(dir.File(QStringLiteral("no-cupsd.sock"))).constData());
  TPrinters p;
  QStringList names;
  QString def;
  // The result is kept so that the library's server setting can be reset before anything is
  // checked; the setting would otherwise stay in force for later calls.
  const bool ok = p.List(names, def);
  cupsSetServer(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(p.LastError(), QStringLiteral("Служба печати не запущена: список принтеров недоступен."));
}

// Starting a daemon is costly, so one serves the whole suite. Its output file is shared too, which
// is why a test that counts pages removes the file between prints.
class Printers : public ::testing::Test {
protected:
  static void SetUpTestSuite() { FCups = new TPrivateCups({QString::fromUtf8("Бухгалтерия"), QStringLiteral("second")}, QStringLiteral("second")); }
  static void TearDownTestSuite() {
    delete FCups;
    FCups = nullptr;
  }
  // Checked before each test, so that a machine where the daemon could not start skips the tests
  // instead of failing them.
  void SetUp() override {
    if (!FCups->Ready())
      GTEST_SKIP() << "a private cupsd needs root and the cups package";
  }

  static QString Output() { return FCups->Output(); }
  static int WaitPages(const QString &path) { return TPrivateCups::WaitPages(path); }

  // A pointer and not an object, so that the daemon starts with the suite and not when the program
  // loads.
  static inline TPrivateCups *FCups = nullptr;
};

TEST_F(Printers, ListsQueuesAndTheDefault) {
  TPrinters p;
  QStringList names;
  QString def;
  ASSERT_TRUE(p.List(names, def)) << p.LastError().toStdString();
  // The order of the queues is not part of the contract. Sorting by character code puts the Latin
  // name before the Cyrillic one.
  names.sort();
  EXPECT_EQ(names, QStringList({QStringLiteral("second"), QString::fromUtf8("Бухгалтерия")}));
  EXPECT_EQ(def, QStringLiteral("second"));
}

TEST_F(Printers, PrintsCopiesToTheNamedQueueAndRefusesUnknownNames) {
  // A one-page PDF made by the engine.
  if (!CheckFoxExcel())
    GTEST_SKIP() << "office not installed";
  TTempDir work;
  const QString pdf = work.File(QStringLiteral("page.pdf"));
  {
    TLibreOfficeEngine e(TOfficeEnvironment::Folder(), nullptr);
    ASSERT_TRUE(e.Open(QStringLiteral(ORVENT_SOURCE_DIR "/tests/data/print/engine.fods")));
    // With the data sheet hidden only the printed sheet is exported, which gives the single page
    // that the counts below start from.
    ASSERT_TRUE(e.SetSheetVisible(kData, false));
    ASSERT_TRUE(e.ExportPdf(pdf)) << e.LastError().toStdString();
  }
  // Fatal because the later counts rest on it: 2 pages mean two copies only if one copy is 1 page.
  ASSERT_EQ(WaitPages(pdf), 1);

  TPrinters p;
  int job = 0;
  ASSERT_TRUE(p.PrintFile(pdf, QString::fromUtf8("Бухгалтерия"), 2, QStringLiteral("t"), &job))
      << p.LastError().toStdString();
  EXPECT_GT(job, 0);
  // CUPS accepts a job first and processes it afterwards, so the pages are waited for and not
  // counted at once.
  EXPECT_EQ(WaitPages(Output()), 2) << "two copies reach the queue";

  // The earlier output is removed so that its absence after the three refused prints means
  // something: an unknown queue, zero copies and a missing file.
  QFile::remove(Output());
  EXPECT_FALSE(p.PrintFile(pdf, QStringLiteral("nosuch"), 1, {}));
  EXPECT_EQ(p.LastError(), QString::fromUtf8("Принтер \"nosuch\" не найден."));
  EXPECT_FALSE(p.PrintFile(pdf, QString::fromUtf8("Бухгалтерия"), 0, {}));
  EXPECT_FALSE(p.PrintFile(work.File(QStringLiteral("missing.pdf")), {}, 1, {}));
  EXPECT_FALSE(QFileInfo::exists(Output())) << "a refused print sent nothing";

  // An empty name prints on the default queue.
  ASSERT_TRUE(p.PrintFile(pdf, {}, 1, {})) << p.LastError().toStdString();
  // The file was removed above, so the one page comes from this print alone.
  EXPECT_EQ(WaitPages(Output()), 1);
}

} // namespace
