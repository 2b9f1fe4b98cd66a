/*
 * Drives a map page by sending it scripts, and acts on the events that come back. The page's
 * "note" events choose the step: 0 looks for the home city, 1 draws the terminals through
 * MapUpdate, 2 draws the addresses of a CSV file through MapShowAddress. MapUpdate records each
 * drawn position in FPending; "addmarker" events take the positions out again, and the last one
 * leads to Complete, which fits the view and saves the geocoder cache. Coordinates arrive
 * separately in MapGeoFind and are matched through FQueries, so both sets belong to the latest
 * terminal drawing.
 */
#include "map/MapController.h"

#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/Logs.h"
#include "core/TextCodec.h"
#include "map/MapDriverDGis.h"
#include "map/MapGeoCache.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>

namespace {

// Spaces around the number are accepted. On failure `value` is overwritten with 0, so callers must
// look at the returned flag and not at the number.
bool ToInt(const QString &text, qint64 &value) {
  bool ok = false;
  value = text.trimmed().toLongLong(&ok);
  return ok;
}

// Stands in wherever FMapDriver is null. It is built on first use and then shared by all
// controllers, hence const.
const T2GisMap &DefaultMap() {
  static const T2GisMap map;
  return map;
}

QString OperatorPicture(TTerminalOperatorType type) {
  switch (type) {
  case toMTS: return QStringLiteral("/Operator/MTS");
  case toMegafon: return QStringLiteral("/Operator/Megafon");
  case toBeeline: return QStringLiteral("/Operator/Beeline");
  default: return QStringLiteral("/Operator/None"); // no picture of its own for Wi-Fi
  }
}

// The levels are exact steps, not lower bounds: 10 gives picture 1, but 12 falls through to
// picture 0.
QString SignalPicture(quint8 level) {
  switch (level) {
  case 10: return QStringLiteral("/SignalLevelClient/1");
  case 15: return QStringLiteral("/SignalLevelClient/2");
  case 20: return QStringLiteral("/SignalLevelClient/3");
  case 25: return QStringLiteral("/SignalLevelClient/4");
  case 31: return QStringLiteral("/SignalLevelClient/5");
  default: return QStringLiteral("/SignalLevelClient/0");
  }
}

} // namespace

TMapController::TMapController(TLogs *logs) : FLogs(logs) {
  // Milliseconds since the first call, not wall time. The timer is static, so all controllers
  // using this default clock count from the same start.
  FClock = [] {
    static QElapsedTimer timer;
    if (!timer.isValid())
      timer.start();
    return timer.elapsed();
  };
}

TMapController::~TMapController() = default;

// Any of the three may be null: RunScript, AddMapLog and the progress steps test their pointer
// before each use.
bool TMapController::SetMapComponent(IMapPage *page, IMapProgress *progress, IMapLog *log) {
  FPage = page;
  FProgress = progress;
  FStrings = log;
  return true;
}

void TMapController::AddMapLog(const QString &line) {
  if (FStrings)
    FStrings->AddLine(line);
}

// An empty script is dropped here, which lets MapShowAddress pass on the empty result of a line it
// could not use.
void TMapController::RunScript(const QString &script) {
  if (FPage && !script.isEmpty())
    FPage->RunScript(script);
}

// Asking uses up the permission: a true answer starts a new gap, so call it only when a redraw
// follows at once. A refusal leaves FLastRedraw alone, so steady requests still get through once
// per kRedrawGapMs. A negative FLastRedraw means no redraw yet.
bool TMapController::RedrawAllowed() {
  const qint64 now = FClock();
  if (FLastRedraw >= 0 && now - FLastRedraw < kRedrawGapMs)
    return false;
  FLastRedraw = now;
  return true;
}

