#include "app/DemoAutomation.h"

#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/Models.h"
#include "map/MapController.h"
#include "ui/Analysis.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/Map.h"
#include "ui/TerminalTreePanel.h"
#include "ui/Updates.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace demo {

namespace {

// The family whose report the demo shows: its meters are common in the demo
// network and its report fills the page.
const QString kDemoFamily = QStringLiteral("Vzljot");
// The families whose meters the demo server gives a table of parameters.
const QStringList kParamsFamilies = {QStringLiteral("Tem"), QStringLiteral("Aswega")};

// From the screen when it can (the map's browser draws only there), else
// from the widget; no wider than `maxWidth` when it is set.
bool SaveWindowPicture(QWidget *window, const QString &file, int maxWidth = 0) {
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  QPixmap shot = screen ? screen->grabWindow(window->winId()) : QPixmap();
  if (shot.isNull())
    shot = window->grab();
  if (maxWidth > 0 && shot.width() > maxWidth)
    shot = shot.scaledToWidth(maxWidth, Qt::SmoothTransformation);
  const bool saved = !shot.isNull() && shot.save(file, "PNG");
  Say(saved ? QStringLiteral("снимок экрана сохранён: %1").arg(file)
            : QStringLiteral("снимок экрана не удалось сохранить: %1").arg(file));
  return saved;
}

void ScheduleScreenshot(TfrmMain *window, const QString &file, int delayMs) {
  QTimer::singleShot(delayMs, window, [window, file] {
    SaveWindowPicture(window, file);
    window->close();
  });
}

// The pictures of the user guide are no wider than this.
constexpr int kShotMaxWidth = 1000;
// How long the picture of the map waits for its markers at most.
constexpr qint64 kMapWaitMs = 90000;

QString ShotsDir() { return qEnvironmentVariable("ORVENT_DEMO_SHOTS"); }

QList<TShot> ShotList() {
  QList<TShot> shots;
  if (ShotsDir().isEmpty())
    return shots;
  for (const QString &item : qEnvironmentVariable("ORVENT_DEMO_SHOTS_LIST").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList parts = item.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
      Say(QStringLiteral("пропущен неверный пункт списка снимков: %1").arg(item));
      continue;
    }
    TShot shot{parts[0], QDir(ShotsDir()).filePath(parts[1] + QStringLiteral(".png"))};
    bool ok = true;
    if (parts.size() > 2)
      shot.DelayMs = parts[2].toInt(&ok);
    if (ok && shot.DelayMs >= 0)
      shots << shot;
    else
      Say(QStringLiteral("пропущен неверный пункт списка снимков: %1").arg(item));
  }
  return shots;
}

QList<QWidget *> VisibleTopLevels() {
  QList<QWidget *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible())
      out << w;
  return out;
}

// The report types of the report page: hourly, daily, monthly, by the
// first day of the period they show.
struct TReportShot {
  const char *What;
  int TypeIndex;
  QDate (*From)();
};
const TReportShot kReportShots[] = {
    {"report-hour", 0, [] { return QDate::currentDate().addDays(-1); }},
    {"report-day", 1, [] { return QDate::currentDate().addMonths(-1); }},
    {"report-month", 2, [] { return QDate::currentDate().addYears(-1); }},
};

} // namespace

