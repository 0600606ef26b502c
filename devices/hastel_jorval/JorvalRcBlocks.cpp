#include "devices/hastel_jorval/JorvalRcBlocks.h"

#include <cmath>

#include "devices/common/AdcBlocks.h"
#include "devices/common/OsccrClockSteps.h"
#include "devices/common/PortFunctionSelects.h"
#include "devices/common/SystemBlocks.h"
#include "devices/common/VectorNames.h"
#include "devices/hastel_jorval/JorvalTimers.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace jorval {

namespace {

const char* const kClockSource[] = {"HSIRC(32MHz)", "LSIRC(128KHz)"};
const char* const kIntFreq[] = {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"};
const double kIntFreqHz[] = {500000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};
const char* const kAdcTrigger[] = {"ADST",      "Timer 0 A match signal", "Timer 2 A match signal", "Ext. INT0",
                                   "Ext. INT1", "Ext. INT2"};
const char* const kResetLevel[] = {"Not use", "1.61V", "1.77V", "2.13V", "2.46V", "3.56V"};
const char* const kDetectLevel[] = {"Not use", "1.77V", "2.13V", "2.46V", "3.56V"};
// LVICR codes the indicator levels from 0; the interrupt is IE1 bit 4, vector 10.
const common::BodLevelsPart kBod{kResetLevel, kDetectLevel, 0, -1, {"IE1", 0x10, 10}};
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};

// The timers: Timer2 counts the clock or Timer1's matches, prescaled 512 .. 1; Timer0 has no
// polarity item and records "Low first".
const int kTimer2Prescalers[] = {512, 128, 32, 8, 4, 2, 1};
// The captures need EINT0..2; the interrupts are IE1 bits 1..3, vectors 7..9.
ThreeTimerVariant RcTimers(RcTimerOrder order) {
  return {.timer2CountsEc2 = false,
          .timer2Prescalers = kTimer2Prescalers,
          .order = order.order,
          .timer0PolarityLow = true,
          .captureExtInt = {0, 1, 2},
          .enable = {"IE1 |= 0x02;", "IE1 |= 0x04;", "IE1 |= 0x08;"},
          .vector = {7, 8, 9}};
}

void Line(const FuncHeader& h, const std::string& statement, const std::string& comment) {
  AddCodeLine(comment, h, statement);
}
void Comment(const FuncHeader& h, const std::string& comment) { AddCodeLine(comment, h, nullptr); }
void Empty(const FuncHeader& h) { AddCodeLine(nullptr, h, nullptr); }

double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// ---- Settings ---------------------------------------------------------------------------------

double RcSystemClock(const RcPartSettings& s) {
  if (s.clockSource != 0) return 128000.0;
  return (s.ircFreqIndex >= 0 && s.ircFreqIndex <= 5) ? kIntFreqHz[s.ircFreqIndex] : 500000.0;
}

void MakeRcSettingsSafe(RcPartSettings& s) {
  // Any clock source but the HSIRC is the LSIRC, and the group shows it so.
  s.clockSource = s.clockSource != 0 ? 1 : 0;
  s.ircFreqIndex = ClampIndex(s.ircFreqIndex, 6, 5);
  s.adc.adcTrigger = ClampIndex(s.adc.adcTrigger, 6, 0);
  s.adc.adcSampling = ClampIndex(s.adc.adcSampling, 4, 0);
  s.bit.bitPeriodMs = FiniteOr(s.bit.bitPeriodMs, 0.0);
  s.bod.MakeSafe(kBod);
  for (auto& e : s.extInt) e.detection = ClampIndex(e.detection, 3, 0);
  for (int n = 0; n < 3; ++n) {
    tmrStruct& t = s.timer[n];
    t.inputSource = ClampIndex(t.inputSource, n == 1 ? 3 : 2, 0);
    t.function = ClampIndex(t.function, n == 1 ? 4 : 3, 0);
    // Timer1's PWM never counts EC1: the edits move it to the clock, and so does a file.
    if (n == 1 && t.function >= 2 && t.inputSource == 1) t.inputSource = 0;
    t.tdr &= n == 0 ? 0xFF : 0xFFFF;
    t.periodMs = FiniteOr(t.periodMs, 1.0);
    t.pwmDutyPercent = ClampReal(FiniteOr(t.pwmDutyPercent, 50.0), 0.0, 100.0);
    for (double& m : t.matchMs) m = FiniteOr(m, 0.0);
  }
  MakeWindowWdtSafe(s.wdt);
  s.pciEnable &= 0xFF;
}

// ---- Records ----------------------------------------------------------------------------------

bool ReadRcClock(RcPartSettings& s, const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("CLK")) ScanRecord(*rest, "%d %d", {s.clockSource, s.ircFreqIndex});
  return true;
}

