// The main window in real widgets, offscreen, against the demo server: the
// session start, the tree and reports with drill-down, printing, the record
// windows, the chart page, the layout kept in the options, the message list.
#include "support/MainWindow.h"

ORVENT_TEST_BROWSER_APPLICATION()

TEST_F(MainWindowSession, SessionTreeReportsAndDrillDown) {
  LogIn(*server);
  options()->SetPingsInterval(10); // raised to the floor, never a ping storm
  Open();
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("ОРВЕНТ v")));
  EXPECT_GT(Tree()->model()->rowCount(), 0);
  EXPECT_TRUE(Find<QLabel>(window.get(), "StatusBar_Panel0")->text().startsWith(QStringLiteral("Общее количество ТСД: 60;")));
  EXPECT_EQ(Find<QLabel>(window.get(), "StatusBar_Panel3")->text(), QStringLiteral("Полный доступ"));
  EXPECT_GT(Find<QTreeWidget>(window.get(), "lvMessages")->topLevelItemCount(), 0) << "news of the server";
  EXPECT_EQ(Find<QTimer>(window.get(), "tmrPings")->interval(), TClientOptions::kMinPingsInterval);
  EXPECT_TRUE(Find<QTimer>(window.get(), "tmrPing")->isActive());
  EXPECT_TRUE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_EQ(window->ActivePage(), nullptr) << "no page before a meter is chosen";

  // A double click on an event opens the events window once.
  auto *events = Find<QTreeWidget>(window.get(), "lvMessages");
  events->setCurrentItem(events->topLevelItem(events->topLevelItemCount() - 1));
  window->lvMessagesDblClick();
  TfrmMessages *opened = TfrmMessages::Instance();
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->isVisible());
  window->lvMessagesDblClick();
  EXPECT_EQ(TfrmMessages::Instance(), opened);
  opened->close();
  QTRY_COMPARE(TfrmMessages::Instance(), nullptr);

  const TDevice *meter = FirstVzljot();
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
  EXPECT_TRUE(window->ChangeReportOptions());
  auto *systems = Find<QComboBox>(window.get(), "cbbSystems");
  ASSERT_GT(systems->count(), 0);
  TReportList *list = window->ReportList();

  // A daily report of last month: one row per day.
  const QDate month = QDate::currentDate().addMonths(-1);
  auto *up = Find<QDateTimeEdit>(window.get(), "DTPUp");
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(QDate(month.year(), month.month(), 1), QTime(0, 0)));
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  EXPECT_FALSE(window->ChangeReportOptions());
  EXPECT_EQ(list->ItemCount(), month.daysInMonth());

  // Monthly, then a month row drills down to that month's days.
  window->SetReportTypeIndex(rtMonthly);
  window->RGTypeReportsClick();
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();
  ASSERT_GT(list->ItemCount(), 0);
  const QString monthRow = list->ReportModel()->ItemCells(0).value(0);
  const QDate rowMonth = QDate::fromString(monthRow, QStringLiteral("MM.yyyy"));
  ASSERT_TRUE(rowMonth.isValid()) << monthRow.toStdString();
  ASSERT_TRUE(window->LVReportsDblClick(monthRow));
  EXPECT_EQ(window->ReportTypeIndex(), rtDaily);
  EXPECT_EQ(up->date(), rowMonth);
  EXPECT_EQ(list->ItemCount(), rowMonth.daysInMonth());

  // A day drills down to its hours; an hour goes nowhere.
  const QString dayRow = list->ReportModel()->ItemCells(2).value(0);
  ASSERT_TRUE(window->LVReportsDblClick(dayRow));
  EXPECT_EQ(window->ReportTypeIndex(), rtHour);
  EXPECT_EQ(up->date(), rowMonth.addDays(2));
  EXPECT_EQ(list->ItemCount(), 24);
  const int hourly = list->ItemCount();
  EXPECT_FALSE(window->LVReportsDblClick(list->ReportModel()->ItemCells(0).value(0)));
  EXPECT_EQ(window->ReportTypeIndex(), rtHour);
  EXPECT_EQ(list->ItemCount(), hourly);

  // Abnormal situations by month cannot be printed: the print buttons go.
  auto *errors = Find<QCheckBox>(window.get(), "ChBErrors");
  auto *month2 = Find<QCheckBox>(window.get(), "chbErrorsEx");
  QTest::mouseClick(errors, Qt::LeftButton);
  EXPECT_TRUE(month2->isEnabled());
  EXPECT_TRUE(Find<QWidget>(window.get(), "RGTypeReports")->isHidden());
  EXPECT_FALSE(Find<QWidget>(window.get(), "IBShowErrors")->isHidden());
  QTest::mouseClick(month2, Qt::LeftButton);
  EXPECT_EQ(window->ReportTypeIndex(), rtDaily);
  EXPECT_TRUE(Find<QWidget>(window.get(), "IBExport")->isHidden());
  EXPECT_TRUE(Find<QWidget>(window.get(), "IBExportAdd")->isHidden());
  QTest::mouseClick(errors, Qt::LeftButton);
  EXPECT_FALSE(Find<QWidget>(window.get(), "IBExport")->isHidden());
  EXPECT_EQ(window->ReportTypeIndex(), rtHour) << "the type chosen before comes back";

  // Printing after the options changed asks for a reload first.
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  boxes.clear();
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBExport"), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Печать невозможна. Настройки отчета были изменены.")));
}

