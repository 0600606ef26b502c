/*
 * Turns the settings of one microcontroller part into init code for its clock, timers, serial
 * channels, LED driver and interrupts. Settings arrive as data file records or property grid
 * edits, live in the object's members, and leave as records, grid texts or generated lines.
 * ComputeSettings is the hub: it brings stored values into range, then derives results from the
 * system clock. ShowGroup and GenerateCode call none of the searches here, so ComputeSettings has
 * to run after a read or an edit and before them. Shared blocks handle much of the peripheral
 * work, while LED, port setup, external interrupt enables and the vector order are handled here.
 */
#include "devices/morvel_nistra/Morvel01.h"

#include <string>

#include "devices/blocks/touch/HexByteRecord.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/morvel_nistra/TouchPartBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Int. RC 16MHz", "Ring OSC 128KHz", "Sub OSC 32768"};
// Parallel to kClockSource: the stored source index selects the name in one array and the
// frequency in hertz in the other, so both must keep the same order and length.
const double kSourceHz[] = {16000000.0, 128000.0, 32768.0};
const char* const kAdcTrigger[] = {"Not use",    "Ext0 INT",   "Ext1 INT", "I2C INT",  "USART RX INT",
                                   "Timer0 INT", "Timer1 INT", "WDT INT",  "Touch INT"};
// The position is the register's duty code, and code i stands for 1/(i+2), so code 3 reads "1/5".
// The three-bit field can also hold 7, which has no entry here.
const char* const kLedDuty[] = {"1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8"};

// Bits of the LED register images that the LED group and emitter use.
constexpr int kLedconBits = 0xB7;  // no overlap, full count, LED on, duty index
constexpr int kLedsrBits = 0xE0;   // interrupt, overlap time

// Where the UART interrupts are enabled.
const IrqEnable kUartRx[] = {{"IE", 0x04, 2}, {"IE1", 0x10, 10}};
// An entry holds the enable register, the bit in it and the position of the routine in the vector
// table. UART1 transmit is bit 0x20 of IE1 and entry 11, INT_USART1_Tx(), in InitVectorTable. The
// array index is the UART channel.
const IrqEnable kUartTx[] = {{"IE", 0x08, 3}, {"IE1", 0x20, 11}};
const morvel::UartEnableLine kUartEnables[] = {{"IE", "enable UART0 interrupt"}, {"IE1", "enable UART1 interrupt"}};

}  // namespace

CDev_Morvel01::CDev_Morvel01() : HookedSettingsDevice(true) {
  InitVectorTable();
}

CDev_Morvel01::~CDev_Morvel01() = default;

// ---- Settings, records and clock ----------------------------------------------------------

double CDev_Morvel01::GetSystemClock() {
  // Both values are clamped here as well as in ComputeSettings, because one indexes kSourceHz and
  // the other is a shift count; a bad value from a record would otherwise read outside the array.
  const int source = ClampIndex(clockSource, 3, 0);
  const int divider = ClampIndex(clockDivider, 4, 0);
  // The divider is stored as a power of two, 0 to 3 for 1, 2, 4 and 8. Source 0 with divider 3
  // gives 16000000 / 8 = 2000000 Hz.
  return kSourceHz[source] / (1 << divider);
}

// The result is that of the LVI record alone, the last one read; what the earlier readers return
// does not reach the caller. The UART values and the register images are repaired before
// returning, so they are in range even if no ComputeSettings follows.
bool CDev_Morvel01::ReadRecords(const CDataReader* in) {
  morvel::ReadAdcRecord(in, adc);
  morvel::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriod);
  common::ReadTwoBuzzers(buzzers, in);
  common::ReadDetectionInputs(in, "EXTINT", extInts);
  morvel::ReadFrcRecord(in, frcUse, frcInterrupt);
  common::ReadI2cRecord(i2c, in);
  morvel::ReadTimerRecords(in, timers);
  common::ReadHexByteRecord(in, "Touch", touchRegisters, common::UnreadByte::Kept);
  common::ReadUartRecords(uarts, in);
  for (auto& u : uarts) common::MakeUartSafe(u);
  wdt.Read(in);
  wt.Read(in);
  ReadSettingRecord(ledSettings, in, "LED");
  const bool last = ReadSettingRecord(lviSettings, in, "LVI");
  CutImages();
  return last;
}

