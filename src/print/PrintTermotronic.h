#pragma once
// Термотроник ТВ7: the heat-input daily summary with one template and no
// detailed abnormal-situation section.
#include "print/PrintHeatInputs.h"

class TTermotronicPrint : public THeatInputPrint {
  ORVENT_OBJECT(TTermotronicPrint, "uCore.Print.Termotronic")
public:
  using THeatInputPrint::THeatInputPrint;

  QString GetTemplate(const TReport &report) override;

protected:
  bool WritesSWVersion() const override { return false; }
  int FirstDataLabelShift() const override { return 0; }
};
