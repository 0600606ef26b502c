/*
 * Holds one microcontroller's peripheral settings, keeps them in the project data, shows them in a
 * property grid and writes C initialisation code from them. Grid edits land in the member structs,
 * the safety step clamps them, the fitting step turns wanted rates into register counts, and the
 * emit methods print those counts. Two USI channels and USART2 share the spi and uart arrays,
 * where index 2 belongs to USART2, while i2c holds the USI channels alone. A target number per
 * channel decides which of its protocols is shown and emitted. Clock, converter and similar
 * settings are left to the base class.
 */
#include "devices/hastel_jorval/Jorval01.h"

#include <cmath>

#include "devices/blocks/extint/EipolExtInts.h"
#include "devices/blocks/i2c/I2cRoleLines.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/blocks/serial/UsiSerialLines.h"
#include "devices/blocks/vectors/UsiTimerVectors.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kAdcTrigger[] = {"ADST", "Timer 1 A match signal", "Timer 3 A match signal", "Ext. INT0~7",
                                   "Ext. INT8"};
const jorval::ClockPartDescription kPart{.xtalFilters = {0x38, 0x30, 0x28, 0x20},
                                         .subCurrentHint = false,
                                         .extFloorMHz = 0.4,
                                         .adc = {.triggers = kAdcTrigger, .samplingHelp = "Be care : Conversion time >= 7.5uS"},
                                         .buzzer = common::kBuzzerLeadingOnePass};
// The position in each list is the value stored in usiTarget or usart2Target, written to the data
// file and tested in EmitOwn. The two lists number differently: SPI is 2 for a USI channel but 1
// for USART2. Reordering entries would change the meaning of saved files.
const char* const kUsiTarget[] = {"Not use", "I2C", "SPI", "UART"};
const char* const kUsartTarget[] = {"Not use", "SPI", "UART"};

// The six timers: Timer5 counts the 32 MHz HSIRC; the polarity and the Timer1/3 clock edge act
// in timer mode too; a period of 0 or below becomes 1e-8 ms when typed, 1e-4 ms at the refresh.
constexpr common::SixTimerVariant kTimers{.hsircInput = "HSIRC(32MHz)",
                                          .polarityItem = "Polarity",
                                          .evenTdrFormat = "0x%04X",
                                          .typedPeriodFloor = 1e-8,
                                          .refreshPeriodFloor = 0.0001,
                                          .polarityInTimerMode = true,
                                          .extClockEdge = true,
                                          .zeroPeriodShowsOneHz = false};
// The watch-dog's second clock choice: the BIT overflow divided by 8.
constexpr const char* kWdtClockChoice = "BIT OV / 8";

using common::Line;
using common::Comment;

// USART2's registers.
const jorval::UsartRegisters kUsart2{"UCTRL", "UBAUD", "|=", "FPCR"};

// USI0's interrupts are enabled in IE1, USI1's in IE.
const char* UsiEnable(int n) { return n == 0 ? "IE1 |= 0x%02X;" : "IE |= 0x%02X;"; }

// Compared with their letter case: a lower-case name is no debounce pin.
const char* const kDebouncePins[] = {"P07", "P06", "P05", "P04", "P03", "P02",
                                     "P17", "P16", "P12", "P11", "P54", "P52"};

}  // namespace

// The virtual calls in the body run this class's versions, even when a further class derives from
// it.
CDev_Jorval01::CDev_Jorval01() : ClockPartDevice(kPart) {
  InitDefaults();
  InitVectorTable();
}

CDev_Jorval01::~CDev_Jorval01() = default;

// ---- Settings, records, clock and pin features -------------------------------------------------

