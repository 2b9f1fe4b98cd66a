/*
 * Fills, reads and writes the workstation's settings as elements under the root of the options
 * XML. SetDefault, Read and Write each run the inherited operation first and stop if it returns
 * false, then do their own part inside guarded. Read hands the known children of the root to
 * helpers that store straight into the fields, so values read before an error stay and the rest
 * keep what they held. Write mirrors the readers element by element: it has to set the attributes
 * they demand, because a missing mandatory one ends reading.
 */
#include "core/OptionsClient.h"

#include "core/Guarded.h"
#include "core/Models.h"

#include <QDomNodeList>

#include <algorithm>
#include <limits>

namespace {

// Bounds for IntAttr, which works in qint64. A number outside the 32-bit range, such as
// 2147483648, throws there, so the casts to qint32 in the readers do not change a value.
constexpr qint64 kIntMin = std::numeric_limits<qint32>::min();
constexpr qint64 kIntMax = std::numeric_limits<qint32>::max();

// The starting layout of the four panelled windows. TOptionsWindows is filled by position as Left,
// Top, Height, Width, State, so this is 768 high and 1024 wide at 0,0. All four get the bottom
// height 40, but only frmMain's is written and read.
TOptionsForm DefaultForm() {
  TOptionsForm form;
  form.Windows = TOptionsWindows{0, 0, 768, 1024, 0};
  form.LeftPanel.Width = 350;
  form.BottomPanel.Height = 40;
  return form;
}

} // namespace

// The base gets the log first so that Logs() can serve SetDefault. The call is made here because a
// virtual call from the TOptions constructor could not reach this class's SetDefault; without it
// the ping interval would be 0 and the map addresses empty.
TClientOptions::TClientOptions(TLogs *logs) : TOptions(logs) { SetDefault(); }

TClientOptions::~TClientOptions() = default;

// The field has no reference accessor, so callers have to come through here, as Read does. 500 or
// a negative number becomes 1000, and 60000 stays as it is.
void TClientOptions::SetPingsInterval(qint32 interval) {
  FPingsInterval = std::max(interval, kMinPingsInterval);
}

// Builds a fresh copy on each call. SetDefault assigns it and Write compares against it, so
// changing a default here also changes which settings count as unchanged.
TOptionsMap TClientOptions::DefaultMap() {
  TOptionsMap m;
  // {z}, {x} and {y} are the usual zoom, column and row places of a tile address.
  m.TileUrl = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
  m.TileAttribution = QStringLiteral("&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a>");
  m.GeocoderUrl = QStringLiteral("https://nominatim.openstreetmap.org/search");
  m.HomeCity = QStringLiteral("Уфа");
  // Has to stay within 1 to 19, the range ReadMap accepts, since Write saves it as soon as any map
  // setting differs.
  m.HomeScale = 8;
  m.ExcludedSettlements = {QStringLiteral("*Unknown*"), QStringLiteral("г. Октябрьский"),
                           QStringLiteral("г. Благовещенск")};
  return m;
}

bool TClientOptions::SetDefault() {
  // A failure in the base leaves this class's fields as they were.
  if (!TOptions::SetDefault())
    return false;
  return guarded(this, Logs(), [&] {
    FForms.frmMain = DefaultForm();
    FForms.frmGeneralReport = DefaultForm();
    FForms.frmAnalysis = DefaultForm();
    FForms.frmMassPrinting = DefaultForm();
    FForms.frmAssay = TOptionsFormWindow();
    FForms.frmMessages = TOptionsFormWindow{TOptionsWindows{0, 0, 420, 760, 0}};
    FPingsInterval = kDefaultPingsInterval;
    FMap = DefaultMap();
    // Filled by position, one value per flag in the order of declaration. A flag added to the
    // struct without another value here would start as false.
    FTerminalFilter = TOptionsTerminalFilter{true, true, true, true, true, true, true, true, true};
    // SetDefault can run more than once on the same object; without clearing, each run would
    // append the print groups again.
    FPrint.clear();
    // One row per print group of the model table.
    for (const TDevicesGroup &group : PrintGroups()) {
      TOprtionsPrintForDevice device;
      device.DeviceType = group.ID;
      device.DeviceName = group.Name;
      device.OptionsPrint.CountOfCopy = 1;
      device.OptionsPrint.Zoom = 95;
      // An existing entry keeps this 1 after ReadPrint when its element in the file has no
      // Orientation.
      device.OptionsPrint.Orientation = 1;
      device.OptionsPrint.Margins = TOptionsMargins{1, 1, 1, 1};
      FPrint.append(device);
    }
    return true;
  });
}

