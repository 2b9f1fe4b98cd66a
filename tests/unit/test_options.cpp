// The options file: its exact format, the reading rules, saving, and the
// protection of the two secrets.
#include "core/Logs.h"
#include "core/OptionsClient.h"
#include "core/Secrets.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDemoDigest = QStringLiteral("fe01ce2a7fbac8fafaed7c982a04e229"); // md5("demo")

// Creates the parent folders and replaces earlier content; the file is closed on return, so a Load
// that follows sees all the bytes. A failed ASSERT leaves just this function, and the calling test
// goes on.
void WriteFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A current-version file with the given children of the root.
QByteArray ClientFile(const QString &body) {
  // The body is inserted as it stands, so special characters in attribute values must already be
  // escaped by the caller. Version 3.0 is the one Load accepts.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Client Version=\"3.0\">\n") + body +
          QStringLiteral("\n</Client>\n"))
      .toUtf8();
}

// Compares the six groups of settings but not Path() or the log, so an object that was loaded can
// be compared with one that never was. EXPECT lets one run report several differing groups.
void ExpectSameSettings(const TClientOptions &a, const TClientOptions &b) {
  EXPECT_EQ(a.User(), b.User());
  EXPECT_EQ(a.Connection(), b.Connection());
  EXPECT_EQ(a.Forms(), b.Forms());
  EXPECT_EQ(a.Print(), b.Print());
  EXPECT_EQ(a.PingsInterval(), b.PingsInterval());
  EXPECT_EQ(a.TerminalFilter(), b.TerminalFilter());
}

class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The log goes to a file so the tests can read back what Load and Save reported.
    logs.SetName(QStringLiteral("client"));
    logs.SetLogFilePath(dir.Path() + QStringLiteral("logs/"));
  }
  // The entry lines written to the work log so far (header excluded).
  QString LogText() const { return QString::fromUtf8(ReadAll(logs.FileName())); }
  // Reads the log anew at each call and counts the non-empty lines that do not start with '#'. The
  // log grows during a test, so tests with several cases compare the count before and after.
  int LogEntries() const {
    int n = 0;
    for (const QString &line : LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      n += line.startsWith(QLatin1Char('#')) ? 0 : 1;
    return n;
  }
  QString Path() const { return dir.File(QStringLiteral("client.xml")); }

  // Declared before logs, so it is destroyed after it: the log is finished with before its folder
  // goes.
  TTempDir dir;
  TLogs logs;
};

// ---- format ----------------------------------------------------------------

TEST_F(OptionsTest, DefaultsAreWrittenInTheExactFormat) {
  // No Load is called, so what gets saved is the state set by the constructor.
  TClientOptions options(&logs);
  ASSERT_TRUE(options.Save(Path()));

  // In the order of the print group ids: the position in the array becomes the Type attribute, so
  // a new group needs a name here and a higher loop bound below.
  const char *names[] = {"По умолчанию",
                         "Теплоком ВКТ-7",
                         "Термотроник ТВ7",
                         "ТЭМ-104, ТЭМ-104М, ТЭМ-106",
                         "Aswega 94, 94/2, 94/2M",
                         "Взлет ТСРВ-024, ТСРВ-034, ТСРВ-042",
                         "Логика СПТ 941, СПТ 941.10",
                         "Маяк ИМ2300",
                         "Меркурий 230",
                         "Энергомера CE-301",
                         "Axion SR-01.16, Пульсар 10",
                         "Сводный отчет"};
  QString devices;
  for (int i = 0; i < 12; ++i)
    devices += QStringLiteral("      <Items Name=\"%1\" Type=\"%2\">\n"
                              "        <Printer Name=\"\"/>\n"
                              "        <Options Copy=\"1\" Zoom=\"95\" Orientation=\"1\"/>\n"
                              "        <Margins Top=\"1\" Left=\"1\" Bottom=\"1\" Right=\"1\"/>\n"
                              "      </Items>\n")
                   .arg(QString::fromUtf8(names[i]))
                   .arg(i);
  // The part four windows share. frmMain adds a BottomPanel to it, while frmAssay stores no size
  // and frmMessages no panel, so those two are spelled out in full.
  const QString forms = QStringLiteral("      <Windows Left=\"0\" Top=\"0\" Height=\"768\" Width=\"1024\"/>\n"
                                       "      <LeftPanel Width=\"350\"/>\n");
  const QString expected =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Client Version=\"3.0\">\n"
                     "  <User>\n"
                     "    <Login Value=\"\"/>\n"
                     "    <Password Save=\"false\"/>\n"
                     "  </User>\n"
                     "  <Connection Type=\"0\">\n"
                     "    <Hosts Index=\"0\">\n"
                     "      <Items Host=\"127.0.0.1\" Port=\"1515\"/>\n"
                     "    </Hosts>\n"
                     "    <Proxy Type=\"0\" Host=\"\" Port=\"\" Auth=\"false\" Login=\"\" Pass=\"\"/>\n"
                     "  </Connection>\n"
                     "  <Forms>\n"
                     "    <frmMain State=\"0\">\n") +
      forms + QStringLiteral("      <BottomPanel Height=\"40\"/>\n    </frmMain>\n") +
      QStringLiteral("    <frmGeneralReport State=\"0\">\n") + forms +
      QStringLiteral("    </frmGeneralReport>\n") + QStringLiteral("    <frmAnalysis State=\"0\">\n") +
      forms + QStringLiteral("    </frmAnalysis>\n") + QStringLiteral("    <frmMassPrinting State=\"0\">\n") +
      forms + QStringLiteral("    </frmMassPrinting>\n") +
      QStringLiteral("    <frmAssay State=\"0\">\n"
                     "      <Windows Left=\"0\" Top=\"0\"/>\n"
                     "    </frmAssay>\n"
                     "    <frmMessages State=\"0\">\n"
                     "      <Windows Left=\"0\" Top=\"0\" Height=\"420\" Width=\"760\"/>\n"
                     "    </frmMessages>\n"
                     "  </Forms>\n"
                     "  <Core>\n"
                     "    <Ping Interval=\"60000\"/>\n"
                     "  </Core>\n"
                     "  <Print>\n"
                     "    <Devices>\n") +
      devices +
      QStringLiteral("    </Devices>\n"
                     "  </Print>\n"
                     "  <TerminalFilter>\n"
                     "    <Options BySerial=\"true\" ByAddress=\"true\" ByObjectName=\"true\" "
                     "ByObjectType=\"true\" ByObjectServiceProvider=\"true\" ByDeviceSerial=\"true\" "
                     "ByDeviceType=\"true\" ByDeviceGroup=\"true\" ByOperatorName=\"true\"/>\n"
                     "  </TerminalFilter>\n"
                     "</Client>\n");
  // A comparison of the whole text, so indentation, the order of attributes and the final line
  // break are part of the format too.
  EXPECT_EQ(QString::fromUtf8(ReadAll(Path())), expected);
  // Nothing secret was saved, so no key was made.
  EXPECT_FALSE(QFileInfo::exists(SecretKeyPath(dir.Path())));
}