// The operator's file choice without a dialog; no preview is expected.
class TFileChoice : public IPrintOutput {
public:
  explicit TFileChoice(QString path) : FPath(std::move(path)) {}
  bool ChooseFile(const QString &defaultName, QString &path) override {
    Offered = defaultName;
    path = FPath;
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override { ++Previews; }
  QString Offered;
  int Previews = 0;

private:
  QString FPath;
};

TEST_F(MainWindowSession, PrintsTheLoadedDailyReportToFile) {
  LogIn(*server);
  Open();
  const TDevice *meter = nullptr;
  for (const TTerminal &t : *window->UI()->Terminals())
    for (const TDevice &d : t.Devices)
      if (!meter && (d._Type == 9 || d._Type == 17 || d._Type == 22))
        meter = &d;
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  const QDate month = QDate::currentDate().addMonths(-1);
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  Find<QDateTimeEdit>(window.get(), "DTPUp")->setDateTime(QDateTime(QDate(month.year(), month.month(), 1), QTime(0, 0)));
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();

  const QString pdf = tmp.Path() + QStringLiteral("report.pdf");
  TFileChoice choice(pdf);
  window->FormDriver()->SetPrintOutput(&choice);
  boxes.clear();
  QAction *toFile = nullptr;
  for (QAction *a : Find<QMenu>(window.get(), "pmPrintPreview")->actions())
    if (a->objectName() == QLatin1String("mniPrintToFile"))
      toFile = a;
  ASSERT_NE(toFile, nullptr);
  toFile->trigger();
  window->FormDriver()->SetPrintOutput(nullptr);

  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  EXPECT_TRUE(choice.Offered.contains(meter->Serial)) << choice.Offered.toStdString();
  EXPECT_EQ(choice.Previews, 0);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(meter->Serial)) << text.toStdString();
  EXPECT_TRUE(text.contains(month.toString(QStringLiteral("MM.yyyy")))) << "the period";
  EXPECT_FALSE(text.contains(QStringLiteral("Datas")));
  EXPECT_TRUE(Find<QWidget>(window.get(), "PRight")->isEnabled()) << "the panel comes back after printing";
}