// Writes the records in the same order as ReadRecords takes them; a record added to one must be
// added at the same place in the other. Here too only the result for the LVI record is returned.
bool CDev_Morvel01::WriteRecords(CDataWriter* out) {
  morvel::WriteAdcRecord(out, adc);
  morvel::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriod);
  common::WriteTwoBuzzers(buzzers, out);
  common::WriteDetectionInputs(out, "EXTINT", extInts);
  morvel::WriteFrcRecord(out, frcUse, frcInterrupt);
  common::WriteI2cRecord(i2c, out);
  morvel::WriteTimerRecords(out, timers);
  common::WriteHexByteRecord(out, "Touch", touchRegisters);
  common::WriteUartRecords(uarts, out);
  wdt.Write(out);
  wt.Write(out);
  WriteSettingRecord(ledSettings, out, "LED");
  return WriteSettingRecord(lviSettings, out, "LVI");
}

// Runs after a read and again in ComputeSettings. StoreLedEdit changes only the bits of the edited
// item and leaves the others in LEDCON and LEDSR alone, so a stray bit from a data file would
// otherwise survive every edit and reach the generated code.
void CDev_Morvel01::CutImages() {
  // The emitters print these images with "0x%02X": only the bits the registers have are kept.
  ledSettings.values[0] &= kLedconBits;
  ledSettings.values[1] &= 0xFF;
  ledSettings.values[2] &= 0xFF;
  ledSettings.values[3] &= 0xFF;
  // This is the one 16-bit image: EmitLEDInit splits it over two registers, so it keeps 0xFFFF
  // where its neighbours keep a byte.
  ledSettings.values[4] &= 0xFFFF;
  // Keeps bit 7 (interrupt) and bits 6..5 (overlap time): 0xFF becomes 0xE0.
  ledSettings.values[6] &= kLedsrBits;
  lviSettings.values[0] &= morvel::kBodrBits;
}

// False means only that there was no reader; once there is one the result is true, whatever the
// record held.
bool CDev_Morvel01::ReadClock(const CDataReader* in) {
  if (!in) return false;
  morvel::ReadTouchPartClock(in, clockSource, clockDivider, 3);
  return true;
}

bool CDev_Morvel01::WriteClock(CDataWriter* out) {
  if (!out) return false;
  morvel::WriteTouchPartClock(out, clockSource, clockDivider);
  return true;
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Morvel01::BuildClockProperties(CPropertyGrid* grid) {
  // Succeeds only if the group could be created, unlike the peripheral groups below, whose results
  // are not checked.
  return morvel::BuildTouchPartClockGroup(*this, grid, clockSource, clockDivider, kClockSource,
                                          "One of: Int. RC, Ring OSC, Sub OSC") != nullptr;
}

bool CDev_Morvel01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  morvel::BuildAdcGroup(*this, grid, adc, kAdcTrigger, "One of: fx/2, 4, 8, 16, 32, 64");
  morvel::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriod);
  common::BuildTwoBuzzersGroup(*this, grid, buzzers);
  common::BuildExtIntGroup(*this, grid, extInts, "INT");
  morvel::BuildFrcGroup(*this, grid, frcUse, frcInterrupt);
  common::BuildI2cGroup(*this, grid, i2c);
  BuildLEDProperties(grid);
  morvel::BuildLviGroup(*this, grid, lviSettings.values[0]);
  morvel::BuildTimerGroup(*this, grid, timers);
  morvel::BuildUartChannelsGroup(*this, grid, uarts);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

