// Form: one buzzer, BUZCR prescaler and BUZDR divider and count from the pair search, pin in BUZCR.
// A buzzer "BUZ use frequency" whose BUZCR prescaler and BUZDR divider and count come from the
// pair search (FitBuzzerPair over eight prescalers, settled on its own result); BUZCR also
// enables the BUZ pin when a pin has it selected.
#pragma once

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct BuzzerPairBlock {
  bool use = false;
  double frequencyHz = 0.0;
  // Computed.
  int count = 0;      // m - 1
  int divider = 0;    // d = 8 << divider
  int prescaler = 0;  // p = 2^prescaler

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  // An item of "Buzzer" (the caller has checked the group).
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  // "void BUZ_init()" and "void BUZ_OnOff(unsigned char On)" when used.
  void Emit(const CDev_Parent& dev) const;
};

}  // namespace common
