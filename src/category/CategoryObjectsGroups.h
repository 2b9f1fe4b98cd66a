/*
 * Group nodes are handled by the overrides declared here, while terminals, devices and pulse
 * channels below them fall through to the simple mode's code.
 */
#pragma once
// The objects-groups display mode: groups of metered objects with their terminals.
#include "category/CategorySimple.h"

class TObjectsGroupsTerminalCategory : public TSimpleTerminalCategory {
  Q_OBJECT
  ORVENT_OBJECT(TObjectsGroupsTerminalCategory, "uORVENT.ARM.Client.Category.Terminals.ObjectsGroups")
public:
  explicit TObjectsGroupsTerminalCategory(QObject *formHandle = nullptr);

  QString vstListGetText(TNodeId node, int column) const override;
  int vstListCompareNodes(TNodeId a, TNodeId b, int column) const override;

protected:
  // Replaces the base fill, so no provider nodes are made.
  bool FillvstList(ITreeView *tree) override;
  bool IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) override;
};
