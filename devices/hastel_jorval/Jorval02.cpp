/*
 * Supplies what one ClockPartDevice part adds to its base class: constant tables, its own
 * settings, and the C source written for them. The base calls the record hooks and EmitOwn twice,
 * first with last false and then true, with the watch timer in between, so the USART targets and
 * the CRC follow it in the file and the CRC code follows it in the source. ComputeSettings clamps
 * through MakeOwnSettingsSafe before it fits through FitOwn, and the display and the emitted code
 * then read the fitted values. The settings arrays are the state these hooks share; usartTarget
 * decides which of a channel's two records becomes code.
 */
#include "devices/hastel_jorval/Jorval02.h"

#include <cmath>

#include "devices/kit/FuncLines.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The number of entries is the limit MakeSettingsSafe uses for adc.trigger, so these six allow
// indices 0 to 5.
const char* const kAdcTrigger[] = {"ADST",      "Timer 0 A match signal", "Timer 2 A match signal", "Ext. INT0~4",
                                   "Ext. INT5", "Ext. INT6"};
// The lowest external clock is the single-precision 0.4 MHz: the file keeps it as
// 400000.005960, and a reopened project runs on the same clock as the edit set.
const jorval::ClockPartDescription kPart{.xtalFilters = {0xF8, 0xB0, 0x68, 0x20},
                                         .subCurrentHint = true,
                                         .extFloorMHz = static_cast<double>(0.4f),
                                         .adc = {.triggers = kAdcTrigger, .samplingHelp = "One of: fx/1, fx/2, fx/4, fx/8"},
                                         .buzzer = common::kBuzzerWithSubClock};
// A name's position is the value kept in usartTarget. EmitOwn tests it against 1 and 2, and
// ShowTargetChannels uses it as the position of the sub-group to show, so a change of order here
// reaches both.
const char* const kTarget[] = {"Not use", "SPI", "UART"};

// The timers: Timer2 counts the clock (2048 .. 1), EC2 or Timer1's matches; EC0 and Timer1's
// outputs may be selected in their bracketed forms; the captures need EINT10..12; the interrupts
// are IE2 bits 1..3, vectors 13..15.
const int kTimer2Prescalers[] = {2048, 512, 64, 8, 4, 2, 1};
// The clamp, build, store, fit, show and emit helpers are handed this same record, so a prescaler
// index means the same thing in each of them.
constexpr jorval::ThreeTimerVariant kTimers{.timer2CountsEc2 = true,
                                            .timer2Prescalers = kTimer2Prescalers,
                                            .ec0EitherForm = true,
                                            .bracketedOutputs = true,
                                            .timer2MatchBit = 0x08,
                                            .captureExtInt = {10, 11, 12},
                                            .enable = {"IE2 |= 0x02;", "IE2 |= 0x04;", "IE2 |= 0x08;"},
                                            .vector = {13, 14, 15}};

// USART0's and USART1's registers: "U0CTRL1", "U0BAUD", "FPCR0".
jorval::UsartRegisters UsartRegisters(int n) { return {Fmt("U%dCTRL", n), Fmt("U%dBAUD", n), "=", Fmt("FPCR%d", n)}; }


using common::Line;
using common::Comment;
using common::Empty;

// Compared with their letter case: a lower-case name is no debounce pin.
const char* const kDebouncePins[] = {"P35", "P06", "P05", "P04", "P03", "P02", "P23", "P22", "P21", "P20",
                                     "P13", "P12", "P11", "P10"};

}  // namespace

// InitDefaults and InitVectorTable are virtual, but a call made inside this constructor reaches
// the versions of this class, even when a further class derives from it.
CDev_Jorval02::CDev_Jorval02() : ClockPartDevice(kPart) {
  InitDefaults();
  InitVectorTable();
}

CDev_Jorval02::~CDev_Jorval02() = default;

// ---- Settings, records, clock and pin features -------------------------------------------------

void CDev_Jorval02::InitDefaults() {
  ResetClockPart();
  // Has to follow ResetClockPart, which replaces the whole bit block and would undo it. It is a
  // starting value: bit.BestFit in ComputeSettings overwrites it with the index fitted to the
  // period.
  bit.bitDividerIndex = 1;
  for (auto& e : extInt) e = jorval::extIntStruct{};
  i2c = common::I2cSettings{};
  for (auto& s : spi) s = jorval::spiStruct{};
  for (auto& t : timer) t = jorval::tmrStruct{};
  wdt = common::WindowWdt{};
  for (auto& u : uart) u = jorval::uartStruct{};
  usartTarget[0] = usartTarget[1] = 0;
  crcSetting = settingStruct{};
}

