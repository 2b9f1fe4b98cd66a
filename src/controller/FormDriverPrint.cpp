// The controller's printing entry: whether the loaded report can be
// printed, which layout prints it, with which options, and the data the
// templates need beyond the report.
#include "controller/FormDriver.h"

#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/Models.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/Print.h"
#include "print/PrintGeneric.h"
#include "supported/Supported.h"

namespace {
const QString kNoDevice = QStringLiteral("Внутренняя ошибка: не указан прибор учета.");
const QString kNoDeviceType = QStringLiteral("Внутренняя ошибка: не указан тип прибора учета.");
const QString kNoData = QStringLiteral("Нет данных для печати. Пожалуйста, загрузите отчет.");
const QString kTooMany = QStringLiteral(
    "Слишком много данных для печати отчета!\r\nДля успешной печати выбранный период не должен превышать 31 день.");
const QString kNoOffice = QStringLiteral("В системе не найден Microsoft Excel. Дальнейшая работа невозможна.");
const QString kNoParams = QStringLiteral("Невозможно получить данные о приборе учета.");
const QString kNoLastData = QStringLiteral("Невозможно получить последние измеренные данные.");
const QString kPrintFailed = QStringLiteral("Внутренняя ошибка: возникла ошибка при печати.");

// More rows than a template has room for.
constexpr size_t kTooManyRows = 32;
} // namespace

QString TFormDriverClient::PrintNotSupportedText() {
  return QStringLiteral("Печать отчетов для этого прибора пока не поддерживается.");
}

// A factory set here also makes PrintAvailable answer true without looking for an installed
// spreadsheet program, and PrintReport hands it to each print object it makes.
void TFormDriverClient::SetPrintEngineFactory(std::function<std::unique_ptr<ISpreadsheetEngine>(QString &)> factory) {
  FPrintEngineFactory = std::move(factory);
}

bool TFormDriverClient::PrintAvailable() const { return FPrintEngineFactory ? true : TPrint::CheckFoxExcel(); }

bool TFormDriverClient::PrintReport(const QString &templatesPath, bool preview, bool toFile, QString &errorText) {
  return PrintReportOf(&FReport, templatesPath, preview, toFile, errorText);
}

// The checks run from the report itself to the program that prints it, and the first that fails
// sets the operator's text. A null report gives false with an empty text.
bool TFormDriverClient::PrintReportOf(TReport *report, const QString &templatesPath, bool preview, bool toFile,
                                      QString &errorText) {
  errorText.clear();
  if (!report)
    return false;
  return guarded(this, FLogs, [&] {
    // The abnormal situations on screen print as their list.
    if (report == &FReport && report->_Type == rtErrors)
      return PrintErrorsList(templatesPath, preview, toFile, errorText);
    // Only the controller's own FReport is sent to PrintErrorsList; a caller's own report goes
    // through these checks whatever its type.
    if (!report->Device) {
      errorText = kNoDevice;
      return false;
    }
    if (report->Device->_Type == 0) {
      errorText = kNoDeviceType;
      return false;
    }
    if (report->Items.empty() || report->_Type == rtNone) {
      errorText = kNoData;
      return false;
    }
    // 31 rows still print, 32 are refused.
    if (report->Items.size() >= kTooManyRows) {
      errorText = kTooMany;
      return false;
    }
    if (!PrintAvailable()) {
      errorText = kNoOffice;
      return false;
    }
    // A model without a layout of its family prints as a table.
    const TPrintLayout *layout = FindPrintLayout(report->Device->_Type);
    return PrintReport((layout ? *layout : GenericPrintLayout()).Create, report, templatesPath, preview, toFile,
                       errorText);
  });
}

// Turns the loaded situations into a report made for this print only. The emptiness test is made
// on that report, and the row limit of PrintReportOf does not apply here.
bool TFormDriverClient::PrintErrorsList(const QString &templatesPath, bool preview, bool toFile, QString &errorText) {
  if (!FErrors.Device) {
    errorText = kNoDevice;
    return false;
  }
  TReport list = TGenericPrint::ErrorsReport(FErrors);
  if (list.Items.empty()) {
    errorText = kNoData;
    return false;
  }
  if (!PrintAvailable()) {
    errorText = kNoOffice;
    return false;
  }
  return PrintReport(GenericPrintLayout().Create, &list, templatesPath, preview, toFile, errorText);
}

bool TFormDriverClient::PrintGeneralReport(const QString &templatesPath, bool preview, bool toFile,
                                           QString &errorText) {
  errorText.clear();
  return guarded(this, FLogs, [&] {
    if (FGeneralReport.Items.empty()) {
      errorText = kNoData;
      return false;
    }
    if (!PrintAvailable()) {
      errorText = kNoOffice;
      return false;
    }
    return PrintReport(GeneralPrintLayout().Create, &FGeneralReport, templatesPath, preview, toFile, errorText);
  });
}

