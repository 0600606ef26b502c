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

}  // namespace

CDev_Kestan02::CDev_Kestan02() {
  InitDefaults();
  InitVectorTable();
}

CDev_Kestan02::~CDev_Kestan02() = default;

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Kestan02::InitDefaults() {
  clkFlag = false;
  clkMode = 3;
  clkFreq = 8000000.0;
  adc = kestan::AdcBlock{};
  bit = kestan::BitBlock{};
  for (auto& e : extInts) e = extIntSetting{};
  lifUse = false;
  lifInterrupt = lifRxMode = lifTxMode = lifFreq = 0;
  for (const LifTime& t : kLifTimes) this->*t.field = 0;
  for (auto& t : timers) t = timerSetting{};
  wdt = kestan::WdtBlock{};
}

bool CDev_Kestan02::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    clkMode = kestan::NormalClockMode(clkMode);
    ReadADC(in);
    ReadBIT(in);
    ReadEXTINT(in);
    ReadLIF(in);
    ReadTMR(in);
    return ReadWDT(in);
  });
}

bool CDev_Kestan02::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteADC(out);
    WriteBIT(out);
    WriteEXTINT(out);
    WriteLIF(out);
    WriteTMR(out);
    return WriteWDT(out);
  });
}

bool CDev_Kestan02::ReadADC(const CDataReader* in) { return adc.Read(in); }
bool CDev_Kestan02::WriteADC(CDataWriter* out) { return adc.Write(out); }
bool CDev_Kestan02::ReadBIT(const CDataReader* in) { return bit.Read(in); }
bool CDev_Kestan02::WriteBIT(CDataWriter* out) { return bit.Write(out); }
bool CDev_Kestan02::ReadEXTINT(const CDataReader* in) { return kestan::ReadExtInts(extInts, in); }
bool CDev_Kestan02::WriteEXTINT(CDataWriter* out) { return kestan::WriteExtInts(extInts, out); }

bool CDev_Kestan02::ReadLIF(const CDataReader* in) {
  if (!in) return false;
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
  return true;
}

bool CDev_Kestan02::WriteLIF(CDataWriter* out) {
  if (!out) return false;
  out->Printf("LIF %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", lifUse, lifInterrupt, lifRxMode, lifTxMode,
              lifFreq, lifDelayTime, lifTxTimeA, lifTxTimeB, lifTxTimeC, lifTxTimeD, lifRxTime, lifRcvTimeA,
              lifRcvTimeB, lifRcvTimeC, lifMinTime, lifMaxTime, lifEndTime);
  return true;
}

bool CDev_Kestan02::ReadTMR(const CDataReader* in) { return kestan::ReadTimers(timers, in); }
bool CDev_Kestan02::WriteTMR(CDataWriter* out) { return kestan::WriteTimers(timers, out); }
bool CDev_Kestan02::ReadWDT(const CDataReader* in) { return wdt.Read(in); }
bool CDev_Kestan02::WriteWDT(CDataWriter* out) { return wdt.Write(out); }

double CDev_Kestan02::GetSystemClock() { return kestan::SystemClock(clkMode); }

bool CDev_Kestan02::PinHasFeature(int pin, int feature) { return kestan::PinHasFeature(*this, pin, feature); }

// ---- Property groups --------------------------------------------------------------------

bool CDev_Kestan02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  kestan::BuildClockGroup(*this, grid);
  return true;
}

bool CDev_Kestan02::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildADCProperties(grid);
  BuildBITProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildLineIFProperties(grid);
  BuildTimerProperties(grid);
  BuildWDTProperties(grid);
  return true;
}

bool CDev_Kestan02::BuildADCProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  adc.Build(*this, grid);
  return true;
}

bool CDev_Kestan02::BuildBITProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  bit.Build(*this, grid);
  return true;
}

bool CDev_Kestan02::BuildExtInterruptProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  kestan::BuildExtIntGroup(*this, grid, extInts);
  return true;
}

