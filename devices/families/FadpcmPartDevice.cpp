/*
 * Holds the settings of one family of parts and turns them into the C source of init functions and
 * interrupt routines. The settings live in member blocks that a reader fills, the property grid
 * shows and edits, and a writer saves; the code here mostly decides which block gets a call and in
 * what order. What differs between parts, such as the external interrupt count, the debounce pins
 * and the sources of vector 21, comes from the description given at construction. ComputeSettings
 * has to run after an edit and before ShowGroup or GenerateCode, because neither of them calls it.
 */
#include "devices/families/FadpcmPartDevice.h"

#include "devices/blocks/clock/ClockRecords.h"
#include "devices/families/FadpcmPartOptions.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/clock/RcPllClock.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

using namespace common::fadpcm_part;

namespace {

// An entry is register, mask and vector, and the vector is the register's base plus the bit
// number: IE starts at 0, IE1 at 6, IE3 at 18. IE1 with 0x10 is bit 4, so vector 6 + 4 = 10. The
// USI transmit entries of SPI and the first two UART transmitters repeat this pair, so the three
// tables must agree.
const IrqEnable kI2cIrqs[] = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}};
constexpr SpiVariant kSpi{.fifoSpi2 = true, .pinItems = false};
const SpiIrqs kSpiIrqs{.usiRx = {{"IE1", 0x08, 9}, {"IE", 0x08, 3}},
                       .usiTx = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}},
                       .spi = {{"IE3", 0x01, 18}, {"IE3", 0x02, 19}}};
// Receivers in IE (slot 0) or IE1 (slot 1) and the transmitters likewise.
const UartIrqs kUartIrqs{
    .registers = {{"IE", "enable UART0~4 Rx interrupt"}, {"IE1", "enable UART0~4 Tx interrupt"}, {}, {}},
    .rx = {{1, 0x08, 9}, {0, 0x08, 3}, {1, 0x01, 6}, {1, 0x02, 7}, {1, 0x04, 8}},
    .tx = {{1, 0x10, 10}, {0, 0x10, 4}, {0, 0x01, 0}, {0, 0x02, 1}, {0, 0x04, 2}}};

const common::PortFunctionSelect kPort0Select[] = {
    {"P0FSR = 0x%02X;", "P0 selection", {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"}, {}}};
// Names and masks pair by position, so both lists change together. In P7FSRL the names come in
// threes that share a two-bit field with the values 1, 2 and 3: VLC0 is 0x40, PWM8CB 0x80 and SEG4
// 0xC0. They exclude each other, since 0x40 or-ed with 0x80 would read as SEG4.
const common::PortFunctionSelect kPort67Selects[] = {
    {"P6FSRH = 0x%02X;", "P6 selection High", {"AN11", "AN10", "TxD2"}, {0x04, 0x01, 0x02}},
    {"P6FSRL = 0x%02X;",
     "P6 selection Low",
     {"AN9", "DAC", "AN8", "T7o", "T8o", "PWM8AA", "SEG0", "PWM8AB"},
     {0x40, 0x80, 0x10, 0x20, 0x08, 0x08, 0x01, 0x02}},
    {"P7FSRH = 0x%02X;", "P7 selection High", {"COM0", "COM1", "COM2", "COM3"}, {0x08, 0x04, 0x02, 0x01}},
    {"P7FSRL = 0x%02X;",
     "P7 selection Low",
     {"VLC0", "PWM8CB", "SEG4", "VLC1", "PWM8CA", "SEG3", "VLC2", "PWM8BB", "SEG2", "VLC3", "PWM8BA", "SEG1"},
     {0x40, 0x80, 0xC0, 0x10, 0x20, 0x30, 0x04, 0x08, 0x0C, 0x01, 0x02, 0x03}}};

}  // namespace

// part_ has to be set before the body runs, because InitVectorTable takes the text and routine of
// vector 21 from it.
CDev_FadpcmPart::CDev_FadpcmPart(const FadpcmPartDescription& part) : part_(part) {
  InitDefaults();
  InitVectorTable();
}

// The description's count must not exceed the size of extInt. Records, grid, edits and init code
// see only this leading part, while InitDefaults and EmitTimers go to the whole array.
std::span<common::DetectionInput> CDev_FadpcmPart::ExtInts() { return std::span(extInt).first(part_.extIntCount); }

void CDev_FadpcmPart::InitDefaults() {
  clockSource = 0;
  internalClockIndex = 1;
  pllClockIndex = 0;
  externalClockHz = 8000000.0;
  // Assigning to the base part alone resets the shared blocks in one step and leaves part_ and the
  // vectors as they are. A block kept outside that base needs its own line below.
  static_cast<SharedBlocks&>(*this) = {};
  bod = {};
  dac = {};
  for (auto& e : extInt) e = common::DetectionInput{};
  fadpcm = {};
  lcd = {};
  pwm = {};
  spOverflow = {};
  common::ResetFadpcmPartTimers(timer);
}

bool CDev_FadpcmPart::ReadRecords(const CDataReader* in) {
  adc.Read(in, kAdcForm);
  bit.Read(in);
  bod.Read(in);
  buzzer.Read(in);
  dac.Read(in);
  ReadExtInts(in, ExtInts());
  fadpcm.Read(in);
  ReadI2c(in, i2c);
  lcd.Read(in);
  pwm.Read(in);
  spOverflow.Read(in);
  ReadSpi(in, spi, kSpi);
  common::ReadFadpcmPartTimers(in, timer);
  ReadUart(in, uart);
  wdt.Read(in);
  watchTimer.Read(in);
  // True is returned whatever the blocks found, so the result does not tell whether a record was
  // present.
  return true;
}

bool CDev_FadpcmPart::WriteRecords(CDataWriter* out) {
  adc.Write(out, kAdcForm);
  bit.Write(out);
  bod.Write(out);
  buzzer.Write(out);
  dac.Write(out);
  WriteExtInts(out, ExtInts());
  fadpcm.Write(out);
  WriteI2c(out, i2c);
  lcd.Write(out);
  pwm.Write(out);
  spOverflow.Write(out);
  WriteSpi(out, spi);
  common::WriteFadpcmPartTimers(out, timer);
  WriteUart(out, uart);
  wdt.Write(out);
  watchTimer.Write(out);
  return true;
}

bool CDev_FadpcmPart::ReadClock(const CDataReader* in) {
  if (!in) return false;
  common::ReadClockRecord4(in, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
  // Clamping directly after the read keeps raw stored indices from reaching the system clock
  // calculation and the grid.
  common::ClampRcPllClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz);
  return true;
}

bool CDev_FadpcmPart::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
}

bool CDev_FadpcmPart::ReadPorts(const CDataReader* in) {
  // The base read goes first because it fills the pin flags that are then filtered; if it fails,
  // nothing is filtered.
  if (!CDev_Parent::ReadPorts(in)) return false;
  // P1DB takes the whole port's debounce mask while only P10..P15 debounce.
  common::DropUnofferedPinFlags(*this);
  return true;
}

double CDev_FadpcmPart::GetSystemClock() {
  return common::RcPllSystemClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz);
}

