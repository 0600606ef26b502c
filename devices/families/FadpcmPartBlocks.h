// The single-instance peripheral blocks of the parts with a FADPCM decoder and of their sibling
// without one: A/D convertor, basic interval timer, BOD, buzzer, DAC, FADPCM decoder, LCD driver,
// PWMout and SP overflow watch. Each is a member struct the device owns: its record, its group,
// its edits, its search, its shown values and its init function. The device dispatches by group
// name and calls them in its own order. The converter, the BIT and the BOD are the shared blocks of
// devices/blocks under the names the family's devices use.
#pragma once

#include <span>

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/bod/BrownOutBlock.h"
#include "devices/families/FadpcmPartOptions.h"
#include "devices/families/LcdPwmFadpcmBlocks.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common::fadpcm_part {

// "A/D convertor": the shared ADCCRL/ADCCRH converter with eight triggers, its interrupt in IE3
// bit 4 and ADCCRL on the internal reference whatever pin is AVref.
using AdcBlock = AdccrlAdcBlock;
inline constexpr AdccrlAdcForm kAdcForm{.triggers = kAdcTrigger, .irq = {"IE3", 0x10, 22}, .avrefPin = false};

// "Basic interval timer": the shared prescaled BITCR block (4096/1024/128/16 times 2..256); a
// typed period reads as far as it is a number. The parts with the decoder set the enable in
// BITCR bit 4 too, their sibling and the others only in the IE register.
using BitBlock = common::BitBlock;
inline constexpr BitForm kBitForm{.irq = {"IE3", 0x10, 22}, .interruptBit = true, .typed = TypedNumber::Leading};
inline constexpr BitForm kBitFormIeOnly{.irq = {"IE3", 0x10, 22}, .typed = TypedNumber::Leading};

// "BOD control": the shared LVRCR/LVICR block, "Bod lvren resetLevel indicatorLevel".
using BodBlock = BrownOutBlock;

// "Buzzer": "BUZ use frequency", searched over seven BUZCR prescalers.
struct BuzzerBlock {
  bool use = false;
  double frequencyHz = 0.0;
  int count = 0;       // computed
  int clockIndex = 0;  // computed
  int countHigh = 0;   // computed

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Fit(double fx);
  void Show(CGridProperty* group) const;
  void Emit() const;
};

// "DAC": "DAC use interrupt"; its interrupt is vector 15.
struct DacBlock {
  bool use = false;
  bool interrupt = false;

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Emit(CDev_Parent& dev) const;
};

// "FADPCM": "FADPCM use control voiceControl".
struct FadpcmBlock : FadpcmSettings {
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Emit(CDev_Parent& dev) const { EmitFadpcmInit(dev, *this); }
};

// "LCD driver": "LCD" with eleven values; the frame frequency follows the watch timer's clock.
struct LcdBlock : LcdDriverSettings {
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  // `wtClock`: the watch timer's clock choice (fSub, fx/256, fx/128, fx/64).
  void Compute(double fx, int wtClock);
  void Show(CGridProperty* group) const;
  void Emit() const { EmitLcdDriverInit(*this); }
};

// "PWMout": "PWM" with sixteen values; the group exists only where a pin offers PWMout.
struct PwmOutBlock : PwmOutSettings {
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev) const { EmitPwmOutInit(dev, *this); }
};

// "SP overflow": "SPovf interrupt watch16 watchValue".
struct SpOverflowBlock {
  bool interrupt = false;
  bool watch16 = false;
  int watchValue = 0;

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev) const;
};

// "Watch-dog timer": "WDT use reset count"; its clock choice (BIT overflow or WDTRC) travels in
// the low byte of the general record's first value.
struct WatchdogBlock {
  bool use = false;
  bool reset = false;
  int count = 0;

  static bool OnWdtrc(const CDev_Parent& dev);
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  void Store(CDev_Parent& dev, const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  // WDTCR 0x90 (0xC0 with reset), the interrupt in IE3 bit 4 on vector 22.
  void Emit(CDev_Parent& dev) const;
};

// The clock choices of a watch timer, the group's help on them, and how WTCR codes them.
struct WatchTimerClocks {
  std::span<const char* const> names;
  const char* help = nullptr;
  // SXin and LF-IRC ahead of the fx taps: LF-IRC sets WTCR bit 5, fx/256 is code 1 and WTCR
  // carries no interrupt bit; a stored count of 0 is left for the group to raise.
  bool twoLowSources = false;
};
inline constexpr const char* kSubClockWatchNames[] = {"fSub", "fx/256", "fx/128", "fx/64"};
inline constexpr WatchTimerClocks kSubClockWatch{kSubClockWatchNames, "One of: Fsub(Sub freq.) or Fx(Main freq.)"};

// "Watch timer": "WT use interrupt period clock count"; its interrupt is vector 20.
struct WatchTimerBlock {
  bool use = false;
  bool interrupt = false;
  int period = 0;
  int clock = 0;  // an index into the variant's clock names
  int count = 0;
  WatchTimerClocks variant = kSubClockWatch;

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev) const;
};

}  // namespace common::fadpcm_part