TEST_F(OptionsTest, EveryFieldSurvivesSaveAndLoad) {
  // Nearly every value below differs from its default, so a field that is not written or not read
  // shows up as a difference.
  TClientOptions written(&logs);
  TOptionsUser &user = written.User();
  // The characters & < > and " must be escaped in an attribute, and the Cyrillic letters check the
  // encoding.
  user.Login = QStringLiteral("оператор & <кто-то> \"1\"");
  user.Password = kDemoDigest;
  // Needed for the round trip: with Save="false" the file holds no password value, and Load would
  // ignore one.
  user.SavePassword = true;
  TOptionsConnection &c = written.Connection();
  c._Type = cntManual;
  c.Hosts = {{QStringLiteral("10.0.0.1"), QStringLiteral("1515")},
             {QStringLiteral("сервер.пример"), QStringLiteral("2020")},
             {QStringLiteral("::1"), QStringLiteral("7")}};
  // The last valid index of three hosts; one step further and Load would put it back to 0.
  c.HostsIndex = 2;
  c.Proxy = {ptSOCKS4A, QStringLiteral("proxy.local"), QStringLiteral("1080"),
             true,      QStringLiteral("прокси"),      QStringLiteral("секрет прокси")};
  TOptionsForms &f = written.Forms();
  // The numbers are Left, Top, Height, Width and State, then the left and bottom panels. A
  // negative Left is valid and must not be clamped, as on a screen to the left of the main one.
  f.frmMain = {{-1920, 10, 700, 900, 2}, {120}, {77}};
  // The bottom panel stays at its default of 40 here and in the next two windows: it is stored for
  // frmMain alone, so another number would be lost on the way.
  f.frmGeneralReport = {{1, 2, 3, 4, 1}, {5}, {40}};
  f.frmAnalysis = {{6, 7, 8, 9, 0}, {10}, {40}};
  f.frmMassPrinting = {{11, 12, 13, 14, 255}, {15}, {40}};
  // Set field by field because the file keeps no Height or Width for this window; they have to
  // stay at the defaults for the comparison to hold.
  f.frmAssay.Windows.Left = 16;
  f.frmAssay.Windows.Top = 17;
  f.frmAssay.Windows.State = 3;
  f.frmMessages.Windows = {18, 19, 300, 500, 2};
  // Two entries replace the default twelve, so Load has to shorten its list. Type 200 belongs to
  // no known group and is kept all the same.
  written.Print() = {
      {0, QStringLiteral("По умолчанию"), {QStringLiteral("Office PDF"), 3, 80, 2, {4, 5, 6, 7}}},
      {200, QStringLiteral("Новый прибор"), {QString(), 0, 100, 0, {0, 0, 0, 0}}}};
  written.SetPingsInterval(5000);
  // Neighbouring flags mostly differ, so a mix-up of two attributes is likely to show.
  written.TerminalFilter() = {true, false, true, false, false, true, false, true, false};
  ASSERT_TRUE(written.Save(Path()));

  TClientOptions read(&logs);
  ASSERT_TRUE(read.Load(Path()));
  ExpectSameSettings(read, written);
  EXPECT_EQ(read.Path(), Path());
  // An empty log shows that neither protecting nor opening the two secrets failed along the way.
  EXPECT_EQ(LogEntries(), 0) << LogText().toStdString();
}

