/*
 * Turns a part's settings into records, property groups, fitted timings and init code by walking
 * one list of optional blocks. The steps take that list from Parts(), pass over blocks that are
 * null or empty, and leave the differences between parts to the constant form and the hooks.
 * Written records, grid groups and init functions keep the same block order, with hooks called at
 * three slots in between. ComputeSettings fits the settings to the system clock and ShowGroup puts
 * the results into the grid. Edits enter through StoreEdit, which picks the block by group name,
 * so a group's title also works as its key.
 */
#include "devices/touch/DravikDevice.h"

#include "devices/blocks/bit/BitPeriodSelect.h"
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/touch/HexByteRecord.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

using dravik::Slot;

namespace {

// Dereferences clockSource and clockDivider, so callers test clockSource first, and a part that
// sets clockSource must set clockDivider too. stop1Reduce is passed on as a pointer and may be
// null.
dravik::ClockFields ClockOf(const dravik::Blocks& b) { return {*b.clockSource, *b.clockDivider, b.stop1Reduce}; }

}  // namespace

// ---- Settings and records -----------------------------------------------------------------

dravik::Blocks CDravikDevice::Parts() {
  // The part fills in its own blocks first; then the three common ones are set, replacing whatever
  // OwnParts() put there. The result is a copy of pointers and spans, so writing through it
  // changes the device's settings, and those settings must outlive the copy.
  dravik::Blocks b = OwnParts();
  b.bit = &bit;
  b.i2c = &i2c;
  b.wdt = &wdt;
  return b;
}

void CDravikDevice::InitDefaults() {
  const dravik::Blocks b = Parts();
  // The three clock pointers are tested one by one here, unlike in ClockOf(). The divider starts
  // at 1, not 0.
  if (b.clockSource) *b.clockSource = 0;
  if (b.clockDivider) *b.clockDivider = 1;
  if (b.stop1Reduce) *b.stop1Reduce = false;
  if (b.adc) {
    *b.adc = dravik::AdcSettings{};
    // The sampling default comes from the part's ADC form, so it has to follow the assignment
    // above, which would otherwise overwrite it.
    b.adc->sampling = form_.adc->defaultSampling;
  }
  if (b.bit) *b.bit = dravik::BitSettings{};
  // The spans view the part's own arrays, so assigning through the reference resets the real
  // settings; an empty span makes the loop do nothing.
  for (auto& e : b.extInt) e = common::DetectionInput{};
  if (b.i2c) *b.i2c = common::I2cSettings{};
  for (auto& t : b.timers) t = dravik::TimerSettings{};
  for (auto& x : b.touch) x = 0;
  for (auto& u : b.uarts) u = common::UctrlUart{};
  if (b.wdt) *b.wdt = dravik::WdtSettings{};
  if (b.pinChange) (*b.pinChange)[0] = (*b.pinChange)[1] = 0;
}

bool CDravikDevice::ReadRecords(const CDataReader* in) {
  const dravik::Blocks b = Parts();
  if (b.adc) dravik::ReadAdcRecord(in, *b.adc, *form_.adc);
  if (b.bit) common::ReadBitSelectRecord(in, b.bit->use, b.bit->interrupt, b.bit->period);
  common::ReadDetectionInputs(in, "EXTINT", b.extInt);
  if (b.i2c) common::ReadI2cRecord(*b.i2c, in);
  // A form with unnumberedTimer needs at least one timer in the span, because element 0 is taken
  // without a size test.
  if (form_.unnumberedTimer) dravik::ReadTimerRecord(in, b.timers[0]);
  else dravik::ReadTimerRecords(in, b.timers, *form_.timer);
  if (!b.touch.empty()) common::ReadHexByteRecord(in, "Touch", b.touch, common::UnreadByte::Zeroed);
  // Exactly one UART uses the single-record form; zero or several go to the numbered reader, which
  // gets the whole span.
  if (b.uarts.size() == 1) b.uarts[0].Read(in, form_.uartEveryLine);
  else dravik::ReadUartRecords(in, b.uarts);
  if (b.wdt) dravik::ReadWdtRecord(in, *b.wdt);
  if (b.pinChange) dravik::ReadPinChangeRecord(in, *b.pinChange);
  // The part's own records come after the shared ones in a single call, without slots, so this
  // hook can rely on the shared blocks having been read.
  ReadOwnRecords(in);
  return true;
}

