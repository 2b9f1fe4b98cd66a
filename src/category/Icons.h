#pragma once
// The pictures of the terminal tree and its hints, drawn as SVG in the
// resources: signal levels, mobile operators and node kinds.
#include "category/Category.h"

#include <QIcon>
#include <QString>
#include <QVariant>

// Node-kind pictures (the ilKind list).
enum TKindImage : int {
  kiProvider,
  kiObjectsGroup,
  kiAddress,
  kiObject,
  kiTerminal,
  kiHeatMeter,
  kiElectricMeter,
  kiPulseMeter,
  kiMeter,
  kiPulseChannel,
  kiCount
};

// Signal pictures: 0 blank, 1 no signal, 2..6 one to five bars.
constexpr int kSignalImages = 7;
// Operator pictures: 0 none, 1 МТС, 2 Мегафон, 3 Билайн.
constexpr int kOperatorImages = 4;

// Resource paths; empty outside the lists.
QString SignalIconPath(int index);
QString OperatorIconPath(int index);
QString KindIconPath(int index);

// Icons (null outside the lists, or without a GUI application).
QIcon SignalIcon(int index);
QIcon OperatorIcon(int index);
QIcon KindIcon(int index);
// The icon of a cell, as a model value (empty for none).
QVariant CategoryIcon(const TNodeImage &image);
