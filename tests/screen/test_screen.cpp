// What reaches the screen: the main window against the demo server on a
// virtual X screen (xcb), every window its menus and picture buttons open, a
// message box and a drop-down of each, the connection settings' drop-down and
// the map, read back from the X server's own pixels and compared with what
// Qt drew. A window whose surface never reaches the screen (black, blank)
// fails here although every offscreen test passes.
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/Models.h"
#include "core/OptionsClient.h"
#include "map/MapController.h"
#include "support/DemoServer.h"
#include "support/Peers.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "support/Windows.h"
#include "support/Workstation.h"
#include "ui/Analysis.h"
#include "ui/ConnectOptions.h"
#include "ui/CoreForm.h"
#include "ui/GeneralReport.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/Map.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>

ORVENT_TEST_BROWSER_APPLICATION()

namespace {

constexpr int kWaitMs = 10000;

// The screen's pixels where `w` stands, and how they compare with what Qt
// drew into it.
struct TSeen {
  double Agreement = 0; // share of pixels the screen shows as drawn
  double Black = 0;     // share of black pixels on the screen
  int Colours = 0;      // distinct colours on the screen (sampled)
  QImage Screen;
};

QImage ScreenAt(const QRect &r) {
  QScreen *screen = QGuiApplication::primaryScreen();
  return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

TSeen Look(QWidget *w, bool compare = true) {
  TSeen seen;
  seen.Screen = ScreenAt(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
  const QImage drawn = compare ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
  const QImage &shot = seen.Screen;
  qint64 agree = 0, black = 0, all = 0;
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb s = shot.pixel(x, y);
      ++all;
      if (qRed(s) < 16 && qGreen(s) < 16 && qBlue(s) < 16)
        ++black;
      if ((x % 3) == 0 && (y % 3) == 0)
        colours.insert(s);
      if (compare && x < drawn.width() && y < drawn.height()) {
        const QRgb d = drawn.pixel(x, y);
        if (std::abs(qRed(s) - qRed(d)) + std::abs(qGreen(s) - qGreen(d)) + std::abs(qBlue(s) - qBlue(d)) <= 48)
          ++agree;
      }
    }
  if (all > 0) {
    seen.Agreement = double(agree) / double(all);
    seen.Black = double(black) / double(all);
  }
  seen.Colours = colours.size();
  return seen;
}

// On the screen as Qt drew it, within the time a window system needs.
bool OnScreen(QWidget *w, TSeen &seen) {
  if (!QTest::qWaitForWindowExposed(w, kWaitMs))
    return false;
  return QTest::qWaitFor(
      [&] {
        seen = Look(w);
        return seen.Agreement >= 0.9 && seen.Black < 0.5 && seen.Colours > 3;
      },
      kWaitMs);
}

std::string Describe(const TSeen &s) {
  return QStringLiteral("agreement %1, black %2, colours %3")
      .arg(s.Agreement, 0, 'f', 3)
      .arg(s.Black, 0, 'f', 3)
      .arg(s.Colours)
      .toStdString();
}

// Every message box raised while it lives: looked at on the screen while it
// waits for the operator, then closed as the operator would.
class TBoxWatcher : public QObject {
public:
  struct TBox {
    QString Owner; // the title of the window it was raised from
    QString Text;
    bool Shown = false;
    std::string Seen;
  };

  TBoxWatcher() {
    FTimer.setInterval(50);
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer.start();
  }
  QList<TBox> Boxes;

private:
  void Poll() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box == FLooking)
      return;
    FLooking = box;
    FTimer.stop();
    TBox b;
    b.Owner = box->parentWidget() ? box->parentWidget()->window()->windowTitle() : QString();
    b.Text = box->text();
    TSeen seen;
    b.Shown = OnScreen(box, seen);
    b.Seen = Describe(seen);
    Boxes << b;
    if (box)
      box->done(0);
    FTimer.start();
  }

  QTimer FTimer;
  QPointer<QMessageBox> FLooking;
};

// Its frame inside the screen's free area, centred over `owner` where the
// area leaves room for it.
void ExpectPlacedOver(QWidget *w, QWidget *owner) {
  const QRect area = w->screen()->availableGeometry();
  const QRect frame = w->frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << w->windowTitle().toStdString() << " at " << frame.x() << "," << frame.y() << " "
                                    << frame.width() << "x" << frame.height();
  const QRect over = owner->frameGeometry();
  QRect centred(QPoint(0, 0), frame.size());
  centred.moveCenter(over.center());
  const int dx = std::abs(frame.center().x() - over.center().x());
  const int dy = std::abs(frame.center().y() - over.center().y());
  // Pushed aside only as far as the screen's edge asks.
  const int allowX = 40 + std::max({0, area.left() - centred.left(), centred.right() - area.right()});
  const int allowY = 40 + std::max({0, area.top() - centred.top(), centred.bottom() - area.bottom()});
  EXPECT_LE(dx, allowX) << w->windowTitle().toStdString();
  EXPECT_LE(dy, allowY) << w->windowTitle().toStdString();
}