bool CDev_Kestan02::BuildLineIFProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Line I/F");
  AddUseProperty(g, lifUse);
  AddComboProperty(g, lifInterrupt & 3, kLifInterrupt, "Interrupt", "Select interrupt source");
  AddComboProperty(g, lifRxMode & 3, kLifRxMode, "Rx mode", "Select Rx capturing mode");
  AddComboProperty(g, lifTxMode & 7, kLifTxMode, "Tx mode", "Select Tx mode");
  AddComboProperty(g, lifFreq & 3, kLifFreq, "Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
  for (const LifTime& t : kLifTimes) AddTextProperty(g, t.item, "0x000", t.help);
  return true;
}

bool CDev_Kestan02::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < kestan::kTimers; ++n) BuildTimerChannelProperties(AddCollapsedSubGroup(g, Fmt("Timer%d", n)), n);
  return true;
}

void CDev_Kestan02::BuildTimerChannelProperties(CGridProperty* group, int n) {
  kestan::BuildTimerChannel(*this, group, n, timers[n]);
}

bool CDev_Kestan02::BuildWDTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  wdt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

bool CDev_Kestan02::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const int index = GetComboIndex(prop);

  if (EqualsNoCase(group, "System clock")) kestan::StoreClockItem(*this, prop);
  if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(group, "A/D convertor")) adc.Store(prop);
  if (EqualsNoCase(group, "Basic interval timer")) bit.Store(prop);
  kestan::StoreExtIntItem(extInts, prop);
  if (StartsWithNoCase(group, "Lin")) {
    int v = 0;
    if (IsNamed(prop, "Use or not")) lifUse = index == 1;
    else if (IsNamed(prop, "Interrupt")) lifInterrupt = index;
    else if (IsNamed(prop, "Rx mode")) lifRxMode = index;
    else if (IsNamed(prop, "Tx mode")) lifTxMode = index;
    else if (IsNamed(prop, "Freq.")) lifFreq = index;
    for (const LifTime& t : kLifTimes)
      if (IsNamed(prop, t.item) && ReadHexItem(prop, v)) this->*t.field = v & 0xFFF;
  }
  if (StartsWithNoCase(group, "Timer")) {
    const int n = ChannelDigit(group, 5, kestan::kTimers);
    if (n >= 0) kestan::StoreTimerChannelItem(*this, timers[n], n, prop);
  }
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
  RefreshAll();
  return true;
}

void CDev_Kestan02::ComputeSettings() {
  const double fx = GetSystemClock();
  BestFitBit(fx);
  for (int n = 0; n < kestan::kTimers; ++n) BestFitTimer(n, fx);
}

bool CDev_Kestan02::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  RefreshIoPortProperties(grid);
  bit.Show(grid->FindProperty("Basic interval timer"));
  if (CGridProperty* g = grid->FindProperty("Line I/F")) {
    for (int i = 0; i < kLifTimeCount; ++i)
      SetItemText(g, kFirstLifTimeItem + i, Fmt("0x%03X", this->*kLifTimes[i].field));
  }
  if (CGridProperty* g = grid->FindProperty("Timer/Capture/PWM")) {
    for (int i = 0; i < g->GetSubItemsCount(); ++i) {
      CGridProperty* s = g->GetSubItem(i);
      const int n = s->IsGroup() ? ChannelDigit(s->GetName(), 5, kestan::kTimers) : -1;
      if (n >= 0) kestan::ShowTimerChannel(s, timers[n]);
    }
  }
  wdt.Show(grid->FindProperty("Watch-dog timer"));
  return true;
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Kestan02::BestFitBit(double fx) { bit.BestFit(fx); }

