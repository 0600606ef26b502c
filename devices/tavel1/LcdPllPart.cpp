/*
 * Drives the parts that combine an LCD block with an RC, external or PLL clock. The blocks hold
 * the settings, and each stage (defaults, records, grid, edits, fitting, refresh, code) walks over
 * them in turn, while `info_` supplies the limits, tables and masks that differ between parts.
 * Fitting starts from the system clock, which is derived afresh from the four clock fields, so a
 * clock change reaches the blocks only when ComputeSettings runs again. The leading, own and
 * port-select calls mark the places where a part's particular blocks join the shared sequence.
 */
#include "devices/tavel1/LcdPllPart.h"

#include "devices/blocks/clock/ClockRecords.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/timer/TimerQuadBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace tavel1 {

namespace {

const common::VectorSlot kSharedVectors[] = {
    {1, "INT_Ext10()", "External interrupt 10"},   {2, "INT_Ext12()", "External interrupt 12"},
    {5, "INT_KEY()", "KEY interrupt"},             {9, "INT_UART_Rx()", "UART Rx interrupt"},
    {10, "INT_UART_Tx()", "UART Tx interrupt"},    {11, "INT_SIO()", "SIO interrupt"},
    {13, "INT_Timer0()", "Timer0 interrupt"},      {14, "INT_Timer1()", "Timer1 interrupt"},
    {15, "INT_Timer2()", "Timer2 interrupt"},      {16, "INT_Timer3()", "Timer3 interrupt"},
    {20, "INT_WT()", "Watch timer interrupt"},     {21, "INT_WDT()", "Watch-dog timer interrupt"},
    {22, "INT_BIT()", "BIT interrupt"},
};
// One more than the highest vector number, because numbering starts at 0 and BIT has 22. Numbers
// missing from the shared list, such as 0, 3 and 12, get no entry from it.
constexpr int kVectorCount = 23;

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

void LcdPllPart::InitDefaults() {
  clockSource = 0;
  internalClockIndex = 1;
  pllClockIndex = 0;
  externalClockHz = 8000000.0;
  bit = common::BitBlock{};
  bod = common::BrownOutBlock{};
  buz = common::BuzzerBlock{};
  ext = common::ExtIntBlock{};
  // The fresh block assigned just above has lost the part's entry count, so it must be set again
  // after that assignment, not before.
  ext.entryCount = info_.extEntries;
  sio = common::SioBlock{};
  uart = common::UartBlock{};
  wdt = common::WdtBlock{};
  wt = common::WtBlock{};
  lcd = LcdContrastDriver{};
  for (auto& t : timers) t = common::QuadTimerSettings{};
  ResetOwn();
}

// The reads run in a fixed sequence, the part's own records first, and the value returned is that
// of the watch timer's read.
bool LcdPllPart::ReadRecords(const CDataReader* in) {
  ReadOwn(in);
  bit.Read(in);
  bod.Read(in);
  buz.Read(in);
  ext.Read(in);
  lcd.Read(in, info_.lcdResistor);
  sio.Read(in);
  uart.Read(in);
  wdt.Read(in);
  return wt.Read(in);
}

bool LcdPllPart::WriteRecords(CDataWriter* out) {
  WriteLeading(out);
  bit.Write(out);
  bod.Write(out);
  buz.Write(out);
  ext.Write(out);
  lcd.Write(out);
  sio.Write(out);
  // The timer records go between those of SIO and UART; moving this call changes the layout of the
  // saved data.
  WriteTimers(out);
  uart.Write(out);
  wdt.Write(out);
  return wt.Write(out);
}

bool LcdPllPart::ReadClock(const CDataReader* in) {
  // A failed read returns before the clamp. After a successful one the fields are limited to what
  // the part's PLL setting and lowest external frequency allow, with that minimum converted from
  // MHz to Hz.
  if (!common::ReadClockRecord4(in, clockSource, internalClockIndex, pllClockIndex, externalClockHz)) return false;
  common::ClampRcPllClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz, info_.pll,
                          info_.minExtMHz * 1000000);
  return true;
}

bool LcdPllPart::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
}

// ---- Property groups -----------------------------------------------------------------------

bool LcdPllPart::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcPllClockGroup(*this, grid, clockSource, internalClockIndex, pllClockIndex, externalClockHz,
                               info_.pll);
  return true;
}

bool LcdPllPart::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildLeading(grid);
  bit.Build(*this, grid);
  bod.Build(*this, grid);
  buz.Build(*this, grid);
  ext.BuildExt(*this, grid);
  ext.BuildKey(*this, grid);
  lcd.Build(*this, grid, info_.lcdResistor);
  sio.Build(*this, grid);
  BuildTimers(grid);
  uart.Build(*this, grid);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh -----------------------------------------------------------------------