bool TMapController::MapUpdate() {
  return guarded(this, FLogs, [&] {
    // The old drawing is forgotten before the document is checked, so late answers to it find no
    // entry even when nothing new is drawn.
    FMapAddMarkersCompeted = false;
    FPending.clear();
    FQueries.clear();
    FAnswered = 0;
    if (!HasDocument())
      return false;
    const T2GisMap &map = FMapDriver ? *FMapDriver : DefaultMap();
    const TTerminals *terminals = Terminals();
    const int count = terminals ? terminals->Count() : 0;

    // The terminals to draw and what the geocoder is asked for each.
    QList<QPair<int, const TTerminal *>> drawn;
    QStringList queries;
    for (int i = 0; i < count; ++i) {
      const TTerminal *t = terminals->Items(i);
      if (!t || !t->Address)
        continue;
      const TAddress *settlement = T2GisMap::Settlement(*t);
      // A terminal without a settlement, or in an excluded one, gets neither a marker nor a query.
      if (!settlement || FSettings.ExcludedSettlements.contains(settlement->Value))
        continue;
      // The position is the index in the whole terminal list, so skipped terminals leave gaps in
      // the numbering.
      drawn.append({i, t});
      const QString q = T2GisMap::QueryAddress(*t);
      // Keyed by RID because MapGeoFind is given the RID, while "addmarker" is given the position;
      // hence two separate sets.
      FQueries.insert(t->RID, q);
      queries << q;
    }
    // Earlier answers are handed to the page before the first marker is added, so they are there
    // when the markers need them.
    if (FGeoCache)
      RunScript(map.SeedGeoCache(FGeoCache->Answers(queries)));

    if (FProgress) {
      FProgress->SetRange(0, static_cast<int>(drawn.size()));
      FProgress->SetPosition(0);
    }
    FMapMarkersCount = 0;
    for (const auto &[i, t] : drawn) {
      RunScript(map.AddTerminal(t, i));
      FPending.insert(i);
      FMapMarkersCount = i;
    }
    // This ends as the last drawn position plus one, not the number of markers: positions 0, 2 and
    // 5 give 6. With nothing drawn it is 1, so Complete also has to check FQueries.
    FMapMarkersCount += 1;
    // With no markers no "addmarker" event can finish the drawing, so it is finished here.
    if (drawn.isEmpty())
      Complete();
    return true;
  });
}

QList<TMapAddress> TMapController::ParseAddressCsv(const QByteArray &content) {
  // UTF-8 is tried first; one invalid sequence makes the whole content be read again as ANSI.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(content);
  if (utf8.hasError())
    text = FromAnsi(content);
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  QList<TMapAddress> out;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QString line = lines[n];
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    // "a\nb\n" splits into "a", "b" and "", and only that last empty piece is dropped. Empty lines
    // further up stay as entries, which keeps the line numbers in MapShowAddress's log equal to
    // those in the file.
    if (line.isEmpty() && n == lines.size() - 1)
      break; // the break after the last line
    out.append(ParseAddressLine(line));
  }
  return out;
}

// "7;555;42;Town;Main 5" gives phone 555, terminal 42 and the value "Town, Main 5"; the first
// field is not used.
TMapAddress TMapController::ParseAddressLine(const QString &line) {
  // A field without a following ";" is empty; the fourth field takes the rest.
  QStringList fields;
  qsizetype from = 0;
  for (int f = 0; f < 4; ++f) {
    const qsizetype at = line.indexOf(QLatin1Char(';'), from);
    if (at < 0) {
      fields << QString();
      // Moving to the end makes all later fields empty as well, and the rest of the line too.
      from = line.size();
      continue;
    }
    fields << line.mid(from, at - from);
    from = at + 1;
  }
  TMapAddress a;
  a.Phone = fields[1];
  a.TermID = fields[2];
  a.Value = fields[3] + QStringLiteral(", ") + line.mid(from);
  return a;
}

bool TMapController::MapShowAddress() {
  return guarded(this, FLogs, [&] {
    FMapAddMarkersCompeted = false;
    // Address markers are not waited for: with FPending empty, their "addmarker" events are
    // ignored and do not move the progress.
    FPending.clear();
    if (!HasDocument())
      return false;
    const T2GisMap &map = FMapDriver ? *FMapDriver : DefaultMap();
    RunScript(map.ClearMarkers());
    QFile file(FAddressFile);
    if (!file.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(FAddressFile, file.errorString()));
    // At most 16 MiB are read; anything beyond that is not shown.
    const QList<TMapAddress> list = ParseAddressCsv(file.read(16 * 1024 * 1024));
    int line = 0;
    for (const TMapAddress &a : list) {
      ++line;
      const QString script = map.AddAddress(a.Value, a.TermID, a.Phone);
      // An empty script means the terminal number was not numeric. The line is logged, counting
      // from 1, and the remaining lines are still drawn.
      if (script.isEmpty())
        AddMapLog(QStringLiteral("address.csv, строка %1: номер ТСД \"%2\" не является числом").arg(line).arg(a.TermID));
      RunScript(script);
    }
    return true;
  });
}