TEST_F(MainWindowSession, LayoutRoundTripThroughTheOptions) {
  LogIn(*server);
  TOptionsForm &form = options()->Forms().frmMain;
  form.Windows = TOptionsWindows{100, 80, 700, 900, 0};
  form.LeftPanel.Width = 320;
  form.BottomPanel.Height = 120;
  Open();
  EXPECT_EQ(window->geometry(), QRect(100, 80, 900, 700));
  auto *left = Find<QWidget>(window.get(), "PLeft");
  EXPECT_NEAR(left->width(), 320, 8);

  // Moved and resized, then maximised and closed: the last normal bounds stay.
  window->setGeometry(120, 90, 950, 720);
  QTRY_COMPARE(window->geometry(), QRect(120, 90, 950, 720));
  window->showMaximized();
  QTRY_VERIFY(window->isMaximized());
  window->close();
  EXPECT_EQ(form.Windows, (TOptionsWindows{120, 90, 720, 950, 2}));
  EXPECT_GT(form.LeftPanel.Width, 0);

  // Reopened: maximised, with those bounds to come back to.
  boxes.clear();
  Open();
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->NormalBounds(), QRect(120, 90, 950, 720));
  window->showNormal();
  QTRY_VERIFY(!window->isMaximized());
  QTRY_COMPARE(window->geometry(), QRect(120, 90, 950, 720));
  window->close();
  EXPECT_EQ(form.Windows.State, 0);
}

// The news and events at the bottom: the pictures of the events window, and
// columns refitted when the list changes size.
TEST_F(MainWindowSession, MessageListShowsTheEventPicturesAndRefitsWhenResized) {
  LogIn(*server);
  Open();
  auto *list = Find<QTreeWidget>(window.get(), "lvMessages");
  ASSERT_GT(list->topLevelItemCount(), 0);
  list->setCurrentItem(list->topLevelItem(0));
  window->lvMessagesDblClick();
  TfrmMessages *events = TfrmMessages::Instance();
  ASSERT_NE(events, nullptr);
  const auto image = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
  int compared = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = list->topLevelItem(i);
    const auto *message = reinterpret_cast<const TORVENTMessage *>(row->data(0, Qt::UserRole).value<quintptr>());
    ASSERT_NE(message, nullptr);
    for (int n = 0; n < events->List()->topLevelItemCount(); ++n) {
      QTreeWidgetItem *node = events->List()->topLevelItem(n);
      if (TUIfrmMessages::NodeData(node).ID != message->ID)
        continue;
      EXPECT_FALSE(row->icon(0).isNull()) << row->text(1).toStdString();
      EXPECT_TRUE(image(row->icon(0)) == image(node->icon(0))) << row->text(1).toStdString();
      ++compared;
    }
  }
  EXPECT_EQ(compared, list->topLevelItemCount());

  // A column left too narrow (as by a fill while the list was hidden) is
  // fitted again by the next resize.
  int widest = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(0)));
  list->setColumnWidth(0, 3);
  list->resize(list->width() - 20, list->height());
  EXPECT_GT(list->columnWidth(0), widest);
}

// The record windows open from the tree's menus and the report view for the
// selected meter and leave the main window's report as it was.
TEST_F(MainWindowSession, RecordWindowsOpenForTheSelectionAndKeepTheReport) {
  LogIn(*server);
  Open();
  const TDevice *meter = FirstVzljot();
  ASSERT_NO_FATAL_FAILURE(ShowReportOf(meter, rtDaily));
  const TReport &report = window->FormDriver()->Report();
  const size_t rows = report.Items.size();
  const TDevice *reported = report.Device;

  auto *verification = window->findChild<QAction *>(QStringLiteral("mniVerification"));
  auto *params = window->findChild<QAction *>(QStringLiteral("mniShowParams"));
  auto *contract = window->findChild<QAction *>(QStringLiteral("mniShowObjectContract"));
  ASSERT_TRUE(verification && params && contract);
  EXPECT_TRUE(params->isEnabled());
  EXPECT_TRUE(contract->isEnabled());
  params->trigger();
  auto *properties = TCoreForm::Instance<TfrmProperties>();
  ASSERT_NE(properties, nullptr);
  EXPECT_TRUE(properties->findChild<QLabel *>(QStringLiteral("lblDevice"))->text().contains(QStringLiteral("Взлет")));
  properties->close();
  contract->trigger();
  auto *contractWindow = TfrmContract::Instance();
  ASSERT_NE(contractWindow, nullptr);
  EXPECT_EQ(contractWindow->Presenter().Terminal(), meter->Terminal);
  contractWindow->close();

  auto *bounds = window->findChild<QAction *>(QStringLiteral("mniBoundary"));
  ASSERT_NE(bounds, nullptr);
  bounds->trigger();
  TfrmBoundary *boundary = TfrmBoundary::Instance();
  ASSERT_NE(boundary, nullptr);
  EXPECT_GT(boundary->findChild<QTableWidget *>(QStringLiteral("dbgrdBoundary"))->rowCount(), 0);
  QTest::mouseClick(boundary->findChild<QPushButton *>(QStringLiteral("btnReload")), Qt::LeftButton);
  boundary->close();
  EXPECT_EQ(window->FormDriver()->Report().Items.size(), rows);
  EXPECT_EQ(window->FormDriver()->Report().Device, reported);
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
}