// The order of the items is part of the contract with ShowGroup, which addresses LEDCCR, LEDCOM,
// DIMM and Count by position 5 to 8, counted from the use item at 0. An item inserted before them
// shifts those positions. The item names are matched again by StoreLedEdit, so a renamed item must
// change in both places.
void CDev_Morvel01::BuildLEDProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "LED");
  if (!g) return;
  const int* v = ledSettings.values;
  AddUseProperty(g, ledSettings.flags[0]);
  // Bit 7 means "no overlap", so the item shows its inverse: an image of 0x80 appears as disabled.
  // StoreLedEdit inverts it back.
  AddEnableProperty("Overlap", g, (v[0] & 0x80) == 0);
  AddEnableProperty("Full count", g, (v[0] & 0x20) != 0);
  AddYesNoProperty("LED ON", g, (v[0] & 0x10) != 0);
  const int duty = v[0] & 0x07;
  // Code 7 has no text in kLedDuty, so it is shown as the last entry, 1/8. The stored image keeps
  // 7 until the user picks another duty.
  AddComboProperty(g, duty == 7 ? 6 : duty, kLedDuty, "Duty", "Select duty");
  AddTextProperty(g, "LEDCCR", Fmt("0x%02X", v[1] & 0xFF), "Specifies divisor for LED clock");
  AddTextProperty(g, "LEDCOM", Fmt("0x%02X", v[2] & 0xFF), "Specifies divisor for LED width");
  AddTextProperty(g, "DIMM", Fmt("0x%02X", v[3] & 0xFF), "Specifies COM pulse width");
  AddTextProperty(g, "Count", Fmt("0x%04X", v[4] & 0xFFFF), "Specifies count value high(8) & low(8)");
  AddEnableProperty("Interrupt", g, (v[6] & 0x80) != 0);
  AddSpinProperty(g, "Overlap time", (v[6] >> 5) & 3, 0, 3, "Specifies overlap time");
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Morvel01::StoreEdit(const std::string& group, CGridProperty* prop) {
  // Blocks called without a group test receive the group name, or for the external interrupts the
  // "INT" prefix, and sort out for themselves whether the edit is theirs. The others match on item
  // names alone, and names such as "Use or not" or "Interrupt" can occur in several groups, so the
  // test in front of them must stay.
  if (EqualsNoCase(group, "System clock")) morvel::StoreTouchPartClockEdit(clockSource, clockDivider, prop);
  morvel::StoreAdcEdit(adc, group, prop);
  if (EqualsNoCase(group, "Basic interval timer")) morvel::StoreBitEdit(bitUse, bitInterrupt, bitPeriod, prop);
  common::StoreTwoBuzzersEdit(buzzers, group, prop);
  common::StoreExtIntEdit(extInts, prop, "INT");
  morvel::StoreFrcEdit(frcUse, frcInterrupt, group, prop);
  if (EqualsNoCase(group, "I2C interface")) common::StoreI2cEdit(i2c, prop);
  morvel::StoreTimerGroupEdit(timers, group, prop);
  morvel::StoreUartChannelEdit(uarts, group, prop);
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
  if (EqualsNoCase(group, "Watch timer")) wt.Store(prop);
  if (EqualsNoCase(group, "LED")) StoreLedEdit(prop);
  if (EqualsNoCase(group, "LVI")) morvel::StoreLviEdit(lviSettings.values[0], prop);
}