bool CDravikDevice::WriteRecords(CDataWriter* out) {
  const dravik::Blocks b = Parts();
  if (b.adc) dravik::WriteAdcRecord(out, *b.adc);
  if (b.bit) common::WriteBitSelectRecord(out, b.bit->use, b.bit->interrupt, b.bit->period);
  // The slot hooks fix where a part's records land in the output. Moving one of these calls
  // changes the record order of the written file.
  WriteOwnRecords(out, Slot::AfterBit);
  common::WriteDetectionInputs(out, "EXTINT", b.extInt);
  WriteOwnRecords(out, Slot::AfterExtInt);
  if (b.i2c) common::WriteI2cRecord(*b.i2c, out);
  WriteOwnRecords(out, Slot::AfterI2c);
  if (form_.unnumberedTimer) dravik::WriteTimerRecord(out, b.timers[0]);
  else dravik::WriteTimerRecords(out, b.timers, *form_.timer);
  if (!b.touch.empty()) common::WriteHexByteRecord(out, "Touch", b.touch);
  if (b.uarts.size() == 1) b.uarts[0].Write(out);
  else dravik::WriteUartRecords(out, b.uarts);
  if (b.wdt) common::WriteWdtRecord(out, b.wdt->use, b.wdt->reset, b.wdt->count);
  if (b.pinChange) dravik::WritePinChangeRecord(out, *b.pinChange);
  return true;
}

bool CDravikDevice::ReadClock(const CDataReader* in) {
  const dravik::Blocks b = Parts();
  // A part without the divided clock leaves the record to the base class. That choice comes before
  // the null test, so the base also gets a null reader and decides the result itself.
  if (!b.clockSource) return CDev_Parent::ReadClock(in);
  if (!in) return false;
  dravik::ReadClockRecord(in, ClockOf(b));
  return true;
}

bool CDravikDevice::WriteClock(CDataWriter* out) {
  const dravik::Blocks b = Parts();
  if (!b.clockSource) return CDev_Parent::WriteClock(out);
  if (!out) return false;
  dravik::WriteClockRecord(out, ClockOf(b));
  return true;
}

double CDravikDevice::GetSystemClock() {
  const dravik::Blocks b = Parts();
  // The same clockSource test as in ReadClock() and WriteClock() picks the base here, so the
  // frequency comes from the same settings that are loaded and saved.
  if (!b.clockSource) return CDev_Parent::GetSystemClock();
  return dravik::RingClockHz({*b.clockSource, *b.clockDivider});
}

// ---- Property groups ----------------------------------------------------------------------

bool CDravikDevice::BuildClockProperties(CPropertyGrid* grid) {
  const dravik::Blocks b = Parts();
  if (!b.clockSource) return CDev_Parent::BuildClockProperties(grid);
  if (!grid) return false;
  dravik::AddClockGroup(*this, grid, ClockOf(b));
  return true;
}

void CDravikDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  // Only parts with pin-change masks add an item; for the others the pin group stays as it is.
  if (dravik::PinChangeMasks* m = Parts().pinChange) dravik::AddPinChangeItem(*this, pinGroup, pin, *m);
}

