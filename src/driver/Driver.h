#pragma once
// The command layer of a session: connection set-up, the challenge login,
// and the commands every program of the system needs.
#include "core/Guarded.h"
#include "core/Logs.h"
#include "core/Object.h"
#include "core/Stream.h"
#include "core/Types.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TClient;
class TOptions;
class TPacketClient;

enum TLoginType : quint8 { ltNone = 0, ltAdmin = 1, ltUser = 2 };

struct TLogin {
  qint32 SessionKey = 0;
  TLoginType _Type = ltNone;
};

// Four decimal numbers: major.minor.release.build.
class TVersion {
public:
  const QString &Text() const { return FText; }
  // Throws EConvertError when a part is not a number or a point is missing.
  void SetText(const QString &text);
  quint8 Major() const { return FMajor; }
  quint8 Minor() const { return FMinor; }
  quint8 Release() const { return FRelease; }
  qint32 Build() const { return FBuild; }
  // Orders by the four numbers.
  int Compare(const TVersion &other) const;

private:
  QString FText;
  quint8 FMajor = 0, FMinor = 0, FRelease = 0;
  qint32 FBuild = 0;
};

struct TVersionInfo {
  double DateTime = 0;
  TVersion Version;
  bool BlockStart = false;
  QByteArray ChangeLog; // the change-log document as sent
};

struct TPromo {
  qint32 ID = 0;
  QString Name;     // the file name on the server
  QString Path;     // the local file
  qint32 Interval = 0; // ms
  double TimeStamp = 0;
  bool Download = false;
  TPromo *Last = nullptr;
  TPromo *Next = nullptr;
};

struct TPromos {
  TPromo *FNextPromo = nullptr;
  // Links of the ring point into this list: it is not resized after linking.
  std::vector<TPromo> Items;

  void Add(const TPromo &promo) { Items.push_back(promo); }
  qsizetype Count() const { return static_cast<qsizetype>(Items.size()); }
  TPromo *Item(qsizetype i) { return i >= 0 && i < Count() ? &Items[i] : nullptr; }
  // The next promo of the ring (the first when none was shown); empty when none.
  QString NextPromoPath();
};

// Where server commands run. The windows give the driver a runner that runs
// them on the one thread that owns the connection and waits without freezing
// the window; without one (orvent-cli, tests of logic) they run at once on
// the caller's thread.
class IServerRunner {
public:
  virtual ~IServerRunner() = default;
  // Runs `work` and gives its result; what `work` throws is thrown here.
  // `cancelled` is set when the operator cancelled: the result is then false
  // and the connection closed. Throws while another command runs.
  virtual bool Run(const QString &what, const std::function<bool()> &work, bool &cancelled) = 0;
  // A command runs now (another one would be refused).
  virtual bool Busy() const = 0;
};

class TDriver : public TObject {
  ORVENT_OBJECT(TDriver, "uCore.Driver")
public:
  TDriver() = default;
  ~TDriver() override = default;

  TClient *Client() const { return FClient; }
  void SetClient(TClient *client) { FClient = client; }
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  const QString &LastError() const { return FError; }
  // The last command failed because the server refused it (as opposed to a
  // failed exchange or an unreadable answer).
  bool Refused() const { return FRefused; }
  const TLogin &Login() const { return FLogin; }

  void SetRunner(IServerRunner *runner) { FRunner = runner; }
  IServerRunner *Runner() const { return FRunner; }
  // Runs `work` (commands of this driver, reading into records nobody else
  // looks at meanwhile) through the runner; `what` is told to the operator
  // when it takes long. Cancelled: false, and LastError says so.
  bool Serve(const QString &what, const std::function<bool()> &work);
  // Serve for a command that fills `*record`, which a window may be showing:
  // the command fills a copy, put back when it ended (not when cancelled),
  // as the command would have left the record.
  template <class R, class F> bool ServeInto(const QString &what, R *record, F &&command);
  // The last Serve was cancelled by the operator.
  bool Cancelled() const { return FCancelled; }

  // `password` is the saved credential (MD5 digest of the password).
  bool ConnectToServer(TOptions *options, const QString &password);
  bool GetVersion(TVersionInfo *versionInfo);
  bool GetNews(TMessages *messages);
  // `path` is the local promo folder.
  bool GetPromos(const QString &path, TPromos *promos);
  bool GetLoginInfo();

protected:
  // One request/answer pair; LastError from the exchange.
  bool ExecuteCommand(TPacketClient *packet, qint32 sessionKey);
  // A new request packet (no items, SubCommand 0), sent with the session key.
  bool Request(TPacketClient &packet, quint8 typeCommand, quint16 command);
  // A write: Request with TypeCommand 2, true only when the server confirmed
  // it (an answer with its item; an answer without one stored nothing).
  bool Write(TPacketClient &packet, quint16 command);
  // Item `index` of the answer as a buffer rewound to 0; throws when absent.
  TMemoryStream &AnswerBuffer(TPacketClient &packet, size_t index = 0);
  QString ReadText(TMemoryStream *buffer);
  bool WriteText(TMemoryStream *buffer, const QString &text);
  bool SetupConnection(TOptions *options);
  bool DoLogin(TOptions *options, const QString &password);
  // Runs a command body: exceptions are logged and make LastError tell the
  // operator that the answer could not be read.
  template <class F> bool Run(F &&body);

  TClient *FClient = nullptr;
  TLogs *FLogs = nullptr;
  QString FError;
  TLogin FLogin;
  IServerRunner *FRunner = nullptr;
  bool FCancelled = false;
  bool FRefused = false;
};

template <class R, class F> bool TDriver::ServeInto(const QString &what, R *record, F &&command) {
  if (!FRunner || !record)
    return command(record);
  R copy = *record;
  const bool ok = Serve(what, [&] { return command(&copy); });
  if (!FCancelled)
    *record = std::move(copy);
  return ok;
}

template <class F> bool TDriver::Run(F &&body) {
  return guardedWith(false, this, FLogs, std::forward<F>(body), [this](const std::exception &e) {
    if (FError.isEmpty())
      FError = QStringLiteral("Ошибка в ответе сервера: ") + ExceptionMessage(e);
  });
}

// Answer field helpers shared by the workstation's commands.
namespace answer {
// A text holding a decimal number; 0 when it is not one.
qint32 IntOrZero(const QString &text);
// A text holding a decimal number; throws EConvertError when it is not one.
qint32 StrictInt(const QString &text);
// A promo's display time in ms from the server's seconds: 1 s to a day, else
// the record's default (a wild value would overflow or freeze the rotation).
qint32 PromoIntervalMs(qint32 seconds);
} // namespace answer
