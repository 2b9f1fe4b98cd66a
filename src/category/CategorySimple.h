#pragma once
// The simple display mode: service providers with their terminals, or the
// terminals alone for an operator who sees only his own provider.
#include "category/ClientCategory.h"

class TSimpleTerminalCategory : public TARMClientCategory {
  Q_OBJECT
  ORVENT_OBJECT(TSimpleTerminalCategory, "uORVENT.ARM.Client.Category.Terminals.Simple")
public:
  explicit TSimpleTerminalCategory(QObject *formHandle = nullptr);

  QString vstListGetText(TNodeId node, int column) const override;
  bool vstListGetCellIsEmpty(TNodeId node, int column) const override;
  int vstListCompareNodes(TNodeId a, TNodeId b, int column) const override;
  // Column 2 counts the online terminals of providers and groups.
  bool SortUsesLinkState() const override { return SortColumn() == 2; }

protected:
  bool FillvstList(ITreeView *tree) override;
  bool IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) override;
  // The column list of the mode; a change rebuilds the header.
  void UseColumns(const QStringList &names);
  // Counts of a provider or group node (column 2: online, column 3: entries).
  int CompareCounts(const TTerminalLinks &a, const TTerminalLinks &b, int column) const;
};