// ---- reading ---------------------------------------------------------------

void TClientOptions::ReadForms(const QDomElement &forms) {
  // Matches each tag to a window and points windows, and for the panelled ones also form, at its
  // fields, so the code below serves both kinds and stores directly into FForms. Unknown tags are
  // skipped, and a repeated tag overwrites the earlier one.
  for (QDomElement e = forms.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    const QString name = e.tagName();
    TOptionsWindows *windows = nullptr;
    TOptionsForm *form = nullptr;
    bool sized = false;
    if (name == QLatin1String("frmMain"))
      form = &FForms.frmMain;
    else if (name == QLatin1String("frmGeneralReport"))
      form = &FForms.frmGeneralReport;
    else if (name == QLatin1String("frmAnalysis"))
      form = &FForms.frmAnalysis;
    else if (name == QLatin1String("frmMassPrinting"))
      form = &FForms.frmMassPrinting;
    else if (name == QLatin1String("frmAssay"))
      windows = &FForms.frmAssay.Windows;
    else if (name == QLatin1String("frmMessages"))
      windows = &FForms.frmMessages.Windows;
    else
      continue;
    if (form)
      windows = &form->Windows;
    // True for the four forms and frmMessages, false for frmAssay. Asking for the assay window's
    // Height would throw, as Write does not put one in the file.
    sized = form || windows == &FForms.frmMessages.Windows;
    // Mandatory, and bounded to the whole quint8 range so that the cast keeps the value. A missing
    // State throws before the child elements are looked at, leaving this window's place as it was.
    windows->State = static_cast<quint8>(IntAttr(e, QStringLiteral("State"), 0, 255));
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
      if (c.tagName() == QLatin1String("Windows")) {
        windows->Left = static_cast<qint32>(IntAttr(c, QStringLiteral("Left"), kIntMin, kIntMax));
        windows->Top = static_cast<qint32>(IntAttr(c, QStringLiteral("Top"), kIntMin, kIntMax));
        if (sized) { // the assay window keeps only its place
          windows->Height = static_cast<qint32>(IntAttr(c, QStringLiteral("Height"), kIntMin, kIntMax));
          windows->Width = static_cast<qint32>(IntAttr(c, QStringLiteral("Width"), kIntMin, kIntMax));
        }
      } else if (form && c.tagName() == QLatin1String("LeftPanel")) {
        form->LeftPanel.Width = static_cast<qint32>(IntAttr(c, QStringLiteral("Width"), kIntMin, kIntMax));
      } else if (form == &FForms.frmMain && c.tagName() == QLatin1String("BottomPanel")) {
        // Matches WriteForm, which gets bottomPanel as true for frmMain alone.
        form->BottomPanel.Height =
            static_cast<qint32>(IntAttr(c, QStringLiteral("Height"), kIntMin, kIntMax));
      }
    }
  }
}

