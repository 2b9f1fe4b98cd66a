#include "Families.h"

#include <algorithm>

QString TMeterFamily::MakeSerial(quint8 code, TRandom &rnd) const {
  return QString::number(rnd.Range(1000000, 9999999));
}

QString TMeterFamily::MakeSWVersion(quint8 code, TRandom &rnd) const {
  return QStringLiteral("%1.%2").arg(rnd.Int(1, 3)).arg(rnd.Int(0, 19), 2, 10, QLatin1Char('0'));
}

std::vector<TNetSystem> TMeterFamily::MakeSystems(quint8 code, TRandom &rnd) const {
  TSystemsInfo info = Systems(code);
  int count = rnd.Int(info.MinCount, info.MaxCount);
  std::vector<TNetSystem> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TNetSystem s;
    s.Name = info.Prefix + info.Separator + QString::number(i + 1);
    if (!info.Kinds.isEmpty())
      s.Kind = info.Kinds[i % info.Kinds.size()];
    if (!info.UserTypes.isEmpty() && rnd.Chance(info.UserTypeChance))
      s.UserType = rnd.Pick(info.UserTypes);
    out.push_back(std::move(s));
  }
  return out;
}

TFamilyRegistry &TFamilyRegistry::Instance() {
  static TFamilyRegistry registry;
  return registry;
}

void TFamilyRegistry::Add(std::unique_ptr<TMeterFamily> family) {
  FFamilies.push_back(std::move(family));
  FSorted = false;
}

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
  Models();
  return FByCode[code];
}

const TModelInfo *TFamilyRegistry::Model(quint8 code) const {
  for (const TModelInfo &m : Models())
    if (m.Code == code)
      return &m;
  return nullptr;
}