TEST_F(OptionsTest, CharactersXmlCannotCarryAreDroppedSoTheFileStillLoads) {
  TClientOptions written(&logs);
  // The literal is split so that 'c' is not taken as a further digit of the hex escape: "\x1fc"
  // would be one character. XML 1.0 allows neither of the two control characters, so Save drops
  // them and keeps "abc".
  written.User().Login = QStringLiteral("ab\x01\x1f"
                                        "c");
  ASSERT_TRUE(written.Save(Path()));
  TClientOptions read(&logs);
  ASSERT_TRUE(read.Load(Path()));
  EXPECT_EQ(read.User().Login, QStringLiteral("abc"));
}

// ---- loading -----------------------------------------------------------------

TEST_F(OptionsTest, FailedLoadsKeepTheDefaults) {
  // Valid settings that differ from the defaults. If Load applied a file it refuses, the
  // comparison with the defaults would fail.
  const QString custom = QStringLiteral("<User><Login Value=\"чужой\"/></User>"
                                        "<Core><Ping Interval=\"5000\"/></Core>");
  struct Case {
    const char *name;
    bool emptyPath;
    QByteArray content;  // empty: no file
    const char *logLine; // nullptr: nothing logged
  } cases[] = {
      {"empty path", true, {}, "Ошибка обработки: TOptions.Load, путь к файлу не указан;"},
      {"missing file",
       false,
       {},
       "Ошибка обработки: TOptions.Load, файл с настройками не существует — настройки установлены "
       "по-умолчанию;"},
      {"old version", false,
       (QStringLiteral("<Client Version=\"2.0\">") + custom + QStringLiteral("</Client>")).toUtf8(),
       "Ошибка обработки: TOptions.Load, файл настроек от старой версии — настройки установлены "
       "по-умолчанию;"},
      {"no version", false, (QStringLiteral("<Client>") + custom + QStringLiteral("</Client>")).toUtf8(),
       "Ошибка обработки: TOptions.Load, файл настроек от старой версии — настройки установлены "
       "по-умолчанию;"},
      {"other root", false,
       (QStringLiteral("<Server Version=\"3.0\">") + custom + QStringLiteral("</Server>")).toUtf8(), nullptr},
      {"broken XML", false, "<Client Version=\"3.0\"><User>", "Тип ошибки: EReadError"},
  };
  // Never loaded, so it stands for the state that a refused Load must leave behind.
  const TClientOptions defaults;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The cases share one path; without this, a case that wants no file could find the one of an
    // earlier case.
    QFile::remove(Path());
    if (!k.content.isEmpty())
      WriteFile(Path(), k.content);
    // The count, not the text, shows that this case was logged: the old-version and no-version
    // cases share one message, so the text may already be there from the case before.
    const int before = LogEntries();
    TClientOptions options(&logs);
    EXPECT_FALSE(options.Load(k.emptyPath ? QString() : Path()));
    ExpectSameSettings(options, defaults);
    // A foreign root element makes Load return false without a line in the log, even with the
    // right version.
    if (k.logLine) {
      EXPECT_EQ(LogEntries(), before + 1);
      EXPECT_TRUE(LogText().contains(QString::fromUtf8(k.logLine))) << LogText().toStdString();
    } else {
      EXPECT_EQ(LogEntries(), before);
    }
  }
}

TEST_F(OptionsTest, AnOldFileIsReplacedByTheNextSave) {
  WriteFile(Path(), "<Client Version=\"2.0\"><User><Login Value=\"старый\"/></User></Client>");
  TClientOptions options(&logs);
  ASSERT_FALSE(options.Load(Path()));
  // The failed Load kept the path but took nothing from the old file, so Save writes the defaults
  // with this login.
  options.User().Login = QStringLiteral("новый");
  ASSERT_TRUE(options.Save()); // to the path of the last Load
  EXPECT_TRUE(ReadAll(Path()).contains("<Client Version=\"3.0\">"));
  TClientOptions again(&logs);
  ASSERT_TRUE(again.Load(Path()));
  EXPECT_EQ(again.User().Login, QStringLiteral("новый"));
}

