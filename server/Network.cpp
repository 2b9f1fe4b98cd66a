/*
 * Builds the whole network in memory from one seeded random stream and then finds meters and pulse
 * devices in it by RID. TGenerator first makes providers and groups and gathers the weights of
 * models and catalogue entries, because each terminal draws from them; a terminal then brings its
 * object, address, meters and pulse channels. The draws share one stream, so adding, removing or
 * reordering one changes what follows for the same seed. Index comes last, since it stores
 * positions in the finished lists.
 */
#include "Network.h"

#include "Catalogue.h"
#include "Families.h"

#include "core/FormatSettings.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Identifier ranges kept apart, so that a mix-up of kinds shows at once.
constexpr qint32 kTerminalBase = 10000;
// Numbers are base plus a count from 1, so the ranges stay apart up to 30000 terminals, objects or
// addresses, and up to 300000 meters or pulse channels.
constexpr qint32 kObjectBase = 40000;
constexpr qint32 kAddressBase = 70000;
constexpr qint32 kDeviceBase = 100000;
constexpr qint32 kChannelBase = 400000;
constexpr qint32 kPulseDeviceBase = 700000;

class TGenerator {
public:
  TGenerator(const TNetworkOptions &options, TNetwork &net)
      : FOptions(options), FNet(net), FRnd(options.Seed) {}

  void Run() {
    // With no day given the dates hang on the current day, so the same seed shows other dates
    // tomorrow. floor drops a time of day, as the date arithmetic below counts in whole days.
    FNet.Today = FOptions.Today > 0 ? std::floor(FOptions.Today) : DateOf(NowDays());
    MakeProviders();
    MakeGroups();
    PrepareModels();
    PrepareCatalogue();
    FNet.Addresses.reserve(static_cast<size_t>(FOptions.Terminals));
    FNet.Terminals.reserve(static_cast<size_t>(FOptions.Terminals));
    // The weights in MakeTerminal give about 1.22 heat, 0.55 electricity and 0.45 pulse meters,
    // some 2.2 per terminal, so three leaves room. Terminals hold indices into Devices, so growing
    // beyond this breaks nothing.
    FNet.Devices.reserve(static_cast<size_t>(FOptions.Terminals) * 3);
    for (int i = 0; i < FOptions.Terminals; ++i)
      MakeTerminal(i);
    for (TNetGroup &g : FNet.Groups)
      g.Count = 0;
    QHash<qint32, size_t> groupIndex;
    for (size_t i = 0; i < FNet.Groups.size(); ++i)
      groupIndex.insert(FNet.Groups[i].RID, i);
    QHash<qint32, size_t> providerIndex;
    for (size_t i = 0; i < FNet.Providers.size(); ++i)
      providerIndex.insert(FNet.Providers[i].RID, i);
    // Filled in only now, when the terminals are final. Counts are of terminals, not buildings:
    // two terminals in one building add two to their group.
    for (const TNetTerminal &t : FNet.Terminals) {
      FNet.Groups[groupIndex.value(t.GroupRID)].Count++;
      FNet.Providers[providerIndex.value(t.ProviderRID)].Terminals.push_back(t.RID);
    }
    FNet.Index();
  }

private:
  void MakeProviders() {
    QStringList names = Catalogue::Providers();
    // A few big providers and some small ones.
    int count = std::min<int>(FRnd.Int(3, 10), int(names.size()));
    for (int i = 0; i < count; ++i) {
      // Drawing from i onwards and swapping the pick into place i keeps used names out of later
      // draws, so no entry of the list is taken twice.
      int pick = FRnd.Int(i, int(names.size()) - 1);
      names.swapItemsAt(i, pick);
      TNetProvider p;
      p.RID = i + 1;
      p.Name = names[i];
      const auto &region = Catalogue::Regions()[0];
      const auto &place = region.Places[static_cast<size_t>(FRnd.Int(0, int(region.Places.size()) - 1))];
      p.Phone = PhoneNumber(place.PhoneCode);
      FNet.Providers.push_back(p);
      // The first provider outweighs each of the others: with weights 6, 2 and 1 it gets about two
      // thirds of the terminals.
      FProviderWeights.push_back(i == 0 ? 6 : FRnd.Int(1, 4));
    }
  }

