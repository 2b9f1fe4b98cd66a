#pragma once
// The texts the generated network is made of: places, streets, organisations,
// kinds of objects, meters behind pulse inputs, failure texts.
#include <QString>
#include <QStringList>

#include <vector>

struct TCatalogueArea {
  QString Name;   // e.g. "Кировский р-н"
  int Weight = 1;
};

struct TCataloguePlace {
  QString Name;   // e.g. "г. Екатеринбург"
  QString PhoneCode;
  int Weight = 1; // how many objects it holds, relatively
  std::vector<TCatalogueArea> Areas;
};

struct TCatalogueRegion {
  QString Name;
  std::vector<TCataloguePlace> Places;
};

// A kind of metered object, the group it belongs to and how names are made:
// NamePattern holds "%1" for a number, or is empty for objects without a name.
struct TCatalogueObjectKind {
  QString Kind;
  QString Group;
  QStringList NamePatterns;
  int Weight = 1;
  int NumberMax = 200;
};

struct TCataloguePulseMeter {
  int Type = 0;      // TPulseKind
  QString Kind;
  QStringList Models;
  QStringList Weights; // pulse weights as texts
  QString Units;
  QStringList ChannelNames; // what the input measures
  int Weight = 1;
};

// An abnormal situation a heat meter reports: its code and text.
struct TCatalogueSituation {
  QString Code;
  QString Text;
  int Weight = 1;
};

namespace Catalogue {
const std::vector<TCatalogueRegion> &Regions();
const QStringList &Streets();
const QStringList &Providers();
const std::vector<TCatalogueObjectKind> &ObjectKinds();
const QStringList &GroupNames();
const std::vector<TCataloguePulseMeter> &PulseMeters();
const QStringList &TerminalFaults();
const QStringList &MeterFaults();
const QStringList &ChannelComments();
// Abnormal situations of heat meters, for the report answers.
const std::vector<TCatalogueSituation> &HeatSituations();
} // namespace Catalogue