void CDev_Jorval01::InitDefaults() {
  // Each block is assigned a fresh value because this method can also be called on an object
  // already in use; the member initialisers in the header act only at construction.
  ResetClockPart();
  ext = common::ExtIntBlock{};
  timers = common::SixTimerBlock{};
  // The clock choice text has to be given again with each reset, since the assignment replaces the
  // whole block.
  wdt = common::WdtBlock{.clockChoice = kWdtClockChoice};
  for (auto& c : i2c) c = Jorval01I2c{};
  for (auto& s : spi) s = jorval::spiStruct{};
  for (auto& u : uart) u = jorval::uartStruct{};
  usart2Target = 0;
  usiTarget[0] = usiTarget[1] = 0;
}

void CDev_Jorval01::MakeOwnSettingsSafe() {
  timers.MakeSafe();
  wdt.MakeSafe();
  for (auto& c : i2c) common::MakeI2cSafe(c);
  for (auto& s : spi) jorval::MakeSpiSafe(s);
  for (auto& u : uart) jorval::MakeUartSafe(u);
  // The limits 3 and 4 are the entry counts of kUsartTarget and kUsiTarget, so a longer list needs
  // a higher limit here.
  usart2Target = ClampIndex(usart2Target, 3, 0);
  for (int& t : usiTarget) t = ClampIndex(t, 4, 0);
}

// Reads in two passes, told apart by `last`: the peripheral blocks first, then the channel
// targets. The first pass reports only the watchdog's result. WriteOwnRecords splits its output
// the same way and in the same order.
bool CDev_Jorval01::ReadOwnRecords(const CDataReader* in, bool last) {
  if (!last) {
    ext.Read(in);
    common::ReadI2cRecords(i2c, in);
    jorval::ReadSpiRecords(spi, in);
    timers.Read(in);
    jorval::ReadUartRecords(uart, in);
    return wdt.Read(in);
  }
  in->ForEach("USI", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The channel number is scanned alone and checked first, because the second scan uses
    // usiTarget[n] as its destination and a bad n would reach outside the array. For "USI1 3" the
    // first scan gives n = 1 and the second stores 3, UART, in usiTarget[1]. The target itself is
    // not checked here; MakeOwnSettingsSafe limits it.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    ScanRecord(rest, "%d %d", {n, usiTarget[n]});
  });
  in->ForEach("USART", [&](std::string_view rest, std::string_view) { ScanRecord(rest, "%d", {usart2Target}); });
  return true;
}

bool CDev_Jorval01::WriteOwnRecords(CDataWriter* out, bool last) {
  if (!last) {
    ext.Write(out);
    common::WriteI2cRecords(i2c, out);
    jorval::WriteSpiRecords(spi, out);
    timers.Write(out);
    jorval::WriteUartRecords(uart, out);
    return wdt.Write(out);
  }
  // The channel digit follows "USI" directly, which is the form the reader scans for.
  for (int n = 0; n < 2; ++n) out->Printf("USI%d %d\n", n, usiTarget[n]);
  out->Printf("USART %d\n", usart2Target);
  return true;
}

// "0124" lists the ports with open drain and must agree with the port mask passed in EmitPortInit.
bool CDev_Jorval01::PinHasFeature(int pin, int feature) {
  return common::PinFeatureWithPortOpenDrain(*this, pin, feature, "0124", kDebouncePins);
}

// ---- Property groups ------------------------------------------------------------------------

void CDev_Jorval01::BuildOwnGroups(CPropertyGrid* grid) {
  // The group names given here are also the keys by which StoreOwnEdit and ShowOwnGroup find the
  // settings, so renaming a group means changing those tests too.
  ext.BuildExt(*this, grid);
  timers.Build(*this, grid, kTimers);
  for (int n = 0; n < 2; ++n) {
    CGridProperty* g = AddCollapsedGroup(grid, Fmt("USI%d", n));
    // The target must stay the first item of its group: ShowChannelGroup starts its walk at item 1
    // to step over it.
    AddComboProperty(g, usiTarget[n], kUsiTarget, "Target", "Select one of list");
    common::BuildI2cChannel(*this, g, n, i2c[n], false);
    jorval::BuildSpiChannel(*this, g, n, spi[n]);
    jorval::BuildUartChannel(*this, g, n, uart[n]);
  }
  CGridProperty* g = AddCollapsedGroup(grid, "USART2");
  AddComboProperty(g, usart2Target, kUsartTarget, "Target", "Select one of list");
  jorval::BuildSpiChannel(*this, g, 2, spi[2]);
  jorval::BuildUartChannel(*this, g, 2, uart[2]);
  wdt.Build(*this, grid);
}

