#pragma once
// The address display mode: settlements, districts and street-and-house
// entries, with the terminals installed at each address.
#include "category/ClientCategory.h"

#include <QHash>

class TAddressTreeTerminalCategory : public TARMClientCategory {
  Q_OBJECT
  ORVENT_OBJECT(TAddressTreeTerminalCategory, "uORVENT.ARM.Client.Category.Terminals.AddressTree")
public:
  explicit TAddressTreeTerminalCategory(QObject *formHandle = nullptr);

  QString vstListGetText(TNodeId node, int column) const override;
  bool vstListGetCellIsEmpty(TNodeId node, int column) const override;
  int vstListCompareNodes(TNodeId a, TNodeId b, int column) const override;

  // The caption of the group of terminals without an address.
  static QString NoAddressCaption();
  // The terminals below an address node ("Всего"); 0 for other nodes.
  int TerminalsTotal(TNodeId node) const;

protected:
  bool FillvstList(ITreeView *tree) override;
  bool IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) override;

private:
  // The address entry behind the group of terminals without an address.
  TAddress FNoAddress;
  // Terminals below each address node of the current fill.
  QHash<TNodeId, int> FTerminalsTotal;
};
