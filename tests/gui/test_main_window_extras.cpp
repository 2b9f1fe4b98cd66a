// The main window against the demo server, offscreen: what it tells the
// operator beyond the tree and the report. "О программе" with the versions,
// the server's change list and the licences; F5 loading the report shown
// before again; the counts cleared with a lost connection; where a print to
// file went; the control portal without a browser.
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/Print.h"
#include "startup/Main.h"
#include "support/DemoServer.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "support/Windows.h"
#include "support/Workstation.h"
#include "ui/About.h"
#include "ui/ImageButton.h"
#include "ui/Main.h"
#include "ui/PrintPreview.h"
#include "ui/ReportList.h"
#include "ui/TreeView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

ORVENT_TEST_BROWSER_APPLICATION()

namespace {

// One message the window wanted to show, kept with its icon so that a test can tell an error from
// information without a dialog on screen.
struct TBox {
  QMessageBox::Icon icon;
  QString text;
};

// A fixture that runs the real window and core against a demo server on this machine. Messages
// land in `boxes` instead of in modal dialogs, which would block the test until somebody pressed
// OK. A test calls Open first; ShowDaily and Refresh work on the window it made.
class MainWindowSession : public ::testing::Test {
protected:
  // The variables are set before Open creates the core, so whatever the core reads from them at
  // its start already points into this test's own temporary folder.
  void SetUp() override {
    qputenv("ORVENT_WORK_DIR", (tmp.Path() + QStringLiteral("work")).toUtf8());
    qputenv("ORVENT_LOCK_DIR", tmp.Path().toUtf8());
  }
  // The window was built on a raw pointer to the core, so it goes first. Resetting it here also
  // ends the message callback while `boxes` still exists: `boxes` is declared after `window` and
  // would otherwise be destroyed before it. The variables are removed because the tests of one
  // process share an environment.
  void TearDown() override {
    window.reset();
    core.reset();
    qunsetenv("ORVENT_WORK_DIR");
    qunsetenv("ORVENT_LOCK_DIR");
  }
  // Logged in to `server` and the window open after its first load.
  void Open(const TDemoServer &server) {
    // A failed ASSERT returns from this helper only, not from the test. Callers therefore wrap the
    // call in ASSERT_NO_FATAL_FAILURE, or they would go on with a null window.
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    core = std::make_unique<TCore>(&coreOptions);
    ASSERT_FALSE(core->Halt());
    // The factory has to be replaced before Authorization runs, so that no login window waits for
    // input.
    core->SetAuthWindowFactory([] { return std::make_unique<TDirectLogin>(); });
    auto *options = static_cast<TClientOptions *>(core->Options());
    options->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server.Port())}};
    options->Connection().HostsIndex = 0;
    options->User().Login = QStringLiteral("admin");
    ASSERT_TRUE(core->Authorization());
    window = std::make_unique<TfrmMain>(core.get());
    // Installed before the window is shown, so messages from the first load are collected too and
    // can explain a failure below.
    window->SetMessageBoxShow([this](QMessageBox::Icon icon, const QString &text) { boxes.append({icon, text}); });
    window->FormDriver()->SetUpdateNotice([](pfrmUpdatesParams) {});
    // The spy exists before show(), because the first load may finish while the window is still
    // being exposed. QSignalSpy::wait sees only later emissions, hence the check of the count
    // before each wait.
    QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));
    ASSERT_TRUE(refreshed.first().first().toBool()) << BoxTexts().toStdString();
  }
  QString BoxTexts() const {
    QStringList texts;
    for (const TBox &b : boxes)
      texts << b.text;
    return texts.join(QStringLiteral(" | "));
  }
  // A Взлет meter: its reports decode and print.
  const TDevice *FirstVzljot() const {
    // The pointer leads into the driver's own terminal list, so it is good only until a refresh
    // replaces that list. The result is null when no meter has one of these types; ShowDaily turns
    // that into a failure.
    for (const TTerminal &t : *window->UI()->Terminals())
      for (const TDevice &d : t.Devices)
        if (d._Type == 9 || d._Type == 17 || d._Type == 22)
          return &d;
    return nullptr;
  }
  // Selects `meter` and loads its daily report for the month before.
  void ShowDaily(const TDevice *meter) {
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
    // The type is set and its handler called before the date is entered, so nothing the handler
    // does to the period can undo the date chosen here.
    window->SetReportTypeIndex(rtDaily);
    window->RGTypeReportsClick();
    // Only the year and month are taken from the shifted date. On 31 March addMonths(-1) gives the
    // last day of February, and the period then starts on 1 February. The null QTime beside a
    // valid date means midnight.
    const QDate month = QDate::currentDate().addMonths(-1);
    Find<QDateTimeEdit>(window.get(), "DTPUp")->setDateTime(QDateTime(QDate(month.year(), month.month(), 1), QTime()));
    // A new spy for each call: a count of 1 means this very click was answered, either during the
    // click or in the wait that follows.
    QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
    QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowReport"), Qt::LeftButton);
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(20000));
    ASSERT_TRUE(loaded.first().first().toBool()) << BoxTexts().toStdString();
  }
  // F5, and the refresh's end.
  void Refresh() {
    QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
    ASSERT_TRUE(refreshed.last().first().toBool()) << BoxTexts().toStdString();
  }

  TTempDir tmp;
  // Declared before `core`, which keeps the address of these options, so they outlive it.
  TCoreOptions coreOptions = WorkstationCore(QStringLiteral("ClientZORMMutexTestSession"));
  std::unique_ptr<TCore> core;
  std::unique_ptr<TfrmMain> window;
  QList<TBox> boxes;
};

