// The program entry: the core first, then the login, then the main window.
#include "controller/FormDriver.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "startup/Main.h"
#include "ui/AuthWindow.h"
#include "ui/Updates.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

void Say(const QString &text) {
  std::fprintf(stderr, "orvent-arm: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

// The news list over a plain tree widget.
class TNewsTree : public INewsList {
public:
  explicit TNewsTree(QTreeWidget *tree) : FTree(tree) {}
  void BeginUpdate() override { FTree->setUpdatesEnabled(false); }
  void Clear() override { FTree->clear(); }
  void AddItem(const QString &caption, const QString &text, int imageIndex, const TORVENTMessage *) override {
    static const QStyle::StandardPixmap kIcons[] = {QStyle::SP_MessageBoxInformation,
                                                    QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
    auto *item = new QTreeWidgetItem(FTree, {caption, text});
    if (imageIndex >= 0 && imageIndex < 3)
      item->setIcon(0, FTree->style()->standardIcon(kIcons[imageIndex]));
  }
  void FitColumns() override {
    for (int c = 0; c < FTree->columnCount(); ++c)
      FTree->resizeColumnToContents(c);
  }
  void EndUpdate() override { FTree->setUpdatesEnabled(true); }

private:
  QTreeWidget *FTree;
};

class TStatusPanels : public IStatusPanels {
public:
  explicit TStatusPanels(QStatusBar *bar) {
    for (int i = 0; i < 4; ++i) {
      auto *panel = new QLabel(bar);
      bar->addPermanentWidget(panel, i == 0 ? 1 : 0);
      FPanels.append(panel);
    }
  }
  void SetPanelText(int index, const QString &text) override {
    if (index >= 0 && index < FPanels.size())
      FPanels[index]->setText(text);
  }

private:
  QList<QLabel *> FPanels;
};

// Stands in for the main window until it exists: who is logged in where,
// the news of the server, the login kind in the status bar.
class TPlaceholderWindow : public QMainWindow {
public:
  explicit TPlaceholderWindow(TOptions *options) {
    setWindowTitle(QStringLiteral("ОРВЕНТ"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    const TOptionsConnection &c = options->Connection();
    QString server = c.HostsIndex < c.Hosts.size()
                         ? c.Hosts[c.HostsIndex].Host + QLatin1Char(':') + c.Hosts[c.HostsIndex].Port
                         : QString();
    auto *who = new QLabel(central);
    who->setTextFormat(Qt::PlainText);
    who->setText(QStringLiteral("Вход выполнен. Пользователь: %1, сервер: %2.").arg(options->User().Login, server));
    layout->addWidget(who);
    auto *title = new QLabel(QStringLiteral("Новости"), central);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    News = new QTreeWidget(central);
    News->setObjectName(QStringLiteral("lvNews"));
    News->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Новость")});
    News->setRootIsDecorated(false);
    layout->addWidget(News);
    setCentralWidget(central);
    Panels = std::make_unique<TStatusPanels>(statusBar());
    NewsList = std::make_unique<TNewsTree>(News);
    resize(820, 480);
  }

  QTreeWidget *News = nullptr;
  std::unique_ptr<TStatusPanels> Panels;
  std::unique_ptr<TNewsTree> NewsList;
};

// ORVENT_DEMO_SCREENSHOT=FILE: a grab of the screen some seconds after the
// login, then the program ends (unattended demonstrations).
void ScheduleScreenshot(const QString &file, bool *quitting) {
  QTimer::singleShot(3000, qApp, [file, quitting] {
    QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    if (!shot.isNull() && shot.save(file, "PNG"))
      Say(QStringLiteral("снимок экрана сохранён: %1").arg(file));
    else
      Say(QStringLiteral("снимок экрана не удалось сохранить: %1").arg(file));
    *quitting = true;
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
  });
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);

  TCoreOptions options;
  options.Options = [] { return std::make_unique<TClientOptions>(); };
  options.WordDir = QStringLiteral("ClientZORM");
  options.OptionsFileName = QStringLiteral("client.xml");
  options.Mutex = QStringLiteral("ClientZORMMutex");
  options.Packet = [] { return std::make_unique<TPacketClient>(); };
  options.Driver = [] { return std::make_unique<TDriverClient>(); };
  options.FormDriver = [] { return std::make_unique<TFormDriverClient>(); };
  options.LogsName = QStringLiteral("client");
  options.Warn = [](const QString &text) { QMessageBox::warning(nullptr, QString(), text); };

  auto core = std::make_unique<TCore>(&options);
  TCore::SetInstance(core.get());
  if (core->Halt())
    return 0;

  QApplication::setApplicationName(QStringLiteral("ОРВЕНТ"));
  QApplication::setApplicationDisplayName(QStringLiteral("ОРВЕНТ"));

  bool autoLogin = qEnvironmentVariableIntValue("ORVENT_DEMO_AUTOLOGIN") == 1;
  core->SetAuthWindowFactory([&autoLogin] {
    auto window = std::make_unique<TAuthWindow>();
    window->SetAutoLogin(autoLogin);
    autoLogin = false; // once: a failed login waits for the operator
    return window;
  });

  if (!core->Authorization()) {
    Say(QStringLiteral("вход не выполнен, программа завершена (журнал: %1)")
            .arg(core->Logs() ? core->Logs()->FileName() : QStringLiteral("-")));
    return 0;
  }
  TOptions *opts = core->Options();
  Say(QStringLiteral("вход выполнен: %1").arg(opts->User().Login));

  bool quitting = false;
  const QString screenshot = qEnvironmentVariable("ORVENT_DEMO_SCREENSHOT");
  if (!screenshot.isEmpty())
    ScheduleScreenshot(screenshot, &quitting);

  TPlaceholderWindow window(opts);
  window.show();
  TFormDriver *controller = core->FormDriver();
  controller->SetUpdateNotice([&window](pfrmUpdatesParams params) { ShowUpdatesWindow(params, &window); });
  QTimer::singleShot(0, &window, [&] {
    TCheckVersionType check = controller->CheckVersion();
    if (quitting)
      return;
    if (check == cvtNewYesBlock) {
      Say(QStringLiteral("сервер требует новую версию программы, работа завершена"));
      window.close();
      return;
    }
    controller->UpdateLoginInfo(window.Panels.get());
    controller->UpdateNews(window.NewsList.get());
  });
  int rc = QApplication::exec();
  controller->SetUpdateNotice({});
  return rc;
}
