/*
 * Drives the blocks that the Kestan parts share through defaults, records, property groups, edits,
 * searches, shown values and emitted code. Each step walks the blocks in a fixed order and calls
 * virtual hooks at set places, so a part can add its own blocks without repeating the sequence.
 * Edits change the stored settings, ComputeSettings then fits them to the system clock, and
 * ShowGroup and GenerateCode use the fitted values, so the searches have to run first. The same
 * wideLineIf_ goes to each line-interface call, which keeps its record, group, edits and code on
 * one layout.
 */
#include "devices/kestan_lumbra/KestanDevice.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/families/FadpcmPartExtInts.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace kestan {

// ---- Settings, records, clock and pin features ------------------------------------------

void KestanDevice::InitDefaults() {
  clkFlag = false;
  clkMode = 3;
  clkFreq = 8000000.0;
  adc = AdcBlock{};
  bit = BitBlock{};
  for (auto& e : extInts) e = extIntSetting{};
  lif = LineIfBlock{};
  for (auto& t : timers) {
    t = timerSetting{};
    // The assignment above resets the whole channel, so the flag has to be set after it.
    t.sixteenBit = true;
  }
  wdt = kWdt;
}

bool KestanDevice::ReadRecords(const CDataReader* in) {
  if (!in) return false;
  // Only brings the mode already held into 0..3, a stray one becoming the fastest, before anything
  // computes a clock from it.
  clkMode = NormalClockMode(clkMode);
  adc.Read(in, kAdcForm);
  bit.Read(in);
  common::fadpcm_part::ReadExtInts(in, extInts);
  lif.Read(in, wideLineIf_);
  ReadTimers(timers, in);
  wdt.Read(in);
  ReadOwn(in);
  return true;
}

// The part's own records go out at three places but come back through a single ReadOwn call, so a
// part tells its places apart only when writing.
bool KestanDevice::WriteRecords(CDataWriter* out) {
  if (!out) return false;
  adc.Write(out, kAdcForm);
  bit.Write(out);
  common::fadpcm_part::WriteExtInts(out, extInts);
  lif.Write(out, wideLineIf_);
  WriteOwn(out, Place::AfterLineIf);
  common::WriteTimerChannels(out, timers, false);
  WriteOwn(out, Place::AfterTimers);
  wdt.Write(out);
  WriteOwn(out, Place::Last);
  return true;
}

double KestanDevice::GetSystemClock() { return SystemClock(clkMode); }

bool KestanDevice::PinHasFeature(int pin, int feature) { return kestan::PinHasFeature(*this, pin, feature); }

// ---- Property groups --------------------------------------------------------------------

bool KestanDevice::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildClockGroup(*this, grid);
  return true;
}

bool KestanDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  adc.Build(*this, grid, kAdcForm);
  bit.Build(*this, grid);
  common::fadpcm_part::BuildExtInts(*this, grid, extInts, common::fadpcm_part::ExtIntName);
  lif.Build(*this, grid, wideLineIf_);
  BuildOwn(grid, Place::AfterLineIf);
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < kTimers; ++n) BuildTimerChannel(*this, AddCollapsedSubGroup(g, Fmt("Timer%d", n)), n, timers[n]);
  BuildOwn(grid, Place::AfterTimers);
  wdt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void KestanDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  // These tests are no else-chain: the external interrupts, the line interface and StoreOwn are
  // offered each edit and have to recognise their own items.
  if (EqualsNoCase(group, "System clock")) StoreClockItem(*this, prop);
  if (EqualsNoCase(group, "A/D convertor")) adc.Store(prop, kAdcForm);
  if (EqualsNoCase(group, "Basic interval timer")) bit.Store(prop);
  common::fadpcm_part::StoreExtIntEdit(extInts, prop, common::fadpcm_part::ExtIntName);
  lif.Store(prop, wideLineIf_);
  if (StartsWithNoCase(group, "Timer")) {
    // Place 5 is the character after "Timer", so "Timer1" gives channel 1. A negative result means
    // no channel and leaves the timers alone.
    const int n = ChannelDigit(group, 5, kTimers);
    if (n >= 0) StoreTimerChannelItem(*this, timers[n], n, prop);
  }
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
  StoreOwn(prop);
}

// The clock is taken once for all searches. The part's own come last, so they can build on fitted
// timers.
void KestanDevice::ComputeSettings() {
  const double fx = GetSystemClock();
  bit.BestFit(fx);
  for (auto& t : timers) FitTimer(t, fx);
  ComputeOwn(fx);
}

void KestanDevice::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (name == "Basic interval timer") bit.Show(g);
  if (name == "Line I/F") lif.Show(g, wideLineIf_);
  if (name == "Timer/Capture/PWM") {
    for (int i = 0; i < g->GetSubItemsCount(); ++i) {
      CGridProperty* s = g->GetSubItem(i);
      const int n = s->IsGroup() ? ChannelDigit(s->GetName(), 5, kTimers) : -1;
      if (n >= 0) ShowTimerChannel(s, timers[n]);
    }
  }
  if (name == "Watch-dog timer") wdt.Show(g);
  ShowOwn(g);
}

// ---- Vectors and code generation --------------------------------------------------------

void KestanDevice::AddVectors(std::span<const common::VectorSlot> own) {
  // Numbers 7, 10, 11 and 14 to 20 are left free here for the part's own slots.
  static constexpr common::VectorSlot kShared[] = {
      {0, "INT_Ext0()", "External interrupt 0"},   {1, "INT_Ext1()", "External interrupt 1"},
      {2, "INT_Ext2()", "External interrupt 2"},   {3, "INT_Ext3()", "External interrupt 3"},
      {4, "INT_Ext10()", "External interrupt 10"}, {5, "INT_Ext11()", "External interrupt 11"},
      {6, "INT_ADC()", "ADC interrupt"},           {8, "INT_LineRx()", "Line I/F Rx"},
      {9, "INT_LineTx()", "Line I/F Tx"},          {12, "INT_Timer0()", "Timer0 interrupt"},
      {13, "INT_Timer1()", "Timer1 interrupt"},    {21, "INT_WDT()", "Watch-dog timer interrupt"},
      {22, "INT_BIT()", "BIT interrupt"}};
  common::SetVectorTable(*this, 23, kShared, own);
}

bool KestanDevice::GenerateCode() {
  // Opens port_init(), to which the next two calls add their lines.
  common::OpenPortInit(*this);
  EmitPortLines(*this);
  common::EmitPortFunctionSelects(*this, "void port_init()", PinSelectLines());
  EmitOsccrClockInit(clkMode);
  adc.Emit(*this, kAdcForm);
  bit.Emit(*this);
  EmitSixVectorExtInts(*this, extInts);
  lif.Emit(*this, wideLineIf_);
  EmitOwn(Place::AfterLineIf);
  for (int n = 0; n < kTimers; ++n) EmitTimer(*this, n, timers[n], extInts, TimerTrigger(n));
  EmitOwn(Place::AfterTimers);
  // 21 is the INT_WDT() slot of the vector table above.
  wdt.Emit(*this, 21);
  return true;
}

}  // namespace kestan
