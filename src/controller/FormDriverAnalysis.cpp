/*
 * Turns a chosen meter, one of its systems and a period into an hourly chart or analysis.
 * SelectDevice comes first: it remembers the meter and the systems that Show later picks by index.
 * Show checks its input in order, passes the work to the chart object, and records whether an
 * analysis succeeded, which decides if Texts has anything to return.
 */
#include "controller/FormDriverAnalysis.h"

#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

TFormDriverAnalysis::TFormDriverAnalysis(TFormDriverClient *formDriver, IChartCommands *commands)
    : FFormDriver(formDriver) {
  // Builds an adapter over the form driver's client only when the caller gave no commands. With
  // neither source FCharts stays null, and Show answers that there is no connection.
  if (!commands && formDriver && formDriver->DriverClient()) {
    FOwnCommands = std::make_unique<TDriverChartCommands>(*formDriver->DriverClient());
    commands = FOwnCommands.get();
  }
  if (commands)
    FCharts = std::make_unique<TChartAnalysis>(*commands, formDriver ? formDriver->Logs() : nullptr);
}

TFormDriverAnalysis::~TFormDriverAnalysis() = default;

QString TFormDriverAnalysis::HelpCaption() {
  return QStringLiteral("Форма просмотра данных в графическом виде и их анализа");
}

QString TFormDriverAnalysis::HelpInfo() {
  return QStringLiteral(
      "Здесь вы можете оценить качество предоставляемой услуги (Центральное отопление или горячее водоснабжение) на "
      "основе ежечастного среза данных с выводом результатов как в текстовом виде, так и в удобной графической "
      "форме (с возможностью печати). Для корректной работы анализа необходимо ввести данные с Договора "
      "Теплоснабжения, заключаемого с теплоснабжающей организацией. Это можно сделать, вызвав контекстное меню "
      "правой кнопкой мыши на ТСД в дереве узлов учета (пункт с иконкой сигнала, названием объекта и серийным "
      "номером ТСД) и выбрав элемент контекстного меню \"Показать договор на обслуживание объекта\". Для изменения "
      "масштаба графика с данными удерживайте клавишу \"CTRL\" и прокручивайте колесико мыши вверх или вниз, для "
      "перемещения по отмасштабированному графику удерживайте левую кнопку мыши");
}

QString TFormDriverAnalysis::NoDeviceText() {
  return QStringLiteral(
      "Не выбран прибор для загрузки показаний!\r\n Пожалуйста, выберите прибор учета в левой части окна.");
}

QString TFormDriverAnalysis::NoSystemText(const QString &groupCaption) {
  return QStringLiteral("Отсутствует список в группе \"") + groupCaption +
         QStringLiteral("\"!\r\nОбратитесь в обслуживающую организацию.");
}

// The returned captions and FSystems grow together, so a position in the chooser is the index Show
// expects. A system with a blank caption is left out of both: for "A", "", "B" index 1 means "B".
// The kept pointers lead into the meter's own list, so the meter must outlive the selection and
// its list must not be rebuilt meanwhile.
QStringList TFormDriverAnalysis::SelectDevice(TDevice *device, const QString &place, QString &caption) {
  FDevice = device;
  FSystems.clear();
  QStringList captions;
  caption.clear();
  if (FCharts)
    FCharts->SetPlace(place);
  if (!device)
    return captions;
  caption = device->Systems.Name;
  for (TDeviceSystem &s : device->Systems.Items) {
    const QString text = FFormDriver ? FFormDriver->GetSystemCaption(&s, device->_Type) : s.Name;
    if (text.trimmed().isEmpty())
      continue;
    captions.append(text);
    FSystems.push_back(&s);
  }
  return captions;
}

QString TFormDriverAnalysis::Place(const TTerminal *terminal) {
  if (!terminal)
    return QString();
  return GetTerminalAddressSerialToStr(terminal);
}

// Rebuilds the time from hours and minutes alone, so 10:15:42 counts as 10:15:00.
double TFormDriverAnalysis::Moment(const QDate &date, const QTime &time) {
  return DateTimeToDays(QDateTime(date, QTime(time.hour(), time.minute())));
}

bool TFormDriverAnalysis::Show(IChartView *chart, int systemIndex, const QString &groupCaption, double up,
                               double down, bool analysis, bool hotWater, QString &error) {
  error.clear();
  // Cleared before the checks, so after a refused or failed show Texts returns empty texts, not
  // those of an earlier analysis.
  FAnalysed = false;
  if (!FDevice) {
    error = NoDeviceText();
    return false;
  }
  if (systemIndex < 0 || systemIndex >= int(FSystems.size())) {
    error = NoSystemText(groupCaption);
    return false;
  }
  if (!FCharts) {
    error = QStringLiteral("Нет соединения с сервером.");
    return false;
  }
  // `up` is the start and `down` the end; equal moments pass.
  if (down < up) {
    error = QStringLiteral("Дата конца показаний раньше даты начала.");
    return false;
  }
  const bool ok = FCharts->UpdateChart(chart, analysis ? ctAnalysisTemperature : ctAll, FDevice, rtHour,
                                       hotWater ? stHW : stCH, FSystems[systemIndex], up, down, error);
  FAnalysed = ok && analysis;
  return ok;
}

charts::TAnalysisTexts TFormDriverAnalysis::Texts() const {
  charts::TAnalysisTexts t;
  if (FCharts && FAnalysed)
    FCharts->AnalisysReport(t.Title, t.Period, t.Message, t.Text);
  return t;
}