// Each branch clears its own field and sets it again, leaving the rest of the image as it was. A
// hex or number text that cannot be parsed makes its condition false; no later name matches
// either, so the old value stays. An overlap time of 2 gives 2 << 5 = 0x40 in LEDSR, and larger
// numbers are cut to two bits, so 5 is stored as 1.
void CDev_Morvel01::StoreLedEdit(const CGridProperty* prop) {
  int* v = ledSettings.values;
  // Taken for every item before its name is known, but used only by the two-way ones; the low bit
  // is the chosen on or off state.
  const int bit = GetComboIndex(prop) & 1;
  int x = 0;
  if (IsNamed(prop, "Use or not")) ledSettings.flags[0] = bit == 1;
  else if (IsNamed(prop, "Overlap")) v[0] = (v[0] & ~0x80) | (bit ? 0 : 0x80);
  else if (IsNamed(prop, "Full count")) v[0] = (v[0] & ~0x20) | (bit << 5);
  else if (IsNamed(prop, "LED ON")) v[0] = (v[0] & ~0x10) | (bit << 4);
  else if (IsNamed(prop, "Duty")) v[0] = (v[0] & ~0x07) | (GetComboIndex(prop) & 7);
  else if (IsNamed(prop, "LEDCCR") && ReadHexItem(prop, x)) v[1] = x & 0xFF;
  else if (IsNamed(prop, "LEDCOM") && ReadHexItem(prop, x)) v[2] = x & 0xFF;
  else if (IsNamed(prop, "DIMM") && ReadHexItem(prop, x)) v[3] = x & 0xFF;
  else if (IsNamed(prop, "Count") && ReadHexItem(prop, x)) v[4] = x & 0xFFFF;
  else if (IsNamed(prop, "Interrupt")) v[6] = (v[6] & ~0x80) | (bit << 7);
  else if (IsNamed(prop, "Overlap time") && ParseLeadingInt(prop->GetValue(), x)) v[6] = (v[6] & ~0x60) | ((x & 3) << 5);
}

// The order matters: clock indices and peripheral fields are brought into range first, then the
// clock is computed once, and only then do the searches run on it. A search placed earlier would
// work from unchecked settings.
void CDev_Morvel01::ComputeSettings() {
  clockSource = ClampIndex(clockSource, 3, 0);
  clockDivider = ClampIndex(clockDivider, 4, 0);
  adc.MakeSafe();
  bitPeriod = ClampIndex(bitPeriod, 8, 5);
  for (auto& e : extInts) e.detection = ClampIndex(e.detection, 6, 0);
  for (auto& t : timers) t.function = ClampIndex(t.function, 3, 0);
  for (auto& u : uarts) common::MakeUartSafe(u);
  wdt.wdtCount = ClampInt(wdt.wdtCount, 1, 255);
  wt.wtPeriod = ClampIndex(wt.wtPeriod, 4, 0);
  wt.wtClockSource = ClampIndex(wt.wtClockSource, 4, 0);
  wt.wtCount = ClampInt(wt.wtCount, 1, 127);
  CutImages();
  const double fx = GetSystemClock();
  for (int n = 0; n < 2; ++n) BestFitBuzzer(fx, n);
  BestFitScl(fx);
  for (int n = 0; n < 3; ++n) BestFitTimer(n, fx);
  for (int n = 0; n < 2; ++n) BestFitBaud(fx, n);
}

