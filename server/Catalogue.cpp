/*
 * Supplies fixed Russian-language tables of places, streets, firms, buildings, meters and fault
 * texts from which other code can make up a network. Each function keeps its table in a local
 * static that is built on the first call and returned by const reference, so later calls cost
 * nothing and the reference stays valid until the program's statics are destroyed. The group names
 * are the one derived table: they are collected from the object kinds. Some texts are patterns
 * with a %1 marker for QString::arg, and filling it is left to the caller.
 */
#include "Catalogue.h"

#include "Network.h"

namespace Catalogue {

// Nests regions, their cities and the cities' districts. A district name does not identify a
// district: "Ленинский р-н" stands under Екатеринбург, Нижний Тагил and Магнитогорск, so it has to
// be kept together with its city.
const std::vector<TCatalogueRegion> &Regions() {
  // The braces are matched to the struct fields by position, so a new or reordered field in the
  // header means going through each row. The digit strings after the city names are not unique
  // keys either: "3439" stands for both Каменск-Уральский and Первоуральск.
  static const std::vector<TCatalogueRegion> regions = {
      {QStringLiteral("Свердловская обл."),
       {{QStringLiteral("г. Екатеринбург"), QStringLiteral("343"), 40,
         {{QStringLiteral("Кировский р-н"), 3},
          {QStringLiteral("Ленинский р-н"), 3},
          {QStringLiteral("Октябрьский р-н"), 2},
          {QStringLiteral("Верх-Исетский р-н"), 3},
          {QStringLiteral("Железнодорожный р-н"), 2},
          {QStringLiteral("Орджоникидзевский р-н"), 3},
          {QStringLiteral("Чкаловский р-н"), 3},
          {QStringLiteral("Академический р-н"), 1}}},
        {QStringLiteral("г. Нижний Тагил"), QStringLiteral("3435"), 10,
         {{QStringLiteral("Дзержинский р-н"), 2},
          {QStringLiteral("Ленинский р-н"), 2},
          {QStringLiteral("Тагилстроевский р-н"), 1}}},
        {QStringLiteral("г. Каменск-Уральский"), QStringLiteral("3439"), 6,
         {{QStringLiteral("Красногорский р-н"), 1}, {QStringLiteral("Синарский р-н"), 1}}},
        {QStringLiteral("г. Первоуральск"), QStringLiteral("3439"), 4,
         {{QStringLiteral("Центральный р-н"), 1}}}}},
      {QStringLiteral("Челябинская обл."),
       {{QStringLiteral("г. Челябинск"), QStringLiteral("351"), 20,
         {{QStringLiteral("Калининский р-н"), 2},
          {QStringLiteral("Курчатовский р-н"), 2},
          {QStringLiteral("Советский р-н"), 1},
          {QStringLiteral("Центральный р-н"), 2},
          {QStringLiteral("Тракторозаводский р-н"), 1},
          {QStringLiteral("Металлургический р-н"), 1}}},
        {QStringLiteral("г. Магнитогорск"), QStringLiteral("3519"), 6,
         {{QStringLiteral("Ленинский р-н"), 1},
          {QStringLiteral("Правобережный р-н"), 1},
          {QStringLiteral("Орджоникидзевский р-н"), 1}}}}},
      {QStringLiteral("Тюменская обл."),
       {{QStringLiteral("г. Тюмень"), QStringLiteral("3452"), 10,
         {{QStringLiteral("Центральный АО"), 2},
          {QStringLiteral("Ленинский АО"), 2},
          {QStringLiteral("Калининский АО"), 1},
          {QStringLiteral("Восточный АО"), 1}}},
        {QStringLiteral("г. Тобольск"), QStringLiteral("3456"), 3,
         {{QStringLiteral("Центральный р-н"), 1}}}}},
  };
  return regions;
}

// One flat list that is not tied to any city. The street type is part of the entry and must not be
// stripped for comparison: "ул. Ленина" and "пр. Ленина" are two entries, and so are "ул. Победы"
// and "пр. Победы".
const QStringList &Streets() {
  static const QStringList streets = {
      QStringLiteral("ул. Мира"),          QStringLiteral("ул. Ленина"),
      QStringLiteral("пр. Ленина"),        QStringLiteral("ул. Малышева"),
      QStringLiteral("ул. Гагарина"),      QStringLiteral("ул. Советская"),
      QStringLiteral("ул. Пушкина"),       QStringLiteral("ул. Чкалова"),
      QStringLiteral("ул. Победы"),        QStringLiteral("ул. Строителей"),
      QStringLiteral("ул. Садовая"),       QStringLiteral("ул. Лесная"),
      QStringLiteral("ул. Школьная"),      QStringLiteral("пер. Северный"),
      QStringLiteral("ул. Кирова"),        QStringLiteral("ул. Комсомольская"),
      QStringLiteral("ул. Первомайская"),  QStringLiteral("ул. Восточная"),
      QStringLiteral("ул. Титова"),        QStringLiteral("ул. Луначарского"),
      QStringLiteral("б-р Культуры"),      QStringLiteral("ул. Ватутина"),
      QStringLiteral("ул. Уральская"),     QStringLiteral("ул. Белинского"),
      QStringLiteral("ул. Куйбышева"),     QStringLiteral("ул. Фрунзе"),
      QStringLiteral("ул. Бажова"),        QStringLiteral("ул. Челюскинцев"),
      QStringLiteral("ул. Декабристов"),   QStringLiteral("ул. Металлургов"),
      QStringLiteral("ул. Молодежная"),    QStringLiteral("ул. Заводская"),
      QStringLiteral("ул. Шевченко"),      QStringLiteral("ул. 8 Марта"),
      QStringLiteral("ул. Космонавтов"),   QStringLiteral("пр. Победы"),
      QStringLiteral("ул. Энтузиастов"),   QStringLiteral("ул. Свердлова"),
      QStringLiteral("ул. Октябрьская"),   QStringLiteral("ул. Карла Маркса"),
  };
  return streets;
}

const QStringList &Providers() {
  // Legal form and quotation marks belong to the name. One entry opens two «quotes» and closes
  // one, so code that reads these names cannot count on paired marks.
  static const QStringList providers = {
      QStringLiteral("ООО «УК Теплосервис»"),
      QStringLiteral("АО «Городская теплосетевая компания»"),
      QStringLiteral("ООО «Энергоучет-Урал»"),
      QStringLiteral("МУП «Водоканал»"),
      QStringLiteral("ООО «Сервисная компания «Тепловые сети»"),
      QStringLiteral("ООО «ЖЭК № 5»"),
      QStringLiteral("ООО «УралЭнергоКонтроль»"),
      QStringLiteral("ЗАО «Метрология-Сервис»"),
      QStringLiteral("ООО «ТеплоЭнергоАудит»"),
      QStringLiteral("ООО «Городская управляющая компания»"),
      QStringLiteral("ООО «Приборучет»"),
      QStringLiteral("АО «Региональная энергосбытовая компания»"),
  };
  return providers;
}

// Each row ties a kind of building to its group and to a list of name patterns. With 12 for the
// marker, "МБОУ СОШ № %1" becomes "МБОУ СОШ № 12". Other patterns have no marker, and QString::arg
// warns when it finds none to replace, so a caller should check for it first.
const std::vector<TCatalogueObjectKind> &ObjectKinds() {
  // The first row's pattern list holds one empty string instead of being empty, so picking a
  // pattern by index works there too and yields an empty name. The rows that end in 0 are the ones
  // without a %1 in their patterns; the others have at least one.
  static const std::vector<TCatalogueObjectKind> kinds = {
      {QStringLiteral("Жилой дом"), QStringLiteral("Жилые дома"), {QString()}, 50, 0},
      {QStringLiteral("Школа"), QStringLiteral("Школы"),
       {QStringLiteral("МБОУ СОШ № %1"), QStringLiteral("МАОУ Гимназия № %1"),
        QStringLiteral("МАОУ Лицей № %1")}, 10, 220},
      {QStringLiteral("Детский сад"), QStringLiteral("Детские сады"),
       {QStringLiteral("МБДОУ детский сад № %1"), QStringLiteral("МАДОУ детский сад № %1")}, 10, 580},
      {QStringLiteral("Больница"), QStringLiteral("Больницы"),
       {QStringLiteral("ГБУЗ ГКБ № %1"), QStringLiteral("ГАУЗ ГП № %1"),
        QStringLiteral("ГБУЗ Детская больница № %1")}, 4, 40},
      {QStringLiteral("Административное здание"), QStringLiteral("Административные здания"),
       {QStringLiteral("Администрация района"), QStringLiteral("Управление образования"),
        QStringLiteral("Отделение Пенсионного фонда"), QStringLiteral("Налоговая инспекция № %1")}, 6, 30},
      {QStringLiteral("Спорткомплекс"), QStringLiteral("Спортивные объекты"),
       {QStringLiteral("МАУ ДС «Юность»"), QStringLiteral("ДЮСШ № %1"), QStringLiteral("Бассейн «Нептун»")}, 3, 25},
      {QStringLiteral("Магазин"), QStringLiteral("Торговля"),
       {QStringLiteral("ТЦ «Радуга»"), QStringLiteral("Супермаркет «Монетка»"), QStringLiteral("ИП Смирнова Е.В.")}, 4, 0},
      {QStringLiteral("Котельная"), QStringLiteral("Производственные объекты"),
       {QStringLiteral("Котельная № %1"), QStringLiteral("ЦТП № %1")}, 3, 60},
  };
  return kinds;
}

// Derives the groups from ObjectKinds, so a new kind brings its group along without a second list
// to maintain. ObjectKinds must not call back into this function: entering a static's
// initialization again while it is still running is undefined behaviour.
const QStringList &GroupNames() {
  // The lambda runs once, on the first call, which lets the finished list be const.
  static const QStringList names = [] {
    QStringList out;
    // Keeps the order of first appearance and drops repeats: two kinds with the group "Школы"
    // would give one entry. A position in the result therefore shifts when a row with a new group
    // is inserted higher up, so positions should not be stored.
    for (const auto &k : ObjectKinds())
      if (!out.contains(k.Group))
        out << k.Group;
    return out;
  }();
  return names;
}

// The pk tag does not pick out a single row, since the cold and hot water meters both carry
// pkWater; the meter's name tells them apart. The closing numbers of the four rows add up to 100
// (45 + 30 + 18 + 7), a total to keep in mind when adding a row.
const std::vector<TCataloguePulseMeter> &PulseMeters() {
  // The decimal values are kept as text, so "0.1" or "0.0003125" appears exactly as written,
  // without a detour through a binary fraction; a caller that calculates with them has to convert
  // them. In this table one pattern has a marker, "ХВС кв. %1".
  static const std::vector<TCataloguePulseMeter> meters = {
      {pkWater, QStringLiteral("Счетчик ХВС"),
       {QStringLiteral("ВСХ-15"), QStringLiteral("ВСХд-20"), QStringLiteral("СХВ-15"), QStringLiteral("ВСХН-40")},
       {QStringLiteral("0.01"), QStringLiteral("0.001"), QStringLiteral("0.1")}, QStringLiteral("м3"),
       {QStringLiteral("ХВС"), QStringLiteral("ХВС ввод"), QStringLiteral("ХВС кв. %1")}, 45},
      {pkWater, QStringLiteral("Счетчик ГВС"),
       {QStringLiteral("ВСГ-15"), QStringLiteral("ВСГд-20"), QStringLiteral("СГВ-15")},
       {QStringLiteral("0.01"), QStringLiteral("0.001")}, QStringLiteral("м3"),
       {QStringLiteral("ГВС"), QStringLiteral("ГВС подача"), QStringLiteral("ГВС обратка")}, 30},
      {pkElectric, QStringLiteral("Электросчетчик"),
       {QStringLiteral("Меркурий 201.5"), QStringLiteral("Нева 101"), QStringLiteral("СЕ 101")},
       {QStringLiteral("0.0003125"), QStringLiteral("0.000625"), QStringLiteral("0.00125")}, QStringLiteral("кВт*ч"),
       {QStringLiteral("Освещение"), QStringLiteral("Насосная"), QStringLiteral("Лифты")}, 18},
      {pkGas, QStringLiteral("Счетчик газа"),
       {QStringLiteral("ВК-G4"), QStringLiteral("СГМН-1 G6"), QStringLiteral("ВК-G10")},
       {QStringLiteral("0.01"), QStringLiteral("0.1")}, QStringLiteral("м3"),
       {QStringLiteral("Газ"), QStringLiteral("Газ котельная")}, 7},
  };
  return meters;
}

// Plain texts without codes or markers, so the wording itself is all that tells one fault from
// another.
const QStringList &TerminalFaults() {
  static const QStringList faults = {
      QStringLiteral("Нет ответа от прибора учета"),
      QStringLiteral("Ошибка чтения архива"),
      QStringLiteral("Низкий уровень сигнала GSM"),
      QStringLiteral("Разряд батареи резервного питания"),
      QStringLiteral("Вскрытие корпуса ТСД"),
  };
  return faults;
}

// New faults go after the first entry, whose place and exact wording both matter. "НС: t1 < tmin"
// holds a bare "<", which needs escaping if the text ends up in markup. Two of the texts also
// stand in HeatSituations as separate literals, so a change here does not carry over.
const QStringList &MeterFaults() {
  // The first is the general wording the workstation's status bar counts;
  // the others name a particular fault.
  static const QStringList faults = {
      QStringLiteral("Возникла нештатная ситуация"),
      QStringLiteral("НС: t1 < tmin"),
      QStringLiteral("Обрыв датчика температуры t2"),
      QStringLiteral("Расход G1 больше Gmax"),
      QStringLiteral("Отсутствие питания прибора"),
      QStringLiteral("Разность температур dt меньше допустимой"),
      QStringLiteral("Пустая труба"),
  };
  return faults;
}

// One of the five entries is empty on purpose of the data itself: a caller must be ready for a
// channel without a comment.
const QStringList &ChannelComments() {
  static const QStringList comments = {
      QString(),
      QStringLiteral("Подвал, узел ввода"),
      QStringLiteral("Щитовая, 1 этаж"),
      QStringLiteral("Тепловой пункт"),
      QStringLiteral("Опломбирован"),
  };
  return comments;
}

// The codes are strings with gaps and are not positions: code "4" is at index 2, so look an entry
// up by its code. Sorted as text, "12" and "16" would come before "2"; convert them to numbers
// where numeric order matters.
const std::vector<TCatalogueSituation> &HeatSituations() {
  static const std::vector<TCatalogueSituation> items = {
      {QStringLiteral("1"), QStringLiteral("Расход G1 меньше Gmin"), 6},
      {QStringLiteral("2"), QStringLiteral("Расход G1 больше Gmax"), 3},
      {QStringLiteral("4"), QStringLiteral("Отказ датчика температуры t2"), 2},
      {QStringLiteral("5"), QStringLiteral("Разность температур dt меньше допустимой"), 5},
      {QStringLiteral("8"), QStringLiteral("Пустая труба в канале 2"), 2},
      {QStringLiteral("12"), QStringLiteral("Отсутствие питания"), 2},
      {QStringLiteral("16"), QStringLiteral("Отказ датчика давления P1"), 1},
  };
  return items;
}

} // namespace Catalogue