void Say(const QString &text) {
  std::fprintf(stderr, "orvent-arm: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

bool AutoLogin() { return qEnvironmentVariableIntValue("ORVENT_DEMO_AUTOLOGIN") == 1; }

void BeforeLogin() {
  for (const TShot &shot : ShotList())
    if (shot.What == QLatin1String("login")) {
      // Taken inside the login window's own loop, before it signs in.
      QTimer::singleShot(400, qApp, [file = shot.File] {
        if (QWidget *login = QApplication::activeModalWidget())
          SaveWindowPicture(login, file, kShotMaxWidth);
        else
          Say(QStringLiteral("окно входа не найдено"));
      });
      return;
    }
}

namespace {

// Selects the first meter of one of `families` in the tree, in that order of
// families; false when the tree has none.
bool SelectMeterOf(TfrmMain *window, const QStringList &families) {
  TUIARMfrmMain *ui = window->UI();
  if (!ui)
    return false;
  for (const QString &family : families)
    for (const TTerminal &terminal : *ui->Terminals())
      for (const TDevice &device : terminal.Devices)
        if (ModelOf(device._Type).Family == family && window->FormDriver()->SetDeviceInTree()(&device))
          return true;
  return false;
}

// The temperature analysis of the last three days for the first heat meter
// of the analysis window's tree that has one (an object without a contract
// has none); its summary page when `statistics`.
void ShowAnalysis(TfrmAnalysis *window, bool statistics) {
  QString refusal;
  window->SetMessageBoxShow([&refusal](QMessageBox::Icon, const QString &text) { refusal = text; });
  if (auto *check = window->findChild<QCheckBox *>(QStringLiteral("chkAnalysisTemperature")))
    check->setChecked(true);
  if (auto *up = window->findChild<QDateEdit *>(QStringLiteral("dtpUp")))
    up->setDate(QDate::currentDate().addDays(-3));
  QTreeView *tree = window->TreePanel()->Tree();
  QAbstractItemModel *model = tree->model();
  bool shown = false;
  const auto visit = [&](const QModelIndex &parent, auto &&self) -> void {
    for (int r = 0; r < model->rowCount(parent) && !shown; ++r) {
      const QModelIndex index = model->index(r, 0, parent);
      if (window->TreePanel()->Device(index.data(TCategoryModel::NodeRole).toInt())) {
        tree->setCurrentIndex(index);
        refusal.clear();
        window->IBShowReportClick();
        shown = refusal.isEmpty();
      }
      self(index, self);
    }
  };
  if (model)
    visit(QModelIndex(), visit);
  window->SetMessageBoxShow({});
  if (!shown)
    Say(QStringLiteral("анализ не построен: %1").arg(refusal));
  if (auto *pages = window->findChild<QTabWidget *>(QStringLiteral("pgcAnalysis")); pages && statistics)
    if (QWidget *page = window->findChild<QWidget *>(QStringLiteral("tsAnalysis")))
      pages->setCurrentWidget(page);
}

} // namespace

bool SelectDemoMeter(TfrmMain *window, bool load) {
  if (!SelectMeterOf(window, {kDemoFamily}))
    return false;
  if (!load)
    return true;
  // Last month: a whole month of days to show.
  if (auto *up = window->findChild<QDateTimeEdit *>(QStringLiteral("DTPUp")))
    up->setDate(QDate::currentDate().addMonths(-1));
  window->IBShowReportClick();
  return true;
}

TDemoRun::TDemoRun(TfrmMain *window)
    : FWindow(window), FScreenshot(qEnvironmentVariable("ORVENT_DEMO_SCREENSHOT")),
      FSelect(qEnvironmentVariableIntValue("ORVENT_DEMO_SELECT") == 1) {
  QObject::connect(window, &TfrmMain::ReportLoaded, window, [this](bool ok) {
    if (FSelect && !FScheduled)
      Say(ok ? QStringLiteral("отчет загружен") : QStringLiteral("отчет не загружен"));
    Schedule(2000);
  });
  QObject::connect(window, &TfrmMain::TerminalsRefreshed, window, [this](bool ok) { OnTerminalsRefreshed(ok); });
  FShotsDir = ShotsDir();
  for (const TShot &shot : ShotList())
    if (shot.What != QLatin1String("login"))
      FShots << shot;
  if (FScreenshot.isEmpty() && FShotsDir.isEmpty())
    return;
  // The pictures show the map itself, agreed to as the operator would.
  if (!FShotsDir.isEmpty())
    TfrmMap::SetDisclaimerAnswer([](const QString &) { return true; });
  // Unattended: the update notice is shown for a moment, not waited on.
  window->FormDriver()->SetUpdateNotice([window](pfrmUpdatesParams params) {
    QTimer::singleShot(1500, window, [] {
      if (QWidget *notice = QApplication::activeModalWidget())
        notice->close();
    });
    ShowUpdatesWindow(params, window);
  });
  // Whatever happens, the picture is taken in the end.
  if (FShotsDir.isEmpty())
    QTimer::singleShot(45000, window, [this] { Schedule(0); });
  else // and the pictures mode ends
    QTimer::singleShot(30000 + kMapWaitMs + 10000 * int(FShots.size()), window, [window] {
      Say(QStringLiteral("снимки не закончены за отведенное время"));
      window->close();
    });
}

void TDemoRun::Schedule(int delayMs) {
  if (!FScreenshot.isEmpty() && !FScheduled)
    ScheduleScreenshot(FWindow, FScreenshot, delayMs);
  FScheduled = true;
}

void TDemoRun::OnTerminalsRefreshed(bool ok) {
  if (!FFirst)
    return;
  FFirst = false;
  Say(ok ? QStringLiteral("список терминалов загружен") : QStringLiteral("список терминалов не загружен"));
  if (!FShotsDir.isEmpty()) {
    // After the session start has finished with the window.
    QTimer::singleShot(1000, FWindow, [this] { NextShot(); });
    return;
  }
  if (!FSelect || !ok) {
    Schedule(3000);
    return;
  }
  // After the session start has finished with the window.
  QTimer::singleShot(0, FWindow, [this] {
    if (!SelectDemoMeter(FWindow)) {
      Say(QStringLiteral("прибор учета Взлет в списке не найден"));
      Schedule(3000);
    }
  });
}

void TDemoRun::TakeShot(const TShot &shot, const QList<QWidget *> &before, qint64 deadline) {
  // The window the item opened, else the main window.
  QWidget *target = FWindow;
  QList<QWidget *> opened;
  for (QWidget *w : VisibleTopLevels())
    if (!before.contains(w))
      opened << w;
  if (!opened.isEmpty())
    target = opened.contains(QApplication::activeWindow()) ? QApplication::activeWindow() : opened.last();
  // The map asks the geocoder once a second: its markers come in their
  // time, then the view is fitted to them (deadline 0: done waiting).
  if (auto *map = qobject_cast<TfrmMap *>(target); map && deadline > 0) {
    const bool waiting = !map->Controller()->MapAddMarkersCompeted() && QDateTime::currentMSecsSinceEpoch() < deadline;
    QTimer::singleShot(waiting ? 1000 : 2000, FWindow,
                       [this, shot, before, deadline, waiting] { TakeShot(shot, before, waiting ? deadline : 0); });
    return;
  }
  // Without a window manager a window centred over the main one may stick
  // out above the screen: the picture would have a black band.
  if (target->frameGeometry().top() < 0 || target->frameGeometry().left() < 0) {
    target->move(std::max(0, target->x()), std::max(0, target->y()));
    QTimer::singleShot(700, FWindow, [this, shot, before, deadline] { TakeShot(shot, before, deadline); });
    return;
  }
  SaveWindowPicture(target, shot.File, kShotMaxWidth);
  for (QWidget *w : opened)
    w->close();
  QTimer::singleShot(300, FWindow, [this] { NextShot(); });
}

void TDemoRun::NextShot() {
  if (FShots.isEmpty()) {
    Say(QStringLiteral("снимки готовы"));
    FWindow->close();
    return;
  }
  const TShot shot = FShots.takeFirst();
  Say(QStringLiteral("снимок %1").arg(shot.What));
  // What the item does; it may open a modal box, so the picture is asked
  // for first.
  std::function<void()> act;
  for (const TReportShot &report : kReportShots)
    if (shot.What == QLatin1String(report.What))
      act = [this, report] {
        if (!SelectDemoMeter(FWindow, false)) {
          Say(QStringLiteral("прибор учета Взлет в списке не найден"));
          return;
        }
        if (auto *errors = FWindow->findChild<QCheckBox *>(QStringLiteral("ChBErrors")); errors && errors->isChecked())
          errors->click();
        FWindow->SetReportTypeIndex(report.TypeIndex);
        FWindow->RGTypeReportsClick();
        if (auto *up = FWindow->findChild<QDateTimeEdit *>(QStringLiteral("DTPUp")))
          up->setDate(report.From());
        FWindow->IBShowReportClick();
      };
  if (shot.What == QLatin1String("errors"))
    act = [this] {
      if (auto *errors = FWindow->findChild<QCheckBox *>(QStringLiteral("ChBErrors")); errors && !errors->isChecked())
        errors->click();
      // A week of them: a year would keep the demo server busy for minutes.
      if (auto *up = FWindow->findChild<QDateTimeEdit *>(QStringLiteral("DTPUp")))
        up->setDate(QDate::currentDate().addDays(-7));
      FWindow->IBShowReportClick();
    };
  if (shot.What == QLatin1String("events"))
    act = [this] {
      // The system events, as a double click on the first line of the list below.
      if (auto *list = FWindow->findChild<QTreeWidget *>(QStringLiteral("lvMessages")); list && list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(0));
      FWindow->lvMessagesDblClick();
    };
  if (shot.What == QLatin1String("analysis") || shot.What == QLatin1String("analysis-stat"))
    if (const TMainEntryOpen *open = FindMainEntry(QStringLiteral("ibtnAssay")))
      act = [this, open, statistics = shot.What == QLatin1String("analysis-stat")] {
        (*open)(*FWindow, FWindow->findChild<QWidget *>(QStringLiteral("ibtnAssay")));
        if (auto *analysis = TCoreForm::Instance<TfrmAnalysis>())
          ShowAnalysis(analysis, statistics);
      };
  // The parameters of a meter whose table the server fills: the demo server
  // leaves most Vzljot meters' empty.
  if (shot.What == QLatin1String("mniShowParams") && !SelectMeterOf(FWindow, kParamsFamilies))
    Say(QStringLiteral("прибор учета с параметрами в списке не найден"));
  // Else an item of the main window's menus or buttons, used as the operator would.
  if (!act) {
    if (auto *action = FWindow->findChild<QAction *>(shot.What); action && action->isEnabled())
      act = [action] { action->trigger(); };
    else if (const TMainEntryOpen *open = FindMainEntry(shot.What)) // a picture button
      act = [this, open, name = shot.What] { (*open)(*FWindow, FWindow->findChild<QWidget *>(name)); };
  }
  if (!act) {
    Say(QStringLiteral("пункт %1 в главном окне не найден или недоступен").arg(shot.What));
    QTimer::singleShot(0, FWindow, [this] { NextShot(); });
    return;
  }
  const QList<QWidget *> before = VisibleTopLevels();
  QTimer::singleShot(shot.DelayMs, FWindow, [this, shot, before] {
    TakeShot(shot, before, QDateTime::currentMSecsSinceEpoch() + kMapWaitMs);
  });
  act();
}

} // namespace demo
