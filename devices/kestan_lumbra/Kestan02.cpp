#include "devices/kestan_lumbra/Kestan02.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kLifInterrupt[] = {"Not use", "Rx only", "Tx only", "Rx & Tx", ""};
const char* const kLifRxMode[] = {"0:1bit every edge", "1:2bit every edge", "2:every rising edge",
                                  "3:every falling edge", ""};
const char* const kLifTxMode[] = {"0:1bit time length", "1:2bit time length", "2:1bit level",
                                  "3:1bit time & check sync.", "4:1bit level & every sync.", ""};
const char* const kLifFreq[] = {"fx/1", "fx/2", "fx/4", "fx/8", ""};

// The twelve timing registers of the line interface: record and group order.
struct LifTime {
  int CDev_Kestan02::*field;
  const char* item;
  const char* help;
  const char* reg;
  const char* comment;
};
const LifTime kLifTimes[] = {
    {&CDev_Kestan02::lifDelayTime, "Delay time (12bit)", "Specifies Delay time 12bit value", "TDLYR", "Delay time data"},
    {&CDev_Kestan02::lifTxTimeA, "Tx time A (12bit)", "Specifies Tx time A 12bit value", "TTXAR", "Transmit time A"},
    {&CDev_Kestan02::lifTxTimeB, "Tx time B (12bit)", "Specifies Tx time B 12bit value", "TTXBR", "Transmit time B"},
    {&CDev_Kestan02::lifTxTimeC, "Tx time C (12bit)", "Specifies Tx time C 12bit value", "TTXCR", "Transmit time C"},
    {&CDev_Kestan02::lifTxTimeD, "Tx time D (12bit)", "Specifies Tx time D 12bit value", "TTXDR", "Transmit time D"},
    {&CDev_Kestan02::lifRxTime, "Rx time (12bit)", "Specifies Transmit time Rx 12bit value", "TTXRR",
     "Transmit time Rx"},
    {&CDev_Kestan02::lifRcvTimeA, "RCV time A (12bit)", "Specifies Receive time A 12bit value", "TRXAR",
     "Receive time A"},
    {&CDev_Kestan02::lifRcvTimeB, "RCV time B (12bit)", "Specifies Receive time B 12bit value", "TRXBR",
     "Receive time B"},
    {&CDev_Kestan02::lifRcvTimeC, "RCV time C (12bit)", "Specifies Receive time C 12bit value", "TRXCR",
     "Receive time C"},
    {&CDev_Kestan02::lifMinTime, "MIN. time (12bit)", "Specifies Minimum time 12bit value", "TMINR", "MIN. time"},
    {&CDev_Kestan02::lifMaxTime, "MAX. time (12bit)", "Specifies Maximum time 12bit value", "TMAXR", "MAX. time"},
    {&CDev_Kestan02::lifEndTime, "End time (12bit)", "Specifies End time 12bit value", "TENDR", "End time"},
};
constexpr int kLifTimeCount = static_cast<int>(sizeof kLifTimes / sizeof kLifTimes[0]);
// Position of the first time item in "Line I/F".
constexpr int kFirstLifTimeItem = 5;

const char* const kP0hNames[] = {"AN7", "AN6", "OP0P", "AN5", "OP0in", "AN4"};
const int kP0hValues[] = {0x40, 0x10, 0x04, 0x08, 0x01, 0x02};
const char* const kP0lNames[] = {"OP0out", "AN3", "OP1P", "AN2", "OP1N", "AN1", "OP1out", "AN0"};
const int kP0lValues[] = {0x40, 0x80, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02};
const char* const kP1Names[] = {"AVRef", "AN8", "T1o", "PWM1o", "TXi", "T0o", "PWM0o"};
const int kP1Values[] = {0x20, 0x40, 0x08, 0x08, 0x10, 0x02, 0x02};
const kestan::PinSelectLine kPinSelect[] = {
    {"P0 selection High", "P0FSRH", kP0hNames, kP0hValues},
    {"P0 selection Low", "P0FSRL", kP0lNames, kP0lValues},
    {"P1 selection", "P1FSR", kP1Names, kP1Values},
};

}  // namespace

CDev_Kestan02::CDev_Kestan02() {
  InitDefaults();
  InitVectorTable();
}

CDev_Kestan02::~CDev_Kestan02() = default;

void CDev_Kestan02::InitDefaults() {
  KestanDevice::InitDefaults();
  lifUse = false;
  lifInterrupt = lifRxMode = lifTxMode = lifFreq = 0;
  for (const LifTime& t : kLifTimes) this->*t.field = 0;
}

