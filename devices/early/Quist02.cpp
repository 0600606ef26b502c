/*
 * Builds a joined-timer device from a constant description, kDesc, that goes to the shared base
 * class, and adds the blocks the base does not hold itself: buzzer, two-address I2C and watchdog,
 * plus the register tables of the USART. The hooks that take a Slot split their work by position,
 * so read, write, build and emit each handle the same block at the same slot. Grid edits enter
 * through StoreOwn, ComputeOwn then bounds the values and runs the searches, and ShowOwn puts the
 * results back into the grid.
 */
#include "devices/early/Quist02.h"

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// Runs parallel to kIntFreqHz: index 2 is "4.0" here and 4000000.0 Hz there, so an entry changed
// in one table needs its partner changed too.
const char* const kIntFreq[] = {"1.0", "2.0", "4.0", "8.0"};
const double kIntFreqHz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0};
const char* const kAcompEvent[] = {"reserved", "ACOUT falling edge", "ACOUT rising edge", "ACOUT both edge"};
const char* const kAdcSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
// Interrupt vectors (positions in the vector table).
constexpr int kVecPci = 4;
// These numbers must agree with the order of names in InitVectorTable, where "USART0_Rx" is entry
// 6 counting from 0.
constexpr int kVecUsart0Rx = 6, kVecUsart0Tx = 7, kVecSpi = 8, kVecI2c = 9, kVecUsart1Rx = 10, kVecUsart1Tx = 11;
constexpr int kVecTimer0 = 12;
constexpr int kVecAdc = 18, kVecComp = 19, kVecWt = 20, kVecWdt = 21, kVecBit = 22;

// USART registers: channel 1's carry a "1" before their number; both enable in IEN1.
const early::UsartChannelRegs kUsartChannels[] = {{"", 0, 0x01, 0x02, kVecUsart0Rx, kVecUsart0Tx},
                                                  {"1", 0, 0x10, 0x20, kVecUsart1Rx, kVecUsart1Tx}};
const early::UsartEnable kUsartEnables[] = {{"IEN1", "enable UART interrupt"}};
const early::UsartPart kUsart = {kUsartChannels, kUsartEnables};

// Blocks share enable registers, so every mask needs a bit of its own. In IEN3 the converter takes
// 0x01, the comparator 0x02, the watch timer 0x04, the watchdog 0x08 (see EmitOwn) and the
// interval timer 0x10.
const common::JoinedTimerPartDesc kDesc = {
    .clock = {kIntFreq, "One of: 1MHz, 2MHz, 4MHz, 8MHz", 12.0, false, true, kIntFreqHz, 8000000.0},
    .comparator = {kAcompEvent, {"IEN3", 0x02, kVecComp}},
    .adc = {.samplings = kAdcSampling,
            .samplingHelp = "One of: fx/2, fx/4, fx/8, fx/32",
            .withMuxOut = false,
            .irq = {"IEN3", 0x01, kVecAdc}},
    // Registers, pins (SS, MISO, MOSI, clock), interrupt enable, slave speed hidden.
    .spi = {"SPICR", "SPISR", "SS0", "MiSo0", "MoSi0", "SCK0", {"IEN1", 0x04, kVecSpi}, true},
    .timers = {.interruptEnable = "IEN2",
               .timer0Vector = kVecTimer0,
               .timer1SplitRegisters = false,
               .bitCountHelp = "One of: 8bit or 16bit",
               .capTypedPeriod = true,
               .raisePeriodToFloor = true,
               .timer4ClearsInput = false,
               .reshowUpperUse = true},
    .bit = {"IEN3", 0x10, kVecBit},
    .wt = {"IEN3", 0x04, kVecWt},
    .pci = {"IEN0", 0x10, kVecPci},
    .bitWithSource = false,
    .clockInitComment = true,
    .reshowPinChange = true};

}  // namespace

// Both calls belong in this constructor: while the base part is being constructed, virtual calls
// do not yet reach the overrides of this class.
CDev_Quist02::CDev_Quist02() : JoinedTimerPartDevice(kDesc) {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records -------------------------------------------------------------------

void CDev_Quist02::InitOwnDefaults() {
  buzzer = common::BuzzerBlock{};
  i2c = common::TwoAddressI2c{};
  wdt = common::kWdtrCount;
}

void CDev_Quist02::InitVectorTable() {
  // An entry's place is its vector number, so the empty strings must stay: without the five after
  // "BIT", "Ext4" would drop from 28 to 23.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "Ext3", "PCI|Pin change interrupt", "", "USART0_Rx",
                                   "USART0_Tx", "SPI", "I2C", "USART1_Rx", "USART1_Tx", "Timer0", "Timer1", "Timer2",
                                   "Timer3", "Timer4", "EEPROM", "ADC", "COMP|Comparator interrupt", "WT", "WDT", "BIT",
                                   "", "", "", "", "", "Ext4", "Ext5", "Ext6", "Ext7"});
}