TEST_F(MainWindowSession, AboutShowsBothVersionsTheServersChangesAndTheLicences) {
  // The version is an invented one, so finding it in the label and in the change list proves that
  // both came from this server.
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("20"), QStringLiteral("--version-text"),
                      QStringLiteral("9.8.7.6")});
  ASSERT_NO_FATAL_FAILURE(Open(server));
  // Reached from the main window: the link under the site's and F1.
  auto *link = Find<QLabel>(window.get(), "LLAbout");
  ASSERT_TRUE(link->isVisible());
  ASSERT_TRUE(link->isEnabled());
  // The signal is emitted directly, which spares the test from finding where the link's text lies
  // inside the label.
  emit link->linkActivated(QStringLiteral("about"));
  auto *about = TCoreForm::Instance<TfrmAbout>();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
  EXPECT_EQ(Find<QLabel>(about, "lblVersionSelf")->text(), window->FormDriver()->SelfVersion().Text());
  EXPECT_EQ(Find<QLabel>(about, "lblVersionServer")->text(), QStringLiteral("9.8.7.6"));
  // The change list as the server sent it, read from its RTF.
  const QString changes = Find<QTextEdit>(about, "redtChangeLog")->toPlainText();
  EXPECT_TRUE(changes.contains(QStringLiteral("История изменений"))) << changes.toStdString();
  EXPECT_TRUE(changes.contains(QStringLiteral("Версия 9.8.7.6"))) << changes.toStdString();
  // A paragraph control word in the plain text would mean that the RTF was shown as raw source.
  EXPECT_FALSE(changes.contains(QStringLiteral("\\par")));

  // The licences: each part with its text.
  auto *list = Find<QTreeWidget>(about, "lvLicenses");
  auto *text = Find<QPlainTextEdit>(about, "memLicense");
  ASSERT_GE(list->topLevelItemCount(), 8);
  // Matches the beginning of the name, so a row may carry more after it, such as a version. Null
  // when there is no such part.
  const auto row = [&](const QString &part) -> QTreeWidgetItem * {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0).startsWith(part))
        return list->topLevelItem(i);
    return nullptr;
  };
  struct TCase {
    QString part, licence, phrase;
  } cases[] = {
      {QStringLiteral("Qt 6"), QStringLiteral("GNU LGPL 3.0"), QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")},
      {QStringLiteral("LibreOffice"), QStringLiteral("MPL 2.0"), QStringLiteral("Mozilla Public License Version 2.0")},
      {QStringLiteral("libcurl"), QStringLiteral("curl"), QStringLiteral("Daniel Stenberg")},
      {QStringLiteral("Chromium"), QStringLiteral("BSD 3-Clause"), QStringLiteral("The Chromium Authors")},
      {QStringLiteral("Данные карты OpenStreetMap"), QStringLiteral("ODbL 1.0"), QStringLiteral("Open Database License")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.part.toStdString());
    QTreeWidgetItem *item = row(c.part);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(1), c.licence);
    // Selecting the row is what fills the text box, so the phrase is looked for only afterwards.
    list->setCurrentItem(item);
    EXPECT_TRUE(text->toPlainText().contains(c.phrase));
  }

  // F1 brings the same window, not a second one.
  about->close();
  QApplication::processEvents();
  // Shortcuts answer only in the active window, and the closed one had been active, so the main
  // window is activated before F1.
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  QTest::keyClick(window.get(), Qt::Key_F1);
  auto *again = TCoreForm::Instance<TfrmAbout>();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isVisible());
  again->close();
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
}