  // Code and local number make ten digits together: 343 leaves seven, grouped 3-2-2, and 3435
  // leaves six, grouped 2-2-2. The first local digit is 2 to 9, never 0 or 1.
  QString PhoneNumber(const QString &code) {
    int digits = 10 - int(code.size());
    QString local = QString::number(FRnd.Range(2, 9));
    while (local.size() < digits)
      local += QString::number(FRnd.Range(0, 9));
    QString grouped;
    // "+7 (343) 212-45-67" / "+7 (3435) 41-22-07"
    int head = digits - 4;
    grouped = local.left(head) + QLatin1Char('-') + local.mid(head, 2) + QLatin1Char('-') + local.mid(head + 2);
    return QStringLiteral("+7 (%1) %2").arg(code, grouped);
  }

  // The RID is the position in GroupNames plus one; MakeObject computes the same number from the
  // name, so both must change together.
  void MakeGroups() {
    const QStringList &names = Catalogue::GroupNames();
    for (int i = 0; i < names.size(); ++i)
      FNet.Groups.push_back({i + 1, names[i], 0});
  }

  void PrepareModels() {
    // The registry lists models by code, so the buckets, and with them the draws, do not depend on
    // the order in which families registered. A model's group must be 0 to 3, the size of
    // FByGroup.
    for (const TModelInfo &m : TFamilyRegistry::Instance().Models()) {
      auto &bucket = FByGroup[m.Group];
      bucket.Codes.push_back(m.Code);
      bucket.Weights.push_back(m.Weight);
      FAllCodes.push_back(m.Code);
    }
  }

  // The group needs at least one registered model, as an empty bucket has no code to return.
  quint8 PickModel(int group) {
    const auto &bucket = FByGroup[group];
    return bucket.Codes[FRnd.Weighted(bucket.Weights)];
  }

  // Flattens the places of all regions into one list, so a single weighted draw picks region and
  // place. FPlaces and FPlaceWeights must stay in step, since the drawn index is used on the
  // former.
  void PrepareCatalogue() {
    const auto &regions = Catalogue::Regions();
    for (size_t r = 0; r < regions.size(); ++r)
      for (size_t p = 0; p < regions[r].Places.size(); ++p) {
        FPlaces.push_back({r, p});
        FPlaceWeights.push_back(regions[r].Places[p].Weight);
      }
    for (const auto &k : Catalogue::ObjectKinds())
      FKindWeights.push_back(k.Weight);
    for (const auto &m : Catalogue::PulseMeters())
      FPulseWeights.push_back(m.Weight);
  }

  qint32 MakeAddress(TRandom &rnd) {
    const auto &regions = Catalogue::Regions();
    size_t placeIndex = rnd.Weighted(FPlaceWeights);
    auto [ri, pi] = FPlaces[placeIndex];
    const TCataloguePlace &place = regions[ri].Places[pi];
    std::vector<int> areaWeights;
    for (const auto &a : place.Areas)
      areaWeights.push_back(a.Weight);
    size_t ai = rnd.Weighted(areaWeights);

    // Houses go up along each street of a district, so addresses never repeat.
    int street = rnd.Int(0, int(Catalogue::Streets().size()) - 1);
    // District and street get 20 bits each, so different triples cannot share a key while both
    // indices stay below 1048576.
    quint64 key = (quint64(placeIndex) << 40) | (quint64(ai) << 20) | quint64(street);
    // A new street starts at 0, and the reference keeps the raised number for the next address
    // there: steps of 3 and 2 give houses 3 and 5. A step is at least 1, so the number always
    // rises.
    int &house = FStreetHouses[key];
    house += rnd.Int(1, 4);

    TNetAddress a;
    a.RID = kAddressBase + static_cast<qint32>(FNet.Addresses.size()) + 1;
    a.Region = regions[ri].Name;
    a.Place = place.Name;
    a.Area = place.Areas[ai].Name;
    a.Street = Catalogue::Streets()[street];
    a.Home = QStringLiteral("д. %1").arg(house);
    // The second chance is drawn only if the first fails, so about 5.5 % (0.92 × 0.06) get a
    // "корп." part and no house gets both.
    if (rnd.Chance(0.08))
      a.Home += QStringLiteral("/%1").arg(rnd.Int(1, 3));
    else if (rnd.Chance(0.06))
      a.Home += QStringLiteral(", корп. %1").arg(rnd.Int(1, 4));
    FNet.Addresses.push_back(a);
    return a.RID;
  }

