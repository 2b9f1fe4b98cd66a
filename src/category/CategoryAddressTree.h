#pragma once
// The address display mode: settlements, districts and street-and-house
// entries, with the terminals installed at each address.
#include "category/ClientCategory.h"

class TAddressTreeTerminalCategory : public TARMClientCategory {
  Q_OBJECT
  ORVENT_OBJECT(TAddressTreeTerminalCategory, "uORVENT.ARM.Client.Category.Terminals.AddressTree")
public:
  explicit TAddressTreeTerminalCategory(QObject *formHandle = nullptr);

  QString vstListGetText(TNodeId node, int column) const override;
  bool vstListGetCellIsEmpty(TNodeId node, int column) const override;
  int vstListCompareNodes(TNodeId a, TNodeId b, int column) const override;

protected:
  bool FillvstList(ITreeView *tree) override;
  bool IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) override;
};