void CDev_Morvel01::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  const std::string& name = g->GetName();
  // Shown in MHz with six decimals, enough for a whole hertz: the 32768 Hz source divided by 8 is
  // 4096 Hz and reads 0.004096.
  if (EqualsNoCase(name, "System clock")) SetItemText(g, 2, Fmt("%.6lf", GetSystemClock() / 1000000));
  else if (EqualsNoCase(name, "Buzzer")) common::ShowTwoBuzzersGroup(g, buzzers);
  else if (EqualsNoCase(name, "I2C interface")) common::ShowI2cGroup(g, i2c);
  else if (StartsWithNoCase(name, "Timer")) morvel::ShowTimerGroup(g, timers);
  else if (StartsWithNoCase(name, "UART")) morvel::ShowUartChannels(g, uarts);
  else if (EqualsNoCase(name, "Watch-dog timer")) wdt.Show(g);
  else if (EqualsNoCase(name, "Watch timer")) wt.Show(g);
  else if (EqualsNoCase(name, "LED")) {
    // Positions 5 to 8 follow the order in which BuildLEDProperties adds the items. The images are
    // printed unmasked, relying on CutImages to have limited them; rewriting them also puts an
    // edited text back into its fixed-width hex form.
    SetItemText(g, 5, Fmt("0x%02X", ledSettings.values[1]));
    SetItemText(g, 6, Fmt("0x%02X", ledSettings.values[2]));
    SetItemText(g, 7, Fmt("0x%02X", ledSettings.values[3]));
    SetItemText(g, 8, Fmt("0x%04X", ledSettings.values[4]));
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Morvel01::BestFitBuzzer(double fx, int n) {
  // A channel number outside the array is ignored, as in the timer and baud searches below.
  if (n >= 0 && n <= 1) buzzers[n].BestFit(fx, common::kBuzzerLeadingOnePass);
}

void CDev_Morvel01::BestFitScl(double fx) { common::BestFitScl(i2c, fx); }

void CDev_Morvel01::BestFitTimer(int n, double fx) {
  if (n < 0 || n > 2) return;
  morvel::FitTimer16(timers[n], fx);
}

void CDev_Morvel01::BestFitBaud(double fx, int n) {
  if (n < 0 || n > 1) return;
  common::FitUartBaud(uarts[n], fx);
}

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Morvel01::InitVectorTable() {
  // The position of an entry is its vector number, and the interrupt descriptors in GenerateCode,
  // the UART tables and EmitLEDInit refer to it, so entries must not be reordered. Six vectors
  // share an enable register: vector v uses bit v % 6 of IE, IE1, IE2 or IE3 for v / 6 = 0 to 3.
  // The LVI interrupt is vector 17, hence IE2 bit 5, 0x20. Clearing first keeps a repeated call
  // from doubling the list.
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("INT_USART0_Rx()", "USART0 Rx interrupt");
  AddVector("INT_USART0_Tx()", "USART0 Tx interrupt");
  AddVector("INT_WT()", "Watch timer interrupt");
  AddVector("INT_TouchSync()", "TSYNC interrupt");
  AddVector("INT_LED()", "LED interrupt");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("INT_FreeRunCnt()", "Free count interrupt");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART1_Rx()", "USART1 Rx interrupt");
  AddVector("INT_USART1_Tx()", "USART1 Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_Timer2()", "Timer2 interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_LVI()", "LVI interrupt");
  // INT2 to INT7 land on entries 18 to 23, after the peripherals, which is why EmitExINTInit adds
  // 16 to their number.
  for (int n = 2; n <= 7; ++n) AddVector(Fmt("INT_Ext%d()", n), Fmt("External interrupt %d", n));
}

// The order of the calls is the order in which the parts are emitted, ports and clock ahead of the
// peripherals. The values in braces name the enable register, bit and vector of an interrupt, and
// must agree with InitVectorTable.
bool CDev_Morvel01::GenerateCode() {
  EmitPortInit();
  morvel::EmitTouchPartClockInit(clockSource, clockDivider, GetSystemClock(), {0x9C, 3, true, true, 2});
  morvel::EmitAdcInit(*this, adc, 0, {"IE1", 0x02, 7});
  morvel::EmitBitInit(*this, bitUse, bitInterrupt, bitPeriod);
  common::EmitTwoBuzzersInit(buzzers);
  EmitExINTInit();
  morvel::EmitFreeRunCntInit(*this, frcUse, frcInterrupt);
  morvel::EmitI2cLines(*this, i2c, {"IE1", 0x08, 9});
  EmitLEDInit();
  morvel::EmitLviInit(*this, lviSettings.values[0], {"IE2", 0x20, 17});
  for (int n = 0; n < 3; ++n) morvel::EmitTimer16Init(*this, n, timers[n]);
  morvel::EmitUartChannels(*this, uarts, kUartRx, kUartTx, kUartEnables);
  wdt.EmitWdtmr(*this, {"IE2", 0x08, 15});
  wt.Emit(*this, {"WTMR", "WTR", true}, {"IE", 0x10, 4});
  return true;
}

void CDev_Morvel01::EmitPortInit() {
  morvel::EmitPortInitLines(*this, 5);
  const FuncHeader h("void port_init()");
  static const char* const kSeg1[] = {"SEG7", "SEG6", "SEG5", "SEG4", "SEG3", "SEG2", "SEG1", "SEG0"};
  static const char* const kSeg2[] = {"SEG15", "SEG14", "SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8"};
  static const char* const kSeg3[] = {"SEG20", "SEG19", "SEG18", "SEG17", "SEG16"};
  static const int kSeg3Bits[] = {0x10, 0x08, 0x04, 0x02, 0x01};
  static const char* const kCom[] = {"COM7", "COM6", "COM5", "COM4", "COM3", "COM2", "COM1", "COM0"};
  AddCodeLine("Set port function", h, nullptr);
  AddCodeLine("P0 Ports leakage prevent Register", h, "//PSR0 = 0x??;");
  AddCodeLine("P2 Ports leakage prevent Register", h, "//PSR2 = 0x??;");
  AddCodeLine("P3 Ports leakage prevent Register", h, "//PSR3 = 0x??;");
  AddCodeLine("P1,P4 Ports leakage prevent Register", h, "//PSR4 = 0x??;");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("USART, I2C port selection", h, "//PSR1 = 0x??;");
  AddCodeLine("PWM output port selection", h, "//PSRPWM = 0x??;");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Set SEG & COM port functions", h, nullptr);
  AddCodeLine("SEG7~0", h, Fmt("SEG1S = 0x%02X;", PinFunctionMask(kSeg1)));
  AddCodeLine("SEG15~8", h, Fmt("SEG2S = 0x%02X;", PinFunctionMask(kSeg2)));
  AddCodeLine("SEG20~16", h, Fmt("SEG3S = 0x%02X;", PinFunctionMask(kSeg3, kSeg3Bits)));
  AddCodeLine("COM7~0", h, Fmt("COMR = 0x%02X;", PinFunctionMask(kCom)));
}

void CDev_Morvel01::EmitExINTInit() {
  // INT0 and INT1 have vectors 0 and 1 in IE, INT2..INT7 vectors 18..23 in IE3.
  common::EmitExtIntInit(*this, extInts, "INT", [this](FuncHeader h, int mask) {
    // Bit n of the mask stands for INTn. A mask of 0x85 (INT0, INT2, INT7) emits routines 0, 18
    // and 23, then IE |= 0x01 and IE3 |= 0x21.
    for (int n = 0; n < 8; ++n)
      if (mask & (1 << n)) EmitInterruptRoutine(n < 2 ? n : n + 16);
    if (mask & 0x03) AddCodeLine("INT. 1~0", h, Fmt("IE |= 0x%02X;", mask & 0x03));
    // INT2 is bit 0 of IE3, so the mask moves down by two; the line is left out when none of INT2
    // to INT7 is set.
    if (mask >> 2) AddCodeLine("INT. 7~2", h, Fmt("IE3 |= 0x%02X;", mask >> 2));
  });
}

// Nothing is emitted when the LED driver is not in use, though its settings are still saved in the
// record.
void CDev_Morvel01::EmitLEDInit() {
  if (!ledSettings.flags[0]) return;
  const int* v = ledSettings.values;
  const FuncHeader h("void LED_init()");
  OpenInitFunction(h, "initialize LED");
  AddCodeLine("set LED control", h, Fmt("LEDCON = 0x%02X;", v[0] & 0xFF));
  AddCodeLine("set LED clock", h, Fmt("LEDCCR = 0x%02X;", v[1] & 0xFF));
  AddCodeLine("set COM scan width", h, Fmt("LEDCOM = 0x%02X;", v[2] & 0xFF));
  AddCodeLine("set Dimming", h, Fmt("DIMM = 0x%02X;", v[3] & 0xFF));
  AddCodeLine("set Full count LOW", h, Fmt("FULLREG1 = 0x%02X;", v[4] & 0xFF));
  // The 16-bit count goes out as two bytes, low one first: 0x1234 gives FULLREG1 = 0x34 and
  // FULLREG2 = 0x12.
  AddCodeLine("set Full count HIGH", h, Fmt("FULLREG2 = 0x%02X;", (v[4] >> 8) & 0xFF));
  AddCodeLine("set LED status", h, Fmt("LEDSR = 0x%02X;", v[6] & 0xFF));
  // The same bit 7 that goes into LEDSR decides whether the interrupt is also enabled in IE1, so
  // the two cannot disagree.
  if (v[6] & 0x80) EmitIrqEnable(*this, h, {"IE1", 0x01, 6}, "Enable LED interrupt");
}

