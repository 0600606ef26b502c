// The Morvel04 device: a small touch-sensing part with the internal RC or ring oscillator and a
// divider, two ports, basic interval timer with a 4 or 8 kHz clock, one external interrupt
// (INT0), I2C on either of two pin pairs, one 16-bit timer (timer, capture or PWM), the
// watch-dog timer and an A/D converter driven through the touch-sensing block. The touch
// registers are kept in the working data file only. CDev_Morvel05 is this device with other
// port-selection pins and eight converter channels in one register.
#pragma once

#include "devices/morvel_nistra/MorvelBlocks.h"
#include "devices/morvel_nistra/TouchPartBlocks.h"
#include "framework/Device.h"

class CDev_Morvel04 : public morvel::TouchPartDevice {
 public:
  CDev_Morvel04();
  ~CDev_Morvel04() override;

  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- The emitters the derived part replaces ----
  // Called by EmitPortInit with "void port_init()".
  virtual void EmitPortSelectInit(FuncHeader header);
  virtual void EmitADCInit();

  // ---- Searches (every one runs at every refresh) ----
  void BestFitTimer(double fx);

  // ---- Settings ----
  bool bitClock8k = false;  // BIT clock 8 kHz, else 4 kHz

  bool extInt0Use = false;

  struct TimerRecord : morvel::Timer16 {
    // Kept in the "TMR" record only; nothing reads or changes it.
    bool spare = true;
    // The "TDR (CDR)" value: loaded, shown hidden and saved back, never written to a register.
    int tdrValue = 0;
  };
  TimerRecord timer0;

 protected:
  // "PSR1", exchanging SCL and SDA when the second pair is selected, and the commented Vih
  // choices; both parts write these after their PSR0 line.
  void EmitPortSelectPsr1(FuncHeader header);
  // Bit k set when pin `names[k]` exists, has alternatives and one of them is selected.
  int AlternativeSelectMask(std::span<const char* const> names) const;
  void EmitPortInit();
  void EmitBITInit();
  void EmitExINTInit();

 private:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
};