void LcdPllPart::StoreEdit(const std::string& parent, CGridProperty* prop) {
  // The tests are independent ifs, not an else chain, and the calls without a test see every edit.
  // Those calls therefore have to recognise their own items, as StoreOwn does by looking at the
  // parent's name.
  if (EqualsNoCase(parent, "System clock"))
    common::StoreRcPllClockItem(*this, prop, clockSource, internalClockIndex, pllClockIndex, externalClockHz,
                                info_.minExtMHz);
  StoreIoPortProperty(prop);
  if (EqualsNoCase(parent, "Basic interval timer")) bit.Store(prop);
  if (EqualsNoCase(parent, "BOD control")) bod.Store(prop);
  if (EqualsNoCase(parent, "Buzzer")) buz.Store(prop);
  ext.Store(prop);  // "EINTn" and "KEYn" sub-groups
  if (EqualsNoCase(parent, "LCD driver")) lcd.Store(prop, info_.lcdResistor);
  if (StartsWithNoCase(parent, "SIO")) sio.Store(prop);
  if (StartsWithNoCase(parent, "UART")) uart.Store(prop);
  if (EqualsNoCase(parent, "Watch-dog timer")) wdt.Store(*this, prop);
  if (EqualsNoCase(parent, "Watch timer")) wt.Store(prop);
  StoreOwn(prop);
}

double LcdPllPart::GetSystemClock() {
  return common::RcPllSystemClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz, info_.pll);
}

void LcdPllPart::ComputeSettings() {
  double fx = GetSystemClock();
  bit.BestFit(fx);
  buz.BestFit(fx);
  // The LCD fit depends on the watch timer's clock source as well as on fx, so changing that
  // source calls for a new fit here too.
  lcd.Fit(fx, wt.wtClockSource);
  sio.BestFit(fx);
  FitTimers(fx);
  uart.BestFit(fx);
}

// Called with one group at a time, and a name that matches no branch is simply left as it is. The
// I/O ports branch works on the whole grid instead of on `g`.
void LcdPllPart::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) common::ShowRcPllClockGroup(g, clockSource, externalClockHz);
  if (EqualsNoCase(name, "I/O ports")) RefreshIoPortProperties(grid);
  if (StartsWithNoCase(name, "Basic")) bit.Show(g);
  if (EqualsNoCase(name, "Buzzer")) buz.Show(g);
  if (StartsWithNoCase(name, "LCD")) lcd.Show(g);
  if (StartsWithNoCase(name, "SIO")) sio.Show(g);
  if (StartsWithNoCase(name, "UART")) uart.Show(g);
  if (EqualsNoCase(name, "Watch-dog timer")) wdt.Show(g);
  if (EqualsNoCase(name, "Watch timer")) wt.Show(g);
  if (StartsWithNoCase(name, "Timer")) ShowTimers(g);
}

// ---- The four timers -------------------------------------------------------------------------

void LcdPllPart::BuildTimers(CPropertyGrid* grid) {
  if (grid) common::BuildQuadTimerGroup(*this, grid, Quad());
}

void LcdPllPart::StoreOwn(const CGridProperty* prop) {
  // The item must have a parent, since it is dereferenced unchecked. The prefix lets through
  // "Timer 2" but not "Watch timer", where the word is not at the start.
  if (StartsWithNoCase(prop->GetParent()->GetName(), "Timer"))
    common::StoreQuadTimerItem(*this, Quad(), prop, info_.typedMinimum);
}

// Fitting works with the part's shown minimum, whereas a typed value is stored against the typed
// minimum; the two limits are separate fields and should not be swapped.
void LcdPllPart::FitTimers(double fx) { common::FitQuadTimers(Quad(), fx, info_.timerTables, info_.shownMinimum); }

void LcdPllPart::BestFitTimer0(double fx) { common::FitQuadTimer0(timers[0], fx, info_.timerTables); }
void LcdPllPart::BestFitTimer1(double fx) { common::FitQuadTimer1(timers[1], fx, info_.timerTables); }
// Timer 2 is fitted with timer 1's settings at hand, so bring timer 1 up to date first when both
// change.
void LcdPllPart::BestFitTimer2(double fx) { common::FitQuadTimer2(timers[2], timers[1], fx, info_.timerTables); }
void LcdPllPart::BestFitTimer3(double fx) { common::FitQuadTimer3(timers[3], fx, info_.timerTables); }

