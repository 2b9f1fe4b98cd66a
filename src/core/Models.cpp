/*
 * Holds one row of facts per meter model and answers questions about a type code from it. Table()
 * builds the rows and their index by code on first use; ModelOf reads that index, and
 * SystemCaption and FindPrintGroup go through ModelOf. The print groups are filled from the same
 * rows, so a model joins a group by its PrintGroup alone. Both tables stay unchanged after they
 * are built, which keeps the returned references and pointers valid. OperatorColumnName works
 * apart from them, with its own dictionaries of field names.
 */
#include "core/Models.h"

#include <QHash>
#include <QList>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// System captions in the chooser, the record and the hint.
constexpr std::array kUserKind{scNameUserKind, scNameUserKind, scNameUserKind};
// The entries answer to sccChooser, sccRecord and sccHint in that order, and their number must
// match kSystemCaptionContexts for the array to fit TModel::Captions.
constexpr std::array kKind{scNameKind, scNameKind, scNameKind};

// The meter parameters window's rows of the families that have one.
std::vector<TParamRow> Vkt7ParamRows() {
  // Every row reads the first parameter set; the pairs differ by field, not by set as in the TEM
  // and Aswega rows.
  return {
      {u"G под min"_s, 0, &TReportParam::GpodMin}, {u"G под max"_s, 0, &TReportParam::GpodMax},
      {u"G обр min"_s, 0, &TReportParam::GobrMin}, {u"G обр max"_s, 0, &TReportParam::GobrMax},
      {u"G3 min"_s, 0, &TReportParam::G3Min},      {u"G3 max"_s, 0, &TReportParam::G3Max},
      {u"ФТ"_s, 0, &TReportParam::Ft},             {u"Тхв"_s, 0, &TReportParam::Txb},
      {u"Т3"_s, 0, &TReportParam::T3},             {u"Схема подключения"_s, 0, &TReportParam::ShcemeConnection},
  };
}

std::vector<TParamRow> TemParamRows() {
  // The same field appears twice and Set tells the two apart: "F max 1" is Fmax of the first set,
  // "F max 2" is Fmax of the second.
  return {
      {u"ДУ 1"_s, 0, &TReportParam::DU},    {u"ДУ 2"_s, 1, &TReportParam::DU},
      {u"F max 1"_s, 0, &TReportParam::Fmax}, {u"F max 2"_s, 1, &TReportParam::Fmax},
      {u"G min 1"_s, 0, &TReportParam::Gmin}, {u"G max 1 "_s, 0, &TReportParam::Gmax}, // the blank is the model's own
      {u"G min 2"_s, 1, &TReportParam::Gmin}, {u"G max 2"_s, 1, &TReportParam::Gmax},
      {u"Kv 1"_s, 0, &TReportParam::Kv},      {u"Kv 2"_s, 1, &TReportParam::Kv},
  };
}

std::vector<TParamRow> AswegaParamRows() {
  // These rows go to the models that set ParamsEditable, so a field added here also becomes one
  // the operator may change.
  return {
      {u"ДУ1"_s, 0, &TReportParam::DU},       {u"ДУ2"_s, 1, &TReportParam::DU},
      {u"G1 наим"_s, 0, &TReportParam::Gmin}, {u"G1 наиб"_s, 0, &TReportParam::Gmax},
      {u"G2 наим"_s, 1, &TReportParam::Gmin}, {u"G2 наиб"_s, 1, &TReportParam::Gmax},
  };
}

std::vector<TParamRow> Vzljot034ParamRows() {
  // Used by code 9 alone; the other models of the Vzljot family have no parameter rows.
  return {
      {u"Режим работы"_s, 0, &TReportParam::WorkMode},
      {u"Расчетная формула"_s, 0, &TReportParam::CalculationFormula},
      {u"Температура холодной воды"_s, 0, &TReportParam::ColdWaterTemp},
  };
}

