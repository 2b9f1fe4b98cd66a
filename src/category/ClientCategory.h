#pragma once
// The workstation's category: the node kinds of every terminal tree, the
// linking of the separately loaded lists into one graph, the meter filter,
// colours and signal pictures, the click dispatch per node kind, the sort
// keys and the search rules that the three tree shapes share.
#include "category/Category.h"
#include "core/SortKeys.h"
#include "core/TreeShowFilter.h"
#include "core/OptionsClient.h"
#include "core/Types.h"

#include <array>

// The abnormal-situation text of a meter (compared without regard to case).
extern const QString kAbnormalSituationText;

class TARMClientCategory : public TCategory {
  Q_OBJECT
  ORVENT_OBJECT(TARMClientCategory, "uORVENT.ARM.Client.Category")
public:
  using TServiceProviderClick = std::function<void(const TServiceProvider &, TVTNodeHitInfo &)>;
  using TObjectsGroupClick = std::function<void(const TGroupObject &, TVTNodeHitInfo &)>;
  using TAddressClick = std::function<void(const TAddress &, TVTNodeHitInfo &)>;
  using TObjectClick = std::function<void(const TTerminalObject &, TVTNodeHitInfo &)>;
  using TTerminalClick = std::function<void(const TTerminal &, TVTNodeHitInfo &)>;
  using TDeviceClick = std::function<void(const TDevice &, TVTNodeHitInfo &)>;
  using TPulseChannelClick = std::function<void(const TPulseChannel &, TVTNodeHitInfo &)>;

  explicit TARMClientCategory(QObject *formHandle = nullptr);

  // The lists (owned by the presenter).
  TServiceProviders *Providers() const { return FProviders; }
  void SetProviders(TServiceProviders *value) { FProviders = value; }
  TGroupObjects *ObjectsGroups() const { return FObjectsGroups; }
  void SetObjectsGroups(TGroupObjects *value) { FObjectsGroups = value; }
  TTerminals *Terminals() const { return FTerminals; }
  void SetTerminals(TTerminals *value) { FTerminals = value; }
  TAddress *Address() const { return FAddress; }
  void SetAddress(TAddress *value) { FAddress = value; }

  bool WithoutServiceProvider() const { return FWithoutServiceProvider; }
  void SetWithoutServiceProvider(bool value) { FWithoutServiceProvider = value; }
  bool ShowSignalLevel() const { return FShowSignalLevel; }
  void SetShowSignalLevel(bool value) { FShowSignalLevel = value; }
  TTreeShowMeterFilter Filter() const { return FFilter; }
  // Stores the value and applies it to the tree.
  void SetFilter(TTreeShowMeterFilter value);
  // The search options (read at every test; all on when none is given).
  const TOptionsTerminalFilter *TerminalFilter() const { return FTerminalFilter; }
  void SetTerminalFilter(const TOptionsTerminalFilter *value) { FTerminalFilter = value; }

  TServiceProviderClick OnServiceProviderClick;
  TObjectsGroupClick OnObjectsGroupClick;
  TAddressClick OnAddressClick;
  TObjectClick OnObjectClick;
  TTerminalClick OnTerminalClick;
  TDeviceClick OnDeviceClick;
  TPulseChannelClick OnPulseChannelClick;

  bool IsProviderNode(TNodeId node) const { return IsKind(node, nkServiceProvider); }
  bool IsObjectsGroupNode(TNodeId node) const { return IsKind(node, nkObjectsGroup); }
  bool IsAddressNode(TNodeId node) const { return IsKind(node, nkAddress); }
  bool IsObjectNode(TNodeId node) const { return IsKind(node, nkObject); }
  bool IsTerminalNode(TNodeId node) const { return IsKind(node, nkTerminal); }
  bool IsDeviceNode(TNodeId node) const { return IsKind(node, nkDevice); }
  bool IsPulseChannelNode(TNodeId node) const { return IsKind(node, nkPulseChannel); }

  // The order by the current sort column follows the terminals' link state.
  virtual bool SortUsesLinkState() const { return false; }

