#include "devices/families/JoinedTimerPartDevice.h"

#include "devices/blocks/bit/BitPeriodSelect.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/clock/Stop1ClockSwitch.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {
// The RC choice the parts start on, and the one any other index runs at.
constexpr int kDefaultClkMode = 3;
const int kRcSccr[] = {0xE0, 0xC0, 0xA0, 0x80};
}  // namespace

// ---- Settings, records and clock ------------------------------------------------------------

void JoinedTimerPartDevice::InitDefaults() {
  clkFlag = false;
  clkMode = kDefaultClkMode;
  clkFreq = 8000000.0;
  acomp = AnalogComparator{};
  adc = Adcm2Converter{};
  bitUse = bitInterrupt = false;
  bitSource = 0;
  bitPeriodSelect = 5;
  for (auto& e : extInt) e = DetectionInput{};
  spi = PinEnableSpi{};
  InitJoinedTimers(timer);
  for (auto& u : uart) u = UctrlUart{};
  wt = WatchCountTimer{};
  pciMask = 0;
  InitOwnDefaults();
}

double JoinedTimerPartDevice::GetSystemClock() { return RcOrExternalClockHz(*this, desc_.clock); }

bool JoinedTimerPartDevice::ReadRecords(const CDataReader* in) {
  // An RC index beyond the four choices is the clock the part runs at for it (what the clock
  // count, the grid and the SCCR value all take it for); the external clock stays within what
  // the grid accepts.
  clkMode = ClampIndex(clkMode, 4, kDefaultClkMode);
  clkFreq = ClampReal(clkFreq, 1000000.0, desc_.clock.extMaxMHz * 1000000);
  ReadAnalogComparator(acomp, in, desc_.comparator);
  ReadAdcm2Converter(adc, in, desc_.adc);
  ReadBitSelectRecord(in, bitUse, bitInterrupt, bitPeriodSelect, {}, BitSource());
  ReadOwn(in, Slot::AfterBit);
  ReadDetectionInputs(in, "EXTINT", extInt);
  ReadOwn(in, Slot::AfterExtInts);
  ReadPinEnableSpi(spi, in);
  ReadJoinedTimers(timer, in, desc_.timers);
  ReadUctrlChannels(uart, in);
  ReadOwn(in, Slot::AfterTimers);
  wt.Read(in);
  ReadPinChangeRecord(pciMask, in);
  return true;
}

bool JoinedTimerPartDevice::WriteRecords(CDataWriter* out) {
  WriteAnalogComparator(acomp, out);
  WriteAdcm2Converter(adc, out, desc_.adc);
  WriteBitSelectRecord(out, bitUse, bitInterrupt, bitPeriodSelect, BitSource());
  WriteOwn(out, Slot::AfterBit);
  WriteDetectionInputs(out, "EXTINT", extInt);
  WriteOwn(out, Slot::AfterExtInts);
  WritePinEnableSpi(spi, out);
  WriteJoinedTimers(timer, out);
  WriteUctrlChannels(uart, out);
  WriteOwn(out, Slot::AfterTimers);
  wt.Write(out);
  WritePinChangeRecord(pciMask, out);
  return true;
}

// ---- Property groups --------------------------------------------------------------------------

bool JoinedTimerPartDevice::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildRcOrExternalClockGroup(*this, grid, desc_.clock);
  return true;
}

void JoinedTimerPartDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  AddPinChangeItem(*this, pinGroup, pin, 0, pciMask);
}

bool JoinedTimerPartDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildAnalogComparatorGroup(*this, grid, acomp, desc_.comparator);
  BuildAdcm2ConverterGroup(*this, grid, adc, desc_.adc);
  BuildBitSelectGroup(*this, grid, bitUse, bitInterrupt, bitPeriodSelect, BitSource());
  BuildOwn(grid, Slot::AfterBit);
  BuildExtIntGroup(*this, grid, extInt, "INT");
  BuildOwn(grid, Slot::AfterExtInts);
  BuildPinEnableSpiGroup(*this, grid, spi);
  BuildJoinedTimerGroup(*this, grid, timer, desc_.timers);
  BuildUctrlChannelGroup(*this, grid, uart);
  BuildOwn(grid, Slot::AfterTimers);
  wt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------------

void JoinedTimerPartDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  if (EqualsNoCase(group, "System clock")) StoreRcOrExternalClockEdit(*this, prop, desc_.clock);
  if (!group.empty() && group[0] == '#' && !StoreIoPortProperty(prop)) StorePinChangeEdit(*this, prop, pciMask);
  // Every block's store checks the group itself.
  StoreAnalogComparatorEdit(acomp, prop);
  StoreAdcm2ConverterEdit(adc, prop);
  StoreBitSelectEdit(prop, bitUse, bitInterrupt, bitPeriodSelect, BitSource());
  StoreExtIntEdit(extInt, prop, "INT");
  StorePinEnableSpiEdit(spi, prop);
  StoreJoinedTimerEdit(timer, prop, desc_.timers);
  wt.Store(prop);
  StoreOwn(prop);
}