// One row per model; the fields left out keep TModel's defaults.
std::vector<TModel> MakeModels() {
  // The rows below use designated initializers, which must follow the order in which TModel
  // declares its fields; a new field has to be placed accordingly in each row that names it.
  const auto heat = dvgHeatMeter, electric = dvgElectricMeter, pulse = dvgPulseMeter;
  const QString kHeatInput = u"Выбор теплового ввода:"_s;
  const QString kSystem = u"Выбор системы:"_s;
  const QString kSource = u"Источник показаний:"_s;
  const QString kHeatSystem = u"Теплосистема: "_s; // the blank is part of it
  const QString kFinalArchive = u"Итоговый архив"_s;
  // Template folders keep the names the templates are known by.
  const QString kTemTemplates = u"TEMPribor"_s, kAswegaTemplates = u"aswega"_s, kLogikaTemplates = u"logika"_s,
                kVzljotTemplates = u"Vzljot"_s;
  // Each list is built once and copied into the rows that use it, so the models share the content
  // but not the storage.
  const auto tem = TemParamRows(), aswega = AswegaParamRows();
  // Keep the rows in code order, as Models() hands them out this way. Codes must differ: with a
  // repeated one the index would keep the later row, while the print groups would list both. A
  // code left out, such as 19 or 20, gets the shared unknown row. Rows without PrintGroup, such as
  // 10, 18 and 21, keep -1 and belong to no print group. Code 4 sets LastDataWord to an empty
  // string on purpose of the table, since leaving it out would give the default word.
  return {
      {.Code = 1, .Name = u"ВКТ-7"_s, .Family = u"Teplocom"_s, .Group = heat, .PrintGroup = 1,
       .ChooserLabel = kHeatInput, .ColumnChoice = true, .ReportFromMidnight = true, .LastDataWord = kFinalArchive,
       .LastDataPeriod = ldpReport, .SystemsCommand = true, .TemplateFolder = u"Teplocom"_s,
       .ParamRows = Vkt7ParamRows()},
      {.Code = 2, .Name = u"ТЭМ-104"_s, .Family = u"Tem"_s, .Group = heat, .PrintGroup = 3, .ChooserLabel = kSystem,
       .Captions = kUserKind, .PrintNeedsLastData = true, .SystemsCommand = true, .TemplateFolder = kTemTemplates,
       .ParamRows = tem},
      {.Code = 3, .Name = u"ТЭМ-106"_s, .Family = u"Tem"_s, .Group = heat, .PrintGroup = 3, .ChooserLabel = kSystem,
       .Captions = kUserKind, .PrintNeedsLastData = true, .SystemsCommand = true, .TemplateFolder = kTemTemplates,
       .ParamRows = tem},
      {.Code = 4, .Name = u"ИМ2300"_s, .Family = u"Im2300"_s, .Group = heat, .PrintGroup = 7,
       .ChooserLabel = kHeatInput, .ColumnChoice = true, .LastDataWord = QString(), .SystemsCommand = true},
      {.Code = 5, .Name = u"Меркурий"_s, .Family = u"Mercury"_s, .Group = electric, .PrintGroup = 8,
       .ChooserLabel = kSource, .ColumnChoice = true, .MissingMarker = kMissingMarkerElectric,
       .TemplateFolder = u"incotex"_s},
      {.Code = 6, .Name = u"Aswega 94/1"_s, .Family = u"Aswega"_s, .Group = heat, .PrintGroup = 4,
       .ChooserLabel = kSystem, .TemplateFolder = kAswegaTemplates, .ParamRows = aswega, .ParamsEditable = true},
      {.Code = 7, .Name = u"СПТ941"_s, .Family = u"Logika"_s, .Group = heat, .PrintGroup = 6, .ChooserLabel = kSource,
       .Captions = kKind, .TemplateFolder = kLogikaTemplates},
      {.Code = 8, .Name = u"СПТ941.10"_s, .Family = u"Logika"_s, .Group = heat, .PrintGroup = 6,
       .ChooserLabel = kSource, .Captions = kKind, .TemplateFolder = kLogikaTemplates},
      {.Code = 9, .Name = u"Взлет ТСРВ-034"_s, .Family = u"Vzljot"_s, .Group = heat, .PrintGroup = 5,
       .ChooserLabel = kHeatSystem, .TemplateFolder = kVzljotTemplates, .ParamRows = Vzljot034ParamRows()},
      {.Code = 10, .Name = u"Взлет ТСРВ-026"_s, .Family = u"Vzljot"_s, .Group = heat, .ChooserLabel = kHeatSystem,
       .Decoded = false, .TemplateFolder = kVzljotTemplates},
      {.Code = 11, .Name = u"Энергомера CE-301"_s, .Family = u"Ce301"_s, .Group = electric, .PrintGroup = 9,
       .ChooserLabel = kSource, .ColumnChoice = true, .MissingMarker = kMissingMarkerElectric},
      {.Code = 12, .Name = u"Аксион СР-01.16"_s, .Family = u"Axion"_s, .Group = pulse, .PrintGroup = 10,
       .ChooserLabel = kSystem},
      {.Code = 13, .Name = u"Термотроник ТВ7"_s, .Family = u"Termotronic"_s, .Group = heat, .PrintGroup = 2,
       .ChooserLabel = kHeatInput, .ColumnChoice = true, .LastDataWord = kFinalArchive,
       .LastDataPeriod = ldpFromDayBefore, .TemplateFolder = u"Termotronic"_s},
      {.Code = 14, .Name = u"Aswega 94/2"_s, .Family = u"Aswega"_s, .Group = heat, .PrintGroup = 4,
       .ChooserLabel = kSystem, .TemplateFolder = kAswegaTemplates, .ParamRows = aswega, .ParamsEditable = true},
      {.Code = 15, .Name = u"Aswega 94/2M"_s, .Family = u"Aswega"_s, .Group = heat, .PrintGroup = 4,
       .ChooserLabel = kSystem, .TemplateFolder = kAswegaTemplates, .ParamRows = aswega, .ParamsEditable = true},
      {.Code = 16, .Name = u"Aswega 94/2M"_s, .Family = u"Aswega"_s, .Group = heat, .PrintGroup = 4,
       .ChooserLabel = kSystem, .TemplateFolder = kAswegaTemplates, .ParamRows = aswega, .ParamsEditable = true},
      {.Code = 17, .Name = u"Взлет ТСРВ-024"_s, .Family = u"Vzljot"_s, .Group = heat, .PrintGroup = 5,
       .ChooserLabel = kHeatSystem, .ReportFromMidnight = true, .LastDataPeriod = ldpFromDayBefore,
       .TemplateFolder = kVzljotTemplates},
      {.Code = 18, .Name = u"СПТ943"_s, .Family = u"Logika"_s, .Group = heat, .ChooserLabel = kSource,
       .Captions = kKind, .TemplateFolder = kLogikaTemplates},
      // A name and nothing else: no decoder, no chooser, no print group.
      {.Code = 21, .Name = u"ВКТ-9"_s, .Family = u"Teplocom"_s, .Group = heat, .Decoded = false},
      {.Code = 22, .Name = u"Взлет ТСРВ-042"_s, .Family = u"Vzljot"_s, .Group = heat, .PrintGroup = 5,
       .ChooserLabel = kHeatSystem, .Captions = {scNameKind, scNameKind, scName}, .TemplateFolder = kVzljotTemplates},
      {.Code = 23, .Name = u"Пульсар 10"_s, .Family = u"Pulsar"_s, .Group = pulse, .PrintGroup = 10,
       .ChooserLabel = kSystem},
      {.Code = 24, .Name = u"ТЭМ-104М"_s, .Family = u"Tem"_s, .Group = heat, .PrintGroup = 3, .ChooserLabel = kSystem,
       .Captions = {scNameUserKind, scName, scName}, .TemplateFolder = kTemTemplates, .ParamRows = tem},
      {.Code = 25, .Name = u"ТЭМ-104"_s, .Family = u"Tesmart"_s, .Group = heat, .PrintGroup = 3,
       .ChooserLabel = kSystem, .Captions = {scNameUserKind, scName, scName}, .TemplateFolder = kTemTemplates,
       .ParamRows = tem},
      {.Code = kSummaryModel, .Name = u"Сводный отчет"_s, .Family = u"General"_s, .PrintGroup = 11,
       .ChooserLabel = kSystem, .TemplateFolder = u"general"_s},
  };
}