// Reached from the last awaited "addmarker", or directly from MapUpdate when nothing was drawn.
// The view is fitted only if there is something to fit it to.
void TMapController::Complete() {
  if (HasDocument() && FMapMarkersCount > 0 && !FQueries.isEmpty())
    RunScript((FMapDriver ? *FMapDriver : DefaultMap()).SetMarkersBounds());
  FMapAddMarkersCompeted = true;
  AddMapLog(QString::fromUtf8(kCompletedLine));
  if (FProgress)
    FProgress->SetShown(false);
  if (FGeoCache) {
    QString error;
    // A failed save is only logged; the drawing still counts as complete.
    if (!FGeoCache->Save(&error) && FLogs)
      FLogs->Add(error);
  }
}

// The meaning of the arguments depends on the method: "note" carries its number in `code`,
// "addmarker" the position in `message`, and "click" the RID in `code` and the button text in
// `message`.
void TMapController::MapEvent(const QString &method, const QString &code, const QString &message) {
  guarded(this, FLogs, [&] {
    qint64 n = 0;
    if (method == QLatin1String("note")) {
      AddMapLog(QStringLiteral("note: ") + code + QStringLiteral(", ") + message);
      if (!ToInt(code, n))
        return true;
      if (n == 0) {
        // Set before the script runs, so that an alert raised by the search is already recognised
        // as belonging to it.
        FCityPending = true;
        RunScript((FMapDriver ? *FMapDriver : DefaultMap()).FindAndSetCity(FSettings.HomeCity, FSettings.HomeScale, 1));
      } else if (n == 1 || n == 2) {
        FCityPending = false;
        if (!RedrawAllowed()) {
          AddMapLog(QStringLiteral("note: %1 пропущено: карта перестраивалась только что").arg(n));
          return true;
        }
        if (n == 1)
          MapUpdate();
        else
          MapShowAddress();
      }
    } else if (method == QLatin1String("alert")) {
      // Without the geocoder the home city is not found; the terminals known
      // from earlier answers are drawn all the same (the view is fitted to them).
      if (FCityPending && message.endsWith(QLatin1Char(' ') + FSettings.HomeCity)) {
        // Cleared at once, so a repeated alert does not draw again. RedrawAllowed is shared with
        // notes 1 and 2, so one of those arriving just after is skipped too.
        FCityPending = false;
        AddMapLog(QStringLiteral("alert: ") + code + QStringLiteral(", ") + message);
        if (RedrawAllowed())
          MapUpdate();
      }
    } else if (method == QLatin1String("addmarker")) {
      if (!ToInt(message, n) || !FPending.remove(static_cast<int>(n)))
        return true; // an address marker, a repeated or unknown position
      ++FAnswered;
      if (FProgress) {
        // The bar appears with the first answer, not at the start, so a drawing without markers
        // does not show it.
        if (!FProgress->IsShown() && !FMapAddMarkersCompeted)
          FProgress->SetShown(true);
        FProgress->SetPosition(FAnswered);
      }
      // Every drawn terminal has answered, found or not: fit the view now.
      if (FPending.isEmpty() && !FMapAddMarkersCompeted)
        Complete();
    } else if (method == QLatin1String("click")) {
      AddMapLog(QStringLiteral("click: ") + code + QStringLiteral(", ") + message);
      if (message == QString::fromUtf8(kGoToReport) && ToInt(code, n)) {
        const TTerminals *terminals = Terminals();
        // The terminal is looked up anew by RID, so a click in a balloon whose terminal has left
        // the list does nothing.
        const TTerminal *t = terminals ? terminals->Find(static_cast<qint32>(n)) : nullptr;
        if (t && FSetTerminalInTree)
          FSetTerminalInTree(t);
      }
    }
    return true;
  });
}

void TMapController::MapGeoFind(const QString &rid, const QString &longitude, const QString &latitude,
                                const QString &address, bool finded) {
  guarded(this, FLogs, [&] {
    if (!finded) {
      AddMapLog(QStringLiteral("not found: ") + rid + QStringLiteral(", ") + address + QStringLiteral(" [lon ") +
                longitude + QStringLiteral(", lat ") + latitude + QStringLiteral("]"));
      return true;
    }
    qint64 id = 0;
    bool okLon = false, okLat = false;
    const double lon = longitude.toDouble(&okLon);
    const double lat = latitude.toDouble(&okLat);
    if (!FGeoCache || !ToInt(rid, id) || !okLon || !okLat)
      return true;
    // Only what this drawing asked for is kept, under the query it asked.
    auto it = FQueries.constFind(static_cast<qint32>(id));
    // An RID the latest terminal drawing did not ask about has no query to store the point under.
    if (it == FQueries.constEnd())
      return true;
    static const QString found = QStringLiteral("; foundAddress — ");
    // "Q; foundAddress — X" stores "X"; without the separator the point is kept with an empty
    // address.
    const qsizetype at = address.indexOf(found);
    FGeoCache->Store(*it, TMapGeoPoint{lon, lat, at < 0 ? QString() : address.mid(at + found.size())});
    return true;
  });
}

