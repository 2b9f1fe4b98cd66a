#pragma once
// The ТЭМ heat meters of both series. Each system of a meter has a kind
// (how it is piped: supply and return, hot water with or without
// circulation, a flow meter, an open system...), fixed by the model and the
// system's position, and its report channels follow from that kind. The
// kinds are what pick the workstation's print template.
#include "Families.h"

class TTemFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("ТЭМ"); }
  std::vector<TModelInfo> Models() const override;
  TSystemsInfo Systems(quint8 code) const override;
  QString MakeSerial(quint8 code, TRandom &rnd) const override;
  QString MakeSWVersion(quint8 code, TRandom &rnd) const override;
  std::vector<TReportChannel> ReportChannels(quint8 code, int system) const override;
  QByteArray ReportParams(const TNetDevice &device, int system) const override;

  // The kinds of a model's systems in the order of their numbers.
  virtual QStringList Kinds(quint8 code) const;
  // The channels of a system of that kind.
  static std::vector<TReportChannel> KindChannels(const QString &kind);
};