// The first drop-down of `w` that can be opened: its list on the screen.
void ExpectDropDownShown(QWidget *w) {
  QComboBox *combo = nullptr;
  for (QComboBox *c : w->findChildren<QComboBox *>())
    if (!combo && c->isVisible() && c->isEnabled() && c->count() > 0)
      combo = c;
  if (!combo) {
    ADD_FAILURE() << "no drop-down in " << w->windowTitle().toStdString();
    return;
  }
  combo->showPopup();
  QWidget *popup = combo->view()->window();
  TSeen seen;
  EXPECT_TRUE(OnScreen(popup, seen)) << "the drop-down " << combo->objectName().toStdString() << " of "
                                     << w->windowTitle().toStdString() << ": " << Describe(seen);
  combo->hidePopup();
}

class Screen : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    tmp = new TTempDir;
    qputenv("ORVENT_WORK_DIR", (tmp->Path() + QStringLiteral("work")).toUtf8());
    qputenv("ORVENT_LOCK_DIR", tmp->Path().toUtf8());
    httpPort = FreePort();
    server = new TDemoServer({QStringLiteral("--terminals"), QStringLiteral("60"), QStringLiteral("--http-port"),
                              QString::number(httpPort)});
  }
  static void TearDownTestSuite() {
    window.reset();
    core.reset();
    delete server;
    delete tmp;
    server = nullptr;
    tmp = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    if (window)
      return;
    core = std::make_unique<TCore>(&coreOptions);
    ASSERT_FALSE(core->Halt());
    core->SetAuthWindowFactory([] { return std::make_unique<TDirectLogin>(); });
    auto *options = static_cast<TClientOptions *>(core->Options());
    options->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server->Port())}};
    options->Connection().HostsIndex = 0;
    options->User().Login = QStringLiteral("admin");
    options->Map().TileUrl = QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(httpPort);
    options->Map().GeocoderUrl = QStringLiteral("http://127.0.0.1:%1/search").arg(httpPort);
    options->Map().HomeCity = QStringLiteral("Екатеринбург");
    ASSERT_TRUE(core->Authorization());
    window = std::make_unique<TfrmMain>(core.get());
    window->FormDriver()->SetUpdateNotice([](pfrmUpdatesParams) {});
    QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));
  }
  // A meter whose windows (contract, parameters, verification) have content.
  void SelectAMeter() {
    for (const TTerminal &t : *window->UI()->Terminals())
      for (const TDevice &d : t.Devices)
        if (ModelOf(d._Type).Family == QLatin1String("Tem") && window->FormDriver()->SetDeviceInTree()(&d))
          return;
    ADD_FAILURE() << "no meter to select";
  }
  // Opens what the main window's item `name` opens; the window it opened.
  QWidget *OpenEntry(const QString &name) {
    const TMainEntryOpen *open = FindMainEntry(name);
    if (!open) {
      ADD_FAILURE() << "no opener for " << name.toStdString();
      return nullptr;
    }
    QList<QWidget *> before;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible())
        before << w;
    QObject *sender = window->findChild<QAction *>(name);
    if (!sender)
      sender = window->findChild<QWidget *>(name);
    (*open)(*window, sender);
    QWidget *opened = nullptr;
    QTest::qWaitFor(
        [&] {
          for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && qobject_cast<TCoreForm *>(w))
              opened = w;
          return opened != nullptr;
        },
        kWaitMs);
    return opened;
  }

  static TTempDir *tmp;
  static int httpPort;
  static TDemoServer *server;
  static TCoreOptions coreOptions;
  static std::unique_ptr<TCore> core;
  static std::unique_ptr<TfrmMain> window;
};
TTempDir *Screen::tmp = nullptr;
int Screen::httpPort = 0;
TDemoServer *Screen::server = nullptr;
TCoreOptions Screen::coreOptions = WorkstationCore(QStringLiteral("ClientZORMMutexScreen"));
std::unique_ptr<TCore> Screen::core;
std::unique_ptr<TfrmMain> Screen::window;

} // namespace

TEST_F(Screen, MainWindowAndItsBoxesReachTheScreen) {
  TSeen seen;
  EXPECT_TRUE(OnScreen(window.get(), seen)) << Describe(seen);
  TBoxWatcher watcher;
  window->MessageBox(QMessageBox::Information, QStringLiteral("Проверка экрана"));
  ASSERT_EQ(watcher.Boxes.size(), 1);
  EXPECT_TRUE(watcher.Boxes[0].Shown) << watcher.Boxes[0].Seen;
  ExpectDropDownShown(window.get());
}

