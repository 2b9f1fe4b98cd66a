/*
 * Runs the program's start-up and background exchanges with the server: the version check, the
 * user's access level, the news and the rotating promo pages. The public requests clear FError,
 * run their exchange through the driver's Serve inside a guard, and copy the driver's error when
 * it fails. News and promos are loaded into a fresh object and replace the stored ones only on
 * success. Promo rotation is driven by one single-shot timer that ShowPromo restarts for each
 * page. TFormDriverClient keeps the period, report and errors of a client form.
 */
#include "controller/FormDriver.h"

#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/Stream.h"
#include "core/Version.h"
#include "driver/DriverClient.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "supported/Supported.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// The default threshold is Info, so the debug line that ShowPromo writes on each tick appears only
// when this category is switched on.
Q_LOGGING_CATEGORY(lcPromo, "orvent.promo", QtInfoMsg)

namespace {

// Failures of the exchange itself: the server was not reached or refused.
// Any other failure of GetVersion means its answer came but did not read.
bool IsExchangeError(const QString &error) { return supported::ExchangeText::IsExchangeError(error); }

// Ends a list update on every path.
struct TListUpdate {
  INewsList *list;
  // The list must not be null: neither this nor the destructor checks it.
  explicit TListUpdate(INewsList *l) : list(l) { list->BeginUpdate(); }
  ~TListUpdate() { list->EndUpdate(); }
};

} // namespace

TFormDriver::TFormDriver() : FSelfVersionText(ProgramVersionText()), FMessages(std::make_unique<TMessages>()) {}

TFormDriver::~TFormDriver() = default;

void TFormDriver::Log(const QString &text) const {
  if (FLogs)
    FLogs->Add(text);
}

TVersion TFormDriver::SelfVersion() const {
  TVersion version;
  QStringList parts = FSelfVersionText.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts);
  if (parts.isEmpty())
    return version;
  // Missing parts count as zero, so "2.5" is compared as 2.5.0.0.
  while (parts.size() < 4)
    parts.append(QStringLiteral("0"));
  try {
    version.SetText(parts.join(QLatin1Char('.')));
  } catch (const std::exception &) {
    return TVersion(); // older than any published version
  }
  return version;
}

// ---------------------------------------------------------------- version

void TFormDriver::ShowUpdateNotice(const QString &servVersion, const QByteArray &changeLog) {
  // The stream and the parameters live on this stack frame. A notice handler may use them only
  // during its call and must copy what it wants to keep.
  TMemoryStream stream(changeLog);
  TfrmUpdatesParams params;
  params.SelfVersion = SelfVersion().Text();
  params.ServVersion = servVersion;
  params.ChangeLog = &stream;
  Log(QStringLiteral("Доступна новая версия программы: %1 (работает %2)").arg(servVersion, params.SelfVersion));
  if (FUpdateNotice)
    FUpdateNotice(&params);
}

TCheckVersionType TFormDriver::CheckVersion() {
  FError.clear();
  FServerVersionText.clear();
  FServerChangeLog.clear();
  // Kept outside the guarded body, so a value assigned before an exception is still the one
  // returned.
  TCheckVersionType result = cvtNotNew;
  guarded(this, FLogs, [&] {
    if (!FDriver)
      throw Exception(QStringLiteral("Не создан TDriver"));
    TVersionInfo info;
    if (!FDriver->Serve(QStringLiteral("Проверка версии…"), [&] { return FDriver->GetVersion(&info); })) {
      FError = FDriver->LastError();
      // Two kinds of failure part here. If the exchange itself failed, the result stays cvtNotNew;
      // if an answer came but could not be read, it is requested again and read leniently.
      if (IsExchangeError(FError)) {
        Log(QStringLiteral("Проверка версии не выполнена (%1): работа продолжается").arg(FError));
        return false;
      }
      result = CheckUnreadableVersion();
      return true;
    }
    FServerVersionText = info.Version.Text();
    FServerChangeLog = info.ChangeLog;
    // Only a strictly newer server version counts; an equal or older one changes nothing, even
    // with BlockStart set.
    if (info.Version.Compare(SelfVersion()) > 0) {
      // Decided before the window opens: a failing window must not turn a
      // mandatory update into an optional one.
      result = info.BlockStart ? cvtNewYesBlock : cvtNewNotBlock;
      ShowUpdateNotice(info.Version.Text(), info.ChangeLog);
    }
    return true;
  });
  return result;
}