// Builds the HTML description of one terminal. The result is empty if the RID is not a number,
// there is no terminal list, or the terminal is not in it.
QString TMapController::MapGetTerminalInfo(const QString &rid) const {
  return guardedOr(QString(), this, FLogs, [&] {
    qint64 id = 0;
    const TTerminals *terminals = Terminals();
    if (!ToInt(rid, id) || !terminals)
      return QString();
    const TTerminal *t = terminals->Find(static_cast<qint32>(id));
    if (!t)
      return QString();
    // Text fields of the terminal go through this before they join the markup; a newly added text
    // field needs it too.
    const auto h = [](const QString &s) { return T2GisMap::Html(s); };
    const QString hr = QStringLiteral("<hr width=\"300px\">");
    const QString root = T2GisMap::Root();
    // A copy, because dBm() may change the signal and the terminal is const. Level() and FASU are
    // read after that call, so an unknown 255 is shown as 99 asu.
    TSignal signal = t->Ping.Signal;
    const int dbm = signal.dBm(); // turns an unknown 255 into 99 first
    QString html = hr;
    html += QStringLiteral("<b><font color=\"grey\">Терминал:</font> ") + h(t->Model._Type) + QStringLiteral(" - ") +
            h(t->Model.Num) + QStringLiteral(", SW: ") + h(t->Firmware) + QStringLiteral(", №") +
            QString::number(t->Serial) + QStringLiteral("</b><br>");
    html += QStringLiteral("<b><font color=\"grey\">Статус:</font> ") +
            (t->Status ? QStringLiteral("<font color=\"green\">В сети</font>")
                       : QStringLiteral("<font color=\"red\">Не в сети</font>")) +
            QStringLiteral("</b><br>");
    html += QStringLiteral("<b><font color=\"grey\">Ошибки:</font></b> ") +
            (t->Errors ? QStringLiteral("<font color=\"red\">") + h(t->ErrorText) + QStringLiteral("</font>")
                       : QStringLiteral("<font color=\"green\">Отсутствуют</font>")) +
            QStringLiteral("<br>");
    html += QStringLiteral("<b><font color=\"grey\">оператор связи:</font></b> <img src=\"") + root +
            OperatorPicture(t->_Operator.Self()) + QStringLiteral("\"/> ") + h(t->_Operator.Caption()) +
            QStringLiteral("<br>");
    html += QStringLiteral("<b><font color=\"grey\">посл. ур. сигнала:</font></b> <img src=\"") + root +
            SignalPicture(signal.Level()) + QStringLiteral("\"/> (") + QString::number(dbm) +
            QStringLiteral(" дБм, ") + QString::number(signal.FASU) + QStringLiteral(" asu)<br>");
    html += QStringLiteral("<b><font color=\"grey\">последний сеанс:</font></b> ") +
            (t->Ping.DateTime == 0 ? QStringLiteral("Нет данных") : DateTimeToStr(t->Ping.DateTime)) +
            QStringLiteral("<br>");
    // Stays "no data" without an address; with one, the settlement is put in front if it is known.
    QString address = QStringLiteral("Нет данных");
    if (t->Address) {
      const TAddress *settlement = T2GisMap::Settlement(*t);
      address = settlement ? h(settlement->Value) + QStringLiteral(", ") + h(t->Address->Value) : h(t->Address->Value);
    }
    html += QStringLiteral("<b><font color=\"grey\">адрес:</font></b> ") + address + QStringLiteral("<br>");
    html += hr;
    html += QStringLiteral("<b><font color=\"grey\">Подключено приборов:</font></b> ") +
            QString::number(t->DevicesCount());
    for (const TDevice &d : t->Devices)
      html += QStringLiteral("<li>") + h(d.TypeToStr()) + QStringLiteral(", №") + h(d.Serial) +
              QStringLiteral(", сет. №") + QString::number(d.NetworkNumber) + QStringLiteral(", Статус: ") +
              h(d.ErrorText) + QStringLiteral("</li>");
    html += hr;
    // The button's text is also its command: the click sends it back as `message`, and MapEvent
    // compares it with kGoToReport. Both places must use the same constant.
    html += QStringLiteral("<input align=\"center\" type=\"submit\" value=\"") + QString::fromUtf8(kGoToReport) +
            QStringLiteral("\" onclick=\"window.external.Event('click', ") + QString::number(id) +
            QStringLiteral(", value);\">");
    return html;
  });
}
