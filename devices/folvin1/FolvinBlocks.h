// What the Folvin parts of this folder share: the settings records of the A/D convertor, the
// basic interval timer, the three external interrupt inputs, the
// 16-bit timers, with their working data records, property
// groups, edits, searches and emitters. A device owns the settings (it derives from the
// records, so the fields keep their own names) and passes in what differs between the parts:
// interrupt enable registers, bits and vectors, option lists and pin names.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "devices/common/DetectionInputs.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/TriggerSourceTimers.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace folvin {

// ---- Settings ---------------------------------------------------------------------------

struct AdcSettings {
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcRightAligned = false;  // false "0xNNN0", true "0x0NNN"
  int adcTrigger = 0;            // 0 none, then the part's trigger list
  int adcSampling = 0;           // fx/2, fx/4, fx/8, fx/32
};

struct BitSettings {
  bool bitUse = false;
  bool bitInterrupt = false;
  bool bitTriggerWdtrc = false;  // clock: false fSys, true fWDTRC
  int bitPeriod = 15;            // divider 1/2^(bitPeriod + 2)
  int bitPrescalerSelect = 0;    // computed
  int bitCounterSelect = 0;      // computed
};

struct ExtIntSettings {
  common::DetectionInput extInts[3];  // the block's records, group and emitter: DetectionInputs.h
};

struct TimerSettings {
  common::TriggerSourceTimer timers[4];  // the block: devices/common/TriggerSourceTimers.h
};

// The family's timer inputs: "Clock", "EC0", "EC1" count, "INT0".."INT2" capture as well.
extern const common::TriggerSourceTimerPart kTimerPart;

// ---- Records ----------------------------------------------------------------------------
// Values are made safe as they are read: an option outside its list becomes its default, a
// count is cut to its register, a real that is no number keeps the old value.

// `triggerCount`: the part's number of "External trigger" options.
void ReadAdcRecord(AdcSettings& s, const CDataReader* in, int triggerCount);
void WriteAdcRecord(const AdcSettings& s, CDataWriter* out);
void ReadBitRecord(BitSettings& s, const CDataReader* in);
void WriteBitRecord(const BitSettings& s, CDataWriter* out);
void ReadPciRecord(int& pciMask, const CDataReader* in);
void WritePciRecord(int pciMask, CDataWriter* out);

// ---- Property groups and edits ------------------------------------------------------------
// Each builder adds its group collapsed; each Store function takes an edited item of its
// group (name compared without regard to case) and answers whether it stored something.

// `triggers`: the part's "External trigger" options; a setting beyond them shows option 0.
void BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, const AdcSettings& s, std::span<const char* const> triggers);
void StoreAdcEdit(AdcSettings& s, const CGridProperty* prop);

void BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, const BitSettings& s);
void StoreBitEdit(BitSettings& s, const CGridProperty* prop);
// The "Period" options become the periods in ms from `baseMs` (the 1/4 divider's period).
void ShowBitGroup(CGridProperty* group, const BitSettings& s, double baseMs);

// The "Pin change INT." item of a pin of the port whose bits `pciMask` enables.
void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int pciMask);
// True when `prop` was that item (then bit (port bit AND 7) of `pciMask` follows it).
bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& pciMask);
void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int pciMask);

// ---- Searches -----------------------------------------------------------------------------

void SplitBitDividerInto(BitSettings& s);

// ---- Emitters -----------------------------------------------------------------------------

// `triggerBits`: the ADCM1 trigger field of the part's trigger setting.
void EmitAdcInit(CDev_Parent& dev, const AdcSettings& s, int triggerBits, IrqEnable irq);
// `wdtrcBaseMs`: the 1/4 divider's period on the watch-dog oscillator.
void EmitBitInit(CDev_Parent& dev, const BitSettings& s, double wdtrcBaseMs, IrqEnable irq);

}  // namespace folvin
