#pragma once
// The workstation's side of the conversation with the map page: it runs the
// scripts the generator writes, answers the page's calls, keeps the progress
// strip and the log list of the map window up to date, writes a terminal's
// balloon and asks the main window to select a terminal. No widgets here:
// the window hands in small views.
#include "core/Object.h"
#include "core/Types.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class T2GisMap;
class TLogs;
class TMapGeoCache;

class IMapPage {
public:
  virtual ~IMapPage() = default;
  // The page is loaded and can run scripts.
  virtual bool HasDocument() const = 0;
  // Runs the script in the page; its result is not used.
  virtual void RunScript(const QString &script) = 0;
};

class IMapProgress {
public:
  virtual ~IMapProgress() = default;
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetPosition(int position) = 0;
  virtual bool IsShown() const = 0;
  virtual void SetShown(bool shown) = 0;
};

class IMapLog {
public:
  virtual ~IMapLog() = default;
  // Appends the line and scrolls it into view.
  virtual void AddLine(const QString &line) = 0;
};

// One line of "address.csv".
struct TMapAddress {
  QString Phone;
  QString TermID;
  QString Value;
  bool operator==(const TMapAddress &) const = default;
};

// What the operator may change in the options file.
struct TMapSettings {
  QString HomeCity = QStringLiteral("Уфа");
  int HomeScale = 8;
  // Settlements whose terminals are not drawn.
  QStringList ExcludedSettlements = {QStringLiteral("*Unknown*"), QStringLiteral("г. Октябрьский"),
                                     QStringLiteral("г. Благовещенск")};
};

class TMapController : public TObject {
  ORVENT_OBJECT(TMapController, "uORVENT.ARM.Client.FormDriver.Map")
public:
  static constexpr const char *kAddressFileName = "address.csv";
  static constexpr const char *kGoToReport = "Перейти к отчету";
  static constexpr const char *kCompletedLine = "======================== Completed ========================";
  // A page asks for a new drawing at most this often.
  static constexpr qint64 kRedrawGapMs = 3000;

  using TTerminalsSource = std::function<const TTerminals *()>;
  using TSetTerminalInTree = std::function<bool(const TTerminal *)>;
  using TClock = std::function<qint64()>;

  explicit TMapController(TLogs *logs = nullptr);
  ~TMapController() override;

  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  void SetMapDriver(const T2GisMap *map) { FMapDriver = map; }
  // The terminal list drawn: the main window's list, looked up at each use.
  void SetTerminals(TTerminalsSource source) { FTerminals = std::move(source); }
  void SetSetTerminalInTree(TSetTerminalInTree select) { FSetTerminalInTree = std::move(select); }
  void SetSettings(const TMapSettings &settings) { FSettings = settings; }
  const TMapSettings &Settings() const { return FSettings; }
  void SetAddressFile(const QString &path) { FAddressFile = path; }
  // Not owned; may be null.
  void SetGeoCache(TMapGeoCache *cache) { FGeoCache = cache; }
  // Milliseconds of a monotonic clock (tests replace it).
  void SetClock(TClock clock) { FClock = std::move(clock); }

  bool SetMapComponent(IMapPage *page, IMapProgress *progress, IMapLog *log);
  // Draws the terminals of the list.
  bool MapUpdate();
  // Draws the addresses of "address.csv".
  bool MapShowAddress();
  void MapEvent(const QString &method, const QString &code, const QString &message);
  void MapGeoFind(const QString &rid, const QString &longitude, const QString &latitude, const QString &address,
                  bool finded);
  // The balloon of a terminal; empty for an RID that is not a listed terminal.
  QString MapGetTerminalInfo(const QString &rid) const;

  // One more than the position of the last terminal drawn.
  int MapMarkersCount() const { return FMapMarkersCount; }
  bool MapAddMarkersCompeted() const { return FMapAddMarkersCompeted; }
  // Terminals drawn whose geocoding has not answered yet.
  int PendingMarkers() const { return static_cast<int>(FPending.size()); }

  // The lines of "address.csv" (UTF-8, or Windows-1251 when not UTF-8).
  static QList<TMapAddress> ParseAddressCsv(const QByteArray &content);
  static TMapAddress ParseAddressLine(const QString &line);

private:
  void AddMapLog(const QString &line);
  void RunScript(const QString &script);
  bool HasDocument() const { return FPage && FPage->HasDocument(); }
  void Complete();
  bool RedrawAllowed();
  const TTerminals *Terminals() const { return FTerminals ? FTerminals() : nullptr; }

  TLogs *FLogs = nullptr;
  const T2GisMap *FMapDriver = nullptr;
  IMapPage *FPage = nullptr;
  IMapProgress *FProgress = nullptr;
  IMapLog *FStrings = nullptr;
  TTerminalsSource FTerminals;
  TSetTerminalInTree FSetTerminalInTree;
  TMapSettings FSettings;
  QString FAddressFile;
  TMapGeoCache *FGeoCache = nullptr;
  TClock FClock;
  qint64 FLastRedraw = -1;
  bool FCityPending = false; // the home city was asked for after 'note' 0

  int FMapMarkersCount = 0;
  bool FMapAddMarkersCompeted = false;
  int FAnswered = 0;
  QSet<int> FPending;
  QHash<qint32, QString> FQueries; // by RID: what was asked for the terminal
};
