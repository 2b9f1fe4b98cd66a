// The mass printing window offscreen against the demo server, with the
// office replaced by the in-memory engine: ticked meters run to files with
// progress and results, pause and continue, and the refusals before a run.
#include "category/ClientCategory.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "print/Print.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/FakeSpreadsheet.h"
#include "support/QtApp.h"
#include "ui/ImageButton.h"
#include "ui/MainEntries.h"
#include "ui/MassPrinting.h"
#include "ui/TerminalTreePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Runs the mass printing window the way a user would and compares what it shows with the results
// the run holds. A window test builds a TWindowWorld, calls Open() before anything else, lets
// Tick() check meters in the tree's store, and starts with IBExportClick(). The run moves on only
// while the event loop turns, so a test waits for RunFinished before it reads Results() and the
// rows of LVReports. Message texts collect in `boxes` instead of opening a dialog, which makes a
// refusal countable. The last test needs no server and only looks up two main window entries.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// Owns all that the window points at. The destructor body runs before the members go, so the
// window is deleted while the controller, options, session and server still exist.
struct TWindowWorld {
  TDemoServer server{{QStringLiteral("--terminals"), QStringLiteral("40")}};
  std::unique_ptr<TDriverSession> session;
  TClientOptions options;
  TFormDriverClient controller;
  TBook book;
  QStringList boxes;
  TfrmMassPrinting *window = nullptr;

  // The controller gets its driver, options, logs and engine factory before ShowSingle creates the
  // window from it. The message hook can only be set afterwards, so a box raised during creation
  // would not reach `boxes`.
  bool Open() {
    if (!server.Ok())
      return false;
    session = std::make_unique<TDriverSession>(server.Address());
    if (!session->Connect())
      return false;
    options.SetDefault();
    controller.SetDriver(&session->driver);
    controller.SetOptions(&options);
    controller.SetLogs(&session->logs);
    controller.SetPrintEngineFactory(FakeEngineFactory(book));
    window = TCoreForm::ShowSingle<TfrmMassPrinting>(nullptr, &controller);
    window->SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
    // Tick() dereferences both the tree's UI and its current category, so a test must assert this
    // result before ticking.
    return window->TreePanel()->UI() && window->TreePanel()->UI()->CurrentCategory();
  }
  // When Open() stopped early the pointer is still null, and deleting null does nothing.
  ~TWindowWorld() { delete window; }

  // Ticks the first `count` meter nodes with a layout (and any extra test).
  int Tick(int count, const std::function<bool(const TDevice &)> &extra = {}) {
    // The walk covers the whole tree even after `count` is reached, but then changes nothing. The
    // returned number can be smaller than `count` when too few nodes qualify, which is why callers
    // compare it.
    TNodeStore &store = window->TreePanel()->UI()->CurrentCategory()->Store();
    int ticked = 0;
    store.ForEachBelow(kRootNode, [&](TNodeId node) {
      const TCategoryNodeData &d = store.Data(node);
      // The order of the tests matters: the kind is checked before Device() is dereferenced, and
      // `extra` sees only meters that have a layout.
      if (ticked < count && d.Kind == nkDevice && FindPrintLayout(d.Device()->_Type) &&
          (!extra || extra(*d.Device()))) {
        store.SetCheck(node, TCheckState::Checked);
        ++ticked;
      }
    });
    return ticked;
  }
  // Gives null when no child has both this name and type T; most callers dereference it at once,
  // so a renamed widget crashes the test rather than failing a check.
  template <class T> T *Find(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
};

TEST(MassPrintingWindow, TickedMetersRunToFilesWithProgressAndAResultPerMeter) {
  TWindowWorld w;
  ASSERT_TRUE(w.Open()) << w.server.Error().toStdString();
  EXPECT_EQ(w.window->windowTitle(), QStringLiteral("Массовая печать отчетов"));
  EXPECT_EQ(w.Find<QLabel>("lblHelpCaption")->text(), QStringLiteral("Форма массовой печати отчетов"));
  EXPECT_EQ(w.Find<QComboBox>("cbbSystems")->count(), 8);
  EXPECT_TRUE(w.Find<QRadioButton>("RGTypeReports_1")->isChecked()) << "daily at first";
  ASSERT_EQ(w.Tick(4), 4);
  ASSERT_EQ(w.window->Ticked().size(), 4u);

  TTempDir dir;
  w.Find<QLineEdit>("edtFolder")->setText(dir.Path());
  // The spy must be connected before the run starts, or an early signal would be lost.
  QSignalSpy finished(w.window, &TfrmMassPrinting::RunFinished);
  // True means the run was started, not that it has finished. The two checks below look at the
  // window before the event loop turns again.
  ASSERT_TRUE(w.window->IBExportClick());
  EXPECT_FALSE(w.Find<QWidget>("PReport")->isEnabled()) << "the report panel waits for the run";
  EXPECT_TRUE(w.Find<QPushButton>("btnCancel")->isEnabled());
  // Turns the event loop, and so the run, for up to 30 seconds.
  ASSERT_TRUE(finished.wait(30000));
  EXPECT_TRUE(w.boxes.isEmpty()) << w.boxes.join("\n").toStdString();

  auto *list = w.Find<QTreeWidget>("LVReports");
  ASSERT_EQ(list->topLevelItemCount(), 4);
  int saved = 0;
  for (int i = 0; i < 4; ++i) {
    // Row i and result i belong to the same meter, and the row count asserted above keeps this
    // pointer from being null.
    const QTreeWidgetItem *row = list->topLevelItem(i);
    const TMassPrintResult &r = w.window->Run()->Results()[static_cast<size_t>(i)];
    // The meter (model and number) beside its file; the address, which
    // starts the file name too, only in the hint.
    ASSERT_NE(r.Meter.Device, nullptr);
    // A result with a channel is left out, as its row text is not just model and number.
    if (!r.Meter.Channel)
      EXPECT_EQ(row->text(0), r.Meter.Device->TypeToStr() + QStringLiteral(" №") + r.Meter.Device->Serial.trimmed());
    // The caption is the address (when the terminal has one) and the meter.
    EXPECT_TRUE(r.Caption == row->text(0) || r.Caption.endsWith(QLatin1Char(' ') + row->text(0)))
        << r.Caption.toStdString();
    EXPECT_EQ(row->toolTip(0), r.Caption);
    EXPECT_EQ(row->text(1), r.Text());
    // A single meter may fail here, but then it must give a reason. `saved` counts the successes
    // for the totals below.
    if (r.Ok()) {
      ++saved;
      EXPECT_TRUE(QFileInfo::exists(r.File));
      EXPECT_EQ(row->text(1), QFileInfo(r.File).fileName());
      EXPECT_EQ(row->toolTip(1), QDir::toNativeSeparators(r.File));
    } else {
      EXPECT_FALSE(r.Reason.isEmpty());
    }
  }
  // Without this, a run in which all four meters failed would pass the loop.
  EXPECT_GT(saved, 0);
  // Hidden files are listed too, so a leftover dot file would break the equality.
  EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), saved);
  // The bar counts meters handled, not files saved: with 3 saved out of 4 it still stands at 4,
  // while the label begins "Готово: 3 из 4".
  EXPECT_EQ(w.Find<QProgressBar>("pb")->value(), 4);
  EXPECT_TRUE(w.Find<QLabel>("lblPrintProcess")->text().startsWith(QStringLiteral("Готово: %1 из 4").arg(saved)));
  EXPECT_TRUE(w.Find<QWidget>("PReport")->isEnabled());
  w.window->grab().save(QDir::temp().filePath("orvent-mass-printing.png"));
}

