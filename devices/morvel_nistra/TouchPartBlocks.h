// What the small touch-sensing Morvel parts repeat: the clock (internal RC or ring oscillator
// with a divider: "CLK" record, "System clock" group, SCCR line), the A/D converter driven
// through the touch block (a four-byte register image in a settingStruct: group with its four
// register sub-groups, edits, "void ADC_init()") and the watch-dog timer with its clock choice.
// Free functions over the fields each device owns; no device calls another.
#pragma once

#include <span>
#include <string_view>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/i2c/I2cBlock.h"

#include "devices/morvel_nistra/MorvelBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"

namespace morvel {

// ---- Clock ----------------------------------------------------------------------------------------
// 16 MHz internal RC (source 0) or the 128 kHz ring oscillator (any other source), divided by
// 1, 2, 4 or 8; a divider outside 0..3 counts as 0.
double TouchPartClockHz(int clockSource, int clockDivider);
// "CLK %d %d", first line; the source is cut to the part's `sources` (else 0) and the divider
// to 0..3 (else 0).
void ReadTouchPartClock(const CDataReader* in, int& clockSource, int& clockDivider, int sources = 2);
void WriteTouchPartClock(CDataWriter* out, int clockSource, int clockDivider);
// "System clock": "Clock source", "Divider", "Sys. Freq. (MHz)" (shown at refresh).
// A part with other sources passes their names and the item's help.
CGridProperty* BuildTouchPartClockGroup(CDev_Parent& dev, CPropertyGrid* grid, int clockSource, int clockDivider,
                                        std::span<const char* const> sources = {}, const char* help = nullptr);
void StoreTouchPartClockEdit(int& clockSource, int& clockDivider, const CGridProperty* prop);
// How a part's "void clock_init()" writes SCCR: the bits it keeps, the ring oscillator's code,
// whether the divider applies to the ring oscillator too, whether the 1/2 default of the internal
// RC writes nothing, and the code of a sub oscillator (source 2), if the part has one.
struct TouchClockForm {
  int keptBits;
  int ringCode;
  bool ringDivided;
  bool defaultWritesNothing;
  int subCode = -1;
};
inline constexpr TouchClockForm kTouchPartClock{0x9E, 1, true, true};
// "void clock_init()": the clock comment (with `hz`) and the SCCR line.
void EmitTouchPartClockInit(int clockSource, int clockDivider, double hz, const TouchClockForm& form);

// ---- A/D converter through the touch block --------------------------------------------------------
// flags[0] use, flags[1] interrupt; values[0] bytes TS_CON, TS_MODE, TS_CLK_CFG, TRIM_A_OSC.
// The group "A/D convertor" with its four register sub-groups.
void BuildTouchAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, const settingStruct& adc);
// Stores an edit of the group or of one of its sub-groups; false when the item is not theirs.
bool StoreTouchAdcEdit(settingStruct& adc, const CGridProperty* prop);
// The trim value shown again after the refresh.
void ShowTouchAdcGroup(CGridProperty* group, const settingStruct& adc);
// Bit n set for each "<prefix><n>", n below `channels`, selected on some pin.
int SelectedChannelMask(const CDev_Parent& dev, const char* prefix, int channels);
// How a part's converter init differs: the conversion bit 1 of TS_CON forced on, and the channel
// register (ADC_CH_SEL alone, or ADC_CH_SELH and ADC_CH_SELL).
struct TouchAdcForm {
  bool conversionBit;
  bool oneChannelRegister;
};
// "void ADC_init()" when used; the interrupt enables IE 0x20 and requests vector 5.
void EmitTouchAdcInit(CDev_Parent& dev, const settingStruct& adc, int channelMask, TouchAdcForm form);

// ---- Watch-dog timer with a clock choice --------------------------------------------------------------
struct WdtFields {
  bool& use;
  bool& reset;         // action on time-out: reset; else interrupt
  bool& clockDivided;  // BIT overflow divided
  int& count;          // WDTR, 1..255
};
// "WDT %d %d %d %d", first line; the count is kept within 1..255.
void ReadWdtRecord(const CDataReader* in, WdtFields w);
void WriteWdtRecord(CDataWriter* out, WdtFields w);
// "Watch-dog timer": "Use or not", "Action", "Clock source" (options "BIT OVF" and
// `dividedOption`), "WDTR (8bit Hex)". A count below 1 is raised to 1 first.
void BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, WdtFields w, const char* dividedOption);
void StoreWdtEdit(WdtFields w, const CGridProperty* prop);

// ---- The device shape ------------------------------------------------------------------------------
// What these parts' devices share as they are: the clock with its record and group, the basic
// interval timer's use and period, I2C, the watch-dog timer, the converter and touch register
// images, and the clock, I2C, watch-dog and converter edits, normalising and shown values.
class TouchPartDevice : public common::HookedDevice {
 public:
  TouchPartDevice() : HookedDevice(true) {}
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  // The internal RC divided, or the ring oscillator (TouchPartClockHz).
  double GetSystemClock() override;
  void BestFitScl(double fx);

  int clockSource = 0;   // 0 internal RC 16 MHz, 1 ring oscillator 128 kHz
  int clockDivider = 0;  // internal RC divided by 1, 2, 4, 8

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitPeriod = 5;

  common::I2cSettings i2c;

  bool wdtUse = false;
  bool wdtReset = false;
  bool wdtClockDivided = false;
  int wdtCount = 0;

  // flags[0] use, flags[1] interrupt; values[0] the TS_CON, TS_MODE, TS_CLK_CFG, TRIM_A_OSC bytes.
  settingStruct adcSetting;
  // The touch-sensing register image, stored only.
  settingStruct touchSetting;

 protected:
  WdtFields Wdt() { return {wdtUse, wdtReset, wdtClockDivided, wdtCount}; }
  // The shared settings as the part comes out of reset, with its touch register image.
  void SetSharedDefaults(std::span<const int> touchDefaults);
  // Cuts the shared settings into their ranges and runs the SCL search; returns the system clock.
  double ComputeShared();
  void StoreSharedEdit(const std::string& group, const CGridProperty* prop);
  // The system clock, I2C, watch-dog and converter values after a refresh; false for any other
  // group.
  bool ShowSharedGroup(CGridProperty* group, const std::string& name);
};

}  // namespace morvel
