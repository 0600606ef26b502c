// Form: BUZCR prescaler (32..256) and BUZDR count, one buzzer; BuzzerPairBlock adds a divider.
// The buzzer on BUZCR/BUZDR, as a member block (record "BUZ %d %lf", group "Buzzer", edits,
// search, show, "void BUZ_init()" with its on/off helper) and as free functions over the fields
// of a part that keeps its settings itself.
#pragma once

#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// The buzzer init with its on/off helper (prescaler 32, 64, 128 or 256).
void EmitBuzzer(int prescaler, int count, double frequency);
void EmitBUZInit(bool use, double frequency, int prescaler, int count);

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

// "BUZ %d %lf": use, frequency (Hz).
bool ReadBuzzerRecord(const CDataReader* in, bool& use, double& frequencyHz);
void WriteBuzzerRecord(CDataWriter* out, bool use, double frequencyHz);
// "Buzzer": "Use or not", "Frequency (Hz)".
CGridProperty* BuildBuzzerGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, double frequencyHz);
// An edited item of "Buzzer"; `typed` says how a typed number reads.
void StoreBuzzerItem(const CGridProperty* prop, bool& use, double& frequencyHz, TypedNumber typed);
// What the refresh shows in "Buzzer" when `g` is that group: the achieved frequency.
void ShowBuzzerFrequency(CGridProperty* g, double frequencyHz);
// The buzzer search, the achieved value and the codes written back.
void FitBuzzerFields(double fx, double& frequencyHz, int& prescaler, int& count);

}  // namespace common