// The external interrupt block is passed along, so the timer code can depend on its settings as
// well as on the four timers.
void LcdPllPart::EmitTimers() { common::EmitQuadTimers(*this, Quad(), ext, kVecTimer0); }

// ---- Code generation ------------------------------------------------------------------------------

bool LcdPllPart::PinHasFeature(int pin, int feature) {
  // Every feature except debounce is granted without looking at the pin.
  if (feature != PIN_DEBOUNCE) return true;
  // The first name of the pin: "P1n", or "P0n" of a debounced P0 bit.
  std::string first = GetPinFunctionName(NameIndex(0), pin);
  // Only names of exactly three characters with a last digit from 0 to 7 pass, so "P1" and "P123"
  // are refused. The digit test also keeps the shift below within 0 to 7.
  if (first.size() != 3 || first[0] != 'P' || first[2] < '0' || first[2] > '7') return false;
  // Port 1 pins always qualify, port 0 pins by their bit in the mask: with 0x05, "P00" and "P02"
  // have debounce and "P01" does not.
  return first[1] == '1' || (first[1] == '0' && ((info_.p0Debounce >> (first[2] - '0')) & 1));
}

void LcdPllPart::InitVectorTable() {
  common::SetVectorTable(*this, kVectorCount, kSharedVectors, info_.ownVectors);
}

bool LcdPllPart::GenerateCode() {
  // The calls run in the order the code is to be produced: port lines and function selects, then
  // the clock, then the peripherals that run from it.
  EmitSevenPortLines(*this, clockSource, info_.p0DebounceComment, info_.p0Debounce);
  EmitPortSelects();
  common::EmitRcPllClockInit(*this, clockSource, internalClockIndex, pllClockIndex, info_.pll);
  EmitLeading();
  bit.Emit(*this, kVecBit);
  bod.Emit();
  buz.Emit();
  common::EmitExtIntsFrom10(*this, ext, info_.extIntVectors);
  ext.EmitKey(*this, kVecKey);
  lcd.Emit(info_.lcdResistor);
  sio.Emit(*this, kVecSio);
  EmitTimers();
  uart.Emit(*this, kVecUartRx, kVecUartTx);
  wdt.Emit(*this, kVecWdt);
  wt.Emit(*this, kVecWt);
  return true;
}

void LcdPllPart::EmitSelectsFromP2(bool sckInputFreesP5) {
  // Names and masks pair up by position, so an entry must be added to or removed from both lists
  // together. Names may share a bit, as COM7 and SEG5 do with 0x80. In P5FSRH, bits 4..3 form one
  // field: SCK is 0x08, SEG28 is 0x10 and TXD is 0x18, both bits.
  const common::NamedPortSelect selects[] = {
      {"P2FSR",
       {"COM7", "SEG5", "COM6", "SEG4", "COM5", "SEG3", "COM4", "SEG2", "COM3", "SEG1", "COM2", "SEG0", "COM1", "COM0"},
       {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x01}},
      {"P3FSR", {"SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6"}, {}},
      {"P4FSR", {"SEG21", "SEG20", "SEG19", "SEG18", "SEG17", "SEG16", "SEG15", "SEG14"}, {}},
      {"P5FSRH",
       {"So", "SEG29", "SCK", "SEG28", "TXD", "SEG27", "T0o", "SEG26"},
       {0x20, 0x40, 0x08, 0x10, 0x18, 0x04, 0x01, 0x02}},
      {"P5FSRL", {"SEG25", "SEG24", "SEG23", "SEG22"}, {0x08, 0x04, 0x02, 0x01}},
      {"P6FSR", {"SXout", "SXin", "Xin", "Xout"}, {0x08, 0x04, 0x02, 0x01}},
  };
  // Bits 4..3 of P5FSRH are SCK's. Without any SCK pin they stay as set, since a selected TXD or
  // SEG28 owns them then.
  common::EmitNamedPortSelectLines(*this, "void port_init()", selects, [&](int index, int mask) {
    // Index 3 is the P5FSRH row of the table above, so inserting or reordering rows means changing
    // this number. Every other row keeps its mask, as does this one when the flag is off.
    if (!sckInputFreesP5 || index != 3) return mask;
    int sck = FindPinBySelectedFunction("SCK");
    const pinStruct* p = sck != -1 ? GetPin(sck) : nullptr;
    // An SCK pin with direction 0 clears bits 4..3 and keeps the rest: 0x29, for So, SCK and T0o,
    // becomes 0x21. With another direction, or no pin found, the mask is returned unchanged.
    return p && p->direction == 0 ? mask & 0xE7 : mask;
  });
}

}  // namespace tavel1
