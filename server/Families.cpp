/*
 * Gives meter families their default behaviour and keeps the registry that maps a model code to
 * its family. The defaults make up serials, versions and systems from the caller's random
 * generator and describe report channels by the model's group. The registry collects families
 * through Add and builds its sorted model list and code table on the next lookup, so lookups share
 * one lazily refreshed state.
 */
#include "Families.h"

#include <algorithm>

QString TMeterFamily::MakeSerial(quint8 code, TRandom &rnd) const {
  return QString::number(rnd.Range(1000000, 9999999));
}

QString TMeterFamily::MakeSWVersion(quint8 code, TRandom &rnd) const {
  // The second part is padded to two digits, so 2 and 5 give "2.05".
  return QStringLiteral("%1.%2").arg(rnd.Int(1, 3)).arg(rnd.Int(0, 19), 2, 10, QLatin1Char('0'));
}

std::vector<TNetSystem> TMeterFamily::MakeSystems(quint8 code, TRandom &rnd) const {
  TSystemsInfo info = Systems(code);
  int count = rnd.Int(info.MinCount, info.MaxCount);
  std::vector<TNetSystem> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TNetSystem s;
    // Systems are numbered from 1 and kinds are dealt out in turn: with two kinds, three systems
    // get the first, the second and the first again.
    s.Name = info.Prefix + info.Separator + QString::number(i + 1);
    if (!info.Kinds.isEmpty())
      s.Kind = info.Kinds[i % info.Kinds.size()];
    // The chance is not drawn when there are no user types, so the number of draws taken from rnd
    // depends on the family's data.
    if (!info.UserTypes.isEmpty() && rnd.Chance(info.UserTypeChance))
      s.UserType = rnd.Pick(info.UserTypes);
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<TReportChannel> TMeterFamily::ReportChannels(quint8 code, int) const {
  using C = TReportChannel;
  const TModelInfo *m = TFamilyRegistry::Instance().Model(code);
  // A code without a registered model is treated as a heat meter.
  const int group = m ? m->Group : mgrHeat;
  if (group == mgrElectric)
    return {{QStringLiteral("A+"), QStringLiteral("A+"), QStringLiteral("кВт*ч"), C::Counter, 25000, 4.5, 3},
            {QStringLiteral("A-"), QStringLiteral("A-"), QStringLiteral("кВт*ч"), C::Counter, 40, 0.01, 3},
            {QStringLiteral("R+"), QStringLiteral("R+"), QStringLiteral("квар*ч"), C::Counter, 6000, 1.1, 3},
            {QStringLiteral("R-"), QStringLiteral("R-"), QStringLiteral("квар*ч"), C::Counter, 300, 0.05, 3}};
  if (group == mgrPulse)
    return {{QStringLiteral("Канал 1"), QStringLiteral("Канал 1"), QStringLiteral("м3"), C::Counter, 1500, 0.12, 3},
            {QStringLiteral("Канал 2"), QStringLiteral("Канал 2"), QStringLiteral("м3"), C::Counter, 900, 0.08, 3}};
  return {{QStringLiteral("Q1"), QStringLiteral("Q1"), QStringLiteral("Гкал"), C::Counter, 12000, 0.08, 3},
          {QStringLiteral("M1"), QStringLiteral("M1"), QStringLiteral("т"), C::Counter, 230000, 2.1, 3},
          {QStringLiteral("M2"), QStringLiteral("M2"), QStringLiteral("т"), C::Counter, 228000, 2.05, 3},
          {QStringLiteral("V1"), QStringLiteral("V1"), QStringLiteral("м3"), C::Counter, 235000, 2.15, 3},
          {QStringLiteral("V2"), QStringLiteral("V2"), QStringLiteral("м3"), C::Counter, 233000, 2.1, 3},
          {QStringLiteral("T1"), QStringLiteral("T1"), QStringLiteral("°C"), C::Instant, 80, 8, 2},
          {QStringLiteral("T2"), QStringLiteral("T2"), QStringLiteral("°C"), C::Instant, 52, 5, 2},
          {QStringLiteral("P1"), QStringLiteral("P1"), QStringLiteral("кгс/см2"), C::Instant, 6.2, 0.2, 2},
          {QStringLiteral("P2"), QStringLiteral("P2"), QStringLiteral("кгс/см2"), C::Instant, 4.0, 0.2, 2},
          {QStringLiteral("Tнар"), QStringLiteral("Tнар"), QStringLiteral("ч"), C::Counter, 15000, 1.0, 2}};
}

QByteArray TMeterFamily::ReportParams(const TNetDevice &, int) const {
  return QByteArray(4, '\0'); // a count of 0
}

TFamilyRegistry &TFamilyRegistry::Instance() {
  static TFamilyRegistry registry;
  return registry;
}

void TFamilyRegistry::Add(std::unique_ptr<TMeterFamily> family) {
  FFamilies.push_back(std::move(family));
  FSorted = false;
}

// Rebuilds both the list and the code table after an Add. If two families claim one code, the
// table keeps the one added later. A rebuild refills the list, so pointers obtained from Model
// before it must not be used afterwards.
const std::vector<TModelInfo> &TFamilyRegistry::Models() const {
  if (!FSorted) {
    FModels.clear();
    FByCode.fill(nullptr);
    for (const auto &f : FFamilies)
      for (const TModelInfo &m : f->Models()) {
        FModels.push_back(m);
        FByCode[m.Code] = f.get();
      }
    std::sort(FModels.begin(), FModels.end(),
              [](const TModelInfo &a, const TModelInfo &b) { return a.Code < b.Code; });
    FSorted = true;
  }
  return FModels;
}

const TMeterFamily *TFamilyRegistry::FamilyOf(quint8 code) const {
  // Called for its side effect: it brings FByCode up to date before the read. A code that no
  // family claims gives nullptr.
  Models();
  return FByCode[code];
}

const TModelInfo *TFamilyRegistry::Model(quint8 code) const {
  for (const TModelInfo &m : Models())
    if (m.Code == code)
      return &m;
  return nullptr;
}
