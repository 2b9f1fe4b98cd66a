#pragma once
// The promotional pictures the server hands out: three small PNG banners
// drawn at first use (shapes only, so no fonts or display are needed).
#include <QByteArray>
#include <QString>

#include <vector>

struct TPromoFile {
  int ID = 0;
  QString Name;
  int IntervalSeconds = 10;
  double TimeStamp = 0; // date-time of the server's copy
  QByteArray Png;
};

const std::vector<TPromoFile> &PromoFiles();
const TPromoFile *FindPromo(const QString &name);
