/*
 * Turns a report into a PDF, a saved workbook or a print job by filling a spreadsheet template.
 * The base print asks the layout for a template name, resolves it to a file, lets the layout write
 * the cells and hands the workbook to the output step. The engine is made on first use and kept,
 * so the table fallback can borrow it and later prints of the same object reuse it. Failures
 * travel as exceptions to the guarding step, which keeps their text as the last error. Stored
 * options are cleaned here too, and layouts are looked up by device code.
 */
#include "print/Print.h"
#include "print/PrintGeneral.h"
#include "print/PrintGeneric.h"

#include "core/FormatSettings.h"
#include "core/Logs.h"
#include "core/Models.h"
#include "core/TerminalState.h"
#include "print/Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <unistd.h>

// ---- templates and options ----

QString DefaultTemplatesPath() {
  // An explicit folder is returned without checking that it exists, so a wrong setting shows up
  // later as a missing template instead of silently giving way to another folder.
  const QString own = qEnvironmentVariable("ORVENT_TEMPLATES_DIR");
  if (!own.isEmpty())
    return QDir(own).absolutePath();
  QStringList candidates;
  const QString data = qEnvironmentVariable("ORVENT_DATA_DIR");
  if (!data.isEmpty())
    candidates << QDir(data).filePath(QStringLiteral("templates"));
  // Qt knows the executable's folder only once an application object exists; without one the
  // current folder stands in.
  const QString exe =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  candidates << exe + QStringLiteral("/data/templates")
             << exe + QStringLiteral("/../share/orvent-arm/templates")
             // the source tree of a build that was not installed
             << QStringLiteral(ORVENT_SOURCE_TEMPLATES);
  for (const QString &c : candidates)
    if (QFileInfo(c).isDir())
      return QDir(c).absolutePath();
  // No candidate exists. The first one is still returned, so that a later message can name a
  // definite path: the data folder when it is set, otherwise the one beside the executable.
  return QDir(candidates.first()).absolutePath();
}

QString ModelTemplate(quint8 code, const QString &file) {
  return QStringLiteral("templates\\") + ModelOf(code).TemplateFolder + QLatin1Char('\\') + file;
}

QString ModelTemplate(const TReport &report, quint8 code, const QString &file) {
  // A meter whose model has no template folder falls back to `code`, just as a report without a
  // meter does; otherwise the name would have an empty folder part.
  const bool own = report.Device && !ModelOf(report.Device->_Type).TemplateFolder.isEmpty();
  return ModelTemplate(own ? report.Device->_Type : code, file);
}

// Tries the name without its leading "templates" first, then as given, and under each the four
// extensions in order; the extension in `name` itself is ignored. "templates\abc\daily.xls" looks
// for abc/daily.xls, .xlsx, .ods and .fods, then for the same four under templates/abc. An empty
// name, or one that starts with a slash of either kind, gives an empty result.
QString ResolveTemplate(const QString &templatesPath, const QString &name) {
  QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
    return {};
  for (const QString &p : parts)
    if (p == QLatin1String(".."))
      return {}; // a template never lies outside the folder
  QStringList relatives{parts.join(QLatin1Char('/'))};
  if (parts.size() > 1 && parts.first().compare(QLatin1String("templates"), Qt::CaseInsensitive) == 0)
    relatives.prepend(parts.mid(1).join(QLatin1Char('/')));
  const QDir dir(templatesPath);
  for (const QString &relative : relatives) {
    // Only the last suffix is dropped, so "daily.v2.xls" is searched for as "daily.v2".
    const QFileInfo info(relative);
    const QString stem = info.path() == QLatin1String(".")
                             ? info.completeBaseName()
                             : info.path() + QLatin1Char('/') + info.completeBaseName();
    for (const char *ext : {".xls", ".xlsx", ".ods", ".fods"}) {
      const QString path = dir.filePath(stem + QLatin1String(ext));
      if (QFileInfo(path).isFile())
        return QFileInfo(path).absoluteFilePath();
    }
  }
  return {};
}

TOptionsPrint DefaultPrintOptions() {
  TOptionsPrint o;
  o.CountOfCopy = 1;
  o.Zoom = 95;
  o.Orientation = 1;
  o.Margins = TOptionsMargins{1, 1, 1, 1};
  return o;
}

TOptionsPrint PrintOptionsForDevice(const TClientOptions *options, quint8 deviceType) {
  const TDevicesGroup *group = FindDevicesGroup(deviceType);
  // The first row of the group wins. It is cleaned before use, so callers get printable values
  // even from a row with numbers out of range.
  if (group && options)
    for (const TOprtionsPrintForDevice &row : options->Print())
      if (row.DeviceType == group->ID)
        return UsablePrintOptions(row.OptionsPrint);
  return DefaultPrintOptions();
}