// ---- the chart page ----

TEST_F(MainWindowSession, ChartButtonDrawsTheLoadedReportOrSaysThereIsNone) {
  LogIn(*server);
  Open();
  auto *chartButton = Find<TImageButton>(window.get(), "ibtnGraphics");
  EXPECT_TRUE(chartButton->isVisibleTo(window.get()));
  const QString none = QStringLiteral("Нет данных для построения графиков.\r\nПожалуйста, загрузите отчет с сервера!");
  QTest::mouseClick(chartButton, Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), none);

  ASSERT_NO_FATAL_FAILURE(ShowReportOf(FirstVzljot(), rtHour));
  boxes.clear();
  QTest::mouseClick(chartButton, Qt::LeftButton);
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  ASSERT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSGraphics"));
  auto *chart = Find<TChartView>(window.get(), "chtGraphics");
  EXPECT_EQ(chart->Spec().Title, QStringLiteral("Часовые отчетные данные"));
  EXPECT_EQ(chart->chart()->series().size(), window->FormDriver()->Report().Columns.size() - 1);
  EXPECT_FALSE(Find<TImageButton>(window.get(), "IBReports")->Down());

  // Back to the table; a changed option makes the loaded report stale.
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBReports"), Qt::LeftButton);
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  QTest::mouseClick(chartButton, Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), none);
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
}

// On a small screen (800×560) the window fits, and its check boxes and status
// bar keep their whole texts.
TEST_F(MainWindowSession, At800By560TheCheckBoxesAndTheStatusBarShowWhole) {
  LogIn(*server);
  Open();
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(FirstVzljot()));
  window->resize(800, 560);
  QTest::qWait(50);
  EXPECT_LE(window->width(), 800);
  EXPECT_LE(window->height(), 560);
  QWidget *right = Find<QWidget>(window.get(), "PRight");
  for (const char *name : {"ChBErrors", "chbErrorsEx"}) {
    auto *box = Find<QCheckBox>(window.get(), name);
    EXPECT_GE(box->width(), box->sizeHint().width()) << name;
    const QRect inRight(box->mapTo(right, QPoint()), box->size());
    EXPECT_TRUE(right->rect().contains(inRight)) << name;
  }
  auto *bar = Find<QWidget>(window.get(), "StatusBar");
  EXPECT_TRUE(window->rect().contains(QRect(bar->mapTo(window.get(), QPoint()), bar->size())));
  auto *counters = Find<QLabel>(window.get(), "StatusBar_Panel0");
  ASSERT_FALSE(counters->text().isEmpty());
  // On one line, or on two where one is too narrow: each line whole, all shown.
  const QStringList lines = counters->text().split(QLatin1Char('\n'));
  EXPECT_LE(lines.size(), 2);
  for (const QString &line : lines)
    EXPECT_GE(counters->contentsRect().width(), counters->fontMetrics().horizontalAdvance(line)) << line.toStdString();
  EXPECT_GE(counters->height(), int(lines.size()) * counters->fontMetrics().height());
  EXPECT_TRUE(lines.join(QLatin1Char(' ')).startsWith(QStringLiteral("Общее количество ТСД: 60; ТСД, передающие")));
  EXPECT_TRUE(lines.last().contains(QStringLiteral("Приборы учета с ошибками: ")));
  auto *access = Find<QLabel>(window.get(), "StatusBar_Panel3");
  EXPECT_GE(access->width(), access->fontMetrics().horizontalAdvance(access->text()));
}
