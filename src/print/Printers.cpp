/*
 * Lists the print queues, prints a file on one of them and reads a queue's settings, all through
 * CUPS. Each of the three operations clears the last error and works on its own freshly fetched
 * list of destinations. A failure goes through Fail, which keeps the text, logs it if there is a
 * log and returns false, so that one statement both reports and leaves.
 */
#include "print/Printers.h"

#include "core/Guarded.h"
#include "core/Logs.h"

#include <QFileInfo>

#include <cups/cups.h>

namespace {
// cupsGetDests2 result, freed on every path.
struct TDests {
  cups_dest_t *Items = nullptr;
  int Count = 0;
  TDests() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &Items); }
  ~TDests() { cupsFreeDests(Count, Items); }
  // Copying is forbidden because two owners would free the same array twice.
  TDests(const TDests &) = delete;
  TDests &operator=(const TDests &) = delete;
};

QString CupsError() { return QString::fromUtf8(cupsLastErrorString()); }
} // namespace

bool TPrinters::Fail(const QString &text) {
  FLastError = text;
  if (FLogs)
    FLogs->Add(QStringLiteral("Печать: ") + text);
  return false;
}

bool TPrinters::List(QStringList &names, QString &defaultName) {
  FLastError.clear();
  return guarded(this, FLogs, [&] {
    TDests dests;
    // An empty list alone is not an error: with a good status the call succeeds with no names. A
    // stopped service is tested first, as the general check below would catch it too and hide the
    // clearer message.
    if (dests.Count == 0 && cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
      return Fail(QStringLiteral("Служба печати не запущена: список принтеров недоступен."));
    if (dests.Count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
      return Fail(QStringLiteral("Невозможно получить список принтеров: %1").arg(CupsError()));
    // Cleared after the checks, so a failure above leaves the caller's list as it was.
    names.clear();
    defaultName.clear();
    for (int i = 0; i < dests.Count; ++i) {
      const cups_dest_t &d = dests.Items[i];
      if (d.instance)
        continue; // instances are option sets of a queue, not queues
      const QString name = QString::fromUtf8(d.name);
      names << name;
      if (d.is_default)
        defaultName = name;
    }
    return true;
  });
}

bool TPrinters::PrintFile(const QString &pdfPath, const QString &printerName, int copies,
                          const QString &title, int *jobId) {
  FLastError.clear();
  // Zeroed up front so that a failed call cannot leave an old job number behind.
  if (jobId)
    *jobId = 0;
  return guarded(this, FLogs, [&] {
    if (copies < 1 || copies > 999)
      return Fail(QStringLiteral("Неверное число копий: %1").arg(copies));
    if (!QFileInfo(pdfPath).isFile())
      return Fail(QStringLiteral("Файл для печати не найден: %1").arg(pdfPath));
    TDests dests;
    cups_dest_t *dest = nullptr;
    if (printerName.isEmpty()) {
      // A null name asks CUPS for the default queue. The result points into dests, so it must not
      // be used after dests is gone.
      dest = cupsGetDest(nullptr, nullptr, dests.Count, dests.Items);
      if (!dest)
        return Fail(QStringLiteral("В системе не задан принтер по умолчанию."));
    } else {
      const QByteArray name = printerName.toUtf8();
      dest = cupsGetDest(name.constData(), nullptr, dests.Count, dests.Items);
      if (!dest)
        return Fail(QStringLiteral("Принтер \"%1\" не найден.").arg(printerName));
    }
    cups_option_t *options = nullptr;
    int count = 0;
    count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, &options);
    const QByteArray file = QFile::encodeName(pdfPath);
    const QByteArray name = QByteArray(dest->name);
    const QByteArray t = (title.isEmpty() ? QFileInfo(pdfPath).fileName() : title).toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), file.constData(),
                                   t.constData(), count, options);
    // Freed before the result is tested, so that success and failure both release the array.
    cupsFreeOptions(count, options);
    if (job <= 0)
      return Fail(QStringLiteral("Ошибка печати на принтере \"%1\": %2")
                      .arg(QString::fromUtf8(name), CupsError()));
    if (jobId)
      *jobId = job;
    return true;
  });
}

bool TPrinters::Options(const QString &printerName, QList<TOption> &options) {
  FLastError.clear();
  options.clear();
  return guarded(this, FLogs, [&] {
    TDests dests;
    const QByteArray name = printerName.toUtf8();
    cups_dest_t *dest = cupsGetDest(name.constData(), nullptr, dests.Count, dests.Items);
    if (!dest)
      return Fail(QStringLiteral("Принтер \"%1\" не найден.").arg(printerName));
    cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info)
      return Fail(QStringLiteral("Невозможно получить свойства принтера \"%1\": %2").arg(printerName, CupsError()));
    // Releases info on every way out of the lambda, before dests, which was created earlier.
    struct TFree {
      cups_dinfo_t *Info;
      ~TFree() { cupsFreeDestInfo(Info); }
    } free{info};
    auto text = [](ipp_attribute_t *attr, int i) {
      // Resolutions are neither strings nor integers, so they need their own branch; ippGetString
      // gives null for an integer value, which is then printed as a number.
      if (ippGetValueTag(attr) == IPP_TAG_RESOLUTION) {
        ipp_res_t units;
        int y = 0;
        const int x = ippGetResolution(attr, i, &y, &units);
        return QStringLiteral("%1x%2 dpi").arg(x).arg(y);
      }
      const char *s = ippGetString(attr, i, nullptr);
      return s ? QString::fromUtf8(s) : QString::number(ippGetInteger(attr, i));
    };
    static const std::pair<const char *, const char *> wanted[] = {
        {CUPS_MEDIA, "Размер бумаги"}, {CUPS_SIDES, "Двусторонняя печать"}, {"printer-resolution", "Разрешение"}};
    for (const auto &[keyword, caption] : wanted) {
      ipp_attribute_t *supported = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, keyword);
      if (!supported)
        continue; // the printer has no such setting
      TOption option;
      option.Caption = QString::fromUtf8(caption);
      option.Name = QString::fromLatin1(keyword);
      for (int i = 0; i < ippGetCount(supported); ++i)
        option.Supported << text(supported, i);
      if (ipp_attribute_t *def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, keyword))
        option.Default = text(def, 0);
      // A value saved for this queue replaces the printer's own default, so the order of these two
      // steps matters: with one-sided as the default and a saved two-sided-long-edge, the latter
      // is shown.
      if (const char *own = cupsGetOption(keyword, dest->num_options, dest->options))
        option.Default = QString::fromUtf8(own);
      options << option;
    }
    return true;
  });
}