TOptionsPrint UsablePrintOptions(const TOptionsPrint &stored) {
  const TOptionsPrint d = DefaultPrintOptions();
  // A row that was never set holds zeros: the defaults, with its printer.
  if (stored.CountOfCopy == 0 && stored.Zoom == 0 && stored.Orientation == 0) {
    TOptionsPrint o = d;
    o.PrinterName = stored.PrinterName;
    return o;
  }
  // Each field is judged by itself, so one bad value does not discard the others: 3 copies with
  // zoom 500 become 3 copies with zoom 95.
  TOptionsPrint o = stored;
  if (o.CountOfCopy < kMinCopies || o.CountOfCopy > kMaxCopies)
    o.CountOfCopy = d.CountOfCopy;
  if (o.Zoom < kMinZoom || o.Zoom > kMaxZoom)
    o.Zoom = d.Zoom;
  if (o.Orientation != 1 && o.Orientation != 2)
    o.Orientation = d.Orientation;
  // Zero is a valid margin: a row with 2 copies and zoom 100 keeps its 0 cm edges, while an unset
  // row got the 1 cm defaults above.
  for (qint32 *m : {&o.Margins.Top, &o.Margins.Left, &o.Margins.Bottom, &o.Margins.Right})
    if (*m < kMinMarginCm || *m > kMaxMarginCm)
      *m = 1;
  return o;
}

// ---- sheet ----

void TSheet::Check(bool ok, int row, int column) {
  if (!ok)
    throw Exception(FEngine.LastError().isEmpty()
                        ? QStringLiteral("Ошибка ячейки %1!%2").arg(FName, CellName(column - 1, row - 1))
                        : FEngine.LastError());
}

void TSheet::SetText(int row, int column, const QString &text) {
  if (row < 1 || column < 1)
    throw Exception(QStringLiteral("Неверная ячейка (%1, %2)").arg(row).arg(column));
  // The engine counts from 0 and takes the column first: row 16, column 21 here is column 20, row
  // 15 there.
  Check(FEngine.SetText(FName, column - 1, row - 1, text), row, column);
}

QString TSheet::Text(int row, int column) {
  if (row < 1 || column < 1)
    throw Exception(QStringLiteral("Неверная ячейка (%1, %2)").arg(row).arg(column));
  QString text;
  Check(FEngine.GetText(FName, column - 1, row - 1, text), row, column);
  return text;
}

void TSheet::DeleteUp(int row1, int column1, int row2, int column2) {
  Delete(row1, column1, row2, column2, TDeleteShift::Up);
}

void TSheet::DeleteLeft(int row1, int column1, int row2, int column2) {
  Delete(row1, column1, row2, column2, TDeleteShift::Left);
}

// Equal corners are allowed and delete one cell; reversed corners are refused before the engine
// sees them. Without an engine text, the message names the top left cell.
void TSheet::Delete(int row1, int column1, int row2, int column2, TDeleteShift shift) {
  if (row1 < 1 || column1 < 1 || row2 < row1 || column2 < column1)
    throw Exception(QStringLiteral("Неверный диапазон (%1, %2)-(%3, %4)").arg(row1).arg(column1).arg(row2).arg(column2));
  Check(FEngine.DeleteCells(FName, TCellRange{column1 - 1, row1 - 1, column2 - 1, row2 - 1}, shift), row1, column1);
}

// ---- print ----

QString TPrint::DataSheet() { return QStringLiteral("Datas"); }
QString TPrint::PrintSheet() { return QStringLiteral("Лист1"); }

TPrint::TPrint(QObject *handle) : FHandle(handle), FOptions(DefaultPrintOptions()) {}

TPrint::~TPrint() {
  if (FExcel)
    FExcel->Close();
}

// The :: reaches the free function; without it the method would call itself.
bool TPrint::CheckFoxExcel() { return ::CheckFoxExcel(); }

// A failed creation leaves FExcel empty, so the next call tries again. A factory that was set is
// asked before any folder is prepared.
ISpreadsheetEngine *TPrint::Excel() {
  if (!FExcel) {
    QString error;
    if (FEngineFactory) {
      FExcel = FEngineFactory(error);
    } else {
      QString folder = FWorkFolder;
      if (folder.isEmpty()) {
        // No work folder (orvent-cli, scripts): an office profile of this
        // process, so that programs printing side by side never take over
        // each other's office, while the prints of one run share theirs.
        static QTemporaryDir own(QDir::temp().filePath(QStringLiteral("orvent-print-XXXXXX")));
        if (!own.isValid())
          throw Exception(QStringLiteral("Не удалось создать временную папку печати: ") + own.errorString());
        folder = own.path();
      }
      FExcel = CreateSpreadsheetEngine(folder, FLogs, error);
    }
    if (!FExcel)
      throw Exception(error.isEmpty() ? QStringLiteral("Не удалось запустить офисный пакет.") : error);
  }
  return FExcel.get();
}

