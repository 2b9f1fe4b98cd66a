#pragma once
// Merges many addresses into a tree as TAddress::AddToTree does one by one,
// but finds the children through an index instead of a scan of the siblings
// (a long address list would otherwise cost the square of a district's size).
// The tree must not change by other means while the builder is in use.
#include "core/Types.h"

#include <memory>

class TAddressTreeBuilder {
public:
  explicit TAddressTreeBuilder(TAddress *root);
  ~TAddressTreeBuilder();
  TAddress *AddToTree(qint32 rid, const QString &region, const QString &place, const QString &area,
                      const QString &street, const QString &home);

private:
  struct TIndex;
  TAddress *Child(TAddress *parent, const QString &value, quint8 level);
  TAddress *FRoot;
  std::unique_ptr<TIndex> FIndex;
};