bool WriteRcClock(const RcPartSettings& s, CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %d\n", s.clockSource, s.ircFreqIndex);
  return true;
}

bool ReadRcExtInt(RcPartSettings& s, const CDataReader* in) {
  ReadExtIntRecords(s.extInt, in);
  return in != nullptr;
}

bool WriteRcExtInt(const RcPartSettings& s, CDataWriter* out) {
  WriteExtIntRecords(s.extInt, out);
  return out != nullptr;
}

bool ReadRcTimers(RcPartSettings& s, const CDataReader* in) { return ReadThreeTimers(s.timer, in); }
bool WriteRcTimers(const RcPartSettings& s, CDataWriter* out) { return WriteThreeTimers(s.timer, out); }


bool ReadRcPci(RcPartSettings& s, const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) ScanRecord(*rest, "%d", {s.pciEnable});
  return true;
}

bool WriteRcPci(const RcPartSettings& s, CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d\n", s.pciEnable);
  return true;
}

// ---- Property groups --------------------------------------------------------------------------

void BuildRcClockGroup(CDev_Parent& dev, CPropertyGrid* grid, const RcPartSettings& s) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, s.clockSource & 1, kClockSource, "Clock source", "One of: HSIRC or LSIRC");
  dev.AddComboProperty(g, ClampIndex(s.ircFreqIndex, 6, 0), kIntFreq, "Int. Freq. (MHz)", "One of: 500KHz ~ 16.0MHz");
}

void BuildRcExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, const RcPartSettings& s) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  for (int n = 0; n < 3; ++n) {
    const std::string name = Fmt("EINT%d", n);
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* sub = AddCollapsedSubGroup(g, name);
    dev.AddUseProperty(sub, s.extInt[n].use);
    dev.AddEnableProperty("Interrupt", sub, s.extInt[n].interrupt);
    dev.AddComboProperty(sub, ClampIndex(s.extInt[n].detection, 3, 0), kDetection, "Detection",
                         "One of: level or edge");
  }
}

void BuildRcTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, RcPartSettings& s) {
  BuildThreeTimerGroup(dev, grid, s.timer, RcTimers({}));
}

void AddRcPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const RcPartSettings& s) {
  const int bit = dev.GetPortBit(pin);
  if (bit < 0 || (bit >> 4) != 1 || (bit & 0x0F) > 7) return;
  dev.AddEnableProperty("Pin change INT.", pinGroup, (s.pciEnable >> (bit & 7)) & 1);
}

// ---- Edits, compute and show ------------------------------------------------------------------

void StoreRcEdit(CDev_Parent& dev, RcPartSettings& s, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return;
  const std::string& group = prop->GetParent()->GetName();
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) s.clockSource = index;
    else if (is("Int. Freq. (MHz)")) s.ircFreqIndex = index;
  }
  if (!group.empty() && group[0] == '#' && !dev.StoreIoPortProperty(prop) && is("Pin change INT.")) {
    int pin = 0;
    ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
    const int bit = dev.GetPortBit(pin);
    if (pin >= 1 && pin <= dev.pinCount && bit >= 0) {
      const int b = 1 << (bit & 7);
      s.pciEnable = on ? (s.pciEnable | b) : (s.pciEnable & ~b);
    }
  }
  if (EqualsNoCase(group, "A/D convertor")) s.adc.Store(prop);
  if (EqualsNoCase(group, "Basic interval timer")) s.bit.Store(prop);
  if (EqualsNoCase(group, "BOD control")) s.bod.Store(prop);
  if (StartsWithNoCase(group, "EINT") && group.size() > 4 && group[4] >= '0' && group[4] <= '9') {
    int n = 99;
    ScanRecord(std::string_view(group).substr(4), "%d", {n});
    if (n >= 0 && n < 3) {
      if (is("Use or not")) s.extInt[n].use = on;
      else if (is("Interrupt")) s.extInt[n].interrupt = on;
      else if (is("Detection")) s.extInt[n].detection = index;
    }
  }
  StoreThreeTimerEdit(dev, s.timer, group, prop, RcTimers({}));
  if (EqualsNoCase(group, "Watch-dog timer")) s.wdt.Store(prop);
}