  void MakeObject(TNetTerminal &t) {
    // Now and then a second terminal serves the same building.
    if (!FNet.Terminals.empty() && FRnd.Chance(0.04)) {
      // The current terminal is not in the list yet, so back() is the one made just before it.
      // Copying its RIDs, address included, makes both terminals show one object.
      const TNetTerminal &prev = FNet.Terminals.back();
      t.ObjectRID = prev.ObjectRID;
      t.ObjectKind = prev.ObjectKind;
      t.ObjectName = prev.ObjectName;
      t.AddressRID = prev.AddressRID;
      t.GroupRID = prev.GroupRID;
      return;
    }
    const TCatalogueObjectKind &kind = Catalogue::ObjectKinds()[FRnd.Weighted(FKindWeights)];
    // Objects have their own counter because a shared building uses up no number.
    t.ObjectRID = kObjectBase + (++FObjects);
    t.ObjectKind = kind.Kind;
    QString pattern = FRnd.Pick(kind.NamePatterns);
    // Only patterns with a place for a number go through arg. The max keeps the range valid for
    // kinds whose NumberMax is 0.
    t.ObjectName = pattern.contains(QLatin1String("%1")) ? pattern.arg(FRnd.Int(1, std::max(1, kind.NumberMax)))
                                                         : pattern;
    // Relies on the numbering of MakeGroups. A name absent from the list would give RID 0, so each
    // kind's group has to be one of GroupNames.
    t.GroupRID = static_cast<qint32>(Catalogue::GroupNames().indexOf(kind.Group)) + 1;
    // A few objects were entered without an address.
    t.AddressRID = FRnd.Chance(0.02) ? 0 : MakeAddress(FRnd);
  }

  void MakeTerminal(int i) {
    TNetTerminal t;
    t.RID = kTerminalBase + i + 1;
    t.ProviderRID = FNet.Providers[FRnd.Weighted(FProviderWeights)].RID;
    // Each terminal has ten numbers of its own, so serials cannot repeat: index 4 draws from
    // 200040 to 200049.
    t.Serial = 200000 + i * 10 + FRnd.Int(0, 9);
    t.ModelType = QStringLiteral("ТСД-GSM");
    // The drawn index 0 to 2 becomes "02" to "04", with "03" the most common.
    t.ModelNum = QStringLiteral("0%1").arg(FRnd.Weighted({2, 5, 3}) + 2);
    static const QStringList firmwares = {QStringLiteral("2.4.11"), QStringLiteral("3.0.5"),
                                          QStringLiteral("3.1.2"), QStringLiteral("3.2.0")};
    t.Firmware = firmwares[static_cast<int>(FRnd.Weighted({1, 3, 5, 2}))];
    t.Operator = static_cast<int>(FRnd.Weighted({5, 3, 2})) + 1;
    t.Status = !FRnd.Chance(0.07);
    t.ServiceFlag = FRnd.Chance(0.03);
    t.Errors = FRnd.Chance(0.06);
    if (t.Errors)
      t.ErrorText = FRnd.Pick(Catalogue::TerminalFaults());
    MakeObject(t);

    t.PingPeriod = 60 * FRnd.Int(1, 10);
    // The phase stays below the period, which spreads the terminals' reports instead of having
    // them all come at once.
    t.PingPhase = FRnd.Int(0, t.PingPeriod - 1);
    t.OfflineHours = t.Status ? 0 : FRnd.Int(3, 24 * 14);
    t.SignalBase = FRnd.Chance(0.03) ? 99 : FRnd.Int(6, 31);
    t.SentBase = static_cast<qint32>(FRnd.Range(20000, 3000000));
    t.ReceivedBase = static_cast<qint32>(FRnd.Range(50000, 9000000));
    t.SentRate = FRnd.Int(20, 400);
    t.ReceivedRate = FRnd.Int(60, 1200);

    // Meters: mostly one heat meter, often an electricity meter, and a pulse
    // counter in about half the buildings. The first terminals each get one
    // model in turn so that every model is present.
    std::vector<quint8> codes;
    // The codes are handed out in order, one per terminal; with fewer terminals than models the
    // last ones are left to chance.
    if (static_cast<size_t>(i) < FAllCodes.size())
      codes.push_back(FAllCodes[static_cast<size_t>(i)]);
    int heat = static_cast<int>(FRnd.Weighted({4, 70, 26}));
    for (int k = 0; k < heat; ++k)
      codes.push_back(PickModel(mgrHeat));
    if (FRnd.Chance(0.55))
      codes.push_back(PickModel(mgrElectric));
    if (FRnd.Chance(0.45))
      codes.push_back(PickModel(mgrPulse));
    // Meters are numbered from 1 in the order of the codes, afresh for each terminal.
    int bus = 0;
    for (quint8 code : codes)
      MakeDevice(t, code, ++bus);
    FNet.Terminals.push_back(std::move(t));
  }