// ---- Edits and refresh ------------------------------------------------------------------------

void CDev_Jorval01::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  // The EINT, timer and watchdog tests do not return, so control goes on to the serial chain below
  // for those groups as well.
  if (StartsWithNoCase(group, "EINT")) ext.Store(prop);
  timers.Store(*this, group, prop, kTimers);
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
  const bool target = IsNamed(prop, "Target");
  if (StartsWithNoCase(group, "USART")) {
    if (target) usart2Target = GetComboIndex(prop);
  } else if (StartsWithNoCase(group, "USI")) {
    // The digit is taken from position 3 of the name, so "USI1" gives 1; a negative result means
    // no valid channel and the edit is dropped.
    const int n = ChannelDigit(group, 3, 2);
    if (n >= 0 && target) usiTarget[n] = GetComboIndex(prop);
  } else if (StartsWithNoCase(group, "I2C")) {
    const int n = ChannelDigit(group, 3, 2);
    if (n >= 0) common::StoreI2cChannelEdit(i2c[n], prop);
  } else {
    // Reached by every group whose name does not start with USART, USI or I2C, timers included,
    // which is why the group name is passed along.
    jorval::StoreSerialChannelEdit(spi, uart, group, prop);
  }
}

// Fits all channels whatever their target, so the counts are already current when the user
// switches a channel to another protocol.
void CDev_Jorval01::FitOwn(double fx) {
  timers.BestFit(fx, kTimers);
  for (auto& c : i2c) common::FitI2cChannelScl(c, fx, common::SplitOrder::ProductFirst);
  for (int n = 0; n < 3; ++n) {
    BestFitSpi(fx, n);
    common::FitUartBaud(uart[n], fx);
  }
}

void CDev_Jorval01::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (StartsWithNoCase(name, "Timer")) {
    timers.Show(g, kTimers);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  } else if (StartsWithNoCase(name, "USART")) {
    ShowChannelGroup(g, usart2Target);
  } else if (StartsWithNoCase(name, "USI")) {
    const int n = ChannelDigit(name, 3, 2);
    if (n >= 0) ShowChannelGroup(g, usiTarget[n]);
  }
}