void ComputeRcSettings(RcPartSettings& s, double fx, RcTimerOrder order) {
  MakeRcSettingsSafe(s);
  s.bit.BestFit(fx);
  FitThreeTimers(s.timer, fx, RcTimers(order));
  OpenWindowUnlessWdtRcRuns(s.wdt);
}

bool ShowRcGroup(CDev_Parent& dev, CPropertyGrid* grid, CGridProperty* g, const RcPartSettings& s) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    ShowItem(g, 1, s.clockSource == 0);
  } else if (EqualsNoCase(name, "I/O ports")) {
    dev.RefreshIoPortProperties(grid);
  } else if (StartsWithNoCase(name, "Basic")) {
    s.bit.Show(g);
  } else if (StartsWithNoCase(name, "Timer")) {
    ShowThreeTimerGroup(g, s.timer, RcTimers({}));
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    ShowOption(SubItem(g, 3), s.wdt.window);
  } else {
    return false;
  }
  return true;
}

// ---- Searches ---------------------------------------------------------------------------------

// ---- Emitters ---------------------------------------------------------------------------------

void EmitRcPortInit(CDev_Parent& dev, const RcPartSettings& s, std::span<const common::PortFunctionSelect> selects,
                    const char* port0DebounceComment, const char* port1DebounceComment) {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  dev.EmitPortInitComments();
  const PortMasks masks[3] = {PortMasksOf(dev, 0), PortMasksOf(dev, 1), PortMasksOf(dev, 2)};
  // P0DB holds P07..P02, P1DB all of port 1.
  const common::PortDebounceLine debounce[] = {
      {0, port0DebounceComment, "P0DB = 0x%02X;", [](std::span<const PortMasks> m) { return (m[0].debounce >> 2) & 0xFF; }},
      {1, port1DebounceComment, "P1DB = 0x%02X;", [](std::span<const PortMasks> m) { return m[1].debounce & 0xFF; }}};
  common::EmitPortMaskLines(h, masks, debounce);
  common::EmitPortFunctionSelects(dev, "void port_init()", selects);
  if (s.pciEnable == 0) return;
  Empty(h);
  Comment(h, "Set pin change interrupt");
  Line(h, Fmt("PCI1 = 0x%02X;", s.pciEnable & 0xFF), "enable PCI port");
  Line(h, "IE |= 0x08;", "enable PCI interrupt");
  dev.EmitInterruptRoutine(3);
}

void EmitHircOrLsircClockInit(const RcPartSettings& s) {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  if (s.clockSource == 0) common::EmitHircDividerSteps(h, s.ircFreqIndex);
  else common::EmitLsircSteps(h, 1);
}

void EmitRcExIntInit(CDev_Parent& dev, const RcPartSettings& s) {
  if (!s.extInt[0].use && !s.extInt[1].use && !s.extInt[2].use) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int enable = 0, polarity = 0;
  for (int n = 0; n < 3; ++n) {
    const extIntStruct& e = s.extInt[n];
    if (!e.use) continue;
    if (e.interrupt) enable |= 1 << n;
    const std::string name = Fmt("EINT%d", n);
    if (dev.FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    polarity |= (ClampIndex(e.detection, 3, 0) + 1) << (2 * n);
  }
  Line(h, Fmt("EIPOL = 0x%02X;", polarity & 0xFF), "edge : external INT.2~0");
  if (enable == 0) return;
  Line(h, Fmt("IE |= 0x%02X;", enable), "Enable Ext.INT");
  for (int n = 0; n < 3; ++n)
    if (enable & (1 << n)) dev.EmitInterruptRoutine(n);
}

void EmitRcTimersInit(CDev_Parent& dev, const RcPartSettings& s) {
  EmitThreeTimers(dev, s.timer, s.extInt, RcTimers({}));
}

// ---- The device shape ------------------------------------------------------------------------

double RcPartDevice::GetSystemClock() { return RcSystemClock(rc); }

void RcPartDevice::InitVectorTable() {
  const auto& serial = part_.serialVectors;
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "PCI|Pin change interrupt", serial[0], serial[1], serial[2],
                                   "Timer0", "Timer1", "Timer2", "LVI", "ADC", "WDT", "BIT"});
}