QString TPrint::GetTerminalAddress(const TTerminal *terminal) {
  if (!terminal)
    return {};
  if (!terminal->Address)
    return NoAddressLabel(*terminal);
  return terminal->_Object.ToStr() + QStringLiteral(" (") + terminal->Address->Value + QLatin1Char(')');
}

QString TPrint::DefaultFileName(const TReport &report) {
  QString period;
  // A daily report covers the whole month of `Up`: any day of February 2024 gives
  // "01.02.2024-29.02.2024". An hourly report is named by the day of `Up`, the others by both
  // ends.
  if (report._Type == rtDaily) {
    const QDate d = DaysToDate(report.Up);
    period = QStringLiteral("01.%1-%2.%1").arg(d.toString(QStringLiteral("MM.yyyy"))).arg(d.daysInMonth());
  } else if (report._Type == rtHour) {
    period = DateToStr(report.Up);
  } else {
    period = DateToStr(report.Up) + QLatin1Char('-') + DateToStr(report.Down);
  }
  QStringList parts;
  if (report.Device) {
    parts << report.Device->TypeToStr();
    if (!report.Device->Serial.trimmed().isEmpty())
      parts << report.Device->Serial.trimmed();
  } else {
    parts << QStringLiteral("Сводный отчет");
  }
  parts << period;
  // A run of white space and characters that file systems may refuse becomes one underscore, so a
  // serial "12/ 34" gives "12_34".
  static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
  return parts.join(QLatin1Char('_')).replace(unsafe, QStringLiteral("_")) + QStringLiteral(".pdf");
}

QString TPrint::RandomPassword() { return QString::number(QRandomGenerator::system()->bounded(2147483647)); }

// Turns the false of an engine call into an exception for Step. The text is the engine's last
// error, so the check has to follow its call at once.
void TPrint::Check(bool ok) {
  if (!ok)
    throw Exception(FExcel && !FExcel->LastError().isEmpty() ? FExcel->LastError()
                                                            : QStringLiteral("Ошибка офисного пакета"));
}

bool TPrint::Print(const TReport &report, const TReportDayErrors &errors, const QString &templatesPath) {
  // Cleared first, because a text left by an earlier print would be taken below for the layout's
  // own refusal and would stop the table fallback.
  FLastError.clear();
  const QString name = GetTemplate(report);
  if (name.isEmpty()) {
    // A layout that refused for a reason of its own says so; any other
    // report without a template of its family prints as a table.
    if (!FLastError.isEmpty())
      return false;
    return PrintAsTable(report, errors, templatesPath);
  }
  // The office work runs inside Step, so the clean-up after it is reached on success, on an
  // exception and after a cancelled dialog alike.
  const bool ok = Step([&] {
    const QString path = ResolveTemplate(templatesPath, name);
    if (path.isEmpty())
      throw EInOutError(QStringLiteral("Шаблон печати не найден: %1").arg(QDir(templatesPath).filePath(name)));
    // The file first: a cancelled dialog costs no office work.
    QString file;
    if (FPrintToFile) {
      if (!FOutput)
        throw Exception(QStringLiteral("Не задан выбор файла для печати в файл."));
      if (!FOutput->ChooseFile(DefaultFileName(report), file) || file.isEmpty())
        return true; // the operator changed his mind: nothing to do, nothing failed
    }
    // A spreadsheet is saved for the operator to edit: it is not locked.
    const bool spreadsheet = FPrintToFile && FileFormatOf(file) != TFileFormat::Pdf;
    // Begins only after the file dialog, so that waiting for the operator does not count as office
    // work.
    FOfficeWork.emplace(QStringLiteral("Подготовка отчета к печати…"));
    ISpreadsheetEngine *e = Excel();
    Check(e->Open(path));
    TPageSetup setup;
    setup.TopCm = FOptions.Margins.Top;
    setup.LeftCm = FOptions.Margins.Left;
    setup.BottomCm = FOptions.Margins.Bottom;
    setup.RightCm = FOptions.Margins.Right;
    setup.Orientation = FOptions.Orientation;
    setup.Zoom = FOptions.Zoom;
    Check(e->SetPageSetup(PrintSheet(), setup));
    Check(e->SetSheetVisible(DataSheet(), FVisible));
    TSheet datas(*e, DataSheet());
    // Stops at the first layout step that returns false. Its text is thrown again, so that the
    // outer Step also returns false and LastError keeps the cause.
    if (!AddInfo(report, datas) || !AddReport(report, datas) || !AddErrors(errors, datas))
      throw Exception(FLastError.isEmpty() ? QStringLiteral("Ошибка заполнения шаблона") : FLastError);
    if (!spreadsheet) {
      // Locked against edits; the passwords are thrown away.
      Check(e->ProtectSheet(DataSheet(), RandomPassword()));
      Check(e->ProtectWorkbook(RandomPassword()));
      Check(e->ProtectSheet(PrintSheet(), RandomPassword()));
    }
    Output(report, file);
    return true;
  });
  // The workbook is still open here when a step failed; after a good Output it is closed already.
  // FExcel is null when no engine was made, for example when the dialog of a first print was
  // cancelled. The engine itself stays for the next print.
  if (FExcel && FExcel->IsOpen())
    FExcel->Close();
  FOfficeWork.reset();
  return ok;
}

