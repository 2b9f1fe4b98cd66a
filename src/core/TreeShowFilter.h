#pragma once
// Display modes of the terminal tree and the meter kinds it can be narrowed to.
#include <QtGlobal>

// The display mode; the value is the item index of the mode selector.
enum TTreeShowDisplayFilter : quint8 { tsfDefault = 0, tsfServiceProviders = 1, tsfGroupObjects = 2 };

// Which meters a filtered tree keeps.
enum TTreeShowMeterFilter : quint8 {
  tsfAll = 0,
  tsfHeatMeter = 1,
  tsfElectricMeter = 2,
  tsfPulseMeter = 3,
  tsfWaterMeter = 4
};

struct TTreeShowFilter {
  TTreeShowDisplayFilter Display = tsfDefault;
  TTreeShowMeterFilter Meter = tsfAll;
};