// Each window of the menus and picture buttons: placed over the main
// window, on the screen, with a box and a drop-down of its own on the screen.
TEST_F(Screen, EveryWindowItsBoxAndItsDropDownReachTheScreen) {
  SelectAMeter();
  TBoxWatcher watcher;
  for (const char *entry : {"ibtnAssay", "mniGeneralReport", "mniMassPrinting", "mniPrintOptions",
                            "mniShowObjectContract", "mniVerification", "mniShowParams"}) {
    SCOPED_TRACE(entry);
    const qsizetype boxesBefore = watcher.Boxes.size();
    QPointer<QWidget> opened = OpenEntry(QString::fromLatin1(entry));
    ASSERT_NE(opened, nullptr) << "nothing opened; boxes: " << watcher.Boxes.size() - boxesBefore;
    auto *form = qobject_cast<TCoreForm *>(opened.data());
    ExpectPlacedOver(opened, window.get());
    TSeen seen;
    EXPECT_TRUE(OnScreen(opened, seen)) << opened->windowTitle().toStdString() << ": " << Describe(seen);
    form->MessageBox(QMessageBox::Critical, QStringLiteral("Проверка экрана: ") + opened->windowTitle());
    ASSERT_GT(watcher.Boxes.size(), boxesBefore);
    EXPECT_EQ(watcher.Boxes.last().Owner, opened->windowTitle());
    EXPECT_TRUE(watcher.Boxes.last().Shown) << watcher.Boxes.last().Seen;
    if (opened->findChild<QComboBox *>())
      ExpectDropDownShown(opened);
    opened->close();
    QTest::qWaitFor([&] { return !opened || !opened->isVisible(); }, kWaitMs);
  }
  // The boxes the windows raise of themselves, as an operator meets them.
  for (const char *entry : {"ibtnAssay", "mniGeneralReport"}) {
    auto *form = qobject_cast<TCoreForm *>(OpenEntry(QString::fromLatin1(entry)));
    ASSERT_NE(form, nullptr) << entry;
    const qsizetype boxesBefore = watcher.Boxes.size();
    if (auto *analysis = qobject_cast<TfrmAnalysis *>(form))
      analysis->IBShowReportClick(); // no meter chosen in its tree
    else if (auto *summary = qobject_cast<TfrmGeneralReport *>(form))
      summary->IBShowReportClick(); // no meter ticked
    ASSERT_GT(watcher.Boxes.size(), boxesBefore) << entry << ": no box";
    EXPECT_TRUE(watcher.Boxes.last().Shown)
        << entry << ": " << watcher.Boxes.last().Text.toStdString() << ": " << watcher.Boxes.last().Seen;
    form->close();
  }
}

TEST_F(Screen, TheConnectionSettingsDropDownReachesTheScreen) {
  TClientOptions options;
  options.SetDefault();
  TfrmConnectOptions settings(window.get());
  settings.SetOptions(&options);
  settings.show();
  TSeen seen;
  EXPECT_TRUE(OnScreen(&settings, seen)) << Describe(seen);
  Find<QRadioButton>(&settings, "rbUserOptions")->click(); // the proxy's "Тип"
  ExpectDropDownShown(&settings);
}

// The map draws its tiles and markers on a machine without a GPU.
TEST_F(Screen, TheMapAndItsMarkersReachTheScreen) {
  TfrmMap::SetDisclaimerAnswer([](const QString &) { return true; });
  QPointer<QWidget> opened = OpenEntry(QStringLiteral("IBMap"));
  TfrmMap::SetDisclaimerAnswer({});
  ASSERT_NE(opened, nullptr);
  auto *map = qobject_cast<TfrmMap *>(opened.data());
  ASSERT_NE(map, nullptr);
  ExpectPlacedOver(map, window.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return map->Controller()->MapAddMarkersCompeted(); }, 90000));
  auto *view = map->findChild<QWebEngineView *>();
  ASSERT_NE(view, nullptr);
  // The page is not Qt's to draw: only the screen tells. Tiles are pale and
  // grey; the markers are the strongly coloured pixels.
  TSeen seen;
  int marked = 0;
  QTest::qWaitFor(
      [&] {
        seen = Look(view, false);
        marked = 0;
        for (int y = 0; y < seen.Screen.height(); ++y)
          for (int x = 0; x < seen.Screen.width(); ++x) {
            const QColor c = QColor::fromRgb(seen.Screen.pixel(x, y));
            if (c.hsvSaturation() > 120 && c.value() > 80)
              ++marked;
          }
        return seen.Black < 0.2 && seen.Colours > 20 && marked > 40;
      },
      kWaitMs);
  EXPECT_LT(seen.Black, 0.2) << Describe(seen);
  EXPECT_GT(seen.Colours, 20) << Describe(seen);
  EXPECT_GT(marked, 40) << "marker pixels";
  map->close();
}