void CDev_Jorval02::MakeOwnSettingsSafe() {
  // Three detections, 0 to 2. EmitExINTInit adds 1 to the index, and the result has to fit a
  // two-bit field.
  for (auto& e : extInt) e.detection = ClampIndex(e.detection, 3, 0);
  common::MakeI2cSafe(i2c);
  for (auto& s : spi) jorval::MakeSpiSafe(s);
  jorval::MakeThreeTimersSafe(timer, kTimers);
  jorval::MakeWindowWdtSafe(wdt);
  // With the watchdog RC not running in stop mode this sets the window to 2 whatever was stored,
  // so it comes after the clamp. The earlier choice is lost: turning the RC on later does not
  // bring it back.
  jorval::OpenWindowUnlessWdtRcRuns(wdt);
  for (auto& u : uart) jorval::MakeUartSafe(u);
  for (int& t : usartTarget) t = ClampIndex(t, 3, 0);
  // The control value is one byte; a stored 0x140 becomes 0x40, which keeps the interrupt bit.
  crcSetting.values[0] &= 0xFF;
}

bool CDev_Jorval02::ReadOwnRecords(const CDataReader* in, bool last) {
  // The base calls this before the watch timer record with last false and after it with last true.
  // WriteOwnRecords splits its records in the same way, so a new record goes into the matching
  // branch of both.
  if (last) {
    in->ForEach("USART", [&](std::string_view rest, std::string_view) {
      int n = -1;
      // The first scan fetches just the channel number, so a missing or foreign one is dropped
      // before it is used as an index. The second scan starts over on the same text: "1 2" gives
      // channel 1 the target 2, while "5 1" is ignored.
      if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
      ScanRecord(rest, "%d %d", {n, usartTarget[n]});
    });
    // ClockPartDevice::ReadRecords returns this result and ignores the one from the earlier call.
    return ReadSettingRecord(crcSetting, in, "CRC");
  }
  jorval::ReadExtIntRecords(extInt, in);
  common::ReadI2cRecord(i2c, in);
  jorval::ReadSpiRecords(spi, in);
  jorval::ReadThreeTimers(timer, in);
  jorval::ReadUartRecords(uart, in);
  wdt.Read(in);
  return true;
}

bool CDev_Jorval02::WriteOwnRecords(CDataWriter* out, bool last) {
  if (last) {
    // Both channels are written, an unused one with target 0. Channel 1 working as a UART gives
    // "USART1 2", the form ReadOwnRecords scans.
    for (int n = 0; n < 2; ++n) out->Printf("USART%d %d\n", n, usartTarget[n]);
    return WriteSettingRecord(crcSetting, out, "CRC");
  }
  jorval::WriteExtIntRecords(extInt, out);
  common::WriteI2cRecord(i2c, out);
  jorval::WriteSpiRecords(spi, out);
  jorval::WriteThreeTimers(timer, out);
  jorval::WriteUartRecords(uart, out);
  wdt.Write(out);
  return true;
}

bool CDev_Jorval02::PinHasFeature(int pin, int feature) {
  // The listed pins are the ones EmitPortInit has a debounce bit for. A pin added to the list
  // needs a bit there too, or its setting never reaches a register.
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebouncePins);
}

// ---- Property groups ------------------------------------------------------------------------

void CDev_Jorval02::BuildOwnGroups(CPropertyGrid* grid) {
  jorval::BuildCrcGroup(*this, grid, crcSetting, true);

  // EINTA is kept at index 13 but is shown after EINT9, since it counts as the tenth input in
  // hexadecimal. BuildExtIntGroup leaves out an input when no pin carries its name.
  static const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 10, 11, 12};
  jorval::BuildExtIntGroup(*this, grid, extInt, kExtIntOrder, "One of: level or edge");
  common::BuildI2cGroup(*this, grid, i2c);
  jorval::BuildThreeTimerGroup(*this, grid, timer, kTimers);
  // The order inside a group matters: ShowTargetChannels shows the sub-item whose position equals
  // the target. The target list must stay at position 0, SPI at 1 and UART at 2.
  for (int n = 0; n < 2; ++n) {
    CGridProperty* g = AddCollapsedGroup(grid, Fmt("USART%d", n));
    AddComboProperty(g, usartTarget[n], kTarget, "Target", "Select one of list");
    jorval::BuildSpiChannel(*this, g, n, spi[n]);
    jorval::BuildUartChannel(*this, g, n, uart[n]);
  }
  wdt.Build(*this, grid, jorval::kWdtOverflows);
}