  // Links providers, groups and addresses to the terminals (linear time).
  void TransformTerminals();
  // Applies Filter to the tree.
  void FilterTerminals();

  TTextStyle vstListPaintText(TNodeId node, int column, bool selected, bool focused) const override;
  TNodeImage vstListGetImageIndex(TNodeId node, int column) const override;
  void vstListNodeClick(const THitInfo &hit) override;

  // The search rules of the shapes, on one node each.
  bool MatchProvider(TNodeId node, const QString &text);
  bool MatchTerminal(TNodeId node, const QString &text);
  bool MatchDevice(TNodeId node, const QString &text);
  bool MatchPulseChannel(TNodeId node, const QString &text);
  // The node's own text (group name, address value) contains the text.
  bool MatchName(TNodeId node, const QString &text);

protected:
  bool FillvstList(ITreeView *tree) override;
  void DoNodeClick(ITreeView *tree, TVTNodeHitInfo &hitInfo) override;
  void PrepareSort() override;
  void NodesChanged() override;
  // The search texts are made with the tree, so the first search is as quick as the next.
  void AfterFill() override;
  // The kind and the record's identifier.
  qint64 NodeKey(TNodeId node) const override;

  bool IsKind(TNodeId node, TCategoryNodeKind kind) const;
  // Adds the meters of a terminal node and their pulse channels (records
  // marked filtered are skipped; Index counts them all the same).
  void AddDevices(TNodeId terminalNode, TTerminal *terminal);
  TNodeId AddTerminal(TNodeId parent, TTerminal *terminal, qint64 index);

  // Cached sort keys (valid until the next fill).
  int CompareTerminalNodes(TNodeId a, TNodeId b) const;
  int CompareDeviceNodes(TNodeId a, TNodeId b) const;
  int ComparePulseChannelNodes(TNodeId a, TNodeId b) const;
  int CompareStreetHomeNodes(TNodeId a, TNodeId b) const;
  int CompareNameNodes(TNodeId a, TNodeId b) const;
  TTextRanks FRanks;
  std::vector<TTerminalKey> FTerminalKeys;
  std::vector<TDeviceKey> FDeviceKeys;
  std::vector<TStreetHomeKey> FStreetKeys;
  std::vector<TNumberKey> FChannelKeys;
  std::vector<int> FNameKeys;
  bool FKeysValid = false;

private:
  // The upper-case search texts of every node in one run of characters, each
  // text followed by a zero; a node names up to three texts by number (0 is
  // the empty text). Texts that repeat (models, groups, operators) are kept once.
  struct TSearchTexts {
    std::vector<char16_t> Chars;
    std::vector<quint32> Start; // text i is Chars[Start[i], Start[i + 1] - 1)
    std::vector<std::array<quint32, 3>> Node;
  };

  bool FilterLevel(TNodeId node, const TSet<TDeviceGroup> &groups, const TSet<TPulseDeviceType> &pulses);
  void EnsureSearchTexts();
  void BuildSearchTexts(TSearchTexts &out) const;
  const QString &UpperSearchText(const QString &text);
  // Which texts hold `text` (upper-cased), worked out once per search text
  // in one pass over the characters.
  const quint8 *TextMatches(const QString &text);
  const TOptionsTerminalFilter &SearchOptions() const;

  TServiceProviders *FProviders = nullptr;
  TGroupObjects *FObjectsGroups = nullptr;
  TTerminals *FTerminals = nullptr;
  TAddress *FAddress = nullptr;
  bool FWithoutServiceProvider = false;
  TTreeShowMeterFilter FFilter = tsfAll;
  bool FShowSignalLevel = false;
  const TOptionsTerminalFilter *FTerminalFilter = nullptr;

  // Upper-case search texts per node (valid until the next fill).
  TSearchTexts FSearchTexts;
  bool FSearchTextsValid = false;
  QString FLastText, FLastUpper;
  std::vector<quint8> FTextMatch;
  QString FTextMatchFor;
  bool FTextMatchValid = false;
};