bool CDev_FadpcmPart::PinHasFeature(int pin, int feature) {
  return common::PinFeatureWithListedDebounce(*this, pin, feature, part_.debouncePins);
}

bool CDev_FadpcmPart::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcPllClockGroup(*this, grid, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
  return true;
}

bool CDev_FadpcmPart::BuildPeripheralProperties(CPropertyGrid* grid) {
  adc.Build(*this, grid, kAdcForm);
  bit.Build(*this, grid);
  bod.Build(*this, grid);
  buzzer.Build(*this, grid);
  dac.Build(*this, grid);
  BuildExtInts(*this, grid, ExtInts(), ExtIntName);
  fadpcm.Build(*this, grid);
  BuildI2c(*this, grid, i2c);
  lcd.Build(*this, grid);
  pwm.Build(*this, grid);
  spOverflow.Build(*this, grid);
  BuildSpi(*this, grid, spi, kSpi);
  common::BuildFadpcmPartTimerGroup(*this, grid, timer);
  BuildUart(*this, grid, uart);
  wdt.Build(*this, grid);
  watchTimer.Build(*this, grid);
  return true;
}

void CDev_FadpcmPart::StoreEdit(const std::string& group, CGridProperty* prop) {
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double v = 0;

  // The 0.4 MHz bound is a float widened to double, about 0.400000006, so it is not equal to the
  // double 0.4. Text without a leading number leaves the external frequency unchanged.
  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clockSource = index;
    else if (is("Int. Freq. (MHz)")) internalClockIndex = index;
    else if (is("PLL Freq. (MHz)")) pllClockIndex = index;
    else if (is("Ext. Freq. (MHz)") && ParseLeadingDouble(text, v))
      externalClockHz = TypedMHzAsSaved(v, static_cast<double>(0.4f), 12.0);
    } else if (StoreSharedEdit(*this, prop, ExtInts(), ExtIntName, kSpi, kAdcForm)) {
    // One of the groups the family shares.
  } else if (EqualsNoCase(group, "BOD control")) {
    bod.Store(prop);
  } else if (EqualsNoCase(group, "DAC")) {
    dac.Store(prop);
  } else if (EqualsNoCase(group, "FADPCM")) {
    fadpcm.Store(prop);
  } else if (EqualsNoCase(group, "LCD driver")) {
    lcd.Store(prop);
  } else if (EqualsNoCase(group, "PWMout")) {
    pwm.Store(prop);
  } else if (EqualsNoCase(group, "SP overflow")) {
    spOverflow.Store(prop);
  } else {
    // A group name that nothing above claims ends up here, so a new group needs its branch before
    // this one.
    common::StoreFadpcmPartTimerEdit(*this, timer, prop);
  }
}