// Fills FPrint by position: child i of Devices goes to entry i, whatever its Name or Type, and the
// list takes the length of the element. With 5 default entries and 3 Items in the file, entries 0
// to 2 are overwritten and the last 2 dropped; with 7 Items, 2 entries are added. Without a
// Devices element the list stays whole.
void TClientOptions::ReadPrint(const QDomElement &print) {
  for (QDomElement devices = print.firstChildElement(); !devices.isNull();
       devices = devices.nextSiblingElement()) {
    if (devices.tagName() != QLatin1String("Devices"))
      continue;
    const QDomNodeList children = devices.childNodes();
    const int count = children.count();
    // Entries that remain keep their values; new ones start zeroed.
    FPrint.resize(count);
    for (int i = 0; i < count; ++i) {
      const QDomElement item = children.at(i).toElement();
      if (item.isNull() || item.tagName() != QLatin1String("Items"))
        continue;
      // A reference into the list; it stays valid because the next resize comes only with another
      // Devices element.
      TOprtionsPrintForDevice &device = FPrint[i];
      device.DeviceName = Attr(item, QStringLiteral("Name"));
      device.DeviceType = static_cast<quint8>(IntAttr(item, QStringLiteral("Type"), 0, 255));
      TOptionsPrint &options = device.OptionsPrint;
      for (QDomElement c = item.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("Printer")) {
          options.PrinterName = Attr(c, QStringLiteral("Name"));
        } else if (c.tagName() == QLatin1String("Options")) {
          options.CountOfCopy = static_cast<qint32>(IntAttr(c, QStringLiteral("Copy"), kIntMin, kIntMax));
          options.Zoom = static_cast<qint32>(IntAttr(c, QStringLiteral("Zoom"), kIntMin, kIntMax));
          // The entry keeps what it had when the attribute is missing: 1 from SetDefault for an
          // entry that was there, 0 for one added by the resize.
          if (HasAttr(c, QStringLiteral("Orientation")))
            options.Orientation =
                static_cast<qint32>(IntAttr(c, QStringLiteral("Orientation"), kIntMin, kIntMax));
        } else if (c.tagName() == QLatin1String("Margins")) {
          // All four sides are mandatory once Margins is there, and each is stored as it is read:
          // a missing Bottom throws after Top and Left have been replaced.
          options.Margins.Top = static_cast<qint32>(IntAttr(c, QStringLiteral("Top"), kIntMin, kIntMax));
          options.Margins.Left = static_cast<qint32>(IntAttr(c, QStringLiteral("Left"), kIntMin, kIntMax));
          options.Margins.Bottom =
              static_cast<qint32>(IntAttr(c, QStringLiteral("Bottom"), kIntMin, kIntMax));
          options.Margins.Right = static_cast<qint32>(IntAttr(c, QStringLiteral("Right"), kIntMin, kIntMax));
        }
      }
    }
  }
}

void TClientOptions::ReadTerminalFilter(const QDomElement &filter) {
  for (QDomElement o = filter.firstChildElement(); !o.isNull(); o = o.nextSiblingElement()) {
    if (o.tagName() != QLatin1String("Options"))
      continue;
    TOptionsTerminalFilter &f = FTerminalFilter;
    // The flags are stored one by one. If ByDeviceSerial is missing, those above it already hold
    // the file's values, while it and the ones below keep their earlier values.
    f.BySerial = BoolAttr(o, QStringLiteral("BySerial"));
    f.ByAddress = BoolAttr(o, QStringLiteral("ByAddress"));
    f.ByObjectName = BoolAttr(o, QStringLiteral("ByObjectName"));
    f.ByObjectType = BoolAttr(o, QStringLiteral("ByObjectType"));
    // Files written before this flag existed lack it.
    if (HasAttr(o, QStringLiteral("ByObjectServiceProvider")))
      f.ByObjectServiceProvider = BoolAttr(o, QStringLiteral("ByObjectServiceProvider"));
    f.ByDeviceSerial = BoolAttr(o, QStringLiteral("ByDeviceSerial"));
    f.ByDeviceType = BoolAttr(o, QStringLiteral("ByDeviceType"));
    f.ByDeviceGroup = BoolAttr(o, QStringLiteral("ByDeviceGroup"));
    f.ByOperatorName = BoolAttr(o, QStringLiteral("ByOperatorName"));
  }
}

// Absent attributes keep their defaults; the settlements are separated by ";".
void TClientOptions::ReadMap(const QDomElement &map) {
  // The check comes first because Attr throws on a missing attribute. One that is present but
  // empty still replaces the value with empty text.
  const auto text = [&](const char *name, QString &value) {
    if (HasAttr(map, QString::fromLatin1(name)))
      value = Attr(map, QString::fromLatin1(name));
  };
  text("TileUrl", FMap.TileUrl);
  text("TileAttribution", FMap.TileAttribution);
  text("GeocoderUrl", FMap.GeocoderUrl);
  text("HomeCity", FMap.HomeCity);
  // A missing HomeScale is accepted, but 0 or 20 throws. By then the four texts above are stored,
  // and the settlements are left unread.
  if (HasAttr(map, QStringLiteral("HomeScale")))
    FMap.HomeScale = static_cast<qint32>(IntAttr(map, QStringLiteral("HomeScale"), 1, 19));
  if (HasAttr(map, QStringLiteral("ExcludedSettlements"))) {
    // Cleared only when the attribute exists, so an empty attribute means no exclusions while an
    // absent one keeps the current list. "A; ;B" gives A and B, since entries are trimmed and
    // blank ones dropped.
    FMap.ExcludedSettlements.clear();
    for (const QString &s : Attr(map, QStringLiteral("ExcludedSettlements")).split(QLatin1Char(';')))
      if (!s.trimmed().isEmpty())
        FMap.ExcludedSettlements << s.trimmed();
  }
}