// ---- Edits and refresh ------------------------------------------------------------------------

void CDev_Jorval02::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  jorval::StoreExtIntEdit(extInt, group, prop);
  if (EqualsNoCase(group, "I2C interface")) common::StoreI2cEdit(i2c, prop);
  jorval::StoreThreeTimerEdit(*this, timer, group, prop, kTimers);
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(prop);
  if (EqualsNoCase(group, "CRC")) jorval::StoreCrcEdit(crcSetting, prop);
  // The target is edited under the name of the USART group itself, while the items of a channel
  // arrive under "SPI0" or "UART1" and go to StoreSerialChannelEdit in the other branch.
  if (StartsWithNoCase(group, "USART")) {
    // The channel digit stands after the five letters, so "USART1" gives 1. A negative result
    // means there is no such channel, and the edit is ignored.
    const int n = ChannelDigit(group, 5, 2);
    if (n >= 0 && IsNamed(prop, "Target")) usartTarget[n] = GetComboIndex(prop);
  } else {
    jorval::StoreSerialChannelEdit(spi, uart, group, prop);
  }
}

void CDev_Jorval02::FitOwn(double fx) {
  // The fits replace a wished speed or period with the nearest one the divider can reach at this
  // clock, so fx must come from clamped clock settings, as ComputeSettings arranges.
  common::BestFitScl(i2c, fx);
  jorval::FitThreeTimers(timer, fx, kTimers);
  // Both records of a channel are fitted whatever its target is, so switching between SPI and UART
  // finds a divider that already suits the clock.
  for (int n = 0; n < 2; ++n) {
    jorval::FitUsartSpi(spi[n], fx);
    common::FitUartBaud(uart[n], fx);
  }
}

void CDev_Jorval02::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "I2C interface")) {
    common::ShowI2cGroup(g, i2c);
  } else if (StartsWithNoCase(name, "Timer")) {
    jorval::ShowThreeTimerGroup(g, timer, kTimers);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    // The window can change without an edit of its own item, because OpenWindowUnlessWdtRcRuns may
    // set it to 2. The item is therefore set again from the setting.
    ShowOption(SubItem(g, 3), wdt.window);
  } else if (StartsWithNoCase(name, "USART")) {
    const int n = ChannelDigit(name, 5, 2);
    if (n >= 0) jorval::ShowTargetChannels(g, usartTarget[n], spi, uart);
  }
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Jorval02::InitVectorTable() {
  // An entry's position is its vector number, counted from 0, and each one must keep its place.
  // The emitters name these numbers directly: I2C is 8, USART0_Rx 11, Timer0 13, CRC 19 and WDT
  // 21.
  common::SetVectorsByName(*this, {"Ext10", "Ext11", "Ext12", "", "", "Ext0_4|External interrupt 0 ~ 4", "Ext5", "Ext6",
                                   "I2C", "USART1_Rx", "USART1_Tx", "USART0_Rx", "USART0_Tx", "Timer0", "Timer1",
                                   "Timer2", "", "Ext7_A|External interrupt 7 ~ A", "ADC", "CRC", "WT", "WDT", "BIT",
                                   "LVI"});
}