// Asks for the version again and reads the answer field by field, keeping the version as raw text.
// So a mandatory flag is honoured even when the version itself cannot be parsed. An answer that
// cannot be read this way either counts as no new version.
TCheckVersionType TFormDriver::CheckUnreadableVersion() {
  TCheckVersionType result = cvtNotNew;
  QString text;
  QByteArray changeLog;
  bool blockStart = false;
  QString reason;
  auto body = [&] {
    supported::TDevice exchange(FLogs, FDriver->Client());
    TPacketClient packet;
    packet.Command.TypeCommand = ctRead;
    packet.Command.Command = cmdVersion;
    packet.Command.SubCommand = scNone;
    // Failures are thrown rather than returned, so that their text reaches reason and the log line
    // below.
    if (!exchange.SendCommand(&packet, FDriver->Login().SessionKey))
      throw EReadError(exchange.LastError());
    TMemoryStream *b = packet.Buffer(0);
    if (!b)
      throw EReadError(QStringLiteral("в ответе нет данных"));
    // The value is not used, but the fields lie one after another, and skipping the read would
    // shift all that follow.
    b->ReadText(); // the date-time of the version
    text = b->ReadText();
    qint32 size = b->ReadInteger();
    // The length comes from the answer and is tested before it is used as a byte count.
    if (size < 0)
      throw EReadError(QStringLiteral("неверная длина истории изменений"));
    changeLog = b->ReadBytes(size);
    blockStart = b->ReadByte() != 0;
    return true;
  };
  bool read = guardedWith(
      false, this, FLogs, [&] { return FDriver->Serve(QStringLiteral("Проверка версии…"), body); },
      [&](const std::exception &e) { reason = ExceptionMessage(e); });
  if (!read) {
    Log(QStringLiteral("Ответ сервера о версии не прочитан (%1): работа продолжается").arg(reason));
    return result;
  }

  // Stored before parsing, so the server's text is kept even when it is not a valid version.
  FServerVersionText = text;
  FServerChangeLog = changeLog;
  TVersion server;
  // No log is passed because a text that does not parse is an expected outcome here; the branches
  // below log it together with the decision.
  bool parsed = guardedOr(false, this, nullptr, [&] {
    server.SetText(text);
    return true;
  });
  if (parsed) {
    if (server.Compare(SelfVersion()) > 0) {
      result = blockStart ? cvtNewYesBlock : cvtNewNotBlock;
      ShowUpdateNotice(server.Text(), changeLog);
    }
    return result;
  }
  // Without a readable number the versions cannot be compared, so the block flag alone decides.
  if (!blockStart) {
    Log(QStringLiteral("Версия сервера \"%1\" не распознана: она считается не новее работающей").arg(text));
    return result;
  }
  // An unknown version that the server declares mandatory: the operator must
  // not go on with this one.
  Log(QStringLiteral("Версия сервера \"%1\" не распознана, а сервер требует обновления: работа остановлена")
          .arg(text));
  result = cvtNewYesBlock;
  ShowUpdateNotice(text, changeLog);
  return result;
}

// ---------------------------------------------------------------- login info, news

bool TFormDriver::IsLoginAdmin() const { return FDriver && FDriver->Login()._Type == ltAdmin; }

bool TFormDriver::IsLoginUser() const { return FDriver && FDriver->Login()._Type == ltUser; }

bool TFormDriver::UpdateLoginInfo(IStatusPanels *statusBar) {
  FError.clear();
  return guarded(this, FLogs, [&] {
    if (!FDriver)
      throw Exception(QStringLiteral("Не создан TDriver"));
    bool ok = FDriver->Serve(QStringLiteral("Загрузка сведений о пользователе…"), [&] { return FDriver->GetLoginInfo(); });
    if (!ok)
      FError = FDriver->LastError();
    // Runs after a failed request too, and then shows the access level that the driver's login
    // currently holds.
    if (statusBar) {
      switch (FDriver->Login()._Type) {
      case ltAdmin: statusBar->SetPanelText(3, QStringLiteral("Полный доступ")); break;
      case ltNone:
      case ltUser: statusBar->SetPanelText(3, QString()); break;
      default: break; // kinds this program does not know leave the panel alone
      }
    }
    return ok;
  });
}

