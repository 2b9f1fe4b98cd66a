// The main window against the demo server, offscreen: a pulse channel's
// right-click menu leads to its verification date, and the errors window is
// reached from the events list.
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "startup/Main.h"
#include "support/DemoServer.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "support/Windows.h"
#include "support/Workstation.h"
#include "ui/DateVerification.h"
#include "ui/Main.h"
#include "ui/Messages.h"
#include "ui/TerminalTreePanel.h"

#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

ORVENT_TEST_BROWSER_APPLICATION()

namespace {

class MainWindowRecords : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("ORVENT_WORK_DIR", (tmp.Path() + QStringLiteral("work")).toUtf8());
    qputenv("ORVENT_LOCK_DIR", tmp.Path().toUtf8());
    server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("40")});
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    core = std::make_unique<TCore>(&coreOptions);
    ASSERT_FALSE(core->Halt());
    core->SetAuthWindowFactory([] { return std::make_unique<TDirectLogin>(); });
    auto *options = static_cast<TClientOptions *>(core->Options());
    options->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server->Port())}};
    options->Connection().HostsIndex = 0;
    options->User().Login = QStringLiteral("admin");
    ASSERT_TRUE(core->Authorization());
    window = std::make_unique<TfrmMain>(core.get());
    window->SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
    window->FormDriver()->SetUpdateNotice([](pfrmUpdatesParams) {});
    QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));
  }
  void TearDown() override {
    window.reset();
    core.reset();
    server.reset();
    qunsetenv("ORVENT_WORK_DIR");
    qunsetenv("ORVENT_LOCK_DIR");
  }

  // Right-clicks the tree's current row as the operator does: the press
  // selects it, then the context menu is asked for.
  void RightClickCurrent() {
    QTreeView *tree = window->TreePanel()->Tree();
    const QRect rect = tree->visualRect(tree->currentIndex());
    ASSERT_TRUE(rect.isValid());
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, rect.center());
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, rect.center());
    emit tree->customContextMenuRequested(rect.center());
  }

  TTempDir tmp;
  TCoreOptions coreOptions = WorkstationCore(QStringLiteral("ClientZORMMutexTestRecords"));
  std::unique_ptr<TDemoServer> server;
  std::unique_ptr<TCore> core;
  std::unique_ptr<TfrmMain> window;
  QStringList boxes;
};

TEST_F(MainWindowRecords, PulseChannelMenuSetsTheVerificationOfItsMeter) {
  TPulseChannel *channel = nullptr;
  for (TTerminal &t : *window->UI()->Terminals())
    for (TDevice &d : t.Devices)
      for (TPulseChannel &c : d.PulseChannels)
        if (!channel)
          channel = &c;
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(window->FormDriver()->SetPulseDeviceInTree()(&channel->PulseDevice));
  ASSERT_NO_FATAL_FAILURE(RightClickCurrent());

  auto *menu = Find<QMenu>(window.get(), "pmDeviceParam");
  ASSERT_TRUE(menu->isVisible()) << "no menu on a pulse channel";
  auto *verification = window->findChild<QAction *>(QStringLiteral("mniVerification"));
  auto *params = window->findChild<QAction *>(QStringLiteral("mniShowParams"));
  EXPECT_TRUE(verification->isVisible() && verification->isEnabled());
  EXPECT_FALSE(params->isVisible()) << "parameters belong to heat meters";
  menu->close();

  verification->trigger();
  auto *dialog = TCoreForm::Instance<TfrmDateVerification>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Find<QLabel>(dialog, "lblDevice")->text().startsWith(GetPulseChannelName(channel)))
      << Find<QLabel>(dialog, "lblDevice")->text().toStdString();
  // Saved on the server and taken by the channel's own pulse meter.
  const QDate next = QDate::currentDate().addYears(2);
  Find<QDateEdit>(dialog, "dtpDateVerification")->setDate(next);
  QTest::mouseClick(Find<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(DaysToDate(channel->PulseDevice.Verification), next);
  delete TCoreForm::Instance<TfrmDateVerification>();
}

TEST_F(MainWindowRecords, ErrorsWindowOpensFromTheEventsAndFollowsTheRefresh) {
  TMessages *store = window->FormDriver()->Messages();
  ASSERT_TRUE(store->TerminalsDisabled && store->DevicesHasHC);
  const int silent = store->TerminalsDisabled->Count();
  const int situations = static_cast<int>(store->DevicesHasHC->size());
  ASSERT_GT(silent + situations, 0) << "the demo network has nothing to show";

  auto *button = Find<QPushButton>(window.get(), "btnErrorsShow");
  ASSERT_TRUE(button->isVisibleTo(window.get()));
  QTest::mouseClick(button, Qt::LeftButton);
  TfrmErrors *errors = TfrmErrors::Instance();
  ASSERT_NE(errors, nullptr);
  EXPECT_TRUE(errors->isVisible());
  QTreeWidget *list = errors->List();
  ASSERT_EQ(list->topLevelItemCount(), silent + situations);
  if (silent > 0) {
    EXPECT_EQ(list->topLevelItem(0)->text(0), GetTerminalAddressSerialToStr(store->TerminalsDisabled->Items(0)));
  }

  // Emptied by the operator, filled again by the next refresh; one window.
  QTest::mouseClick(Find<QPushButton>(errors, "btnClear"), Qt::LeftButton);
  EXPECT_EQ(list->topLevelItemCount(), 0);
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  window->RequestRefresh();
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));
  EXPECT_EQ(list->topLevelItemCount(), silent + situations);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(TfrmErrors::Instance(), errors);
  delete errors;
}

} // namespace