void CDev_Jorval02::EmitOwn(bool last) {
  if (last) {
    jorval::EmitCrcInit(*this, crcSetting, "IE3 |= 0x02;", 19);
    return;
  }
  // This first call writes the functions that go ahead of the watch timer's; the CRC function
  // above is left for the second call.
  EmitExINTInit();
  // The braces hold the enable register, the bit to set in it and the vector, here 8 for I2C.
  common::EmitI2cInit(*this, i2c, IrqEnable{"IE1", 0x04, 8}, &common::RequireI2cSdaSclPair);
  jorval::EmitThreeTimers(*this, timer, extInt, kTimers);
  // A channel with target 0 gets no code, though its SPI and UART settings stay in the file. The
  // interrupt lines and vectors differ per channel: Rx and Tx are 11 and 12 for channel 0, but 9
  // and 10 for channel 1.
  for (int n = 0; n < 2; ++n) {
    // A channel's clock pin is spelt "SCKn" or "XCKn".
    const jorval::UsartIrqs irqs = n == 0 ? jorval::UsartIrqs{"IE1 |= 0x20;", 11, "IE2 |= 0x01;", 12}
                                          : jorval::UsartIrqs{"IE1 |= 0x08;", 9, "IE1 |= 0x10;", 10};
    // When a pin has this name selected, EmitUsartSpiInit does not ask for the "SCK" spelling as
    // well.
    const std::string xck = Fmt("XCK%d", n);
    if (usartTarget[n] == 1) jorval::EmitUsartSpiInit(*this, n, UsartRegisters(n), spi[n], irqs, xck.c_str());
    else if (usartTarget[n] == 2) jorval::EmitUsartUartInit(*this, n, UsartRegisters(n), uart[n], irqs);
  }
  wdt.Emit(*this, {"IE3", 0x08, 21}, common::kTavel13WdtClearRun, common::kTavel13WdtAccessKey);
}