bool TClientOptions::Read(const QDomElement &root) {
  if (!TOptions::Read(root))
    return false;
  return guarded(this, Logs(), [&] {
    // Elements are handled in file order, and other tags, such as those of the base class, are
    // passed over. An exception ends the loop: after a bad number in Print, the Map and
    // TerminalFilter that Write puts behind it are not read and keep their values.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
      if (e.tagName() == QLatin1String("Forms")) {
        ReadForms(e);
      } else if (e.tagName() == QLatin1String("Core")) {
        // Without a Ping element the interval stays unchanged. An Interval of 200 passes IntAttr
        // and is then raised to 1000 by the setter.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
          if (c.tagName() == QLatin1String("Ping"))
            SetPingsInterval(static_cast<qint32>(IntAttr(c, QStringLiteral("Interval"), kIntMin, kIntMax)));
      } else if (e.tagName() == QLatin1String("Print")) {
        ReadPrint(e);
      } else if (e.tagName() == QLatin1String("TerminalFilter")) {
        ReadTerminalFilter(e);
      } else if (e.tagName() == QLatin1String("Map")) {
        ReadMap(e);
      }
    }
    return true;
  });
}

// ---- writing ---------------------------------------------------------------

void TClientOptions::WriteForm(QDomElement &forms, const QString &name, const TOptionsForm &form,
                               bool bottomPanel) {
  // Writes one panelled window in the shape ReadForms expects. QDomElement is a handle to a shared
  // node, so setting attributes through these local variables changes the tree itself.
  QDomElement element = AddElement(forms, name);
  SetInt(element, QStringLiteral("State"), form.Windows.State);
  QDomElement windows = AddElement(element, QStringLiteral("Windows"));
  SetInt(windows, QStringLiteral("Left"), form.Windows.Left);
  SetInt(windows, QStringLiteral("Top"), form.Windows.Top);
  SetInt(windows, QStringLiteral("Height"), form.Windows.Height);
  SetInt(windows, QStringLiteral("Width"), form.Windows.Width);
  QDomElement left = AddElement(element, QStringLiteral("LeftPanel"));
  SetInt(left, QStringLiteral("Width"), form.LeftPanel.Width);
  if (bottomPanel) {
    QDomElement bottom = AddElement(element, QStringLiteral("BottomPanel"));
    SetInt(bottom, QStringLiteral("Height"), form.BottomPanel.Height);
  }
}