// The code 0 row: a meter whose model is not set.
TModel MakeNoModel() { return {.PrintGroup = 0, .Captions = {scEmpty, scEmpty, scName}}; }

// ByCode points into Rows and at the two single rows of the same object. Rows must therefore not
// grow after the constructor, and a copied table would still point into the one it was copied
// from.
struct TTable {
  std::vector<TModel> Rows = MakeModels();
  TModel NoModel = MakeNoModel();
  TModel Unknown;
  std::array<const TModel *, 256> ByCode{};

  TTable() {
    // Filling the index with the unknown row first leaves no null entry, so ModelOf can
    // dereference without a test. The real rows then replace their own places; Code is a quint8,
    // so even kSummaryModel, 255, falls inside the 256 entries.
    ByCode.fill(&Unknown);
    ByCode[0] = &NoModel;
    for (const TModel &m : Rows)
      ByCode[m.Code] = &m;
  }
};

const TTable &Table() {
  // A local static is built on the first call, once even when threads race for it, and does not
  // depend on the order in which other globals are initialized.
  static const TTable table;
  return table;
}

std::vector<TDevicesGroup> MakePrintGroups() {
  // The ID of each group must equal its position, because both the filling below and
  // FindPrintGroup use PrintGroup as an index. A new group goes at the end with the next number;
  // one inserted in the middle would shift the models of all the groups after it.
  std::vector<TDevicesGroup> out = {
      {0, u"По умолчанию"_s, {}},
      {1, u"Теплоком ВКТ-7"_s, {}},
      {2, u"Термотроник ТВ7"_s, {}},
      {3, u"ТЭМ-104, ТЭМ-104М, ТЭМ-106"_s, {}},
      {4, u"Aswega 94, 94/2, 94/2M"_s, {}},
      {5, u"Взлет ТСРВ-024, ТСРВ-034, ТСРВ-042"_s, {}},
      {6, u"Логика СПТ 941, СПТ 941.10"_s, {}},
      {7, u"Маяк ИМ2300"_s, {}},
      {8, u"Меркурий 230"_s, {}},
      {9, u"Энергомера CE-301"_s, {}},
      {10, u"Axion SR-01.16, Пульсар 10"_s, {}},
      {11, u"Сводный отчет"_s, {}},
  };
  // Models with -1, or with a number past the last group, are left out. Group 3, for example,
  // collects the codes 2, 3, 24 and 25, in the order of the rows.
  const auto add = [&out](const TModel &m) {
    if (m.PrintGroup >= 0 && m.PrintGroup < static_cast<int>(out.size()))
      out[static_cast<size_t>(m.PrintGroup)].DeviceTypes.push_back(m.Code);
  };
  // Code 0 is not among Rows, so it has to be added by itself; it becomes the member of group 0.
  add(Table().NoModel);
  for (const TModel &m : Table().Rows)
    add(m);
  return out;
}

} // namespace

