#pragma once
// Теплоком ВКТ-7: the heat-input daily summary; the operator chooses the
// template with the detailed abnormal-situation section or without it.
#include "print/PrintHeatInputs.h"

class TTeplocomPrint : public THeatInputPrint {
  ORVENT_OBJECT(TTeplocomPrint, "uCore.Print.Teplocom")
public:
  using THeatInputPrint::THeatInputPrint;

  static QString Question();

  QString GetTemplate(const TReport &report) override;

protected:
  bool WritesSWVersion() const override { return true; }
  int FirstDataLabelShift() const override { return -1; }
};