// The target's channels are dealt with first, then the I2C sub-items get their own pass. The
// USART2 group is built without an I2C sub-item, so the loop changes nothing there.
void CDev_Jorval01::ShowChannelGroup(CGridProperty* g, int target) {
  jorval::ShowTargetChannels(g, target, spi, uart);
  for (int i = 1; i < g->GetSubItemsCount(); ++i) {
    CGridProperty* s = g->GetSubItem(i);
    const int n = StartsWithNoCase(s->GetName(), "I2C") ? ChannelDigit(s->GetName(), 3, 2) : -1;
    if (n < 0) continue;
    common::ShowI2cChannel(s, i2c[n], false);
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Jorval01::BestFitSpi(double fx, int n) {
  // speedHz is both input and output: the speed found by the fit replaces the wanted one, and the
  // next refresh starts from it. Channels 0 and 1 use the USI search, channel 2 the USART one, as
  // their dividers are worked out differently.
  if (n < 0 || n > 2) return;
  jorval::spiStruct& s = spi[n];
  if (n < 2) {
    common::SpiFit r = common::FitUsiSpi(fx, s.speedHz);
    s.baudCount = r.divider;
    s.speedHz = r.speedHz;
    return;
  }
  jorval::UsartSpiFit r = jorval::FitUsartSpi(fx, s.speedHz);
  s.baudCount = r.divider;
  s.speedHz = r.speedHz;
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Jorval01::InitVectorTable() {
  // These numbers must match the vectors used when emitting: 2 for I2C1, 3 and 4 for USI1 Rx and
  // Tx, 7 and 19 for USART2 Tx and Rx.
  static constexpr common::VectorSlot kOwn[] = {{2, "INT_USI1_I2C()", "USI1 I2C interrupt"},
                                                {3, "INT_USI1_Rx()", "USI1 Rx interrupt"},
                                                {4, "INT_USI1_Tx()", "USI1 Tx interrupt"},
                                                {5, "INT_Ext0_7()", "External interrupt 0 ~ 7"},
                                                {7, "INT_USART2_Tx()", "USART2 Tx interrupt"},
                                                {19, "INT_USART2_Rx()", "USART2 Rx interrupt"}};
  common::SetUsiTimerVectors(*this, kOwn);
}

bool CDev_Jorval01::EmitInterruptRoutine(int vector) {
  // The parent goes first, and the shared-vector lines are added only if it reports that the
  // routine was written; otherwise they would stand without a routine around them.
  const bool written = CDev_Parent::EmitInterruptRoutine(vector);
  if (written) common::SixTimerBlock::EmitSharedVectorLines(*this, vector);
  return written;
}

// Everything is emitted in the earlier pass; the last one adds nothing for this device.
void CDev_Jorval01::EmitOwn(bool last) {
  if (last) return;
  common::EmitEipolExtInts(*this, ext, {});
  timers.Emit(*this, ext, kTimers);
  for (int n = 0; n < 2; ++n) {
    switch (usiTarget[n]) {
      case 1: EmitI2CInit(n); break;
      case 2: EmitSPIInit(n); break;
      case 3:
        // USI0 uses vectors 9 (Rx) and 10 (Tx), USI1 uses 3 and 4. UsiEnable picks the matching
        // enable register, so channel, vectors and register have to change together.
        common::EmitUsiUartInit(*this, n, uart[n], UsiEnable(n), n == 0 ? 9 : 3, n == 0 ? 10 : 4,
                                [](CDev_Parent& dev, int c) {
                                  dev.RequirePinFunction(Fmt("RxD%d", c), Fmt("UART%d", c));
                                  dev.RequirePinFunction(Fmt("TxD%d", c), Fmt("UART%d", c));
                                });
        break;
      default: break;
    }
  }
  // USART2's clock pin is spelt "SCK2" or "XCK"; its Tx enable, vector 7, is bit 1 of IE1 (IE1
  // holds vectors 6 to 11).
  const jorval::UsartIrqs usart2Irqs{"IE3 |= 0x02;", 19, "IE1 |= 0x02;", 7};
  // Target 0 matches neither branch, so an unused USART2 gets no init function.
  if (usart2Target == 1) jorval::EmitUsartSpiInit(*this, 2, kUsart2, spi[2], usart2Irqs, "XCK");
  else if (usart2Target == 2) jorval::EmitUsartUartInit(*this, 2, kUsart2, uart[2], usart2Irqs);
  wdt.Emit(*this, 21);
}

void CDev_Jorval01::EmitPortInit() {
  // P0DB holds P07..P02; P15DB P54, P52, P17, P16, P12 and P11. Ports 3 and 5 have no open drain.
  static const common::PortDebounceLine kDebounce[] = {
      {0, "bit7~6(debounce clock), bit5~0=P07~02 debounce", "P0DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return (m[0].debounce >> 2) & 0x3F; }},
      {1, "debounce : P54, 52, 17, 16, 12, 11", "P15DB = 0x%02X;", [](std::span<const PortMasks> m) {
         // Gathers scattered pins into one register: P54 goes to bit 5, P52 to bit 4, then P17,
         // P16, P12 and P11 down to bit 0. With P54 and P11 debounced, db5 is 0x10 and db1 is
         // 0x02, giving 0x21. Other pins of these ports are dropped.
         const int db1 = m[1].debounce, db5 = m[5].debounce;
         return ((db5 >> 4) & 1) << 5 | ((db5 >> 2) & 1) << 4 | ((db1 >> 7) & 1) << 3 | ((db1 >> 6) & 1) << 2 |
                ((db1 >> 2) & 1) << 1 | ((db1 >> 1) & 1);
       }}};
  // 0x28 has bits 3 and 5 set, for the two ports without open drain.
  common::EmitPortInitMasks(*this, 6, kDebounce, -1, 0x28);

  const FuncHeader h("void port_init()");
  Comment(h, "Set port functions");
  static const char* const p0h[] = {"AN5", "AN4", "PWM5o", "T5o", "(EC3)", "AN3", "AN2", "(PWM3o)", "(T3o)"};
  // Names and values are paired by position, so an entry has to be added to both tables at the
  // same place. Parentheses are part of a name: "(T3o)" here and "T3o" in the low table are the
  // same output on different pins.
  static const int p0hv[] = {0x40, 0x20, 0x30, 0x30, 0x04, 0x08, 0x02, 0x03, 0x03};
  Line(h, Fmt("P0FSRH = 0x%02X;", PinFunctionMask(p0h, p0hv)), "P0 selection High");
  static const char* const p0l[] = {"AN1", "AVREF", "AN0", "T4o", "PWM4o", "T3o", "PWM3o", "(TxD2)", "(RxD2)"};
  // Functions of one pin share a bit field: AVREF, AN0 and T4o are the values 1, 2 and 3 of bits 5
  // to 4.
  static const int p0lv[] = {0x80, 0x10, 0x20, 0x30, 0x30, 0x04, 0x04, 0x0C, 0x03};
  Line(h, Fmt("P0FSRL = 0x%02X;", PinFunctionMask(p0l, p0lv)), "P0 selection Low");
  // USART2's clock pin is spelt "SCK2" or "XCK"; both select the same function.
  static const char* const p1h[] = {"AN6", "SS2", "AN7", "XCK", "SCK2", "AN8", "MiSo2", "RxD2", "AN9", "MoSi2", "TxD2"};
  static const int p1hv[] = {0x80, 0xC0, 0x20, 0x30, 0x30, 0x08, 0x0C, 0x0C, 0x02, 0x03, 0x03};
  Line(h, Fmt("P1FSRH = 0x%02X;", PinFunctionMask(p1h, p1hv)), "P1 selection High");
  static const char* const p1l[] = {"AN10", "BUZO",  "AN11", "T1o",  "PWM1o", "AN12",
                                    "T2o",  "PWM2o", "AN13", "RXD1", "SCL1",  "MiSo1"};
  static const int p1lv[] = {0x80, 0xC0, 0x20, 0x30, 0x30, 0x08, 0x0C, 0x0C, 0x02, 0x03, 0x03, 0x03};
  Line(h, Fmt("P1FSRL = 0x%02X;", PinFunctionMask(p1l, p1lv)), "P1 selection Low");
  static const char* const p2[] = {"SS1", "AN15", "SCK1", "AN14", "TXD1", "SDA1", "MoSi1"};
  static const int p2v[] = {0x10, 0x08, 0x0C, 0x02, 0x03, 0x03, 0x03};
  Line(h, Fmt("P2FSR = 0x%02X;", PinFunctionMask(p2, p2v)), "P2 selection");
  static const char* const p3[] = {"LED0", "LED1", "LED2", "LED3", "LED4", "LED5", "LED6", "LED7"};
  // No values are passed for this port, so the order of the LED names alone has to carry the bit
  // positions.
  Line(h, Fmt("P3FSR = 0x%02X;", PinFunctionMask(p3)), "P3 selection");
  static const char* const p4[] = {"SS0", "SCK0", "TXD0", "SDA0", "MoSi0", "RXD0", "SCL0", "MiSo0"};
  // TXD0, SDA0 and MoSi0 have the same value, as do RXD0, SCL0 and MiSo0: this register hands the
  // pin to USI0, and the protocol is not chosen here.
  static const int p4v[] = {0x08, 0x04, 0x02, 0x02, 0x02, 0x01, 0x01, 0x01};
  Line(h, Fmt("P4FSR = 0x%02X;", PinFunctionMask(p4, p4v)), "P4 selection");
  static const char* const p5[] = {"SXOUT", "SXIN", "T0o", "PWM0o", "Xin", "Xout"};
  static const int p5v[] = {0x40, 0x10, 0x20, 0x20, 0x04, 0x01};
  Line(h, Fmt("P5FSR = 0x%02X;", PinFunctionMask(p5, p5v)), "P5 selection");
}

void CDev_Jorval01::EmitI2CInit(int n) {
  const Jorval01I2c& c = i2c[n];
  const std::string header = Fmt("void I2C%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize I2C%d interface", n));
  common::EmitUsiI2cLines(
      h, n, {c.master, c.sclFreqHz, c.sclHighDutyPercent, c.sclLowCount, c.sclHighCount, c.slaveAddress}, 0xFE);
  // A result below 1 counts as no pin found. Missing pins only raise a warning; the init function
  // is still written in full.
  if (FindPinBySelectedFunction(Fmt("SDA%d", n)) < 1 || FindPinBySelectedFunction(Fmt("SCL%d", n)) < 1)
    AddWarning(Fmt("I2C%d : Select SDA%d and SCL%d", n, n, n), false);
  if (c.interrupt) {
    // 0x38 and 0x28 differ only in bit 4, the interrupt enable; acknowledge stays on in both
    // cases.
    Line(h, Fmt("USI%dCR4 = 0x38;", n), "Enable INT and ACK");
    if (n == 0) {
      // IE1 starts at vector 6, so vector 8 is its bit 2, hence 0x04.
      Line(h, "IE1 |= 0x04;", "Enable I2C0 interrupt");
      EmitInterruptRoutine(8);
    } else {
      Line(h, "IE |= 0x04;", "Enable I2C1 interrupt");
      EmitInterruptRoutine(2);
    }
  } else {
    Line(h, Fmt("USI%dCR4 = 0x28;", n), "Enable ACK");
  }
}

// Serves the USI channels 0 and 1 only; USART2 in SPI mode goes through EmitUsartSpiInit. The
// divider in baudCount comes from BestFitSpi.
void CDev_Jorval01::EmitSPIInit(int n) {
  const jorval::spiStruct& s = spi[n];
  const std::string header = Fmt("void SPI%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize SPI%d interface", n));
  // The select pin is demanded only when the setting uses it, while the two data lines and the
  // clock are always required.
  if (s.ssPin) jorval::RequireSpiPinFunction(*this, n, "SS");
  jorval::RequireSpiPinFunction(*this, n, "MiSo");
  jorval::RequireSpiPinFunction(*this, n, "MoSi");
  jorval::RequireSpiPinFunction(*this, n, "SCK");
  common::EmitUsiSpiLines(h, n, s.interruptSource, s.msbFirst, s.edgeMode, s.master, s.ssPin, s.baudCount);
  // interruptSource works as two flags: 1 enables Rx, 2 enables Tx and 3 both, since 3 & 1 is set
  // and 3 >= 2 holds; 0 enables neither.
  common::EmitRxTxInterruptBits(*this, h, s.interruptSource & 1, s.interruptSource >= 2, UsiEnable(n), n == 0 ? 9 : 3,
                                n == 0 ? 10 : 4, Fmt("enable SPI%d interrupt", n));
}