bool RcPartDevice::ReadClock(const CDataReader* in) { return ReadRcClock(rc, in); }
bool RcPartDevice::WriteClock(CDataWriter* out) { return WriteRcClock(rc, out); }

bool RcPartDevice::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildRcClockGroup(*this, grid, rc);
  return true;
}

void RcPartDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) { AddRcPinChangeItem(*this, pinGroup, pin, rc); }

bool RcPartDevice::ReadRecords(const CDataReader* in) {
  rc.adc.Read(in);
  rc.bit.Read(in);
  rc.bod.Read(in, kBod);
  ReadRcExtInt(rc, in);
  ReadOwnRecords(in, RcSlot::AfterExtInt);
  ReadRcTimers(rc, in);
  ReadOwnRecords(in, RcSlot::AfterTimers);
  rc.wdt.Read(in);
  const bool ok = ReadRcPci(rc, in);
  return ReadOwnRecords(in, RcSlot::Last) && ok;
}

bool RcPartDevice::WriteRecords(CDataWriter* out) {
  rc.adc.Write(out);
  rc.bit.Write(out);
  rc.bod.Write(out);
  WriteRcExtInt(rc, out);
  WriteOwnRecords(out, RcSlot::AfterExtInt);
  WriteRcTimers(rc, out);
  WriteOwnRecords(out, RcSlot::AfterTimers);
  rc.wdt.Write(out);
  const bool ok = WriteRcPci(rc, out);
  return WriteOwnRecords(out, RcSlot::Last) && ok;
}

void RcPartDevice::MakeSettingsSafe() {
  MakeRcSettingsSafe(rc);
  MakeOwnSettingsSafe();
}

bool RcPartDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  rc.adc.Build(*this, grid, kAdcTrigger, "One of: fx/1, fx/2, fx/4, fx/8");
  rc.bit.Build(*this, grid);
  rc.bod.Build(*this, grid, kBod);
  BuildRcExtIntGroup(*this, grid, rc);
  BuildOwnGroups(grid, RcSlot::AfterExtInt);
  BuildRcTimerGroup(*this, grid, rc);
  BuildOwnGroups(grid, RcSlot::AfterTimers);
  rc.wdt.Build(*this, grid, kWdtOverflows);
  return true;
}

void RcPartDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  StoreRcEdit(*this, rc, prop);
  StoreOwnEdit(group, prop);
}

void RcPartDevice::ComputeSettings() {
  if (part_.clockAfterSafeValues) MakeSettingsSafe();
  const double fx = GetSystemClock();
  ComputeRcSettings(rc, fx, part_.timerOrder);
  FitOwn(fx);
}

void RcPartDevice::ShowGroup(CPropertyGrid* grid, CGridProperty* group) {
  if (!ShowRcGroup(*this, grid, group, rc)) ShowOwnGroup(group);
}

bool RcPartDevice::GenerateCode() {
  EmitRcPortInit(*this, rc, part_.portSelects, part_.port0DebounceComment, part_.port1DebounceComment);
  EmitHircOrLsircClockInit(rc);
  rc.adc.Emit(*this, {"IE1", 0x20, 11});
  rc.bit.Emit(*this, {"IE2", 0x02, 13});
  rc.bod.Emit(*this, kBod);
  EmitRcExIntInit(*this, rc);
  EmitOwn(RcSlot::AfterExtInt);
  EmitRcTimersInit(*this, rc);
  EmitOwn(RcSlot::AfterTimers);
  rc.wdt.EmitAfterAccessKey(*this, {"IE2", 0x01, 12});
  return true;
}

}  // namespace jorval
