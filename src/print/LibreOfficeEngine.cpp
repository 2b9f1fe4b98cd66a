/*
 * Drives LibreOffice Calc over UNO to fill spreadsheet templates, rearrange their cells, protect
 * them and store them as PDF or spreadsheet files. One TOfficeHost per program owns the office
 * process and the connection to it, and an engine object holds one document inside that office.
 * Document work goes through Run, which takes the host's lock, arms the watchdog and turns
 * exceptions into false with a text. Open comes first, and a document is refused once the office
 * has been restarted since. Without ORVENT_WITH_UNO just the two free functions remain, and they
 * report that printing is unavailable.
 */
#include "print/LibreOfficeEngine.h"

#include "core/Guarded.h"
#include "core/Logs.h"
#include "print/LibreOfficeProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#ifdef ORVENT_WITH_UNO

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/TableSortField.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/util/XSortable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <csignal>

namespace css = com::sun::star;
using rtl::OUString;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Both string types hold UTF-16, so the units are copied without conversion. The length is passed
// along, so a zero character inside the text does not cut it short.
OUString U(const QString &s) {
  return OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), s.size());
}
QString Q(const OUString &s) {
  return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength());
}
OUString FileUrl(const QString &path) {
  return U(QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()));
}
template <class T> Sequence<T> Seq(std::initializer_list<T> items) {
  Sequence<T> s(sal_Int32(items.size()));
  T *p = s.getArray();
  for (const T &i : items)
    *p++ = i;
  return s;
}
// The name must be ASCII, as createFromAscii expects; the property names of the office API are.
css::beans::PropertyValue Prop(const char *name, const Any &value) {
  css::beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

// An error of ours, carried out of an engine call.
struct TEngineError {
  // Shown to the operator after the name of the operation that failed, so it reads as the second
  // half of a sentence.
  QString Text;
};

// Kills the office group when a call does not come back in time: the
// pending call then fails with a disposed bridge instead of hanging.
class TWatchdog {
public:
  TWatchdog() : FThread([this] { Loop(); }) {}
  ~TWatchdog() {
    {
      // The inner block gives the lock back before join. Loop needs the lock to see FStop, so
      // joining while holding it would never end.
      std::lock_guard<std::mutex> g(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  // There is one deadline: arming again replaces the earlier one and forgets that it fired. A
  // group of -1 means no office is running; the time can still run out, but nothing is killed.
  void Arm(int ms, pid_t group) {
    std::lock_guard<std::mutex> g(FLock);
    FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    FGroup = group;
    FArmed = true;
    FFired = false;
    FWake.notify_all();
  }
  // True when the time ran out and the group was killed.
  bool Disarm() {
    // The thread is not woken here. It wakes at the old deadline, finds FArmed false and goes back
    // to waiting. As both sides hold the lock, no kill can follow once this returns.
    std::lock_guard<std::mutex> g(FLock);
    FArmed = false;
    return FFired;
  }

private:
  void Loop() {
    std::unique_lock<std::mutex> g(FLock);
    while (!FStop) {
      // Nothing to time: sleep until Arm or the destructor notifies. A wakeup without cause just
      // goes round the loop again.
      if (!FArmed) {
        FWake.wait(g);
        continue;
      }
      // The clock is checked again because Arm may have moved FDeadline while the thread was
      // waiting for the earlier one. Without this check a new call could be killed at the old
      // call's deadline.
      if (FWake.wait_until(g, FDeadline) == std::cv_status::timeout && FArmed &&
          std::chrono::steady_clock::now() >= FDeadline) {
        // A negative argument to kill signals a whole process group. The test matters: with FGroup
        // at -1 the call would aim at process 1, and with 0 at the program's own group.
        if (FGroup > 0)
          ::kill(-FGroup, SIGKILL);
        FFired = true;
        FArmed = false;
      }
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::chrono::steady_clock::time_point FDeadline;
  pid_t FGroup = -1;
  bool FArmed = false;
  bool FFired = false;
  bool FStop = false;
  // Declared last because members are initialised in this order, and the thread uses the lock, the
  // condition and the flags as soon as it starts.
  std::thread FThread;
};

// The one office of the program and the connection to it.
class TOfficeHost {
public:
  static TOfficeHost &Instance() {
    // The object is never deleted, so no static destructor releases its UNO references at exit.
    // The initialiser runs once even when several threads arrive together, which also registers
    // the exit handler once.
    static TOfficeHost *host = [] {
      auto *h = new TOfficeHost;
      // At exit the UNO bridge may already be torn down with its libraries:
      // only kill what is left. The orderly end runs earlier, when the
      // application object goes (see Start).
      std::atexit([] { TOfficeHost::Instance().KillAtExit(); });
      return h;
    }();
    return *host;
  }

  // Guards the process, the connection and the timeouts. It is recursive, so a thread that already
  // holds it may take it again.
  std::recursive_mutex Lock;
  // Limits how long Start keeps trying to connect; CallTimeoutMs limits an engine call and the
  // creation of the desktop object.
  int StartTimeoutMs = 60000;
  int CallTimeoutMs = 60000;
  TWatchdog Watchdog;
  // Counts starts: a document of an earlier office is gone.
  int Generation = 0;

  // The -1 for no running office is what keeps the watchdog from killing anything.
  pid_t Pid() { return FProcess && FProcess->Running() ? FProcess->Pid() : -1; }
  Reference<css::frame::XDesktop2> Desktop() const { return FDesktop; }

  // Starts the office in `base` unless it already runs there.
  void Ensure(const QString &base) {
    // The running office is reused when the folder is the same, the process lives and the
    // connection is held. Asking for another folder ends the present office, and with it the
    // documents that other engines have open there.
    if (FProcess && FProcess->BaseFolder() == QDir(base).absolutePath() && FProcess->Running() &&
        FDesktop.is())
      return;
    Drop();
    Start(base);
  }

  // Forgets a dead or hung office; the next Ensure starts a new one.
  void Drop() {
    // Takes no lock itself: Run and Ensure call it with Lock already held.
    FDesktop.clear();
    if (FProcess)
      FProcess->Kill();
    FProcess.reset();
  }

  void KillAtExit() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (FProcess)
      FProcess->Kill();
    // FDesktop is left alone: releasing it would call into the dead bridge.
  }

  void Shutdown() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!FProcess)
      return;
    if (FDesktop.is() && FProcess->Running()) {
      // The request to end could itself hang, so it gets its own limit of ten seconds.
      Watchdog.Arm(10000, FProcess->Pid());
      try {
        FDesktop->terminate();
      } catch (...) {
        // The bridge closes while the office ends.
      }
      Watchdog.Disarm();
    }
    FDesktop.clear();
    // terminate can also be turned down inside the office, in which case the process goes on; Kill
    // then ends it.
    if (!FProcess->WaitExit(10000))
      FProcess->Kill();
    FProcess.reset();
  }

private:
  // Sets up the UNO runtime inside this process, once; it outlives restarts of the office.
  // URE_BOOTSTRAP has to be set before the bootstrap call, which reads it to find the UNO services
  // and types.
  Reference<css::uno::XComponentContext> LocalContext() {
    if (!FLocal.is()) {
      rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"),
                          U(QStringLiteral("vnd.sun.star.pathname:") +
                            TOfficeProcess::ProgramFolder() + QStringLiteral("/fundamentalrc")));
      FLocal = cppu::defaultBootstrap_InitialComponentContext();
    }
    return FLocal;
  }

  // The new process stays in a local variable until the desktop object exists. FProcess and
  // Generation change at the very end, so a start that fails is not mistaken for a usable office.
  void Start(const QString &base) {
    // The routine runs when the application object is destroyed, while UNO still works. If there
    // is no application yet, the flag stays false and the next start tries again.
    if (!FPostRoutine && QCoreApplication::instance()) {
      qAddPostRoutine([] { TOfficeHost::Instance().Shutdown(); });
      FPostRoutine = true;
    }
    auto process = std::make_unique<TOfficeProcess>(base);
    QString error;
    if (!process->Start(error))
      throw TEngineError{error};
    Reference<css::bridge::XUnoUrlResolver> resolver =
        css::bridge::UnoUrlResolver::create(LocalContext());
    // The pipe name comes from the process object, so both sides meet on the same pipe.
    const OUString url = U(QStringLiteral("uno:pipe,name=") + process->PipeName() +
                           QStringLiteral(";urp;StarOffice.ComponentContext"));
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    Reference<css::uno::XComponentContext> remote;
    while (!remote.is()) {
      try {
        // NoConnectException means that the office has not opened its pipe yet, so the loop goes
        // on. Other exceptions leave Start.
        remote.set(resolver->resolve(url), UNO_QUERY_THROW);
        break;
      } catch (const css::connection::NoConnectException &) {
      }
      // Checked before the time limit, so an office that dies while starting is reported at once
      // rather than after the whole wait.
      if (!process->Running())
        throw TEngineError{QStringLiteral("Офисный пакет завершился при запуске.")};
      if (std::chrono::steady_clock::now() >= end) {
        process->Kill();
        throw TEngineError{QStringLiteral("Офисный пакет не отвечает при запуске (%1 с).")
                               .arg(StartTimeoutMs / 1000.0)};
      }
      // With the default limit of 60000 ms this pause allows about 1200 attempts.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Replaces the deadline that Run armed before this process existed, so that a hang here kills
    // the new group. It also clears a timeout noted during the wait for the pipe.
    Watchdog.Arm(CallTimeoutMs, process->Pid());
    try {
      FDesktop = css::frame::Desktop::create(remote);
    } catch (...) {
      Watchdog.Disarm();
      process->Kill();
      throw;
    }
    Watchdog.Disarm();
    FProcess = std::move(process);
    // Documents opened earlier carry a smaller number, and Check refuses them from now on.
    ++Generation;
  }

  Reference<css::uno::XComponentContext> FLocal;
  Reference<css::frame::XDesktop2> FDesktop;
  bool FPostRoutine = false;
  std::unique_ptr<TOfficeProcess> FProcess;
};

} // namespace

struct TLibreOfficeEngine::TImpl {
  Reference<css::lang::XComponent> Document;
  // The host's count at the time of opening, compared in Check and Close.
  int Generation = 0;
  // Cells have changed since the last full recalculation. Reading a cell and storing a file
  // recalculate first when this is set, so filling many cells costs one recalculation.
  bool Dirty = false;
  // Sheets already looked up, by name. Structure empties it whenever cells have moved.
  std::map<QString, Reference<css::sheet::XSpreadsheet>> Sheets;

  // A document opened under Generation 1 is refused once the host is at 2: its references point
  // into an office that no longer runs.
  void Check() const {
    if (!Document.is())
      throw TEngineError{QStringLiteral("Документ не открыт.")};
    if (Generation != TOfficeHost::Instance().Generation)
      throw TEngineError{QStringLiteral("Офисный пакет был перезапущен, документ потерян.")};
  }

  // Check comes before the cached entry is used, so a sheet of a lost office is never handed out.
  Reference<css::sheet::XSpreadsheet> Sheet(const QString &name) {
    Check();
    auto it = Sheets.find(name);
    if (it != Sheets.end())
      return it->second;
    Reference<css::sheet::XSpreadsheetDocument> doc(Document, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
    const OUString n = U(name);
    if (!sheets->hasByName(n))
      throw TEngineError{QStringLiteral("В шаблоне нет листа \"%1\".").arg(name)};
    Reference<css::sheet::XSpreadsheet> sheet(sheets->getByName(n), UNO_QUERY_THROW);
    Sheets[name] = sheet;
    return sheet;
  }

  Reference<css::table::XCellRange> Range(const QString &sheet, const TCellRange &r) {
    // Positions count from zero and both corners belong to the range. UNO wants the column before
    // the row.
    return Sheet(sheet)->getCellRangeByPosition(r.Column1, r.Row1, r.Column2, r.Row2);
  }

  // The address carries the sheet's index as well, which the calls that move cells need.
  css::table::CellRangeAddress Address(const QString &sheet, const TCellRange &r) {
    Reference<css::sheet::XCellRangeAddressable> a(Range(sheet, r), UNO_QUERY_THROW);
    return a->getRangeAddress();
  }

  // Margins, paper size and scale belong to a page style of the document, not to the sheet. Sheets
  // that use the same style therefore change together.
  Reference<css::beans::XPropertySet> PageStyle(const QString &sheet) {
    Reference<css::beans::XPropertySet> props(Sheet(sheet), UNO_QUERY_THROW);
    OUString styleName;
    props->getPropertyValue(OUString("PageStyle")) >>= styleName;
    Reference<css::style::XStyleFamiliesSupplier> sup(Document, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> families(sup->getStyleFamilies(), UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pages(families->getByName(OUString("PageStyles")),
                                                 UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(pages->getByName(styleName), UNO_QUERY_THROW);
  }

  // After cells moved the office's sheet objects can go stale (a left shift
  // leaves them reading an empty sheet): look the sheets up again.
  void Structure() {
    Dirty = true;
    Sheets.clear();
  }

  // Drops the references without closing the document, so it also works when the office is already
  // gone.
  void Release() {
    Sheets.clear();
    Document.clear();
    Dirty = false;
  }
};

TLibreOfficeEngine::TLibreOfficeEngine(const QString &workFolder, TLogs *logs)
    : FLogs(logs), FWorkFolder(workFolder), FImpl(std::make_unique<TImpl>()) {}

TLibreOfficeEngine::~TLibreOfficeEngine() { Close(); }

void TLibreOfficeEngine::SetError(const QString &text) { FLastError = text; }

// Runs one piece of engine work under the office lock and the watchdog;
// every failure becomes false with a text in LastError and a log line.
namespace {
// An office exception's message as the operator reads it: its own words
// when it has them, else the kind of failure its error code names; the
// office's internals (sources, addresses, URLs) stay in the work log.
QString OfficeReason(const QString &message) {
  // Any of these marks shows that the message was written for developers; a message without them
  // is passed on trimmed.
  const bool internal = message.contains(QLatin1Char('\n')) || message.contains(QLatin1String("::")) ||
                        message.contains(QLatin1String(".cxx")) || message.contains(QLatin1String("Error Area"));
  if (!internal)
    return message.trimmed();
  static const std::pair<const char *, const char *> kClasses[] = {
      {"Class:Access", "нет доступа к файлу или папке"},
      {"Class:NotExists", "файл или папка не найдены"},
      {"Class:Path", "неверный путь"},
      {"Class:Locking", "файл занят другой программой"},
      {"Class:Space", "недостаточно места на диске"},
      {"Class:AlreadyExists", "файл уже существует"},
      {"Class:Write", "ошибка записи файла"},
      {"Class:Create", "файл не удалось создать"},
      {"Class:Read", "ошибка чтения файла"},
  };
  // The first match wins. A message with "Error Area:Io Class:Access" in it gives "нет доступа к
  // файлу или папке".
  for (const auto &[code, text] : kClasses)
    if (message.contains(QLatin1String(code)))
      return QString::fromUtf8(text);
  return QStringLiteral("офисный пакет не смог выполнить операцию (подробности в журнале работы)");
}
} // namespace

// The piece of work passed in reports failure by throwing and success by returning. The label goes
// before the error text with a colon; an empty label leaves the error text alone.
template <class F> bool TLibreOfficeEngine::Run(const QString &what, F &&f) {
  FLastError.clear();
  bool ok = false;
  QString error, detail;
  // Runs where the runner says (the caller waits); nothing escapes it.
  const auto call = [&] {
    TOfficeHost &host = TOfficeHost::Instance();
    // Held for the whole call, so engines on different threads take turns at the one office.
    std::lock_guard<std::recursive_mutex> g(host.Lock);
    bool dead = false;
    host.Watchdog.Arm(host.CallTimeoutMs, host.Pid());
    try {
      f();
      // The work may have finished just as the time ran out. The office has been killed by then,
      // so this counts as a failure.
      if (!host.Watchdog.Disarm()) {
        ok = true;
        return;
      }
      error = QStringLiteral("истекло время ожидания ответа офисного пакета");
      dead = true;
    } catch (const TEngineError &e) {
      // An error of our own leaves the office running unless the watchdog fired in the meantime.
      dead = host.Watchdog.Disarm();
      error = e.Text;
    } catch (const css::lang::DisposedException &e) {
      // DisposedException derives from css::uno::Exception, so its handler must stand before the
      // general one. It means that the bridge is gone, so the office is given up whatever the
      // watchdog says.
      host.Watchdog.Disarm();
      dead = true;
      error = QStringLiteral("связь с офисным пакетом потеряна");
    } catch (const css::uno::Exception &e) {
      dead = host.Watchdog.Disarm();
      // The raw message is kept for the log; the operator gets the wording from OfficeReason.
      detail = Q(e.Message);
      error = OfficeReason(detail);
    } catch (const std::exception &e) {
      dead = host.Watchdog.Disarm();
      error = ExceptionMessage(e);
    } catch (...) {
      dead = host.Watchdog.Disarm();
      error = QStringLiteral("Неизвестная ошибка");
    }
    if (dead) {
      if (error.isEmpty() || error == QStringLiteral("связь с офисным пакетом потеряна"))
        error = QStringLiteral("истекло время ожидания ответа офисного пакета или он завершился");
      // Kills what is left and forgets the document. Later calls then report that no document is
      // open, and the next Open starts a new office.
      host.Drop();
      FImpl->Release();
    }
  };
  QString refused;
  // The runner decides where the lambda executes; without one it runs directly in the calling
  // thread.
  IOfficeRunner *runner = OfficeRunner();
  if (!runner)
    call();
  else if (!runner->Call(call, refused))
    ok = false; // also when cancelled after the call went through
  if (ok)
    return true;
  if (!refused.isEmpty())
    FLastError = refused; // the operator's cancel, or busy: said as it is
  else
    FLastError = what.isEmpty() ? error : what + QStringLiteral(": ") + error;
  // The raw office message is added to the log line when it says more than the text shown.
  if (FLogs)
    FLogs->AddException(this, Exception(detail.isEmpty() || detail == error ? FLastError
                                                                            : FLastError + QStringLiteral(" — ") + detail));
  return false;
}

bool TLibreOfficeEngine::Open(const QString &templatePath) {
  // An engine holds one document, so an earlier one is closed first, even if the new template then
  // fails to open.
  Close();
  return Run(QStringLiteral("Невозможно открыть шаблон %1").arg(templatePath), [&] {
    // Checked before the office is started, so a wrong path costs no start.
    if (!QFileInfo(templatePath).isFile())
      throw TEngineError{QStringLiteral("файл не найден")};
    TOfficeHost &host = TOfficeHost::Instance();
    host.Ensure(FWorkFolder);
    // AsTemplate opens an unnamed copy, so filling it does not touch the template file. Macros do
    // not run and links are not updated, so no question can hold up the hidden window.
    Sequence<css::beans::PropertyValue> args = Seq({
        Prop("Hidden", Any(true)),
        Prop("AsTemplate", Any(true)),
        Prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        Prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
    });
    Reference<css::frame::XComponentLoader> loader(host.Desktop(), UNO_QUERY_THROW);
    Reference<css::lang::XComponent> doc;
    // The process can look alive while its connection is already broken, and the first load then
    // shows it. The loader belongs to the old desktop and has to be fetched again; a second
    // failure goes to Run.
    try {
      doc = loader->loadComponentFromURL(FileUrl(templatePath), OUString("_blank"), 0, args);
    } catch (const css::lang::DisposedException &) {
      // The office died since the last print: start it again once.
      host.Drop();
      host.Ensure(FWorkFolder);
      loader.set(host.Desktop(), UNO_QUERY_THROW);
      doc = loader->loadComponentFromURL(FileUrl(templatePath), OUString("_blank"), 0, args);
    }
    if (!doc.is())
      throw TEngineError{QStringLiteral("файл не является книгой")};
    // Plain UNO_QUERY gives an empty reference when the file is, say, a text document. That leaves
    // the chance to close it before reporting the error.
    Reference<css::sheet::XSpreadsheetDocument> sheets(doc, UNO_QUERY);
    if (!sheets.is()) {
      Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
      throw TEngineError{QStringLiteral("файл не является книгой")};
    }
    // Set after all checks, so a failed Open leaves the engine without a document.
    FImpl->Document = doc;
    // Read after loading, because the retry above may have raised the number.
    FImpl->Generation = host.Generation;
  });
}

bool TLibreOfficeEngine::Close() {
  if (!FImpl->Document.is())
    return true;
  // The office that held this document is gone, so there is nothing to close; dropping the
  // references counts as success.
  if (FImpl->Generation != TOfficeHost::Instance().Generation) {
    FImpl->Release();
    return true;
  }
  const bool ok = Run(QStringLiteral("Невозможно закрыть документ"), [&] {
    Reference<css::util::XCloseable> c(FImpl->Document, UNO_QUERY);
    // close(true) hands ownership over: if something in the office objects to closing now, it
    // becomes responsible for closing later. A component without XCloseable is disposed of
    // directly.
    if (c.is())
      c->close(true);
    else
      FImpl->Document->dispose();
  });
  // Done even when closing failed, so the engine can open another document.
  FImpl->Release();
  return ok;
}

bool TLibreOfficeEngine::IsOpen() const { return FImpl->Document.is(); }

bool TLibreOfficeEngine::SheetNames(QStringList &names) {
  return Run({}, [&] {
    FImpl->Check();
    Reference<css::sheet::XSpreadsheetDocument> doc(FImpl->Document, UNO_QUERY_THROW);
    const Sequence<OUString> all = doc->getSheets()->getElementNames();
    // Cleared after the names have arrived, so a failure up to here leaves the caller's list as it
    // was.
    names.clear();
    for (const OUString &n : all)
      names << Q(n);
  });
}

bool TLibreOfficeEngine::SetSheetVisible(const QString &sheet, bool visible) {
  return Run(QStringLiteral("Лист \"%1\"").arg(sheet), [&] {
    Reference<css::beans::XPropertySet> p(FImpl->Sheet(sheet), UNO_QUERY_THROW);
    p->setPropertyValue(OUString("IsVisible"), Any(visible));
  });
}

// Column and row count from zero: column 2, row 4 is cell C5. The text is stored as it is, so
// "007" keeps its zeros and "=A1" does not become a formula.
bool TLibreOfficeEngine::SetText(const QString &sheet, int column, int row, const QString &text) {
  return Run(QStringLiteral("Ячейка %1!%2").arg(sheet, CellName(column, row)), [&] {
    Reference<css::text::XText> t(FImpl->Sheet(sheet)->getCellByPosition(column, row),
                                  UNO_QUERY_THROW);
    t->setString(U(text));
    FImpl->Dirty = true;
  });
}

bool TLibreOfficeEngine::SetNumber(const QString &sheet, int column, int row, double value) {
  return Run(QStringLiteral("Ячейка %1!%2").arg(sheet, CellName(column, row)), [&] {
    // Passes the number itself, so the decimal separator of the office's locale plays no part.
    FImpl->Sheet(sheet)->getCellByPosition(column, row)->setValue(value);
    FImpl->Dirty = true;
  });
}

bool TLibreOfficeEngine::GetText(const QString &sheet, int column, int row, QString &text) {
  return Run(QStringLiteral("Ячейка %1!%2").arg(sheet, CellName(column, row)), [&] {
    // Fetching the sheet first runs Check before the document is used below.
    Reference<css::sheet::XSpreadsheet> s = FImpl->Sheet(sheet);
    // Formulas may depend on cells written since the last recalculation, and their text would be
    // out of date without it.
    if (FImpl->Dirty) {
      Reference<css::sheet::XCalculatable>(FImpl->Document, UNO_QUERY_THROW)->calculateAll();
      FImpl->Dirty = false;
    }
    Reference<css::text::XText> t(s->getCellByPosition(column, row), UNO_QUERY_THROW);
    // This is the text as the cell shows it, with its number format applied, not the raw value.
    text = Q(t->getString());
  });
}

bool TLibreOfficeEngine::DeleteCells(const QString &sheet, const TCellRange &range,
                                     TDeleteShift shift) {
  return Run(QStringLiteral("Удаление ячеек %1!%2:%3")
                 .arg(sheet, CellName(range.Column1, range.Row1),
                      CellName(range.Column2, range.Row2)),
             [&] {
               Reference<css::sheet::XCellRangeMovement> m(FImpl->Sheet(sheet), UNO_QUERY_THROW);
               // LEFT pulls in the cells to the right of the range, UP the cells below it. Cells
               // outside those columns or rows stay where they are.
               m->removeRange(FImpl->Address(sheet, range),
                              shift == TDeleteShift::Left ? css::sheet::CellDeleteMode_LEFT
                                                          : css::sheet::CellDeleteMode_UP);
               FImpl->Structure();
             });
}

bool TLibreOfficeEngine::InsertCellsDown(const QString &sheet, const TCellRange &range) {
  return Run(QStringLiteral("Вставка ячеек %1!%2:%3")
                 .arg(sheet, CellName(range.Column1, range.Row1),
                      CellName(range.Column2, range.Row2)),
             [&] {
               Reference<css::sheet::XCellRangeMovement> m(FImpl->Sheet(sheet), UNO_QUERY_THROW);
               // Taken before the insertion, so it keeps naming the place where the new empty
               // cells appear.
               const css::table::CellRangeAddress inserted = FImpl->Address(sheet, range);
               m->insertCells(inserted, css::sheet::CellInsertMode_DOWN);
               // The row that moved down gives its formulas and formats to the
               // new rows; its constants are not repeated.
               const int height = range.Row2 - range.Row1 + 1;
               css::table::CellRangeAddress source = inserted;
               // Inserting at rows 5 to 7 gives a height of 3: the old row 5 now lies at row 8,
               // and that single row is the source.
               source.StartRow = inserted.StartRow + height;
               source.EndRow = source.StartRow;
               // The source is one row high, so it is copied once per new row; relative references
               // in its formulas adjust to each target row.
               for (int r = inserted.StartRow; r <= inserted.EndRow; ++r) {
                 css::table::CellAddress to;
                 to.Sheet = inserted.Sheet;
                 to.Column = inserted.StartColumn;
                 to.Row = r;
                 m->copyRange(to, source);
               }
               Reference<css::sheet::XSheetOperation> op(FImpl->Range(sheet, range),
                                                         UNO_QUERY_THROW);
               // Numbers, dates and texts go, while formulas and formats stay, as their flags are
               // not named here.
               op->clearContents(css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                                 css::sheet::CellFlags::STRING);
               FImpl->Structure();
             });
}

bool TLibreOfficeEngine::AlignLeft(const QString &sheet, const TCellRange &range) {
  return Run(QStringLiteral("Выравнивание ячеек %1!%2").arg(sheet, CellName(range.Column1, range.Row1)),
             [&] {
               Reference<css::beans::XPropertySet> p(FImpl->Range(sheet, range), UNO_QUERY_THROW);
               // Changes the look alone, so neither Dirty nor the cached sheets are affected.
               p->setPropertyValue(OUString("HoriJustify"), Any(css::table::CellHoriJustify_LEFT));
             });
}

// Rows move within the range; cells to its left and right stay in place. keyColumn is a column of
// the sheet, not of the range.
bool TLibreOfficeEngine::SortRows(const QString &sheet, const TCellRange &range, int keyColumn,
                                  bool ascending) {
  return Run(QStringLiteral("Сортировка %1!%2:%3")
                 .arg(sheet, CellName(range.Column1, range.Row1),
                      CellName(range.Column2, range.Row2)),
             [&] {
               if (keyColumn < range.Column1 || keyColumn > range.Column2)
                 throw TEngineError{QStringLiteral("столбец сортировки вне диапазона")};
               css::table::TableSortField field;
               // The office counts the key from the left edge of the range: for columns 2 to 6 and
               // key column 4 the field is 2.
               field.Field = keyColumn - range.Column1;
               field.IsAscending = ascending;
               field.IsCaseSensitive = false;
               field.FieldType = css::table::TableSortFieldType_AUTOMATIC;
               // Texts are compared by Russian rules, whatever language the office itself runs in.
               field.CollatorLocale = css::lang::Locale(OUString("ru"), OUString("RU"), OUString());
               // ContainsHeader false lets the first row take part in the sort, and IsSortColumns
               // false reorders rows rather than columns. Cell formats travel with their contents.
               Sequence<css::beans::PropertyValue> desc = Seq({
                   Prop("SortFields", Any(Seq<css::table::TableSortField>({field}))),
                   Prop("ContainsHeader", Any(false)),
                   Prop("IsSortColumns", Any(false)),
                   Prop("BindFormatsToContent", Any(true)),
               });
               Reference<css::util::XSortable>(FImpl->Range(sheet, range), UNO_QUERY_THROW)
                   ->sort(desc);
               FImpl->Structure();
             });
}

bool TLibreOfficeEngine::ProtectSheet(const QString &sheet, const QString &password) {
  return Run(QStringLiteral("Защита листа \"%1\"").arg(sheet), [&] {
    Reference<css::util::XProtectable>(FImpl->Sheet(sheet), UNO_QUERY_THROW)->protect(U(password));
  });
}

// Applied to the document, this locks its structure, such as adding or removing sheets. The cells
// are locked by ProtectSheet.
bool TLibreOfficeEngine::ProtectWorkbook(const QString &password) {
  return Run(QStringLiteral("Защита книги"), [&] {
    FImpl->Check();
    Reference<css::util::XProtectable>(FImpl->Document, UNO_QUERY_THROW)->protect(U(password));
  });
}

bool TLibreOfficeEngine::IsSheetProtected(const QString &sheet, bool &on) {
  return Run({}, [&] {
    // Assigned on success; after a failed call the caller's value is unchanged, so the return
    // value has to be checked.
    on = Reference<css::util::XProtectable>(FImpl->Sheet(sheet), UNO_QUERY_THROW)->isProtected();
  });
}

bool TLibreOfficeEngine::IsWorkbookProtected(bool &on) {
  return Run({}, [&] {
    FImpl->Check();
    on = Reference<css::util::XProtectable>(FImpl->Document, UNO_QUERY_THROW)->isProtected();
  });
}

// All checks come before the first write, so a refused setup leaves the page style as it was.
bool TLibreOfficeEngine::SetPageSetup(const QString &sheet, const TPageSetup &setup) {
  return Run(QStringLiteral("Параметры страницы листа \"%1\"").arg(sheet), [&] {
    // Written as a negated range test so that NaN is refused too, since every comparison with NaN
    // is false.
    for (double m : {setup.TopCm, setup.LeftCm, setup.BottomCm, setup.RightCm})
      if (!(m >= 0 && m <= 10))
        throw TEngineError{QStringLiteral("неверное поле страницы: %1 см").arg(m)};
    // 1 is portrait and 2 is landscape; GetPageSetup returns the same codes.
    if (setup.Orientation != 1 && setup.Orientation != 2)
      throw TEngineError{QStringLiteral("неверная ориентация: %1").arg(setup.Orientation)};
    // The range also guarantees that the value fits the sal_Int16 used for PageScale below.
    if (setup.Zoom < 10 || setup.Zoom > 400)
      throw TEngineError{QStringLiteral("неверный масштаб: %1%").arg(setup.Zoom)};
    Reference<css::beans::XPropertySet> style = FImpl->PageStyle(sheet);
    // The office measures in hundredths of a millimetre: 1.5 cm becomes 1500.
    auto hmm = [](double cm) { return sal_Int32(std::lround(cm * 1000)); };
    style->setPropertyValue(OUString("TopMargin"), Any(hmm(setup.TopCm)));
    style->setPropertyValue(OUString("LeftMargin"), Any(hmm(setup.LeftCm)));
    style->setPropertyValue(OUString("BottomMargin"), Any(hmm(setup.BottomCm)));
    style->setPropertyValue(OUString("RightMargin"), Any(hmm(setup.RightCm)));
    // The landscape flag alone does not turn the paper.
    const bool landscape = setup.Orientation == 2;
    sal_Int32 width = 0, height = 0;
    style->getPropertyValue(OUString("Width")) >>= width;
    style->getPropertyValue(OUString("Height")) >>= height;
    style->setPropertyValue(OUString("IsLandscape"), Any(landscape));
    // Width and height are swapped when the paper's shape disagrees with the orientation. A4 at
    // 21000 by 29700 becomes 29700 by 21000 for landscape, and a second call with the same setup
    // leaves it so.
    if ((landscape && width < height) || (!landscape && width > height)) {
      style->setPropertyValue(OUString("Width"), Any(height));
      style->setPropertyValue(OUString("Height"), Any(width));
    }
    // Fitting to a number of pages is a different way of scaling from a fixed percentage. The
    // three values are zeroed so that PageScale decides.
    style->setPropertyValue(OUString("ScaleToPages"), Any(sal_Int16(0)));
    style->setPropertyValue(OUString("ScaleToPagesX"), Any(sal_Int16(0)));
    style->setPropertyValue(OUString("ScaleToPagesY"), Any(sal_Int16(0)));
    style->setPropertyValue(OUString("PageScale"), Any(sal_Int16(setup.Zoom)));
  });
}

bool TLibreOfficeEngine::SetColumnWidth(const QString &sheet, int column, double widthCm) {
  return Run(QStringLiteral("Ширина столбца %1 листа \"%2\"").arg(column + 1).arg(sheet), [&] {
    // The negated test refuses NaN as well as zero, negative widths and widths above 50 cm.
    if (!(widthCm > 0 && widthCm <= 50))
      throw TEngineError{QStringLiteral("неверная ширина столбца: %1 см").arg(widthCm)};
    Reference<css::table::XColumnRowRange> range(FImpl->Sheet(sheet), UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> columns(range->getColumns(), UNO_QUERY_THROW);
    // The column counts from zero, while the messages show it counted from one.
    if (column < 0 || column >= columns->getCount())
      throw TEngineError{QStringLiteral("нет столбца %1").arg(column + 1)};
    Reference<css::beans::XPropertySet> p(columns->getByIndex(column), UNO_QUERY_THROW);
    // In hundredths of a millimetre, rounded: 2.54 cm becomes 2540.
    p->setPropertyValue(OUString("Width"), Any(sal_Int32(std::lround(widthCm * 1000))));
  });
}

bool TLibreOfficeEngine::SetColumnPageBreak(const QString &sheet, int column) {
  return Run(QStringLiteral("Разрыв страницы у столбца %1 листа \"%2\"").arg(column + 1).arg(sheet), [&] {
    Reference<css::table::XColumnRowRange> range(FImpl->Sheet(sheet), UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> columns(range->getColumns(), UNO_QUERY_THROW);
    if (column < 0 || column >= columns->getCount())
      throw TEngineError{QStringLiteral("нет столбца %1").arg(column + 1)};
    Reference<css::beans::XPropertySet> p(columns->getByIndex(column), UNO_QUERY_THROW);
    // The break comes before this column, which becomes the first one on the new page.
    p->setPropertyValue(OUString("IsStartOfNewPage"), Any(true));
  });
}

bool TLibreOfficeEngine::GetColumnWidth(const QString &sheet, int column, double &widthCm) {
  return Run({}, [&] {
    Reference<css::table::XColumnRowRange> range(FImpl->Sheet(sheet), UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> columns(range->getColumns(), UNO_QUERY_THROW);
    // There is no range check here: a column outside the sheet makes getByIndex throw, and Run
    // turns that into false.
    Reference<css::beans::XPropertySet> p(columns->getByIndex(column), UNO_QUERY_THROW);
    sal_Int32 width = 0;
    p->getPropertyValue(OUString("Width")) >>= width;
    widthCm = width / 1000.0;
  });
}

bool TLibreOfficeEngine::GetPageSetup(const QString &sheet, TPageSetup &setup, double &widthCm,
                                      double &heightCm) {
  return Run({}, [&] {
    Reference<css::beans::XPropertySet> style = FImpl->PageStyle(sheet);
    // Undoes the conversion in SetPageSetup, so 1500 reads as 1.5 cm. A value of an unexpected
    // type leaves v at 0.
    auto cm = [&](const char *name) {
      sal_Int32 v = 0;
      style->getPropertyValue(OUString::createFromAscii(name)) >>= v;
      return v / 1000.0;
    };
    setup.TopCm = cm("TopMargin");
    setup.LeftCm = cm("LeftMargin");
    setup.BottomCm = cm("BottomMargin");
    setup.RightCm = cm("RightMargin");
    bool landscape = false;
    style->getPropertyValue(OUString("IsLandscape")) >>= landscape;
    setup.Orientation = landscape ? 2 : 1;
    sal_Int16 zoom = 0;
    style->getPropertyValue(OUString("PageScale")) >>= zoom;
    setup.Zoom = zoom;
    widthCm = cm("Width");
    heightCm = cm("Height");
  });
}

bool TLibreOfficeEngine::ExportPdf(const QString &path) {
  return Run(QStringLiteral("Невозможно сохранить PDF %1").arg(path), [&] {
    FImpl->Check();
    // The office would create missing folders on its own.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
      throw TEngineError{QStringLiteral("папка не найдена")};
    // Brings formula results up to date before they are drawn into the file.
    if (FImpl->Dirty) {
      Reference<css::sheet::XCalculatable>(FImpl->Document, UNO_QUERY_THROW)->calculateAll();
      FImpl->Dirty = false;
    }
    Sequence<css::beans::PropertyValue> args = Seq({Prop("FilterName", Any(OUString("calc_pdf_Export")))});
    // storeToURL writes a copy and leaves the open document without a file of its own, so further
    // edits and exports can follow.
    Reference<css::frame::XStorable>(FImpl->Document, UNO_QUERY_THROW)
        ->storeToURL(FileUrl(path), args);
  });
}

bool TLibreOfficeEngine::SaveSpreadsheet(const QString &path) {
  return Run(QStringLiteral("Невозможно сохранить таблицу %1").arg(path), [&] {
    FImpl->Check();
    // The format follows from the path; Pdf is refused here because it has its own export method.
    const TFileFormat format = FileFormatOf(path);
    if (format == TFileFormat::Pdf)
      throw TEngineError{QStringLiteral("ожидается файл .xlsx или .ods")};
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
      throw TEngineError{QStringLiteral("папка не найдена")};
    if (FImpl->Dirty) {
      Reference<css::sheet::XCalculatable>(FImpl->Document, UNO_QUERY_THROW)->calculateAll();
      FImpl->Dirty = false;
    }
    // Xlsx gets the Excel 2007 filter and anything else left at this point gets calc8, the filter
    // for .ods.
    const OUString filter = format == TFileFormat::Xlsx ? OUString("Calc MS Excel 2007 XML") : OUString("calc8");
    // Overwrite lets an existing file at the path be replaced.
    Sequence<css::beans::PropertyValue> args =
        Seq({Prop("FilterName", Any(filter)), Prop("Overwrite", Any(true))});
    Reference<css::frame::XStorable>(FImpl->Document, UNO_QUERY_THROW)->storeToURL(FileUrl(path), args);
  });
}

int TLibreOfficeEngine::OfficePid() {
  TOfficeHost &host = TOfficeHost::Instance();
  // Waits until a call in progress has ended, since Run holds the same lock.
  std::lock_guard<std::recursive_mutex> g(host.Lock);
  return host.Pid();
}

void TLibreOfficeEngine::SetTimeouts(int startMs, int callMs) {
  TOfficeHost &host = TOfficeHost::Instance();
  std::lock_guard<std::recursive_mutex> g(host.Lock);
  // The limits are shared by all engines of the program and take effect when the next start or
  // call begins.
  host.StartTimeoutMs = startMs;
  host.CallTimeoutMs = callMs;
}

// Ends the office shared by all engines, so documents still open in it are lost.
void TLibreOfficeEngine::ShutdownOffice() { TOfficeHost::Instance().Shutdown(); }

// Looks for the launcher and the office's UNO type library on disk; nothing is started, so an
// installation that is present but broken still passes.
bool CheckFoxExcel() {
  const QString program = TOfficeProcess::ProgramFolder();
  return QFileInfo(program + QStringLiteral("/soffice")).isExecutable() &&
         QFileInfo::exists(program + QStringLiteral("/types/offapi.rdb"));
}

std::unique_ptr<ISpreadsheetEngine> CreateSpreadsheetEngine(const QString &workFolder,
                                                            TLogs *logs, QString &error) {
  if (!CheckFoxExcel()) {
    error = QStringLiteral("В системе не найден офисный пакет для печати.");
    return nullptr;
  }
  error.clear();
  // The office itself starts at the first Open. Its base folder is "office" inside the work
  // folder, so engines that are to share one running office need the same work folder.
  return std::make_unique<TLibreOfficeEngine>(QDir(workFolder).filePath(QStringLiteral("office")),
                                              logs);
}

#else // ORVENT_WITH_UNO

// The same two functions exist in a build without UNO, so callers need no conditional code; they
// get a null engine and a reason to show.
bool CheckFoxExcel() { return false; }

std::unique_ptr<ISpreadsheetEngine> CreateSpreadsheetEngine(const QString &, TLogs *,
                                                            QString &error) {
  error = QStringLiteral("Печать через офисный пакет недоступна в этой сборке.");
  return nullptr;
}

#endif // ORVENT_WITH_UNO