const TModel &ModelOf(int code) {
  const TTable &t = Table();
  // The range is tested before the cast, as a negative code would turn into a huge index. Both -1
  // and 256 give the unknown row.
  return code >= 0 && code < 256 ? *t.ByCode[static_cast<size_t>(code)] : t.Unknown;
}

const std::vector<TModel> &Models() { return Table().Rows; }

QString SystemCaption(const TDeviceSystem &system, int code, TSystemCaptionContext context) {
  // The rule depends on the model and the place together. For code 24 the chooser shows the name
  // with the kind in brackets, while the record and the hint show the name alone.
  switch (ModelOf(code).Caption(context)) {
  case scEmpty: return QString();
  case scName: return system.Name;
  case scNameUserKind:
    // The operator's own type wins; if it is empty, the system's _Type fills the brackets. A
    // system named A with _Type B and no UserType reads "A (B)".
    return system.Name + QStringLiteral(" (") + (system.UserType.isEmpty() ? system._Type : system.UserType) +
           QLatin1Char(')');
  case scNameKind: return system.Name + QStringLiteral(" (") + system._Type + QLatin1Char(')');
  }
  // Reached only if the caption holds a value outside the enumerators; the plain name is the
  // fallback.
  return system.Name;
}

const std::vector<TDevicesGroup> &PrintGroups() {
  // Built on the first call, which also builds the model table if nothing has asked for it yet.
  // FindPrintGroup returns pointers into this vector, so it must stay constant.
  static const std::vector<TDevicesGroup> groups = MakePrintGroups();
  return groups;
}