void JoinedTimerPartDevice::ComputeSettings() {
  ComputeOwn();
  if (wt.count < 1) wt.count = 1;
  const double fx = GetSystemClock();
  FitJoinedTimers(timer, fx, desc_.timers);
  // Both channels are searched whether or not the package shows their group.
  BestFitBaud(fx, 0);
  BestFitBaud(fx, 1);
}

void JoinedTimerPartDevice::BestFitBaud(double fx, int channel) {
  if (channel < 0 || channel > 1) return;
  uart[channel].Fit(fx);
}

void JoinedTimerPartDevice::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    ShowRcOrExternalClockGroup(*this, g, desc_.clock);
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
    if (desc_.reshowPinChange) ShowPinChangeItems(*this, grid, pciMask);
  } else if (StartsWithNoCase(name, "SPI")) {
    ShowPinEnableSpiGroup(g, spi, desc_.spi);
  } else if (StartsWithNoCase(name, "Timer")) {
    ShowJoinedTimerGroup(g, timer, desc_.timers);
  } else if (EqualsNoCase(name, "Watch timer")) {
    wt.Show(g);
  } else {
    ShowOwn(g);
  }
}

// ---- Generated code ---------------------------------------------------------------------------

bool JoinedTimerPartDevice::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitAnalogComparatorInit(*this, acomp, desc_.comparator);
  EmitAdcm2ConverterInit(*this, adc, desc_.adc);
  EmitBitSelectInit(*this, bitUse, bitInterrupt, bitPeriodSelect, desc_.bit, BitSource());
  EmitOwn(Slot::AfterBit);
  EmitOwn(Slot::AfterExtInts);
  EmitPinEnableSpiInit(*this, spi, desc_.spi);
  // A capture on Timer n needs external interrupt n with its interrupt.
  int captureArmed = 0;
  for (int n = 0; n < 5; ++n)
    if (extInt[n].use && extInt[n].interrupt) captureArmed |= 1 << n;
  EmitJoinedTimers(*this, timer, captureArmed, desc_.timers);
  EmitOwn(Slot::AfterTimers);
  wt.Emit(*this, desc_.wt);
  return true;
}

bool JoinedTimerPartDevice::EmitInterruptRoutine(int vector) {
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  if (vector != desc_.timers.timer0Vector + 1) return true;
  // Timer1 raises one vector for six events; the routine clears every flag it finds.
  const std::string header = GetInterruptRoutineHeader(vector);
  for (const char* line : JoinedTimer1FlagClears()) AddSectionFunctionLine(line, SECTION_INTERRUPTS, FuncHeader(header));
  return true;
}

void JoinedTimerPartDevice::EmitPortInit() {
  const FuncHeader h = OpenPortInit(*this, {0, 1, 2, 3});
  AddCodeLine("Set port function", h, nullptr);
  int analog = 0;
  for (int n = 0; n <= 14; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) > 0) analog |= 1 << n;
  EmitPortFunctions(h, analog);
  EmitPinChange(*this, pciMask, desc_.pci, kPort0PinChangeTexts);
}

void JoinedTimerPartDevice::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  if (desc_.clockInitComment) {
    OpenInitFunction(h, "initialize operation clock");
  } else {
    DeclareFunction(h.text(), "initialize operation clock");
    AddMainCall("clock_init()", "initialize operation clock");
  }
  // An index outside the list (set directly, never read from a file) runs at the default clock,
  // as GetSystemClock says; the comment and SCCR describe that clock.
  const int mode = ClampIndex(clkMode, 4, kDefaultClkMode);
  if (clkFlag) {
    AddCodeLine("external clock", h, nullptr);
    RequirePinFunction("Xin", "OSC");
    RequirePinFunction("Xout", "OSC");
  } else {
    AddCodeLine(Fmt("internal RC clock (%lfMHz)", desc_.clock.rcHz[mode] / 1000000), h, nullptr);
    ForbidPinFunction("Xin");
    ForbidPinFunction("Xout");
    if (mode == kDefaultClkMode) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
  }
  // The clock changes while the device sleeps in STOP1; the BIT interrupt wakes it.
  const CodeLine sccr[] = {clkFlag ? CodeLine{"SCCR = 0x81;", "External clock"}
                                   : CodeLine{Fmt("SCCR = 0x%02X;", kRcSccr[mode]), "Internal clock"}};
  EmitStop1Switch(*this, Stop1Order::EnableFirst, desc_.bit, sccr);
}

}  // namespace common