TEST(MassPrintingWindow, PauseHoldsTheRunUntilContinuedAndCancelListsTheRest) {
  TWindowWorld w;
  ASSERT_TRUE(w.Open()) << w.server.Error().toStdString();
  ASSERT_EQ(w.Tick(3), 3);
  TTempDir dir;
  w.Find<QLineEdit>("edtFolder")->setText(dir.Path());
  QSignalSpy finished(w.window, &TfrmMassPrinting::RunFinished);
  ASSERT_TRUE(w.window->IBExportClick());
  auto *pause = w.Find<QPushButton>("btnPause");
  // Clicked before the event loop gets a turn, so the pause takes hold while the position is still
  // 0.
  QTest::mouseClick(pause, Qt::LeftButton);
  EXPECT_EQ(pause->text(), QStringLiteral("Продолжить"));
  // Gives a run that ignored the pause time to move on; without the wait the position check would
  // prove nothing.
  QTest::qWait(200);
  EXPECT_EQ(w.window->Run()->Position(), 0) << "nothing printed while paused";
  EXPECT_TRUE(w.Find<QLabel>("lblPrintProcess")->text().startsWith(QStringLiteral("Пауза.")));
  QTest::mouseClick(pause, Qt::LeftButton);
  EXPECT_EQ(pause->text(), QStringLiteral("Пауза"));
  QTest::qWait(1); // one meter
  QTest::mouseClick(w.Find<QPushButton>("btnCancel"), Qt::LeftButton);
  ASSERT_TRUE(finished.wait(30000));
  // Cancelled meters keep their place in the results, so the size is still 3. Only the last one is
  // checked, because the number printed before the cancel depends on timing.
  const auto &results = w.window->Run()->Results();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results.back().State, TMassPrintState::Cancelled);
  EXPECT_EQ(w.Find<QTreeWidget>("LVReports")->topLevelItem(2)->text(1), QStringLiteral("Печать отменена"));
}

TEST(MassPrintingWindow, ARunNeedsTickedMetersOfTheKindAndAParameterGroup) {
  TWindowWorld w;
  ASSERT_TRUE(w.Open()) << w.server.Error().toStdString();
  EXPECT_FALSE(w.window->IBExportClick());
  ASSERT_EQ(w.boxes.size(), 1);
  EXPECT_TRUE(w.boxes[0].contains(QStringLiteral("теплосчетчики")));

  ASSERT_EQ(w.Tick(1), 1);
  // A meter is ticked by now, so the first refusal no longer applies and the empty selection is
  // what stops the run. The boxes add up over the test, hence 2.
  w.Find<QComboBox>("cbbSystems")->setCurrentIndex(-1);
  EXPECT_FALSE(w.window->IBExportClick());
  ASSERT_EQ(w.boxes.size(), 2);
  EXPECT_EQ(w.boxes[1], QStringLiteral("Отсутствует список в поле \"Выбор:\"!\r\nОбратитесь в обслуживающую организацию."));
  EXPECT_TRUE(w.window->ChangeReportOptions());
}

TEST(MassPrintingWindow, TheMainWindowReachesBothPrintingWindows) {
  EXPECT_NE(FindMainEntry(QStringLiteral("mniMassPrinting")), nullptr);
  EXPECT_NE(FindMainEntry(QStringLiteral("mniPrintOptions")), nullptr);
}

} // namespace
