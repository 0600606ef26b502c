// Form: BCCR takes one of eight period indexes as it stands; BitDivider splits prescaler and counter.
// The basic interval timer whose period is one of eight (0.512 .. 65.536 ms) and whose BCCR takes
// the period index as it stands: the record "BIT", the group "Basic interval timer", its edits
// and "void BIT_init()". The settings stay the part's own fields; what differs between parts is
// the interrupt enable, an optional clock "Source" item, and (in the form) how a stored period
// outside the eight reads.
#pragma once

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct BitSelectForm {
  // A period outside the eight keeps its low three bits (BCCR's field) instead of reading as
  // 16.384 ms, the default.
  bool maskOnRead = false;
};

// `source`, where given, is the "Source" item (IRC 1 MHz or 16 MHz): a field of the record
// before the period, and BCCR bit 4. Parts without it pass nothing.
// "BIT %d %d %d" (or "%d %d %d %d" with the source).
void ReadBitSelectRecord(const CDataReader* in, bool& use, bool& interrupt, int& periodSelect,
                         const BitSelectForm& form = {}, int* source = nullptr);
void WriteBitSelectRecord(CDataWriter* out, bool use, bool interrupt, int periodSelect, const int* source = nullptr);
// The group "Basic interval timer": "Use or not", "Interrupt", ["Source"], "Period (ms)".
void BuildBitSelectGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int periodSelect,
                         const int* source = nullptr);
// False when the item is not one of the group's.
bool StoreBitSelectEdit(const CGridProperty* prop, bool& use, bool& interrupt, int& periodSelect,
                        int* source = nullptr);
// "void BIT_init()" when used.
void EmitBitSelectInit(CDev_Parent& dev, bool use, bool interrupt, int periodSelect, IrqEnable irq,
                       const int* source = nullptr);

}  // namespace common