bool CDravikDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  const dravik::Blocks b = Parts();
  if (b.adc) dravik::AddADCGroup(*this, grid, *b.adc, *form_.adc);
  if (b.bit) common::BuildBitSelectGroup(*this, grid, b.bit->use, b.bit->interrupt, b.bit->period);
  // The hooks run at the same slots as in WriteRecords() and GenerateCode(), and they run even
  // when the shared block before them is missing.
  BuildOwnGroups(grid, Slot::AfterBit);
  if (!b.extInt.empty()) common::BuildExtIntGroup(*this, grid, b.extInt, "INT");
  BuildOwnGroups(grid, Slot::AfterExtInt);
  if (b.i2c) common::BuildI2cGroup(*this, grid, *b.i2c);
  BuildOwnGroups(grid, Slot::AfterI2c);
  if (!b.timers.empty()) dravik::AddTimerGroup(*this, grid, b.timers, *form_.timer);
  if (b.uarts.size() == 1) {
    dravik::AddUARTGroup(*this, grid, b.uarts[0], form_.uartGroupPin, form_.baudDecimals);
  } else if (grid && !b.uarts.empty()) {
    // One sub-group per channel whose receive pin the package has.
    CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
    // Channels without a receive pin are left out, so a sub-group's position need not equal its
    // channel number. With only RxD1 on the package, the first sub-group is "UART1". StoreEdit()
    // and ShowGroup() therefore take the channel from the digit after "UART".
    for (size_t n = 0; n < b.uarts.size(); ++n)
      if (FindPinByName(Fmt("RxD%d", static_cast<int>(n))) >= 1)
        b.uarts[n].AddItems(*this, AddCollapsedSubGroup(g, Fmt("UART%d", static_cast<int>(n))),
                            form_.baudDecimals ? "%.6lf" : "%.f");
  }
  if (b.wdt) dravik::AddWDTGroup(*this, grid, *b.wdt);
  return true;
}

bool CDravikDevice::BuildTouchProperties(CPropertyGrid* grid) {
  // False means that no group was added, either for want of a grid or because the form has no
  // touch layout.
  if (!grid || !form_.touchGroup) return false;
  dravik::AddTouchGroup(*this, grid, Parts().touch, *form_.touchGroup);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDravikDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  // The branches are tried in order and the first match ends the search. The part's own groups
  // come first, so a part can take over a title that a shared block also uses. The external
  // interrupt and timer helpers both test and store, which is why their branches are empty.
  const dravik::Blocks b = Parts();
  if (StoreOwnEdit(group, prop)) {
    // stored
  } else if (b.clockSource && EqualsNoCase(group, "System clock")) {
    dravik::StoreClockEdit(ClockOf(b), prop);
  } else if (!group.empty() && group[0] == '#') {
    // Group names starting with '#' are pin groups. With pin-change masks the edit goes to a
    // helper that gets the masks as well; otherwise it is a plain port edit.
    if (b.pinChange) dravik::StorePinGroupEdit(*this, group, prop, *b.pinChange);
    else StoreIoPortProperty(prop);
  } else if (b.adc && EqualsNoCase(group, "A/D convertor")) {
    dravik::StoreADCEdit(*b.adc, prop);
  } else if (b.bit && EqualsNoCase(group, "Basic interval timer")) {
    common::StoreBitSelectEdit(prop, b.bit->use, b.bit->interrupt, b.bit->period);
  } else if (common::StoreExtIntEdit(b.extInt, prop, "INT")) {
    // stored
  } else if (b.i2c && EqualsNoCase(group, "I2C interface")) {
    common::StoreI2cEdit(*b.i2c, prop);
  } else if (dravik::StoreTimerGroupEdit(b.timers, group, prop)) {
    // stored
  } else if (StartsWithNoCase(group, "UART")) {
    // A single UART is channel 0 whatever its title says. With several, the digit at position 4
    // counts, so "UART1" gives channel 1; a negative result drops the edit.
    const int n = b.uarts.size() == 1 ? 0 : ChannelDigit(group, 4, static_cast<int>(b.uarts.size()));
    if (n >= 0 && !b.uarts.empty()) dravik::StoreUARTEdit(b.uarts[n], prop);
  } else if (b.wdt && EqualsNoCase(group, "Watch-dog timer")) {
    dravik::StoreWDTEdit(*b.wdt, prop);
  } else if (form_.touchGroup) {
    // Last resort for parts with a touch layout. The result is ignored, so a group that nobody
    // recognises is dropped silently.
    dravik::StoreTouchEdit(b.touch, *form_.touchGroup, group, prop);
  }
}