const TDevicesGroup *FindPrintGroup(int code) {
  const int id = ModelOf(code).PrintGroup;
  const auto &groups = PrintGroups();
  // Code 0 finds group 0, whereas an unknown code carries -1 and gives nullptr, so callers have to
  // check the result.
  return id >= 0 && id < static_cast<int>(groups.size()) ? &groups[static_cast<size_t>(id)] : nullptr;
}

QString OperatorColumnName(const QString &name) {
  // The field names some heat calculators send instead of a caption; a
  // trailing number is the sensor's or the input's.
  static const QHash<QString, QString> names = {
      {u"StateWord"_s, u"Слово состояния"_s},      {u"WorkTimeOT"_s, u"Наработка ОТ"_s},
      {u"WorkTimeGV"_s, u"Наработка ГВ"_s},        {u"WorkStatusTS"_s, u"Состояние ТС"_s},
      {u"SensorFailureFlags"_s, u"Отказы датчиков"_s}, {u"HSFlags"_s, u"Флаги НС"_s},
      {u"ControlData"_s, u"Контроль"_s},           {u"TotalOperatingTime"_s, u"Наработка"_s},
      {u"CompleteDownTime"_s, u"Время простоя"_s},
  };
  static const QList<std::pair<QString, QString>> numbered = {
      {u"PowerFlagPR"_s, u"Питание ПР"_s},
      {u"MeanT"_s, u"Tср.взв."_s},
  };
  // Whole names are looked up before the numbered prefixes, and an exact match ends the search.
  const auto it = names.constFind(name);
  if (it != names.cend())
    return *it;
  for (const auto &[prefix, russian] : numbered) {
    // A prefix without anything after it is skipped: the digit test below would pass on an empty
    // remainder and translate a name that carries no number.
    if (!name.startsWith(prefix) || name.size() == prefix.size())
      continue;
    const QString number = name.mid(prefix.size());
    bool digits = true;
    // The whole remainder has to be digits. "MeanT1" becomes "Tср.взв.1", while "MeanT1x" is
    // returned unchanged.
    for (QChar c : number)
      digits = digits && c.isDigit();
    if (digits)
      return russian + number;
  }
  return name;
}

QString OperatorColumnName(const TDevice *device, const QString &name) {
  // The operator's channel name is used as typed, trimmed and without translation, and the first
  // matching channel wins. A channel with a blank name is passed over, so its column falls through
  // to the general names, as do all columns when `device` is null.
  if (device)
    for (const TPulseChannel &channel : device->PulseChannels)
      if (!channel.Name.trimmed().isEmpty() && channel.ChannelName == name)
        return channel.Name.trimmed();
  return OperatorColumnName(name);
}