// The slot tests must match those in WriteOwn. Any slot other than the two named ones falls
// through to the watchdog.
void CDev_Quist02::ReadOwn(const CDataReader* in, Slot slot) {
  if (slot == Slot::AfterBit) buzzer.Read(in);
  else if (slot == Slot::AfterExtInts) common::ReadTwoAddressI2cRecord(i2c, in);
  else wdt.Read(in);
}

void CDev_Quist02::WriteOwn(CDataWriter* out, Slot slot) {
  if (slot == Slot::AfterBit) buzzer.Write(out);
  else if (slot == Slot::AfterExtInts) common::WriteTwoAddressI2cRecord(i2c, out);
  else wdt.Write(out);
}

// ---- Property groups --------------------------------------------------------------------

void CDev_Quist02::BuildOwn(CPropertyGrid* grid, Slot slot) {
  if (slot == Slot::AfterBit) buzzer.Build(*this, grid);
  else if (slot == Slot::AfterExtInts) common::BuildTwoAddressI2cGroup(*this, grid, i2c);
  else wdt.Build(*this, grid);
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Quist02::StoreOwn(CGridProperty* prop) {
  const std::string& group = prop->GetParent()->GetName();
  // True only for an edit that switches a block on; switching off leaves the other block alone.
  const bool useOn = IsNamed(prop, "Use or not") && IsSecondChoice(prop);
  if (EqualsNoCase(group, "Buzzer")) buzzer.Store(prop, common::kBuzzerLeadingOnePass);
  common::StoreTwoAddressI2cEdit(i2c, prop);
  // Channel 0 of the USART shares its pins with the SPI: switching one on switches the other off.
  if (EqualsNoCase(group, "SPI interface") && useOn && uart[0].use) {
    uart[0].use = false;
    AddWarning("UART0 is disabled !", true);
  }
  // The store call stands first in the condition on purpose: with useOn in front, short-circuit
  // evaluation would skip storing the other USART edits.
  if (early::StoreUsartEdit(uart, prop) == 0 && useOn && spi.use) {
    spi.use = false;
    AddWarning("SPI is disabled !", true);
  }
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
}

void CDev_Quist02::ComputeOwn() {
  // An index outside 0 to 3 becomes 3, the last frequency. This comes before GetSystemClock so
  // that the searches work from a bounded setting.
  clkMode = ClampIndex(clkMode, 4, 3);
  if (wdt.wdtCount < 1) wdt.wdtCount = 1;
  const double fx = GetSystemClock();
  BestFitBuzzer(fx);
  BestFitScl(fx);
}

void CDev_Quist02::ShowOwn(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "Buzzer")) buzzer.Show(g);
  else if (EqualsNoCase(name, "I2C interface")) common::ShowTwoAddressI2cGroup(g, i2c, true);
  else if (StartsWithNoCase(name, "UART")) early::ShowUsartGroup(g, uart);
  else if (EqualsNoCase(name, "Watch-dog timer")) wdt.Show(g);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Quist02::BestFitBuzzer(double fx) { buzzer.BestFit(fx, common::kBuzzerLeadingOnePass); }

void CDev_Quist02::BestFitScl(double fx) { common::BestFitTwoAddressI2c(i2c, fx); }


// ---- Code generation ------------------------------------------------------------------

void CDev_Quist02::EmitOwn(Slot slot) {
  if (slot == Slot::AfterBit) {
    buzzer.Emit();
  } else if (slot == Slot::AfterExtInts) {
    // The eight inputs have vectors in two runs, 0 to 3 and 28 to 31, and three enable registers.
    early::EmitEightExtIntInit(*this, extInt, true, {"IEN0", "IEN4", "IEN5"});
    common::EmitTwoAddressI2cInit(*this, i2c, IrqEnable{"IEN1", 0x08, kVecI2c}, common::RequireI2cSdaSclPair);
  } else {
    early::EmitUsartInit(*this, uart, kUsart);
    wdt.EmitWdtmr(*this, {"IEN3", 0x08, kVecWdt});
  }
}

// Bits 0 to 14 of analog stand for AN0 to AN14, and bit 15 is free for the I2C pin choice. With
// AN0, AN2 and AN8 on, analog is 0x0105, giving PSR0 = 0x05 and PSR1 = 0x01; the second I2C pair
// makes PSR1 0x81.
void CDev_Quist02::EmitPortFunctions(const FuncHeader& h, int analog) {
  auto selected = [&](const char* f) { return FindPinBySelectedFunction(f) > 0; };
  // The second I2C pin pair is chosen only when the first is unused.
  if (selected("(SDA)") && selected("(SCL)") && !selected("SDA") && !selected("SCL")) analog |= 0x8000;
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog & 0xFF));
  AddCodeLine("I2C, AN14 ~ AN8", h, Fmt("PSR1 = 0x%02X;", analog >> 8));
}