// Hand-written files and what each reading rule makes of them.
TEST_F(OptionsTest, ReadingRules) {
  using Check = std::function<void(const TClientOptions &)>;
  // Builds entries whose numbers follow from the position: entry 1 has Copy 2 and Zoom 51.
  // Orientation is written for entry 0 at most, and the flag decides whether it is, which leaves
  // the other entries to show what a missing one does.
  auto devices = [](int count, bool firstWithOrientation) {
    QString items;
    for (int i = 0; i < count; ++i)
      items += QStringLiteral("<Items Name=\"N%1\" Type=\"%1\"><Printer Name=\"P%1\"/>"
                              "<Options Copy=\"%2\" Zoom=\"%3\"%4/>"
                              "<Margins Top=\"1\" Left=\"2\" Bottom=\"3\" Right=\"4\"/></Items>")
                   .arg(i)
                   .arg(i + 1)
                   .arg(50 + i)
                   .arg(i == 0 && firstWithOrientation ? QStringLiteral(" Orientation=\"7\"") : QString());
    return QStringLiteral("<Print><Devices>") + items + QStringLiteral("</Devices></Print>");
  };
  // Has eight of the nine attributes, all false, so the one left out stands apart by keeping its
  // default of true.
  const QString filterEight = QStringLiteral(
      "<TerminalFilter><Options BySerial=\"false\" ByAddress=\"false\" ByObjectName=\"false\" "
      "ByObjectType=\"false\" ByDeviceSerial=\"false\" ByDeviceType=\"false\" ByDeviceGroup=\"false\" "
      "ByOperatorName=\"false\"/></TerminalFilter>");
  // Two kinds of outcome are covered. Some values are put right in silence and Load returns true,
  // such as a host index of 5 in a list of two or a ping interval of 0, which becomes 1000.
  // Others, such as a missing required attribute or a number that cannot be parsed, log one line,
  // stop the reading and make Load return false.
  struct Case {
    const char *name;
    QString body;
    bool ok;
    const char *logged; // a part of the logged line, or nullptr
    // Also run when Load is expected to fail, since what was read before the failure has to stay.
    Check check;
  } cases[] = {
      {"index beyond the list becomes 0",
       QStringLiteral("<Connection Type=\"1\"><Hosts Index=\"5\"><Items Host=\"a\" Port=\"1\"/>"
                      "<Items Host=\"b\" Port=\"2\"/></Hosts></Connection>"),
       true, nullptr,
       [](const TClientOptions &o) {
         EXPECT_EQ(o.Connection()._Type, cntAuto);
         // Index 5 points past two hosts. It is reset to 0, not to the last host, and the list is
         // kept.
         EXPECT_EQ(o.Connection().HostsIndex, 0);
         EXPECT_EQ(o.Connection().Hosts, (TOptionsHosts{{"a", "1"}, {"b", "2"}}));
       }},
      {"a child other than Items leaves an empty entry",
       QStringLiteral("<Connection Type=\"0\"><Hosts Index=\"2\"><Items Host=\"a\" Port=\"1\"/>"
                      "<Other Host=\"x\" Port=\"9\"/><Items Host=\"c\" Port=\"3\"/></Hosts></Connection>"),
       true, nullptr,
       [](const TClientOptions &o) {
         EXPECT_EQ(o.Connection().HostsIndex, 2);
         // The foreign child takes a place in the list, so index 2 still means host "c". Skipping
         // it would shift the hosts after it.
         EXPECT_EQ(o.Connection().Hosts, (TOptionsHosts{{"a", "1"}, {}, {"c", "3"}}));
       }},
      {"a password not to be saved ignores its value",
       QStringLiteral("<User><Login Value=\"op\"/><Password Save=\"false\" Value=\"%1\"/></User>")
           .arg(kDemoDigest),
       true, nullptr,
       [](const TClientOptions &o) {
         // The login from the same element is still read; just the password value is passed over.
         EXPECT_EQ(o.User(), (TOptionsUser{"op", QString(), false}));
       }},
      {"proxy without Pass stops after Login, hosts kept, nothing further read",
       QStringLiteral("<Connection Type=\"2\"><Hosts Index=\"0\"><Items Host=\"h\" Port=\"5\"/></Hosts>"
                      "<Proxy Type=\"5\" Host=\"ph\" Port=\"1080\" Auth=\"true\" Login=\"pl\"/></Connection>"
                      "<Core><Ping Interval=\"5000\"/></Core>"),
       false, "Отсутствует атрибут Pass элемента Proxy",
       [](const TClientOptions &o) {
         EXPECT_EQ(o.Connection().Hosts, (TOptionsHosts{{"h", "5"}}));
         // The attributes before the missing one are already applied, and the password stays
         // empty. Core comes later in the file, so its 5000 is not reached and the default
         // interval remains.
         EXPECT_EQ(o.Connection().Proxy, (TOptionsProxy{ptSOCKS5, "ph", "1080", true, "pl", QString()}));
         EXPECT_EQ(o.PingsInterval(), 60000);
       }},
      {"Hosts without Index keeps the host list",
       QStringLiteral("<Connection Type=\"0\"><Hosts><Items Host=\"h\" Port=\"5\"/></Hosts></Connection>"),
       false, "Отсутствует атрибут Index элемента Hosts",
       [](const TClientOptions &o) {
         // Index is needed before the entries are taken, so its absence leaves the default host
         // and "h" is not read.
         EXPECT_EQ(o.Connection().Hosts, (TOptionsHosts{{"127.0.0.1", "1515"}}));
       }},
      {"filter without ByObjectServiceProvider", filterEight, true, nullptr,
       [](const TClientOptions &o) {
         // The single true is ByObjectServiceProvider, the fifth flag. Its absence is no error, so
         // older or hand-made files without it still load.
         EXPECT_EQ(o.TerminalFilter(),
                   (TOptionsTerminalFilter{false, false, false, false, true, false, false, false, false}));
       }},
      {"fewer print entries shorten the list", devices(2, true), true, nullptr,
       [](const TClientOptions &o) {
         // An ASSERT, because the lines below index the list.
         ASSERT_EQ(o.Print().size(), 2);
         EXPECT_EQ(o.Print()[0], (TOprtionsPrintForDevice{0, "N0", {"P0", 1, 50, 7, {1, 2, 3, 4}}}));
         // Orientation is absent here, so the 1 comes from the default entry that stood at this
         // position.
         EXPECT_EQ(o.Print()[1], (TOprtionsPrintForDevice{1, "N1", {"P1", 2, 51, 1, {1, 2, 3, 4}}}));
       }},
      {"more print entries: new ones read, a missing Orientation keeps what was there", devices(13, false),
       true, nullptr,
       [](const TClientOptions &o) {
         ASSERT_EQ(o.Print().size(), 13);
         // Entry 0 lies over a default entry and keeps its Orientation of 1. Entry 12 is beyond
         // the twelve defaults and has nothing to keep, so it gets 0; its Copy is 12 + 1 and its
         // Zoom 50 + 12.
         EXPECT_EQ(o.Print()[0].OptionsPrint.Orientation, 1);
         EXPECT_EQ(o.Print()[12], (TOprtionsPrintForDevice{12, "N12", {"P12", 13, 62, 0, {1, 2, 3, 4}}}));
       }},
      {"a Devices child other than Items keeps the entry it stands for",
       QStringLiteral("<Print><Devices><Items Name=\"N\" Type=\"0\"/><Other/></Devices></Print>"), true,
       nullptr,
       [](const TClientOptions &o) {
         // The list takes its length from the two children. The first child has no Printer,
         // Options or Margins and is still accepted; the second leaves the default at its position
         // untouched.
         ASSERT_EQ(o.Print().size(), 2);
         EXPECT_EQ(o.Print()[0].DeviceName, QStringLiteral("N"));
         EXPECT_EQ(o.Print()[1].DeviceName, QStringLiteral("Теплоком ВКТ-7"));
       }},
      {"window layout: a missing attribute stops inside Forms, the base part stays",
       QStringLiteral(
           "<User><Login Value=\"op\"/></User><Forms>"
           "<frmAssay State=\"1\"><Windows Left=\"5\" Top=\"6\"/><LeftPanel Width=\"9\"/></frmAssay>"
           "<frmAnalysis State=\"2\"><Windows Left=\"1\" Top=\"2\" Height=\"3\" Width=\"4\"/>"
           "<LeftPanel Width=\"5\"/><BottomPanel Height=\"6\"/></frmAnalysis>"
           "<frmMain State=\"1\"><Windows Left=\"10\" Top=\"20\" Height=\"30\"/></frmMain></Forms>"
           "<Core><Ping Interval=\"5000\"/></Core>"),
       false, "Отсутствует атрибут Width элемента Windows",
       [](const TClientOptions &o) {
         // User is read before Forms and is not undone by the failure there.
         EXPECT_EQ(o.User().Login, QStringLiteral("op"));
         // Height and Width stay 0 because this window has none in the file, and the LeftPanel
         // given for it is ignored.
         EXPECT_EQ(o.Forms().frmAssay.Windows, (TOptionsWindows{5, 6, 0, 0, 1}));
         // BottomPanel of the other windows is never read.
         EXPECT_EQ(o.Forms().frmAnalysis, (TOptionsForm{{1, 2, 3, 4, 2}, {5}, {40}}));
         // State, Left, Top and Height were applied before the missing Width stopped the reading,
         // so the window mixes values from the file with the default Width of 1024.
         EXPECT_EQ(o.Forms().frmMain.Windows, (TOptionsWindows{10, 20, 30, 1024, 1}));
         EXPECT_EQ(o.PingsInterval(), 60000);
       }},
      {"connection type out of range", QStringLiteral("<Connection Type=\"7\"/>"), false,
       "Значение 7 атрибута Type элемента Connection вне пределов 0..2",
       [](const TClientOptions &o) { EXPECT_EQ(o.Connection()._Type, cntDirect); }},
      {"a number that is not one", QStringLiteral("<Core><Ping Interval=\"минута\"/></Core>"), false,
       "'минута' не является целым числом",
       [](const TClientOptions &o) { EXPECT_EQ(o.PingsInterval(), 60000); }},
      {"a Boolean that is not one", QStringLiteral("<User><Password Save=\"yes\"/></User>"), false,
       "'yes' не является логическим значением",
       [](const TClientOptions &o) { EXPECT_FALSE(o.User().SavePassword); }},
      {"a ping interval that would flood the server", QStringLiteral("<Core><Ping Interval=\"0\"/></Core>"),
       true, nullptr, [](const TClientOptions &o) { EXPECT_EQ(o.PingsInterval(), 1000); }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    WriteFile(Path(), ClientFile(k.body));
    const int before = LogEntries();
    // A fresh object for each case: a failed Load leaves partly read settings behind, which would
    // spoil the next check.
    TClientOptions options(&logs);
    EXPECT_EQ(options.Load(Path()), k.ok);
    k.check(options);
    if (k.logged) {
      // Exactly one more line: the first error ends the reading, so no further ones follow from
      // it.
      EXPECT_EQ(LogEntries(), before + 1);
      EXPECT_TRUE(LogText().contains(QString::fromUtf8(k.logged))) << LogText().toStdString();
      EXPECT_TRUE(LogText().contains(QStringLiteral("В классе TClientOptions, расположенном в модуле ")));
    } else {
      EXPECT_EQ(LogEntries(), before) << LogText().toStdString();
    }
  }
}

// ---- saving ------------------------------------------------------------------

// Builds the file and then reports a failure, as a descendant may.
class TFailingOptions : public TClientOptions {
public:
  using TClientOptions::TClientOptions;
  // Fills the tree completely before reporting failure, the hardest case for Save: finished
  // content is at hand and still must not reach the file.
  bool Write(QDomElement &root) override {
    TClientOptions::Write(root);
    return false;
  }
};

TEST_F(OptionsTest, SaveFailuresAndFolders) {
  TClientOptions options(&logs);
  // Neither a path argument nor an earlier Load gives a path, so Save has nowhere to write.
  EXPECT_FALSE(options.Save());
  EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка обработки: TOptions.Save, указан неверный путь;")));

  // A regular file stands where a folder is needed, so creating the folders fails whatever rights
  // the test runs with.
  WriteFile(dir.File(QStringLiteral("plain")), "a file, not a folder");
  EXPECT_FALSE(options.Save(dir.File(QStringLiteral("plain/sub/client.xml"))));
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("Ошибка обработки: TOptions.Save, не возможно задать путь к файлу;")));

  // None of the three folders exists yet; Save creates them.
  const QString deep = dir.File(QStringLiteral("a/b/c/client.xml"));
  ASSERT_TRUE(options.Save(deep));
  TClientOptions read(&logs);
  EXPECT_TRUE(read.Load(deep));

  // A failed Write leaves the file as it was and no leftovers beside it.
  const QString kept = dir.File(QStringLiteral("keep/client.xml"));
  // Not what Save would produce, so even a rewrite with default settings would change these bytes.
  const QByteArray before = "<Client Version=\"3.0\"/>";
  WriteFile(kept, before);
  TFailingOptions failing(&logs);
  failing.User().Login = QStringLiteral("не записать");
  EXPECT_FALSE(failing.Save(kept));
  EXPECT_EQ(ReadAll(kept), before);
  // Hidden files are listed too, so a temporary file with a leading dot would also be caught.
  EXPECT_EQ(QDir(dir.File(QStringLiteral("keep"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("client.xml")});
}

// ---- secrets -----------------------------------------------------------------

TEST(PasswordDigestTest, SevenBitAsciiMd5) {
  struct {
    QString text;
    QString digest;
  } cases[] = {
      {QStringLiteral("demo"), kDemoDigest},
      {QString(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")},
      // Every character beyond ASCII counts as one '?': md5("??????") and md5("a?b?").
      {QStringLiteral("пароль"), QStringLiteral("df64dc2eb4a0b85091dd31eb4923eaac")},
      {QStringLiteral("a€b\U0001F600"), QStringLiteral("0cdfe8da77f76f02837a468e27971c6e")},
  };
  for (const auto &k : cases)
    EXPECT_EQ(PasswordDigest(k.text), k.digest) << k.text.toStdString();
}

TEST_F(OptionsTest, SecretsAreStoredProtected) {
  TClientOptions written(&logs);
  // Without this the user's password would not be written, and the count of two protected values
  // below would fail.
  written.User().SavePassword = true;
  written.User().Password = kDemoDigest;
  written.Connection().Proxy.Password = QStringLiteral("секрет прокси");
  ASSERT_TRUE(written.Save(Path()));

  const QString file = QString::fromUtf8(ReadAll(Path()));
  // The digest is protected as well, not just the proxy password, which is kept as its own text.
  EXPECT_FALSE(file.contains(kDemoDigest));
  EXPECT_FALSE(file.contains(QStringLiteral("секрет прокси")));
  // The quote in the pattern ties the marker to the start of an attribute value: one match for the
  // user's password and one for the proxy's.
  EXPECT_EQ(file.count(QStringLiteral("=\"sodium1:")), 2);

  struct stat st {};
  // Save made the key file in the folder of the options file. Its mode is checked exactly, read
  // and write for the owner and nothing for others, and its length is the 32 bytes the refusal
  // tests build on.
  ASSERT_EQ(::stat(QFile::encodeName(SecretKeyPath(dir.Path())).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  TClientOptions read(&logs);
  ASSERT_TRUE(read.Load(Path()));
  // The object was loaded afresh, so the digest can only have come from opening the stored value.
  EXPECT_EQ(read.User(), written.User());
  EXPECT_EQ(read.Connection().Proxy.Password, QStringLiteral("секрет прокси"));
  EXPECT_EQ(LogEntries(), 0) << LogText().toStdString();
}

TEST_F(OptionsTest, PlainSecretsOfAHandWrittenFileAreAccepted) {
  // Neither value starts with the "sodium1:" marker, so both are taken as they stand and no key
  // file has to exist. Load returns them unchanged.
  WriteFile(
      Path(),
      ClientFile(QStringLiteral(
                     "<User><Password Save=\"true\" Value=\"%1\"/></User><Connection Type=\"2\">"
                     "<Proxy Type=\"1\" Host=\"p\" Port=\"3128\" Auth=\"true\" Login=\"u\" Pass=\"открыто\"/>"
                     "</Connection>")
                     .arg(kDemoDigest)));
  TClientOptions options(&logs);
  ASSERT_TRUE(options.Load(Path()));
  EXPECT_EQ(options.User().Password, kDemoDigest);
  EXPECT_EQ(options.Connection().Proxy.Password, QStringLiteral("открыто"));
}

TEST_F(OptionsTest, SecretsThatCannotBeOpenedAreAskedForAgain) {
  TClientOptions written(&logs);
  written.User().SavePassword = true;
  written.User().Password = kDemoDigest;
  written.Connection().Proxy.Password = QStringLiteral("прокси");
  ASSERT_TRUE(written.Save(Path()));

  // Another key: the values no longer open; everything else is still read.
  QFile::remove(SecretKeyPath(dir.Path()));
  // Called for its side effect: with the key file gone, protecting a value creates a new key. The
  // value itself is dropped, and the check for a non-empty result shows that the key was made.
  ASSERT_FALSE(ProtectSecret(QStringLiteral("x"), dir.Path()).isEmpty());
  TClientOptions read(&logs);
  // A secret that does not open is no reason to fail the Load. SavePassword stays true, so the
  // user's choice survives while the password comes back empty.
  EXPECT_TRUE(read.Load(Path()));
  EXPECT_TRUE(read.User().SavePassword);
  EXPECT_TRUE(read.User().Password.isEmpty());
  EXPECT_TRUE(read.Connection().Proxy.Password.isEmpty());
  // One line for the user's password and one for the proxy's: the first failure does not stop the
  // reading, unlike a missing attribute.
  EXPECT_EQ(LogEntries(), 2);
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("Ошибка обработки: TOptions.Read, не удалось восстановить пароль пользователя: ")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("ключ заменён или значение повреждено")));

  // A damaged value.
  WriteFile(Path(),
            ClientFile(QStringLiteral("<User><Password Save=\"true\" Value=\"sodium1:@@@\"/></User>")));
  // The value has the marker but a body that is no valid encoding. This gets a message of its own,
  // apart from the one for a replaced key, and the Load succeeds as well.
  TClientOptions damaged(&logs);
  EXPECT_TRUE(damaged.Load(Path()));
  EXPECT_TRUE(damaged.User().Password.isEmpty());
  EXPECT_TRUE(LogText().contains(QStringLiteral("защищённое значение повреждено")));
}

TEST_F(OptionsTest, AnUnsafeKeyIsNotUsedAndTheSecretIsNotWritten) {
  const QString key = SecretKeyPath(dir.Path());
  // The length is right, so the permissions set next are the sole ground for refusing this key.
  WriteFile(key, QByteArray(32, 'k'));
  // These flags make mode 644, the number the log line is expected to quote.
  ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther));
  TClientOptions options(&logs);
  options.User().SavePassword = true;
  options.User().Password = kDemoDigest;
  // Save succeeds although the secret could not be protected: the value is written empty, not as
  // plain text, and the reason goes to the log. The other settings are thus not held up by a bad
  // key file.
  ASSERT_TRUE(options.Save(Path()));
  EXPECT_TRUE(ReadAll(Path()).contains("<Password Save=\"true\" Value=\"\"/>"));
  EXPECT_FALSE(ReadAll(Path()).contains(kDemoDigest.toLatin1()));
  EXPECT_TRUE(LogText().contains(QStringLiteral(
      "Ошибка обработки: TOptions.Write, не удалось защитить пароль пользователя: файл ключа ")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("доступен другим пользователям (права 644, нужны 600)")));
  // The refused key is left as it is and not replaced by a new one, which would make values
  // protected with it unreadable.
  EXPECT_EQ(ReadAll(key), QByteArray(32, 'k'));
}

// Key files that must not be trusted, each refused with its reason.
TEST(SecretsTest, KeyFilesThatAreRefused) {
  struct Case {
    const char *name;
    std::function<bool(const QString &key)> prepare; // false: case not possible here
    const char *reason;
  } cases[] = {
      {"readable by others",
       [](const QString &key) {
         WriteFile(key, QByteArray(32, 'k'));
         // The mode is set after writing because a new file's mode depends on the umask. Reading
         // by the group is enough for refusal.
         return ::chmod(QFile::encodeName(key).constData(), 0640) == 0;
       },
       "доступен другим пользователям"},
      {"owned by another user",
       [](const QString &key) {
         WriteFile(key, QByteArray(32, 'k'));
         ::chmod(QFile::encodeName(key).constData(), 0600);
         // Giving a file away needs root, so under another user this returns false and the case is
         // skipped. The mode was set to 600 first, which leaves ownership as the one thing wrong.
         return ::geteuid() == 0 && ::chown(QFile::encodeName(key).constData(), 65534, 65534) == 0;
       },
       "принадлежит другому пользователю"},
      {"a symbolic link",
       [](const QString &key) {
         // The link leads to a file of the right length, yet the refusal comes at opening: the
         // link is not followed to its target.
         WriteFile(key + QStringLiteral(".real"), QByteArray(32, 'k'));
         return QFile::link(key + QStringLiteral(".real"), key);
       },
       "невозможно открыть файл ключа"},
      {"too short",
       [](const QString &key) {
         // One byte short of 32 with the right mode, so the length check is what refuses it.
         WriteFile(key, QByteArray(31, 'k'));
         return ::chmod(QFile::encodeName(key).constData(), 0600) == 0;
       },
       "повреждён"},
      {"a folder", [](const QString &key) { return QDir().mkpath(key); }, "не является обычным файлом"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // A new folder for each case, because the link and the folder cases need the key's path to be
    // free.
    TTempDir dir;
    if (!k.prepare(SecretKeyPath(dir.Path())))
      continue;
    QString error;
    // The refusal gives an empty string and not the plain secret, so a caller that ignores the
    // error cannot store it unprotected.
    EXPECT_EQ(ProtectSecret(QStringLiteral("секрет"), dir.Path(), &error), QString());
    EXPECT_TRUE(error.contains(QString::fromUtf8(k.reason))) << error.toStdString();
    // Cleared so that the reason found next comes from the second call and not from the first.
    error.clear();
    // The marker is there but the body was made by no key. The expected reason is still the key
    // file's, so that check comes before any attempt to open the value.
    EXPECT_EQ(UnprotectSecret(QStringLiteral("sodium1:") + QString(60, QLatin1Char('A')), dir.Path(), &error),
              QString());
    EXPECT_TRUE(error.contains(QString::fromUtf8(k.reason))) << error.toStdString();
  }
}

TEST(SecretsTest, ProtectAndOpen) {
  TTempDir dir;
  // Neither folder exists; protecting the first non-empty secret has to create them along with the
  // key.
  const QString folder = dir.File(QStringLiteral("new/work"));
  QString error;
  EXPECT_EQ(ProtectSecret(QString(), folder, &error), QString());
  EXPECT_FALSE(QFileInfo::exists(SecretKeyPath(folder))); // no key for nothing

  // Holds Cyrillic, a character beyond the 16-bit range and XML specials, so a loss in the
  // conversion to bytes and back would show.
  const QString secret = QStringLiteral("пароль \U0001F511 & \"x\"");
  const QString a = ProtectSecret(secret, folder, &error);
  // The first call made the key and this one must reuse it: a fresh key here would leave the first
  // value unopenable below.
  const QString b = ProtectSecret(secret, folder, &error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(IsProtectedSecret(a));
  EXPECT_NE(a, b); // a fresh nonce each time
  EXPECT_EQ(UnprotectSecret(a, folder, &error), secret);
  EXPECT_EQ(UnprotectSecret(b, folder, &error), secret);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();

  // Plain values pass through; a truncated one fails without a crash.
  EXPECT_EQ(UnprotectSecret(QStringLiteral("plain"), folder, &error), QStringLiteral("plain"));
  // Eight characters are cut from the end, so the value keeps its marker but no longer opens. The
  // result is empty with an error, not a shortened secret.
  EXPECT_EQ(UnprotectSecret(a.left(a.size() - 8), folder, &error), QString());
  EXPECT_FALSE(error.isEmpty());
  // Without a key nothing opens, and no key is made for it.
  error.clear();
  TTempDir other;
  // The value is sound and just the key is absent from this folder. Opening leaves the folder
  // without a key, since a new one could not open the value anyway.
  EXPECT_EQ(UnprotectSecret(a, other.Path(), &error), QString());
  EXPECT_TRUE(error.contains(QStringLiteral("не найден"))) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(SecretKeyPath(other.Path())));
}

} // namespace