// The common last step of the printing entries: make the print object, set it up, fetch the meter
// data its layout asks for, then print. A missing class or report, or a class that makes no
// object, gives false and leaves errorText as it was.
bool TFormDriverClient::PrintReport(const TPrintClass &printClass, TReport *report, const QString &templatesPath,
                                    bool preview, bool toFile, QString &errorText) {
  // Cleared before anything can fail, so a failed print does not show the warning or file of the
  // one before.
  FPrintWarning.clear();
  FPrintedFile.clear();
  if (!printClass || !report)
    return false;
  return guarded(this, FLogs, [&] {
    std::unique_ptr<TPrint> print = printClass(FHandle);
    if (!print)
      return false;
    print->SetLogs(FLogs);
    print->SetOutput(FPrintOutput);
    if (FPrintEngineFactory)
      print->SetEngineFactory(FPrintEngineFactory);
    if (FOptions)
      print->SetWorkFolder(FOptions->WorkDir());

    // A summary report has no meter: a record of the summary code stands in for
    // this print only, so the report never points at it afterwards.
    TDevice general;
    // Declared before restore on purpose: locals are destroyed in reverse order, so the report
    // lets go of this record before it disappears, also when an exception leaves the block.
    general._Type = kSummaryModel;
    struct TRestore {
      TReport *Report;
      bool Active;
      ~TRestore() {
        if (Active)
          Report->Device = nullptr;
      }
    } restore{report, report->Device == nullptr};
    if (!report->Device)
      report->Device = &general;
    const quint8 code = report->Device->_Type;

    print->SetOptions(PrintOptionsForDevice(FOptions, code));
    print->SetPrintToFile(toFile);
    print->SetPreview(preview);

    QString leftOut;
    bool lastMissing = false;
    // The meter's parameters are required. The last readings may be missing, in which case the
    // print is either refused or made with a warning. Without a driver params stays false and the
    // print is refused.
    if (print->NeedsMeterData()) {
      TDriverClient *driver = DriverClient();
      bool params = false, last = false;
      if (driver)
        driver->ServeInto(QStringLiteral("Загрузка параметров прибора…"), report, [&](TReport *r) {
          params = driver->GetReportParams(r);
          // The last readings are asked for only once the parameters have arrived.
          last = params && driver->GetLastReportData(r);
          // Left out only when the readings did not arrive: a model
          // without latest readings has nothing to leave out.
          lastMissing = params && !last && supported::ExchangeText::IsExchangeError(driver->LastError()) &&
                        !driver->LastError().isEmpty();
          // The driver's text is copied now for the warning that is written after printing.
          if (lastMissing)
            leftOut = driver->LastError();
          return params;
        });
      // Tested before params, because a cancelled load also leaves params false and the operator
      // should see the driver's text, not kNoParams.
      if (driver && driver->Cancelled()) {
        errorText = driver->LastError();
        return false;
      }
      if (!params) {
        errorText = kNoParams;
        return false;
      }
      // Hourly and monthly reports print without the last readings even for a model that needs
      // them; a daily report of such a model is refused.
      if (!last && ModelOf(code).PrintNeedsLastData && report->_Type != rtHour && report->_Type != rtMonthly) {
        errorText = kNoLastData;
        return false;
      }
    }

    // The abnormal situations of the report's day, for hourly reports only;
    // the loaded list belongs to the controller's reports, not to a caller's own.
    TReportDayErrors day;
    // The day is found by comparing calendar dates, so the time of day in Up does not matter. The
    // first match is taken; without one, day stays empty and the report still prints.
    if (report->_Type == rtHour && (report == &FReport || report == &FGeneralReport))
      for (const TReportDayErrors &d : FErrors.Items)
        if (DaysToDate(d.Day) == DaysToDate(report->Up)) {
          day = d;
          break;
        }

    if (!print->Print(*report, day, templatesPath)) {
      errorText = kPrintFailed;
      if (!print->LastError().isEmpty())
        errorText += QStringLiteral("\r\n") + print->LastError();
      return false;
    }
    // Set only after a successful print; after a failure it stays empty.
    FPrintedFile = print->SavedFile();
    // Printed, but without the last readings: the operator is told.
    if (lastMissing) {
      // The result is still true here: the missing readings are told through FPrintWarning and the
      // log, not through errorText. The driver's reason is added in brackets when there is one.
      FPrintWarning = kNoLastData + QStringLiteral("\r\nОтчет напечатан без них");
      if (!leftOut.isEmpty())
        FPrintWarning += QStringLiteral(" (") + leftOut + QLatin1Char(')');
      FPrintWarning += QLatin1Char('.');
      Log(FPrintWarning);
    }
    return true;
  });
}
