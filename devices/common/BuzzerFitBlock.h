// A buzzer "BUZ use frequency" whose BUZCR prescaler (32, 64, 128, 256) and BUZDR count come
// from FitBuzzer, which settles at once on the smallest prescaler reaching the frequency.
#pragma once

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

struct BuzzerFitBlock {
  bool use = false;
  double frequencyHz = 0.0;
  int count = 0;      // computed
  int prescaler = 0;  // computed

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit() const;
};

}  // namespace common
