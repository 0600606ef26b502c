// Bundle of several kinds: BITCR settling wait, osc switch, ADCCRL lines, buzzer, BOD, ext/key interrupts.
// Blocks of the system functions that devices of several folders generate the same way: the
// oscillator settling wait, an A/D converter, the buzzer, the brown-out detector and the
// external/key interrupt table. Free emitters take every value as an argument; the member
// blocks hold their settings and know their record, group, edits, search and code.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// "BITCR" wait for an oscillator to settle, in "void clock_init()".
void EmitStabilizingWait(std::string_view comment);

// The switch to an external oscillator on Xin/Xout, in `h`: "external clock", the two pins taken
// for the oscillator, the internal 1 MHz and the oscillator enabled (OSCCR), the BITCR settling
// wait, SCCR set to the oscillator and the internal RC switched off.
void EmitExternalOscSwitch(CDev_Parent& dev, FuncHeader h);

void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt);
// The buzzer init with its on/off helper (prescaler 32, 64, 128 or 256).
void EmitBuzzer(int prescaler, int count, double frequency);
void EmitBUZInit(bool use, double frequency, int prescaler, int count);

// Brown-out detector: "Bod %d %d %d".
struct BrownOutBlock {
  bool bodLvrenMode = false;
  int bodResetLevel = 1;
  int bodIndicatorLevel = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Emit() const;
};

// What sets one part's buzzer apart: a typed frequency read from its leading number ("2000 Hz"
// reads as 2000), and the search that settles on the smallest prescaler in one pass (FitBuzzer).
// A part whose buzzer may also run on the 32768 Hz sub clock has "Use SXin" in its record
// ("BUZ use sxin frequency") and group, and names the source in "void BUZ_init()".
struct BuzzerPart {
  bool leadingNumber = false;
  bool onePassFit = false;
  bool subClockSource = false;
};
inline constexpr BuzzerPart kBuzzerLeadingOnePass{.leadingNumber = true, .onePassFit = true};
inline constexpr BuzzerPart kBuzzerWithSubClock{.leadingNumber = true, .onePassFit = true, .subClockSource = true};

// Buzzer: "BUZ %d %lf".
struct BuzzerBlock {
  bool buzUse = false;
  double buzFrequencyHz = 0.0;
  int buzCount = 0;
  int buzPrescaler = 0;
  bool buzUseSxin = false;  // parts with subClockSource only

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit() const;
  // The same for a part described by `part`.
  bool Read(const CDataReader* in, const BuzzerPart& part);
  bool Write(CDataWriter* out, const BuzzerPart& part) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const BuzzerPart& part) const;
  void Store(const CGridProperty* prop, const BuzzerPart& part);
  void BestFit(double fx, const BuzzerPart& part);
  void Show(CGridProperty* group, const BuzzerPart& part) const;
  void Emit(const BuzzerPart& part) const;
};

// The external- and key-interrupt table shared by the "Ext. interrupt" (EINTn) and the
// "KEY interrupt" (KEYn) groups: one "EXTINT%d %d %d %d" line per entry.
struct ExtIntBlock {
  static constexpr int kMaxEntries = 16;
  struct Entry {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // 0 rising, 1 falling, 2 both edges
  };
  int entryCount = 13;
  Entry extInt[kMaxEntries];

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void BuildExt(CDev_Parent& dev, CPropertyGrid* grid) const;
  void BuildKey(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  bool AnyUsed(int first, int last) const;
  void EmitKey(CDev_Parent& dev, int vector) const;
};

}  // namespace common