void CDravikDevice::ComputeSettings() {
  // The clock is read once, so the searches below all work from the same frequency. The part's own
  // search runs before the shared ones.
  const double fx = GetSystemClock();
  FitOwn(fx);
  BestFitScl(fx);
  for (size_t n = 0; n < Parts().timers.size(); ++n) BestFitTimer(static_cast<int>(n), fx);
  BestFitBaud(fx);
}

void CDravikDevice::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const double fx = GetSystemClock();
  const dravik::Blocks b = Parts();
  const std::string& name = g->GetName();
  // As in StoreEdit(), the part's own groups are asked first, and true ends the search.
  if (ShowOwnGroup(g, fx)) {
    // shown
  } else if (b.clockSource && EqualsNoCase(name, "System clock")) {
    dravik::ShowRingClock(g, {*b.clockSource, *b.clockDivider});
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (b.i2c && EqualsNoCase(name, "I2C interface")) {
    common::ShowI2cGroup(g, *b.i2c, false);
  } else if (form_.touchGroup && EqualsNoCase(name, "Touch sensor")) {
    // This does more than show: it also recalculates the touch timer counts and writes the rounded
    // times back into the image.
    dravik::ShowTouchGroup(g, b.touch, *form_.touchGroup, fx);
  } else if (StartsWithNoCase(name, "Timer")) {
    dravik::ShowTimerGroup(g, b.timers, *form_.timer);
  } else if (StartsWithNoCase(name, "UART") && b.uarts.size() == 1) {
    b.uarts[0].Show(g);
  } else if (StartsWithNoCase(name, "UART")) {
    for (int k = 0; k < g->GetSubItemsCount(); ++k) {
      CGridProperty* s = g->GetSubItem(k);
      // The channel is read from the sub-group's name, not from k, because channels without a
      // receive pin have no sub-group.
      const int n = ChannelDigit(s->GetName(), 4, static_cast<int>(b.uarts.size()));
      if (s->IsGroup() && n >= 0) b.uarts[n].Show(s);
    }
  } else if (b.wdt && EqualsNoCase(name, "Watch-dog timer")) {
    dravik::ShowWDTCount(g, *b.wdt);
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDravikDevice::BestFitScl(double fx) {
  if (common::I2cSettings* s = Parts().i2c) dravik::FitI2C(*s, fx);
}

void CDravikDevice::BestFitTimer(int n, double fx) {
  const std::span<dravik::TimerSettings> timers = Parts().timers;
  // A channel number out of range is ignored. The span is a copy, but its elements are the part's
  // settings, so the fit is stored there.
  if (n >= 0 && n < static_cast<int>(timers.size())) dravik::FitTimerChannel(timers[n], fx, *form_.timer);
}

void CDravikDevice::BestFitBaud(double fx) {
  for (common::UctrlUart& u : Parts().uarts) u.Fit(fx);
}

// ---- Code generation ----------------------------------------------------------------------

void CDravikDevice::EmitPortInit() {
  // form_.ports must not exceed the number of entries in kPorts, since first() requires it. The
  // header that comes back is handed on so that the part continues the same function.
  const FuncHeader h = common::OpenPortInit(*this, std::span(dravik::kPorts).first(form_.ports));
  EmitPortFunctions(h);
}

bool CDravikDevice::GenerateCode() {
  const dravik::Blocks b = Parts();
  EmitPortInit();
  EmitClockInit();
  if (b.adc && b.adc->use) {
    // The pin search runs only for forms with adcAvref; without it, or without a pin set to
    // "AVref", the value stays 0x00.
    const int adcm = form_.adcAvref && FindPinBySelectedFunction("AVref") >= 1 ? 0x20 : 0x00;
    dravik::EmitADCInit(*this, *b.adc, adcm, IeOfVector(form_.adcVector), *form_.adc);
  }
  if (b.bit) common::EmitBitSelectInit(*this, b.bit->use, b.bit->interrupt, b.bit->period, IeOfVector(form_.bitVector));
  EmitOwnInit(Slot::AfterBit);
  // Only a part with exactly two external inputs gets this shared function; any other count emits
  // nothing at this step.
  if (b.extInt.size() == 2) common::EmitExtIntInit(*this, b.extInt, "INT", "INT. 1,0");
  EmitOwnInit(Slot::AfterExtInt);
  if (b.i2c) common::EmitI2cInit(*this, *b.i2c, IeOfVector(9), form_.i2cPinCheck);
  EmitOwnInit(Slot::AfterI2c);
  for (size_t k = 0; k < b.timers.size(); ++k) {
    const dravik::TimerSettings& t = b.timers[k];
    // Skipping an unused timer does not renumber the rest: n stays the channel's index, so timer 2
    // keeps its names and its vector 12 + 2 = 14 even when timer 1 is off.
    if (!t.use) continue;
    const int n = static_cast<int>(k);
    // Written as lambdas so that the pins are searched only in the cases below that need it. For
    // channel 1 the names are "T1" and "PWM1".
    auto own = [&] { return FindPinBySelectedFunction(Fmt("T%d", n)) >= 1; };
    auto pwm = [&] { return FindPinBySelectedFunction(Fmt("PWM%d", n)) >= 1; };
    bool drives = false;
    switch (form_.timerPin) {
      case dravik::TimerPin::None: break;
      case dravik::TimerPin::Own: drives = own(); break;
      case dravik::TimerPin::PwmWhenPwm: drives = t.mode == 2 && pwm(); break;
      case dravik::TimerPin::OwnOrPwm: drives = own() || pwm(); break;
    }
    // A capture needs the matching external interrupt with its interrupt, where the part has one.
    const bool warnCapture = k < b.extInt.size() && !(b.extInt[k].use && b.extInt[k].interrupt);
    dravik::EmitTimerChannel(*this, n, t, drives, warnCapture, IeOfVector(12 + n));
  }
  EmitUARTInit();
  if (b.wdt)
    common::EmitWdtInit(*this, b.wdt->use, b.wdt->reset, false, b.wdt->count, IeOfVector(form_.wdtVector));
  return true;
}

void CDravikDevice::EmitClockInit() {
  const dravik::Blocks b = Parts();
  if (!b.clockSource) return;
  const dravik::RingClock c{*b.clockSource, *b.clockDivider};
  // Parts with the stop1Reduce flag use fixed values here and ignore the form's sccrKeep and
  // ringValue; the flag itself decides between 0x04 and 0x00.
  if (b.stop1Reduce) dravik::EmitRingClockInit(c, 0x9a, 0x01, *b.stop1Reduce ? 0x04 : 0x00);
  else dravik::EmitRingClockInit(c, form_.sccrKeep, form_.ringValue);
}

void CDravikDevice::EmitUARTInit() {
  const dravik::Blocks b = Parts();
  // Covers just the single, enabled UART. A part with several channels gets no output from here
  // and has to override this method to emit any.
  if (b.uarts.size() != 1 || !b.uarts[0].use) return;
  if (form_.uartNeedsRxD && FindPinByName("RxD") < 1) return;
  dravik::EmitUARTInitByPinNames(*this, b.uarts[0], form_.uartPins, IeOfVector(10), IeOfVector(11));
}