bool TClientOptions::Write(QDomElement &root) {
  if (!TOptions::Write(root))
    return false;
  return guarded(this, Logs(), [&] {
    QDomElement forms = AddElement(root, QStringLiteral("Forms"));
    WriteForm(forms, QStringLiteral("frmMain"), FForms.frmMain, true);
    WriteForm(forms, QStringLiteral("frmGeneralReport"), FForms.frmGeneralReport, false);
    WriteForm(forms, QStringLiteral("frmAnalysis"), FForms.frmAnalysis, false);
    WriteForm(forms, QStringLiteral("frmMassPrinting"), FForms.frmMassPrinting, false);
    // Written apart from WriteForm because it has no panels. Height and Width are left out, and
    // ReadForms does not ask for them here.
    QDomElement assay = AddElement(forms, QStringLiteral("frmAssay"));
    SetInt(assay, QStringLiteral("State"), FForms.frmAssay.Windows.State);
    QDomElement assayWindows = AddElement(assay, QStringLiteral("Windows"));
    SetInt(assayWindows, QStringLiteral("Left"), FForms.frmAssay.Windows.Left);
    SetInt(assayWindows, QStringLiteral("Top"), FForms.frmAssay.Windows.Top);
    // Also without panels, but with its size, which ReadForms demands for this window.
    QDomElement messages = AddElement(forms, QStringLiteral("frmMessages"));
    SetInt(messages, QStringLiteral("State"), FForms.frmMessages.Windows.State);
    QDomElement messagesWindows = AddElement(messages, QStringLiteral("Windows"));
    SetInt(messagesWindows, QStringLiteral("Left"), FForms.frmMessages.Windows.Left);
    SetInt(messagesWindows, QStringLiteral("Top"), FForms.frmMessages.Windows.Top);
    SetInt(messagesWindows, QStringLiteral("Height"), FForms.frmMessages.Windows.Height);
    SetInt(messagesWindows, QStringLiteral("Width"), FForms.frmMessages.Windows.Width);

    QDomElement core = AddElement(root, QStringLiteral("Core"));
    QDomElement ping = AddElement(core, QStringLiteral("Ping"));
    SetInt(ping, QStringLiteral("Interval"), FPingsInterval);

    QDomElement print = AddElement(root, QStringLiteral("Print"));
    QDomElement devices = AddElement(print, QStringLiteral("Devices"));
    // The order of the list has to be kept in the file, since ReadPrint finds the entries again by
    // position.
    for (const TOprtionsPrintForDevice &device : FPrint) {
      QDomElement item = AddElement(devices, QStringLiteral("Items"));
      SetAttr(item, QStringLiteral("Name"), device.DeviceName);
      SetInt(item, QStringLiteral("Type"), device.DeviceType);
      QDomElement printer = AddElement(item, QStringLiteral("Printer"));
      // Written even when the name is empty, because ReadPrint throws on a Printer element without
      // Name.
      SetAttr(printer, QStringLiteral("Name"), device.OptionsPrint.PrinterName);
      QDomElement options = AddElement(item, QStringLiteral("Options"));
      SetInt(options, QStringLiteral("Copy"), device.OptionsPrint.CountOfCopy);
      SetInt(options, QStringLiteral("Zoom"), device.OptionsPrint.Zoom);
      SetInt(options, QStringLiteral("Orientation"), device.OptionsPrint.Orientation);
      QDomElement margins = AddElement(item, QStringLiteral("Margins"));
      const TOptionsMargins &m = device.OptionsPrint.Margins;
      SetInt(margins, QStringLiteral("Top"), m.Top);
      SetInt(margins, QStringLiteral("Left"), m.Left);
      SetInt(margins, QStringLiteral("Bottom"), m.Bottom);
      SetInt(margins, QStringLiteral("Right"), m.Right);
    }

    // The map's element appears once a setting differs from its default.
    if (FMap != DefaultMap()) {
      // All six settings are saved together, even if only HomeScale went from 8 to 10. Without the
      // element ReadMap is not called, and the values from SetDefault remain.
      QDomElement map = AddElement(root, QStringLiteral("Map"));
      SetAttr(map, QStringLiteral("TileUrl"), FMap.TileUrl);
      SetAttr(map, QStringLiteral("TileAttribution"), FMap.TileAttribution);
      SetAttr(map, QStringLiteral("GeocoderUrl"), FMap.GeocoderUrl);
      SetAttr(map, QStringLiteral("HomeCity"), FMap.HomeCity);
      SetInt(map, QStringLiteral("HomeScale"), FMap.HomeScale);
      // The inverse of the split in ReadMap: A and B become "A;B". An empty list becomes an empty
      // attribute, which reads back as empty and not as the defaults.
      SetAttr(map, QStringLiteral("ExcludedSettlements"), FMap.ExcludedSettlements.join(QLatin1Char(';')));
    }

    QDomElement filter = AddElement(root, QStringLiteral("TerminalFilter"));
    QDomElement options = AddElement(filter, QStringLiteral("Options"));
    const TOptionsTerminalFilter &f = FTerminalFilter;
    // These names have to match the ones in ReadTerminalFilter, which throws if any flag but
    // ByObjectServiceProvider is missing.
    SetBool(options, QStringLiteral("BySerial"), f.BySerial);
    SetBool(options, QStringLiteral("ByAddress"), f.ByAddress);
    SetBool(options, QStringLiteral("ByObjectName"), f.ByObjectName);
    SetBool(options, QStringLiteral("ByObjectType"), f.ByObjectType);
    SetBool(options, QStringLiteral("ByObjectServiceProvider"), f.ByObjectServiceProvider);
    SetBool(options, QStringLiteral("ByDeviceSerial"), f.ByDeviceSerial);
    SetBool(options, QStringLiteral("ByDeviceType"), f.ByDeviceType);
    SetBool(options, QStringLiteral("ByDeviceGroup"), f.ByDeviceGroup);
    SetBool(options, QStringLiteral("ByOperatorName"), f.ByOperatorName);
    return true;
  });
}
