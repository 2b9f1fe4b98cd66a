// The main window's tree against the demo server: the search options, the
// display modes, F5 and what a refresh keeps and forgets.
#include "support/MainWindow.h"

ORVENT_TEST_BROWSER_APPLICATION()

TEST_F(MainWindowSession, SearchOptionsKeepOneAndSearchAgain) {
  LogIn(*server);
  Open();
  auto *menu = Find<QMenu>(window.get(), "pmFilterOptions");
  QList<QAction *> items;
  for (QAction *a : menu->actions())
    if (a->isCheckable())
      items << a;
  ASSERT_EQ(items.size(), 9);

  // Search a terminal's serial: found under its provider.
  const TTerminal *target = window->UI()->Terminals()->Items(7);
  auto *search = Find<QLineEdit>(window.get(), "BESearch");
  search->setText(QString::number(target->Serial));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_EQ(Tree()->model()->rowCount(), 1);

  // Unchecking the serial option searches again without it.
  QAction *bySerial = Find<QAction>(window.get(), "mniBySerial");
  bySerial->trigger();
  EXPECT_FALSE(options()->TerminalFilter().BySerial);
  EXPECT_EQ(Tree()->model()->rowCount(), 0);

  // The provider option is stored like the others.
  Find<QAction>(window.get(), "mniByObjectServiceProvider")->trigger();
  EXPECT_FALSE(options()->TerminalFilter().ByObjectServiceProvider);

  // Unchecking the last one is refused with the error box.
  QList<QAction *> checked;
  for (QAction *a : items)
    if (a->isChecked())
      checked << a;
  ASSERT_EQ(checked.size(), 7);
  for (int i = 0; i + 1 < checked.size(); ++i)
    checked[i]->trigger();
  EXPECT_TRUE(boxes.isEmpty());
  QAction *last = checked.last();
  EXPECT_EQ(last->objectName(), QStringLiteral("mniByDeviceGroup"));
  last->trigger();
  EXPECT_TRUE(last->isChecked());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Не выбран ни один элемент поиска-фильтра. Последнее действие отменено."));
  EXPECT_EQ(options()->TerminalFilter(),
            (TOptionsTerminalFilter{false, false, false, false, false, false, false, true, false}))
      << "only the last option stays";

  // The menu shows the stored flags when it opens.
  options()->TerminalFilter().BySerial = true;
  emit menu->aboutToShow();
  EXPECT_TRUE(bySerial->isChecked());
}

TEST_F(MainWindowSession, DisplayModeRebuildsTheTreeWithTheSearchKept) {
  LogIn(*server);
  Open();
  EXPECT_EQ(Find<QComboBox>(window.get(), "cbbTreeFilter")->currentIndex(), int(tsfServiceProviders));
  EXPECT_EQ(Tree()->model()->columnCount(), 4);
  const TTerminal *target = window->UI()->Terminals()->Items(11);
  const QString serial = QString::number(target->Serial);
  auto *search = Find<QLineEdit>(window.get(), "BESearch");
  search->setText(serial);
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_EQ(Tree()->model()->rowCount(), 1);

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  Find<QComboBox>(window.get(), "cbbTreeFilter")->setCurrentIndex(tsfDefault);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_EQ(Tree()->model()->columnCount(), 3) << "the address shape";
  EXPECT_EQ(search->text(), serial);
  EXPECT_EQ(window->UI()->CurrentCategory()->SearchString(), serial);
  // Only the settlement of the one terminal found is shown.
  EXPECT_EQ(Tree()->model()->rowCount(), 1);

  // F5 refreshes the tree in place: same shape, the search still applied.
  refreshed.clear();
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_TRUE(refreshed.last().first().toBool());
  EXPECT_EQ(Tree()->model()->columnCount(), 3);
  EXPECT_EQ(Tree()->model()->rowCount(), 1);

  // While a command sequence runs, F5 waits and runs once after it.
  refreshed.clear();
  {
    TBusyGuard busy(*window->BusyState(), {}, false);
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 0);
  }
  QTRY_COMPARE(refreshed.count(), 1);
  QTest::qWait(50);
  EXPECT_EQ(refreshed.count(), 1);
}

// F5 pressed while a command runs (its wait holds input back) is not lost:
// one refresh follows the command, however often it was pressed.
TEST_F(MainWindowSession, RefreshKeyDuringACommandIsQueued) {
  LogIn(*server);
  Open();
  TDriver *driver = window->FormDriver()->Driver();
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(driver->Runner(), nullptr);
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTimer::singleShot(200, window.get(), [this] {
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F5);
  });
  const bool ok = driver->Serve(QStringLiteral("Проверка…"), [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(refreshed.count(), 0) << "nothing runs during the command";
  QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, 20000);
  QTest::qWait(100);
  EXPECT_EQ(refreshed.count(), 1);
}