void CDev_Kestan02::BestFitTimer(int n, double fx) { kestan::FitTimer(timers[n], fx); }

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Kestan02::InitVectorTable() {
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("INT_Ext2()", "External interrupt 2");
  AddVector("INT_Ext3()", "External interrupt 3");
  AddVector("INT_Ext10()", "External interrupt 10");
  AddVector("INT_Ext11()", "External interrupt 11");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("", "");
  AddVector("INT_LineRx()", "Line I/F Rx");
  AddVector("INT_LineTx()", "Line I/F Tx");
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  for (int i = 14; i <= 20; ++i) AddVector("", "");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
}

bool CDev_Kestan02::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  EmitBITInit();
  EmitExINTInit();
  EmitLineIFInit();
  EmitTimerInit(0);
  EmitTimerInit(1);
  EmitWDTInit();
  return true;
}

void CDev_Kestan02::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  kestan::EmitPortLines(*this);

  static const char* const p0hNames[] = {"AN7", "AN6", "OP0P", "AN5", "OP0in", "AN4"};
  static const int p0hValues[] = {0x40, 0x10, 0x04, 0x08, 0x01, 0x02};
  AddCodeLine("P0 selection High", h, Fmt("P0FSRH = 0x%02X;", PinFunctionMask(p0hNames, p0hValues)));
  static const char* const p0lNames[] = {"OP0out", "AN3", "OP1P", "AN2", "OP1N", "AN1", "OP1out", "AN0"};
  static const int p0lValues[] = {0x40, 0x80, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02};
  AddCodeLine("P0 selection Low", h, Fmt("P0FSRL = 0x%02X;", PinFunctionMask(p0lNames, p0lValues)));
  static const char* const p1Names[] = {"AVRef", "AN8", "T1o", "PWM1o", "TXi", "T0o", "PWM0o"};
  static const int p1Values[] = {0x20, 0x40, 0x08, 0x08, 0x10, 0x02, 0x02};
  AddCodeLine("P1 selection", h, Fmt("P1FSR = 0x%02X;", PinFunctionMask(p1Names, p1Values)));
}

void CDev_Kestan02::EmitClockInit() { kestan::EmitClockInit(clkMode); }

void CDev_Kestan02::EmitADCInit() { adc.Emit(*this); }

void CDev_Kestan02::EmitBITInit() { bit.Emit(*this); }

void CDev_Kestan02::EmitExINTInit() { kestan::EmitExtInts(*this, extInts); }

void CDev_Kestan02::EmitLineIFInit() {
  if (!lifUse) return;
  const FuncHeader h("void LineIF_init()");
  OpenInitFunction(h, "initialize Line interface");
  RequirePinFunction("RXI", "Line I/F");
  RequirePinFunction("TXI", "Line I/F");
  const int control = (((lifRxMode & 3) | 4) * 32) | ((lifTxMode & 7) * 4) | (lifFreq & 3);
  AddCodeLine("setting", h, Fmt("LICRH = 0x%02X;", control & 0xFF));
  for (const LifTime& t : kLifTimes) EmitLineIFRegister(this->*t.field, t.comment, t.reg);
  if (lifInterrupt != 0) {
    AddCodeLine(nullptr, h, nullptr);
    if (lifInterrupt & 1) {
      AddCodeLine("enable Rx interrupt", h, "IE1 |= 0x04;");
      EmitInterruptRoutine(8);
    }
    if (lifInterrupt & 2) {
      AddCodeLine("enable Tx interrupt", h, "IE1 |= 0x08;");
      EmitInterruptRoutine(9);
    }
  }
}

void CDev_Kestan02::EmitLineIFRegister(int value, const char* comment, const char* reg) {
  const FuncHeader h("void LineIF_init()");
  AddCodeLine(comment, h, Fmt("%sH = 0x%02X;", reg, (value >> 8) & 0x0F));
  AddCodeLine(nullptr, h, Fmt("%sL = 0x%02X;", reg, value & 0xFF));
}

void CDev_Kestan02::EmitTimerInit(int n) { kestan::EmitTimer(*this, n, timers[n], extInts, false); }

void CDev_Kestan02::EmitWDTInit() { wdt.Emit(*this); }