// A session that never learnt the server's version says so instead of
// showing blanks.
TEST(AboutWindow, WithoutAServerVersionSaysThereIsNone) {
  // The controller has never been connected to a server. It is declared first so that it outlives
  // the window that points to it.
  TFormDriverClient controller;
  TfrmAbout about(nullptr, &controller);
  // Called by hand because the window is never shown here.
  about.FormActivate();
  EXPECT_EQ(Find<QLabel>(&about, "lblVersionServer")->text(), QStringLiteral("Нет данных"));
  EXPECT_FALSE(Find<QLabel>(&about, "lblVersionSelf")->text().isEmpty());
  EXPECT_EQ(Find<QTextEdit>(&about, "redtChangeLog")->toPlainText(),
            QStringLiteral("Сервер не прислал перечень изменений."));
}

TEST_F(MainWindowSession, RefreshLoadsTheReportShownBeforeAgain) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_NO_FATAL_FAILURE(Open(server));
  // Nothing shown: F5 loads no report.
  auto *list = Find<TReportList>(window.get(), "LVReports");
  ASSERT_NO_FATAL_FAILURE(Refresh());
  EXPECT_EQ(list->ItemCount(), 0);

  const TDevice *meter = FirstVzljot();
  ASSERT_NO_FATAL_FAILURE(ShowDaily(meter));
  // Copied now, because the refresh replaces the lists and `meter` must not be read after it.
  const qint32 rid = meter->RID;
  const int rows = list->ItemCount();
  ASSERT_GT(rows, 0);
  auto *systems = Find<QComboBox>(window.get(), "cbbSystems");
  // Another system than the first where one has data: the refresh must keep it.
  QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
  // Goes from the last system down to the second. A try without data returns to index 0, so index
  // 0 after the loop means that no other system had any. With three systems the tries are 2, then
  // 1.
  for (int i = systems->count() - 1; i >= 1; --i) {
    if (systems->itemText(i).contains(QStringLiteral("РЕЗЕРВ")))
      continue;
    systems->setCurrentIndex(i);
    loaded.clear();
    QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowReport"), Qt::LeftButton);
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(20000));
    if (loaded.first().first().toBool() && list->ItemCount() > 0)
      break;
    systems->setCurrentIndex(0);
  }
  // The last failed try left its own result in the list, so the first system is loaded again to
  // make the list match the selection.
  if (systems->currentIndex() == 0) {
    loaded.clear();
    QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowReport"), Qt::LeftButton);
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(20000));
  }
  ASSERT_GT(list->ItemCount(), 0);
  const QString system = systems->currentText();
  const QDateTime up = Find<QDateTimeEdit>(window.get(), "DTPUp")->dateTime();
  const int rowsOfSystem = list->ItemCount();
  const QString firstCell = list->ReportModel()->ItemCells(0).value(0);
  // The tries without data may have left messages; only those of the refresh count from here on.
  boxes.clear();

  // Cleared before F5, since the report may be loaded before Refresh returns.
  loaded.clear();
  ASSERT_NO_FATAL_FAILURE(Refresh());
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(20000)) << "the report is loaded again";
  EXPECT_TRUE(loaded.last().first().toBool()) << BoxTexts().toStdString();
  EXPECT_EQ(systems->currentText(), system);
  EXPECT_EQ(Find<QDateTimeEdit>(window.get(), "DTPUp")->dateTime(), up);
  EXPECT_EQ(list->ItemCount(), rowsOfSystem);
  EXPECT_EQ(list->ReportModel()->ItemCells(0).value(0), firstCell);
  // From the new lists, not the replaced ones.
  const TDevice *shown = window->FormDriver()->Report().Device;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->RID, rid);
  // Compared by address: a device from the replaced lists could carry the same RID.
  bool inNewLists = false;
  for (const TTerminal &t : *window->UI()->Terminals())
    for (const TDevice &d : t.Devices)
      inNewLists = inNewLists || &d == shown;
  EXPECT_TRUE(inNewLists);
  EXPECT_FALSE(window->ChangeReportOptions()) << "what is shown matches the options";
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
}