bool TPrint::PrintAsTable(const TReport &report, const TReportDayErrors &errors, const QString &templatesPath) {
  TGenericPrint table(FHandle);
  table.SetLogs(FLogs);
  table.SetPreview(FPrintPreview);
  table.SetPrintToFile(FPrintToFile);
  table.SetOptions(FOptions);
  table.SetOutput(FOutput);
  table.SetWorkFolder(FWorkFolder);
  table.SetEngineFactory(FEngineFactory);
  // The engine (and its office) stays this print's.
  table.FExcel = std::move(FExcel);
  // FExcel is null here while the table prints. It has to be taken back before `table` goes out of
  // scope, or the engine would be destroyed with it; an engine first made by the table comes back
  // the same way.
  const bool ok = table.Print(report, errors, templatesPath);
  FExcel = std::move(table.FExcel);
  FLastError = table.LastError();
  FSavedFile = table.SavedFile();
  return ok;
}

void TPrint::Output(const TReport &report, const QString &file) {
  ISpreadsheetEngine *e = Excel();
  if (FPrintToFile) {
    Check(FileFormatOf(file) == TFileFormat::Pdf ? e->ExportPdf(file) : e->SaveSpreadsheet(file));
    Check(e->Close());
    FSavedFile = file;
    return;
  }
  const QString fileName = DefaultFileName(report);
  if (FPrintPreview && !FOutput)
    throw Exception(QStringLiteral("Не задано окно предварительного просмотра."));
  QDir work(FWorkFolder.isEmpty() ? QDir::tempPath() : FWorkFolder);
  // QTemporaryDir does not create missing parent folders, so the work folder has to exist first.
  work.mkpath(QStringLiteral("."));
  // The folder is deleted when this method returns. The PDF lives only while ShowPreview or
  // PrintFile runs, so both must be done with it by the time they return.
  QTemporaryDir temp(work.filePath(QStringLiteral("print-XXXXXX")));
  if (!temp.isValid())
    throw EInOutError(QStringLiteral("Невозможно создать временную папку для печати: %1").arg(temp.errorString()));
  const QString pdf = temp.filePath(fileName);
  Check(e->ExportPdf(pdf));
  Check(e->Close());
  // The PDF needs no office any more, so the office work ends before a preview that may stay open
  // for long.
  FOfficeWork.reset();
  if (FPrintPreview) {
    FOutput->ShowPreview(pdf, fileName, FOptions);
    return;
  }
  TPrinters printers(FLogs);
  if (!printers.PrintFile(pdf, FOptions.PrinterName, FOptions.CountOfCopy, fileName))
    throw Exception(printers.LastError());
}

// ---- registry ----

namespace {
// Layouts register during the static initialisation of their own sources, whose order is not
// fixed. A map inside a function is built on its first use, where a plain global might be used too
// early.
std::map<quint8, TPrintLayout> &Layouts() {
  static std::map<quint8, TPrintLayout> layouts;
  return layouts;
}
} // namespace

// A code registered twice keeps the later layout.
void RegisterPrintLayout(std::initializer_list<quint8> codes, const TPrintLayout &layout) {
  for (quint8 code : codes)
    Layouts()[code] = layout;
}

// The pointer stays valid while other codes are added, since std::map does not move its entries;
// registering the same code again changes the layout it points to.
const TPrintLayout *FindPrintLayout(quint8 deviceType) {
  auto it = Layouts().find(deviceType);
  return it == Layouts().end() ? nullptr : &it->second;
}

std::vector<quint8> RegisteredPrintLayouts() {
  std::vector<quint8> codes;
  for (const auto &entry : Layouts())
    codes.push_back(entry.first);
  return codes;
}

const TPrintLayout &GeneralPrintLayout() {
  static const TPrintLayout general{QStringLiteral("TGeneralPrint"), [](QObject *handle) -> std::unique_ptr<TPrint> {
                                      return std::make_unique<TGeneralPrint>(handle);
                                    }};
  return general;
}
