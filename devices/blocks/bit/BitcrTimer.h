// Form: BITCR, a prescaler (4096..16) times 2..256 or one period index; BitDivider/BitPeriodSelect are BCCR.
// The basic interval timer on BITCR, as a member block (record "BIT %d %d %lf", group "Basic
// interval timer", edits, search, show, "void BIT_init()") and as free functions over the fields
// of a part that keeps its settings itself. A reader takes the first line with its tag and
// leaves a field whose value does not read as it was; it says whether the line was there, so
// that a part can make the values safe only then.
#pragma once

#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// What tells one part's prescaled basic interval timer from another's: its interrupt enable,
// whether BITCR carries that enable as well (bit 4), and how a typed period reads.
struct BitForm {
  IrqEnable irq{"IE3", 0x10, 22};
  bool interruptBit = false;
  TypedNumber typed = TypedNumber::Whole;
};
inline constexpr BitForm kBitForm{};

// Basic interval timer: "BIT %d %d %lf".
struct BitBlock {
  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitCountCode = 1;
  int bitPrescalerIndex = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop, const BitForm& form = kBitForm);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, const BitForm& form) const;
  // The form's enable in IE3 bit 4 on `vector`.
  void Emit(CDev_Parent& dev, int vector) const;
};

// "BITCR = code" form of the basic interval timer (vector 22, "IE3 |= 0x10;").
void EmitBit(CDev_Parent& dev, int index, double periodMs, bool interrupt);

// The prescaled form: "BITCR = (prescaler << 5) | multiplier"; `irq` enables its interrupt. A
// part whose BITCR carries the interrupt enable as well (bit 4) passes `interruptBit`.
void EmitBITInit(CDev_Parent& dev, bool use, bool interrupt, double periodMs, int prescalerIndex,
                 int multiplierIndex, IrqEnable irq, bool interruptBit = false);

// "BIT %d %d %lf": use, interrupt, period (ms).
bool ReadBitRecord(const CDataReader* in, bool& use, bool& interrupt, double& periodMs);
void WriteBitRecord(CDataWriter* out, bool use, bool interrupt, double periodMs);

// "Basic interval timer": "Use or not", "Interrupt", "Period (ms)".
CGridProperty* BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, double periodMs);
// An edited item of "Basic interval timer"; `typed` says how a typed number reads.
void StoreBitItem(const CGridProperty* prop, bool& use, bool& interrupt, double& periodMs, TypedNumber typed);
// What the refresh shows in "Basic interval timer" when `g` is that group: the achieved period.
void ShowBitPeriod(CGridProperty* g, double periodMs);

// The BIT search over its one divider list and the prescaled BIT search (4096/1024/128/16 times
// 2..256), the achieved value and the codes written back.
void FitBitFields(double fx, double& periodMs, int& index);
void FitBitPrescaledFields(double fx, double& periodMs, int& prescalerIndex, int& multiplierIndex);

}  // namespace common