// F5 loads the lists on the server's thread and swaps them in at once: the
// selected meter and the search stay, and records point into the new lists.
TEST_F(MainWindowSession, RefreshSwapsTheListsKeepingSelectionAndSearch) {
  LogIn(*server);
  Open();
  const TDevice *meter = FirstVzljot();
  ASSERT_NE(meter, nullptr);
  const qint32 meterRID = meter->RID;
  auto *search = Find<QLineEdit>(window.get(), "BESearch");
  const QString searched = QString::number(meter->Terminal->Serial);
  search->setText(searched);
  QTest::keyClick(search, Qt::Key_Return);
  const int shown = Tree()->model()->rowCount();
  ASSERT_GT(shown, 0);
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  const TTerminals *before = window->UI()->Terminals();

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  ASSERT_TRUE(refreshed.last().first().toBool()) << BoxTexts().toStdString();
  EXPECT_NE(window->UI()->Terminals(), before) << "new lists, swapped in";
  EXPECT_EQ(search->text(), searched);
  EXPECT_EQ(window->UI()->CurrentCategory()->SearchString(), searched);
  EXPECT_EQ(Tree()->model()->rowCount(), shown);
  const TDevice *selected = window->TreePanel()->Device(window->SelectedNode());
  ASSERT_NE(selected, nullptr) << "the selection came through the swap";
  EXPECT_EQ(selected->RID, meterRID);
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
}

// F5 replaces the lists the loaded report's meter belongs to: the report
// shown before is loaded again from the new lists, and its column menu
// reaches the new meter, not the freed one.
TEST_F(MainWindowSession, RefreshLoadsTheReportAgainFromTheNewLists) {
  LogIn(*server);
  Open();
  const TDevice *meter = nullptr;
  for (const TTerminal &t : *window->UI()->Terminals())
    for (const TDevice &d : t.Devices)
      if (!meter && d._Type == 1 && !d.Systems.Items.empty())
        meter = &d;
  ASSERT_NE(meter, nullptr) << "a meter with a choice of columns";
  ASSERT_NO_FATAL_FAILURE(ShowReportOf(meter, rtDaily));
  auto *list = Find<TReportList>(window.get(), "LVReports");
  auto *columns = Find<QMenu>(window.get(), "pmReportColumns");
  const auto rightClickHeader = [&] { emit list->header()->customContextMenuRequested(QPoint(5, 5)); };
  rightClickHeader();
  ASSERT_TRUE(columns->isVisible()) << "the column menu of the loaded report";
  columns->hide();

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  ASSERT_TRUE(refreshed.last().first().toBool()) << BoxTexts().toStdString();
  const TDevice *shown = window->FormDriver()->Report().Device;
  ASSERT_NE(shown, nullptr) << "the report shown before is loaded again";
  EXPECT_EQ(shown, window->TreePanel()->Device(window->SelectedNode())) << "from the new lists";
  EXPECT_FALSE(window->FormDriver()->Report().Items.empty());
  rightClickHeader();
  EXPECT_TRUE(columns->isVisible());
  columns->hide();
}

// Show pressed while another sequence holds the window (the session start,
// a refresh) is not lost: the report loads once that sequence has ended.
TEST_F(MainWindowSession, ShowWhileBusyLoadsOnceTheWindowIsIdle) {
  LogIn(*server);
  Open();
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(FirstVzljot()));
  QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
  {
    TBusyGuard busy(*window->BusyState(), {}, false);
    QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowReport"), Qt::LeftButton);
    EXPECT_EQ(loaded.count(), 0) << "not while the other sequence runs";
  }
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(20000)) << "the load followed";
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_TRUE(loaded.first().first().toBool()) << BoxTexts().toStdString();
  EXPECT_GT(Find<TReportList>(window.get(), "LVReports")->ItemCount(), 0);
}

// Branches the operator expanded stay expanded through F5.
TEST_F(MainWindowSession, RefreshKeepsExpandedBranches) {
  LogIn(*server);
  Open();
  QAbstractItemModel *model = Tree()->model();
  ASSERT_GT(model->rowCount(), 3);
  const auto label = [&](int row) { return model->index(row, 0).data().toString(); };
  const QStringList opened{label(0), label(2)};
  Tree()->expand(model->index(0, 0));
  Tree()->expand(model->index(2, 0));
  const QString closed = label(1);

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  ASSERT_TRUE(refreshed.last().first().toBool()) << BoxTexts().toStdString();
  model = Tree()->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QString text = label(row);
    EXPECT_EQ(Tree()->isExpanded(model->index(row, 0)), opened.contains(text) && text != closed)
        << text.toStdString();
  }
}