  // A date `lo`..`hi` days from today.
  double Around(int lo, int hi) { return FNet.Today + FRnd.Int(lo, hi); }

  // Verification dates: mostly years ahead, some within the next month,
  // some already past.
  double VerificationDate() {
    // The weights add up to 100, so they read as percent; index 0, the 86, falls to default. The
    // ranges leave gaps at today and at 30 to 34 days ahead, so no date sits on the edge between
    // two states.
    switch (FRnd.Weighted({86, 7, 7})) {
    case 1:
      return Around(1, 29);
    case 2:
      return Around(-400, -1);
    default:
      return Around(35, 4 * 365);
    }
  }

  void MakeDevice(TNetTerminal &t, quint8 code, int bus) {
    const TFamilyRegistry &registry = TFamilyRegistry::Instance();
    // Codes come from the registry's own model list, so both lookups find an entry; the lines
    // below rely on it.
    const TMeterFamily *family = registry.FamilyOf(code);
    const TModelInfo *model = registry.Model(code);
    TNetDevice d;
    d.RID = kDeviceBase + static_cast<qint32>(FNet.Devices.size()) + 1;
    d.TerminalRID = t.RID;
    d.TerminalSerial = t.Serial;
    d.Code = code;
    d.Group = model->Group;
    d.NetworkNumber = FRnd.Chance(0.015) ? 256 : bus;
    // Registered 30 to 2500 days ago, at a time between 8:00 and 18:00 held as a fraction of the
    // day: noon adds 0.5.
    d.DateRegistration = Around(-2500, -30) + FRnd.Int(8 * 3600, 18 * 3600) / kSecondsPerDay;
    d.Verification = VerificationDate();
    d.Error = FRnd.Chance(0.05);
    if (d.Error)
      d.ErrorText = FRnd.Pick(Catalogue::MeterFaults());
    d.Family = family;
    d.DataSeed = FRnd.Next();
    // The family draws from its own generator, so its choices do not shift
    // the rest of the network.
    TRandom own = TRandom::Derived(d.DataSeed, 1);
    // These four calls share one generator, so their order is part of the result: swapping two
    // would change the meter's data for the same seed.
    d.Serial = family->MakeSerial(code, own);
    d.SWVersion = family->MakeSWVersion(code, own);
    d.Systems = family->MakeSystems(code, own);
    int inputs = family->MakePulseInputs(code, own);
    // MakeChannel draws from the shared FRnd, so the number of inputs, unlike the family's other
    // choices, does move the draws that follow. It also needs d.RID, set above.
    for (int k = 0; k < inputs; ++k)
      d.Channels.push_back(MakeChannel(d, k + 1));
    // Must come before the push_back: the current size is the index the meter is about to get.
    t.Devices.push_back(FNet.Devices.size());
    FNet.Devices.push_back(std::move(d));
  }