// Each debounce mask holds one bit per pin of a port, and two ports share a register. Port 0 moves
// down by two, so P02 lands in bit 0, while P35 stays in bit 5: P02, P06 and P35 give 0x11 | 0x20
// = 0x31 for P0DB. In P1DB port 2 takes the high half, so P21 and P10 give 0x21.
void CDev_Jorval02::EmitPortInit() {
  // P0DB holds P35 and P06..P02, P1DB P23..P20 and P13..P10.
  static const common::PortDebounceLine kDebounce[] = {
      {0, "bit7~6(debounce clock), bit5~0=P35,P06~02 debounce", "P0DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return ((m[0].debounce >> 2) & 0x1F) | (m[3].debounce & 0x20); }},
      {1, "debounce : P23~20,P13~10", "P1DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return ((m[2].debounce & 0x0F) << 4) | (m[1].debounce & 0x0F); }}};
  common::EmitPortInitMasks(*this, 4, kDebounce);
  EmitPortFunctionInit();
}

// The two lists of an entry run in parallel, so a name and its value must be added or removed
// together. Brackets make a different function: "SCL" belongs to P2FSRH and "(SCL)" to P3FSRL.
// Selecting SCL and SDA gives P2FSRH the value 0x08 | 0x02 = 0x0A.
void CDev_Jorval02::EmitPortFunctionInit() {
  // A channel's clock pin is spelt "SCKn" or "XCKn"; both select the same function.
  static const common::PortFunctionSelect kSelects[] = {
      {"P0FSRH = 0x%02X;", "P0 selection High", {"AN6", "(T2o)", "(PWM2o)", "AN5", "AN4"},
       {0x0C, 0x08, 0x08, 0x02, 0x01}},
      {"P0FSRL = 0x%02X;", "P0 selection Low", {"AN3", "(T1o)", "(PWM1o)", "AN2", "AVREF", "AN1", "AN0"},
       {0x20, 0x10, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {"P1FSRH = 0x%02X;", "P1 selection High",
       {"LED3", "AN14", "SS0", "LED2", "AN13", "XCK0", "SCK0", "AN12", "TxD0", "MoSi0", "AN11", "RxD0", "MiSo0"},
       {0xC0, 0x80, 0x40, 0x30, 0x20, 0x10, 0x10, 0x08, 0x04, 0x04, 0x02, 0x01, 0x01}},
      {"P1FSRL = 0x%02X;", "P1 selection Low",
       {"LED1", "AN10", "T2o", "PWM2o", "LED0", "AN9", "T1o", "PWM1o", "AN8", "BUZo", "AN7", "PWM1oB"},
       {0xC0, 0x80, 0x20, 0x20, 0x30, 0x20, 0x10, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {"P2FSRH = 0x%02X;", "P2 selection High", {"SCL", "(RxD1)", "(MiSo1)", "SDA", "(TxD1)", "(MoSi1)"},
       {0x08, 0x04, 0x04, 0x02, 0x01, 0x01}},
      {"P2FSRL = 0x%02X;", "P2 selection Low", {"LED7", "LED6", "XCK1", "SCK1", "LED5", "SS1", "LED4"},
       {0x20, 0x18, 0x08, 0x08, 0x06, 0x02, 0x01}},
      {"P3FSRH = 0x%02X;", "P3 selection High", {"Xout", "Xin", "T0o", "PWM0o"}, {0x04, 0x02, 0x01, 0x01}},
      {"P3FSRL = 0x%02X;", "P3 selection Low",
       {"SXin", "SXout", "(T0o)", "(PWM0o)", "(EC0)", "(SCL)", "RxD1", "MiSo1", "(EC2)", "(SDA)", "TxD1", "MoSi1"},
       {0x40, 0x20, 0x10, 0x10, 0x0C, 0x08, 0x04, 0x04, 0x03, 0x02, 0x01, 0x01}},
  };
  common::EmitPortFunctionSelects(*this, "void port_init()", kSelects);
}

void CDev_Jorval02::EmitExINTInit() {
  // With no input in use the whole function is left out of the generated source.
  bool any = false;
  for (const auto& e : extInt) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  // A used input whose function is not selected on a pin gives a warning; the code is still
  // written. Results below 1 mean that no pin was found.
  for (int n : {10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
    const std::string name = jorval::ExtIntName(n);
    if (extInt[n].use && FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
  }
  // The polarity code is 0 for an unused input and otherwise the detection index plus 1: rising 1,
  // falling 2, both 3.
  auto code = [&](int n) { return extInt[n].use ? ClampIndex(extInt[n].detection, 3, 0) + 1 : 0; };
  // Packs two bits per input, the first one listed in the lowest bits. With EINT0 rising and EINT2
  // on both edges, {0, 1, 2, 3} gives 1 | 3 << 4 = 0x31. The order in the list therefore fixes the
  // register layout, and EINTA, index 13, takes bits 7~6 of EIPOL2.
  auto word = [&](std::initializer_list<int> inputs) {
    int v = 0, shift = 0;
    for (int n : inputs) {
      v |= code(n) << shift;
      shift += 2;
    }
    return v;
  };
  Comment(h, "set interrupt polarity");
  Line(h, Fmt("EIPOL0L = 0x%02X;", word({0, 1, 2, 3})), "set polarity : Ext.INT.3~0");
  Line(h, Fmt("EIPOL0H = 0x%02X;", word({4, 5, 6})), "set polarity : Ext.INT.6~4");
  Line(h, Fmt("EIPOL2 = 0x%02X;", word({7, 8, 9, 13})), "set polarity : Ext.INT.A, 9, 8, 7");
  Line(h, Fmt("EIPOL1 = 0x%02X;", word({10, 11, 12})), "set polarity : Ext.INT.12~10");
  // Inputs that share an enable bit also share a vector, so one input with its interrupt on is
  // enough for the group. The polarity lines above do not depend on this.
  auto enabled = [&](std::initializer_list<int> inputs) {
    for (int n : inputs)
      if (extInt[n].use && extInt[n].interrupt) return true;
    return false;
  };
  struct Group {
    std::initializer_list<int> inputs;
    const char* statement;
    const char* comment;
    int vector;
  };
  // A vector number here must match the position of its name in InitVectorTable: EINT0 to EINT4
  // share 5, and EINT7 to EINTA share 17.
  const Group groups[] = {
      {{10}, "IE |= 0x01;", "Enable Ext.INT.10", 0},          {{11}, "IE |= 0x02;", "Enable Ext.INT.11", 1},
      {{12}, "IE |= 0x04;", "Enable Ext.INT.12", 2},          {{0, 1, 2, 3, 4}, "IE |= 0x20;", "Enable Ext.INT.4~0", 5},
      {{5}, "IE1 |= 0x01;", "Enable Ext.INT.5", 6},           {{6}, "IE1 |= 0x02;", "Enable Ext.INT.6", 7},
      {{7, 8, 9, 13}, "IE2 |= 0x20;", "Enable Ext.INT.A,9,8,7", 17},
  };
  bool first = true;
  for (const Group& g : groups) {
    if (!enabled(g.inputs)) continue;
    // The blank line that parts the enables from the polarity lines is written just once, and not
    // at all when no interrupt is on.
    if (first) Empty(h);
    first = false;
    Line(h, g.statement, g.comment);
    EmitInterruptRoutine(g.vector);
  }
}