void CDev_FadpcmPart::ComputeSettings() {
  const double fx = GetSystemClock();
  FitShared(fx);
  // The LCD frame frequency depends on the watch timer's clock choice, so an edit in that group
  // changes the LCD values too.
  lcd.Compute(fx, watchTimer.clock);
  common::FitFadpcmPartTimers(timer, fx, part_.timerOrder);
}

void CDev_FadpcmPart::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    // Source numbers and item positions cross over: source 1 shows item 3, the external frequency,
    // and source 2 shows item 2. Any other source leaves the visibility as it was.
    if (clockSource >= 0 && clockSource <= 2) {
      ShowItem(g, 1, clockSource == 0);
      ShowItem(g, 2, clockSource == 2);
      ShowItem(g, 3, clockSource == 1);
    }
    // The text is rebuilt from the stored value, so 8000000 Hz shows as 8.000000 however it was
    // typed.
    SetItemText(g, 3, Fmt("%.6lf", externalClockHz / 1000000));
  } else if (ShowShared(*this, grid, g, kSpi)) {
    // One of the groups the family shares.
  } else if (StartsWithNoCase(name, "LCD")) {
    lcd.Show(g);
  } else if (EqualsNoCase(name, "PWMout")) {
    pwm.Show(g);
  } else if (EqualsNoCase(name, "SP overflow")) {
    spOverflow.Show(g);
  } else if (StartsWithNoCase(name, "Timer")) {
    common::ShowFadpcmPartTimerGroup(g, timer);
  }
}

bool CDev_FadpcmPart::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  adc.Emit(*this, kAdcForm);
  bit.Emit(*this, kBitForm);
  bod.Emit();
  buzzer.Emit();
  dac.Emit(*this);
  EmitExtInts(*this, ExtInts());
  fadpcm.Emit(*this);
  common::EmitI2CInit(*this, i2c, kI2cIrqs);
  lcd.Emit();
  pwm.Emit(*this);
  spOverflow.Emit(*this);
  EmitSpiInit(*this, spi, kSpi, kSpiIrqs);
  EmitTimers();
  EmitUartInit(*this, uart, kUartIrqs);
  wdt.Emit(*this);
  watchTimer.Emit(*this);
  return true;
}

void CDev_FadpcmPart::EmitClockInit() { common::EmitRcPllClockInit(*this, clockSource, internalClockIndex, pllClockIndex); }

void CDev_FadpcmPart::EmitTimers() {
  bool captures[9];
  // Entry n belongs to external interrupt n + 10, so captures[0] reads extInt[10] and captures[8]
  // reads extInt[18]; the array needs at least 19 elements. An input counts only when it is both
  // used and has its interrupt on.
  for (int n = 0; n < 9; ++n) captures[n] = extInt[n + 10].use && extInt[n + 10].interrupt;
  common::EmitFadpcmPartTimers(*this, timer, captures);
}

// ---- Vectors and ports ------------------------------------------------------------------

void CDev_FadpcmPart::InitVectorTable() {
  // Clearing first keeps a repeated call from listing the vectors twice.
  vectors.clear();
  common::AddFadpcmPartVectors(*this, part_.ext21Routine, part_.ext21Text);
}

bool CDev_FadpcmPart::EmitInterruptRoutine(int vector) {
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  // Vector 21 has different sources from part to part, so its flags come from the description; the
  // other vectors use the family's common table.
  if (vector != 21) {
    common::EmitFlagClears(*this, vector, common::FadpcmPartVectorFlags(vector));
  } else if (part_.ext21Flags.size() == 1) {
    // A single source: the flag is cleared without testing it.
    const common::FlagClear& c = part_.ext21Flags[0];
    // The inverted mask clears one flag and keeps the rest: a mask of 0x04 gives "&= ~0x04", which
    // touches bit 2 only.
    AddSectionFunctionLine(Fmt("\t%s &= ~0x%02X;\t// clear %s", c.reg, c.mask, c.text), SECTION_INTERRUPTS,
                           FuncHeader(GetInterruptRoutineHeader(vector)));
  } else {
    common::EmitFlagClears(*this, vector, part_.ext21Flags);
  }
  return true;
}

void CDev_FadpcmPart::EmitPortInit() {
  // The select calls below all pass this one header, so their lines belong to the same generated
  // function.
  static const char* const kHeader = "void port_init()";
  common::EmitPortInitMasks(*this, part_.portCount, part_.debounce, part_.absentPort);
  common::EmitPortFunctionSelects(*this, kHeader, kPort0Select);
  common::EmitPortFunctionSelectLines(*this, kHeader, part_.selects);
  common::EmitPortFunctionSelectLines(*this, kHeader, kPort67Selects);
  common::EmitPortFunctionSelectLines(*this, kHeader, part_.upperSelects);
}