void CDev_Kestan02::InitVectorTable() { AddVectors({}); }

std::span<const kestan::PinSelectLine> CDev_Kestan02::PinSelectLines() const { return kPinSelect; }

// ---- The line interface -----------------------------------------------------------------

void CDev_Kestan02::ReadOwn(const CDataReader* in) {
  in->ForEach("LIF", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
               {lifUse, lifInterrupt, lifRxMode, lifTxMode, lifFreq, lifDelayTime, lifTxTimeA, lifTxTimeB,
                lifTxTimeC, lifTxTimeD, lifRxTime, lifRcvTimeA, lifRcvTimeB, lifRcvTimeC, lifMinTime, lifMaxTime,
                lifEndTime});
    // The choices go unmasked into LICRH's bit fields, the times into 12-bit register pairs.
    lifInterrupt = ClampIndex(lifInterrupt, 4, 0);
    lifRxMode = ClampIndex(lifRxMode, 4, 0);
    lifTxMode = ClampIndex(lifTxMode, 5, 0);
    lifFreq = ClampIndex(lifFreq, 4, 0);
    for (const LifTime& t : kLifTimes) this->*t.field &= 0xFFF;
  });
}

void CDev_Kestan02::WriteOwn(CDataWriter* out, Place place) {
  if (place != Place::AfterExtInts) return;
  out->Printf("LIF %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", lifUse, lifInterrupt, lifRxMode, lifTxMode,
              lifFreq, lifDelayTime, lifTxTimeA, lifTxTimeB, lifTxTimeC, lifTxTimeD, lifRxTime, lifRcvTimeA,
              lifRcvTimeB, lifRcvTimeC, lifMinTime, lifMaxTime, lifEndTime);
}

void CDev_Kestan02::BuildOwn(CPropertyGrid* grid, Place place) {
  if (place != Place::AfterExtInts) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Line I/F");
  AddUseProperty(g, lifUse);
  AddComboProperty(g, lifInterrupt & 3, kLifInterrupt, "Interrupt", "Select interrupt source");
  AddComboProperty(g, lifRxMode & 3, kLifRxMode, "Rx mode", "Select Rx capturing mode");
  AddComboProperty(g, lifTxMode & 7, kLifTxMode, "Tx mode", "Select Tx mode");
  AddComboProperty(g, lifFreq & 3, kLifFreq, "Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
  for (const LifTime& t : kLifTimes) AddTextProperty(g, t.item, "0x000", t.help);
}

void CDev_Kestan02::StoreOwn(const CGridProperty* prop) {
  if (!StartsWithNoCase(prop->GetParent()->GetName(), "Lin")) return;
  const int index = GetComboIndex(prop);
  int v = 0;
  if (IsNamed(prop, "Use or not")) lifUse = index == 1;
  else if (IsNamed(prop, "Interrupt")) lifInterrupt = index;
  else if (IsNamed(prop, "Rx mode")) lifRxMode = index;
  else if (IsNamed(prop, "Tx mode")) lifTxMode = index;
  else if (IsNamed(prop, "Freq.")) lifFreq = index;
  for (const LifTime& t : kLifTimes)
    if (IsNamed(prop, t.item) && ReadHexItem(prop, v)) this->*t.field = v & 0xFFF;
}

void CDev_Kestan02::ShowOwn(CGridProperty* g) {
  if (g->GetName() != "Line I/F") return;
  for (int i = 0; i < kLifTimeCount; ++i) SetItemText(g, kFirstLifTimeItem + i, Fmt("0x%03X", this->*kLifTimes[i].field));
}

void CDev_Kestan02::EmitOwn(Place place) {
  if (place != Place::AfterExtInts || !lifUse) return;
  const FuncHeader h("void LineIF_init()");
  OpenInitFunction(h, "initialize Line interface");
  RequirePinFunction("RXI", "Line I/F");
  RequirePinFunction("TXI", "Line I/F");
  const int control = (((lifRxMode & 3) | 4) * 32) | ((lifTxMode & 7) * 4) | (lifFreq & 3);
  AddCodeLine("setting", h, Fmt("LICRH = 0x%02X;", control & 0xFF));
  for (const LifTime& t : kLifTimes) kestan::EmitLineIfTime(this->*t.field, 0x0F, t.comment, t.reg);
  kestan::EmitLineIfInterrupts(*this, lifInterrupt);
}