  TNetPulseChannel MakeChannel(const TNetDevice &d, int input) {
    const TCataloguePulseMeter &meter = Catalogue::PulseMeters()[FRnd.Weighted(FPulseWeights)];
    TNetPulseChannel c;
    c.DeviceRID = d.RID;
    c.ChannelRID = kChannelBase + (++FChannels);
    c.ChannelName = QStringLiteral("Канал %1").arg(input);
    c.AssociatedRID = input;
    QString name = FRnd.Pick(meter.ChannelNames);
    c.Name = name.contains(QLatin1String("%1")) ? name.arg(FRnd.Int(1, 120)) : name;
    c.Comments = FRnd.Pick(Catalogue::ChannelComments());
    TNetPulseDevice &p = c.Device;
    // Channel and pulse device share one counter, so their numbers run in parallel: channel 400007
    // holds device 700007.
    p.RID = kPulseDeviceBase + FChannels;
    p.Type = meter.Type;
    p.Kind = meter.Kind;
    p.Name = FRnd.Pick(meter.Models);
    p.Serial = QString::number(FRnd.Range(10000000, 99999999));
    p.PulseWeight = FRnd.Pick(meter.Weights);
    p.Units = meter.Units;
    p.Verification = VerificationDate();
    return c;
  }

  // The two lists run in parallel: the index drawn from Weights picks the entry in Codes.
  struct TBucket {
    std::vector<quint8> Codes;
    std::vector<int> Weights;
  };

  // Held by reference, which is enough because the generator lives only for the one statement in
  // Generate.
  const TNetworkOptions &FOptions;
  TNetwork &FNet;
  TRandom FRnd;
  std::vector<int> FProviderWeights;
  TBucket FByGroup[4];
  std::vector<quint8> FAllCodes;
  QHash<quint64, int> FStreetHouses;
  std::vector<std::pair<size_t, size_t>> FPlaces;
  std::vector<int> FPlaceWeights;
  std::vector<int> FKindWeights;
  std::vector<int> FPulseWeights;
  qint32 FObjects = 0;
  qint32 FChannels = 0;
};

} // namespace

TNetwork TNetwork::Generate(const TNetworkOptions &options) {
  TNetwork net;
  TGenerator(options, net).Run();
  return net;
}

// Has to run again after meters or channels are added, removed or moved, because the tables hold
// positions. Clearing first drops RIDs that no longer exist; if a RID occurs twice, the later
// entry wins.
void TNetwork::Index() {
  FDeviceIndex.clear();
  FPulseIndex.clear();
  FDeviceIndex.reserve(static_cast<qsizetype>(Devices.size()));
  for (size_t i = 0; i < Devices.size(); ++i) {
    FDeviceIndex.insert(Devices[i].RID, i);
    for (size_t k = 0; k < Devices[i].Channels.size(); ++k)
      FPulseIndex.insert(Devices[i].Channels[k].Device.RID, {i, k});
  }
}

// Null for an unknown RID. The pointer leads into Devices, so it must not be kept across a change
// that may move the list's elements.
TNetDevice *TNetwork::FindDevice(qint32 rid) {
  auto it = FDeviceIndex.constFind(rid);
  return it == FDeviceIndex.constEnd() ? nullptr : &Devices[it.value()];
}

// The stored pair is the meter's position and the channel's position within it. The result is part
// of that channel, so writing through it changes the network itself.
TNetPulseDevice *TNetwork::FindPulseDevice(qint32 rid) {
  auto it = FPulseIndex.constFind(rid);
  if (it == FPulseIndex.constEnd())
    return nullptr;
  return &Devices[it.value().first].Channels[it.value().second].Device;
}