TEST_F(MainWindowSession, ALostConnectionClearsTheCountsOfTheTreeItEmptied) {
  auto server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("20")});
  ASSERT_NO_FATAL_FAILURE(Open(*server));
  auto *counters = Find<QLabel>(window.get(), "StatusBar_Panel0");
  ASSERT_TRUE(counters->text().contains(QStringLiteral("20"))) << counters->text().toStdString();
  server->Stop(); // and the login that follows fails: the operator is left as after a cancel
  QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), 8000);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Соединение с сервером было потеряно!"));
  // The view may have no model at all after the loss, which counts as an empty tree.
  EXPECT_EQ(window->TreeAdapter()->View()->model() ? window->TreeAdapter()->View()->model()->rowCount() : 0, 0);
  EXPECT_TRUE(counters->text().isEmpty()) << counters->text().toStdString();
}

// The office prints to PDF: the status bar names the file afterwards.
TEST_F(MainWindowSession, PrintToFileSaysWhereTheFileWent) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("20")});
  ASSERT_NO_FATAL_FAILURE(Open(server));
  ASSERT_NO_FATAL_FAILURE(ShowDaily(FirstVzljot()));
  // Answers the file question with a fixed path and accepts, so no file dialog opens; the rest of
  // the output stays that of the base class.
  class TToFile : public TPrintOutputUi {
  public:
    TToFile(QWidget *parent, QString path) : TPrintOutputUi(parent), FPath(std::move(path)) {}
    bool ChooseFile(const QString &, QString &path) override {
      path = FPath;
      return true;
    }

  private:
    QString FPath;
  };
  const QString pdf = tmp.Path() + QStringLiteral("out/отчет.pdf");
  QDir().mkpath(QFileInfo(pdf).path());
  TToFile output(window.get(), pdf);
  // The driver gets a pointer to a local object, while the window lives on until TearDown. It is
  // therefore taken back right after printing, before any ASSERT can leave the test.
  window->FormDriver()->SetPrintOutput(&output);
  auto *panel = Find<QLabel>(window.get(), "StatusBar_Panel2");
  EXPECT_TRUE(panel->text().isEmpty());
  // The action is triggered without opening the menu. Nothing is waited for afterwards, so the
  // file must be written by the time trigger() returns.
  for (QAction *a : Find<QMenu>(window.get(), "pmPrintPreview")->actions())
    if (a->objectName() == QLatin1String("mniPrintToFile"))
      a->trigger();
  window->FormDriver()->SetPrintOutput(nullptr);
  ASSERT_TRUE(QFileInfo::exists(pdf)) << BoxTexts().toStdString();
  // The tool tip holds the whole path. The panel's text is checked only at its beginning and its
  // end, which leaves room for a shortened middle.
  EXPECT_EQ(panel->toolTip(), QStringLiteral("Отчет сохранен: ") + QDir::toNativeSeparators(pdf));
  EXPECT_TRUE(panel->text().startsWith(QStringLiteral("Отчет сохранен: "))) << panel->text().toStdString();
  EXPECT_TRUE(panel->text().endsWith(QStringLiteral("отчет.pdf"))) << panel->text().toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
}

// No browser on the system (none on the path): the click says so.
TEST_F(MainWindowSession, ControlPortalWithoutABrowserSaysSo) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("5")});
  ASSERT_NO_FATAL_FAILURE(Open(server));
  const QByteArray path = qgetenv("PATH");
  const QByteArray browser = qgetenv("BROWSER");
  qputenv("PATH", tmp.Path().toUtf8());
  qunsetenv("BROWSER");
  qputenv("ORVENT_CONTROL_URL", "https://portal.example/control");
  QTest::mouseClick(Find<TImageButton>(window.get(), "ibtnControl"), Qt::LeftButton);
  // The environment is restored before the first ASSERT, because a failure there returns at once
  // and later tests would run with the changed PATH.
  qputenv("PATH", path);
  // qgetenv gives an empty value for an unset variable as well, so only a non-empty one is put
  // back.
  if (!browser.isEmpty())
    qputenv("BROWSER", browser);
  qunsetenv("ORVENT_CONTROL_URL");
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Не удалось открыть портал управления"))) << BoxTexts().toStdString();
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("https://portal.example/control"))) << BoxTexts().toStdString();
}

} // namespace