// Rows carry pointers into the message store, so a list filled earlier must be refilled before its
// row data is used again once the store has been replaced.
bool TFormDriver::UpdateNews(INewsList *listView) {
  FError.clear();
  return guarded(this, FLogs, [&] {
    if (!FDriver)
      throw Exception(QStringLiteral("Не создан TDriver"));
    // Loaded aside: the rows of the list point into the store, which is
    // replaced only when the whole answer was read.
    TMessages fresh;
    if (!FDriver->Serve(QStringLiteral("Загрузка новостей…"), [&] { return FDriver->GetNews(&fresh); })) {
      FError = FDriver->LastError();
      return false;
    }
    FMessages->Items = std::move(fresh.Items);
    if (listView) {
      // The scope closes the update after the columns are fitted, also when adding a row throws.
      TListUpdate update(listView);
      listView->Clear();
      for (const TORVENTMessage &m : FMessages->Items)
        if (m._Type == mtNews)
          listView->AddItem(DateTimeToStr(m.DateStart), m.Text, static_cast<int>(m.Status), &m);
      listView->FitColumns();
    }
    return true;
  });
}

// ---------------------------------------------------------------- promos

bool TFormDriver::PromoTimerActive() const { return FPromoTimer && FPromoTimer->isActive(); }

// Gives the full interval the timer was started with, not the time left; -1 means it is not
// running.
int TFormDriver::PromoTimerInterval() const { return PromoTimerActive() ? FPromoTimer->interval() : -1; }

void TFormDriver::StopPromoTimer() {
  if (FPromoTimer)
    FPromoTimer->stop();
}

void TFormDriver::StartPromoTimer(int intervalMs) {
  if (!FPromoTimer) {
    FPromoTimer = std::make_unique<QTimer>();
    // Each promo has its own duration, so the timer fires once and ShowPromo starts it anew.
    FPromoTimer->setSingleShot(true);
    QObject::connect(FPromoTimer.get(), &QTimer::timeout, FPromoTimer.get(),
                     [this] { ShowPromo(FPromoBrowser); });
  }
  FPromoTimer->start(intervalMs);
}

void TFormDriver::SetPromos(TPromos &&promos) {
  StopPromoTimer();
  FPromos = std::move(promos);
  // The old pointer referred to an item of the replaced list; null makes ShowPromo begin with the
  // first item.
  FPromos.FNextPromo = nullptr;
}

bool TFormDriver::UpdatePromos(const QString &cacheDir) {
  FError.clear();
  return guarded(this, FLogs, [&] {
    // Rotation stops before the request. If loading fails, the old promos are kept, but the timer
    // stays stopped until it is started again.
    StopPromoTimer();
    if (!FDriver)
      throw Exception(QStringLiteral("Не создан TDriver"));
    TPromos fresh;
    if (!FDriver->Serve(QStringLiteral("Загрузка рекламных страниц…"),
                        [&] { return FDriver->GetPromos(cacheDir, &fresh); })) {
      FError = FDriver->LastError();
      return false;
    }
    SetPromos(std::move(fresh));
    // A zero interval fires once control is back in the event loop, so the page opens after this
    // method has returned.
    StartPromoTimer(0); // the first promo at once
    return true;
  });
}

// Advances by one page and schedules the next step. The result is false on every path and says
// nothing about success.
bool TFormDriver::ShowPromo(IPromoBrowser *webBrowser) {
  guarded(this, FLogs, [&] {
    qCDebug(lcPromo).noquote() << QStringLiteral(" ") + DateTimeToStr(NowDays()) +
                                      QStringLiteral(" — TFormDriver.SysTimerUpdatePromo Tick.");
    StopPromoTimer();
    TPromo *promo = nullptr;
    if (!FPromos.Items.empty()) {
      // FNextPromo holds the page shown last, so the step goes through its Next link. In a ring A,
      // B, C a null pointer gives A, then B, C and A again.
      promo = FPromos.FNextPromo ? FPromos.FNextPromo->Next : &FPromos.Items.front();
      if (!promo) // a list whose ring was never linked
        promo = &FPromos.Items.front();
    }
    FPromos.FNextPromo = promo;
    if (webBrowser)
      webBrowser->Navigate(promo ? promo->Path : QString());
    // The lower bound keeps a tiny, zero or negative interval from making the pages race. With no
    // promo the timer is not restarted and rotation ends.
    if (promo)
      StartPromoTimer(std::max(promo->Interval, kMinPromoIntervalMs));
    return true;
  });
  return false;
}

TFormDriverClient::TFormDriverClient(QObject *formHandle) : FHandle(formHandle) {
  // One reading of the clock serves both dates, so the period starts out with equal ends.
  FDateUp = FDateDown = NowDays();
}

TFormDriverClient::~TFormDriverClient() {
  FReport.Clear();
  FErrors.Clear();
}

void TFormDriverClient::ForgetReport() {
  FReport.Clear();
  FErrors.Clear();
}

// Null when no driver is set or when it is another implementation, so the result has to be checked
// before use.
TDriverClient *TFormDriverClient::DriverClient() const { return dynamic_cast<TDriverClient *>(FDriver); }
