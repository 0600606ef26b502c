#include "devices/early/Quist02.h"

#include <cmath>

#include "devices/common/AdcBlocks.h"
#include "devices/common/BitPeriodSelect.h"
#include "devices/common/I2cBlock.h"
#include "devices/common/PortPinChange.h"
#include "devices/common/RcOrExternalClock.h"
#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/SystemBlocks.h"
#include "devices/common/TypedPeriod.h"
#include "devices/common/Stop1ClockSwitch.h"
#include "devices/early/EarlyBlocks.h"
#include "devices/common/WatchCountTimer.h"
#include "devices/early/WatchCountGroups.h"
#include "devices/early/ExtInts.h"
#include "devices/early/TwoAddressI2c.h"
#include "devices/early/UsartChannels.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kIntFreq[] = {"1.0", "2.0", "4.0", "8.0"};
const double kIntFreqHz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0};
const common::RcOrExternalClockPart kClock = {kIntFreq, "One of: 1MHz, 2MHz, 4MHz, 8MHz", 12.0, false, true,
                                              kIntFreqHz, 8000000.0};
const int kIntSccr[] = {0xE0, 0xC0, 0xA0, 0x80};
constexpr int kDefaultClkMode = 3;  // 8 MHz, the clock the part starts on
const char* const kAcompEvent[] = {"reserved", "ACOUT falling edge", "ACOUT rising edge", "ACOUT both edge"};
const char* const kAdcSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
constexpr int kDefaultBitPeriod = 5;
const char* const kDetection[] = {"level HIGH", "level LOW", "level BOTH", "edge RISING", "edge FALLING", "edge BOTH"};
// Interrupt vectors (positions in the vector table).
constexpr int kVecPci = 4;
constexpr int kVecUsart0Rx = 6, kVecUsart0Tx = 7, kVecSpi = 8, kVecI2c = 9, kVecUsart1Rx = 10, kVecUsart1Tx = 11;
constexpr int kVecTimer0 = 12;
constexpr int kVecAdc = 18, kVecComp = 19, kVecWt = 20, kVecWdt = 21, kVecBit = 22;

// USART registers: channel 1's carry a "1" before their number; both enable in IEN1.
const early::UsartChannelRegs kUsartChannels[] = {{"", 0, 0x01, 0x02, kVecUsart0Rx, kVecUsart0Tx},
                                                  {"1", 0, 0x10, 0x20, kVecUsart1Rx, kVecUsart1Tx}};
const early::UsartEnable kUsartEnables[] = {{"IEN1", "enable UART interrupt"}};
const early::UsartPart kUsart = {kUsartChannels, kUsartEnables};

// Registers, pins (SS, MISO, MOSI, clock), interrupt enable, slave speed hidden.
const common::PinEnableSpiPart kSpi = {"SPICR", "SPISR", "SS0", "MiSo0", "MoSi0", "SCK0",
                                       {"IEN1", 0x04, kVecSpi}, true};

const common::JoinedTimersPart kTimers = {.interruptEnable = "IEN2",
                                          .timer0Vector = kVecTimer0,
                                          .timer1SplitRegisters = false,
                                          .bitCountHelp = "One of: 8bit or 16bit",
                                          .capTypedPeriod = true,
                                          .raisePeriodToFloor = true,
                                          .timer4ClearsInput = false,
                                          .reshowUpperUse = true};

const common::AnalogComparatorPart kComparator = {kAcompEvent, {"IEN3", 0x02, kVecComp}};

const common::Adcm2ConverterPart kAdc = {.samplings = kAdcSampling,
                                         .samplingHelp = "One of: fx/2, fx/4, fx/8, fx/32",
                                         .withMuxOut = false,
                                         .irq = {"IEN3", 0x01, kVecAdc}};

}  // namespace

CDev_Quist02::CDev_Quist02() {
  InitDefaults();
  InitVectorTable();
}

CDev_Quist02::~CDev_Quist02() = default;

// ---- Settings, records, clock -----------------------------------------------------------

void CDev_Quist02::InitDefaults() {
  clkFlag = false;
  clkMode = kDefaultClkMode;
  clkFreq = 8000000.0;
  acomp = common::AnalogComparator{};
  adc = common::Adcm2Converter{};
  bitUse = bitInterrupt = false;
  bitPeriodSelect = kDefaultBitPeriod;
  buzzer = common::BuzzerBlock{};
  for (auto& e : extInt) e = extIntSetting{};
  i2c = early::TwoAddressI2c{};
  spi = common::PinEnableSpi{};
  common::InitJoinedTimers(timer);
  for (auto& u : uart) u = uartSetting{};
  wdt = early::WdtCount{};
  wt = common::WatchCountTimer{};
  pciEnableP0 = 0;
}

void CDev_Quist02::InitVectorTable() {
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("INT_Ext2()", "External interrupt 2");
  AddVector("INT_Ext3()", "External interrupt 3");
  AddVector("INT_PCI()", "Pin change interrupt");
  AddVector("", "");
  AddVector("INT_USART0_Rx()", "USART0 Rx interrupt");
  AddVector("INT_USART0_Tx()", "USART0 Tx interrupt");
  AddVector("INT_SPI()", "SPI interrupt");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART1_Rx()", "USART1 Rx interrupt");
  AddVector("INT_USART1_Tx()", "USART1 Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_Timer2()", "Timer2 interrupt");
  AddVector("INT_Timer3()", "Timer3 interrupt");
  AddVector("INT_Timer4()", "Timer4 interrupt");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("INT_COMP()", "Comparator interrupt");
  AddVector("INT_WT()", "Watch timer interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  for (int i = 23; i <= 27; ++i) AddVector("", "");
  AddVector("INT_Ext4()", "External interrupt 4");
  AddVector("INT_Ext5()", "External interrupt 5");
  AddVector("INT_Ext6()", "External interrupt 6");
  AddVector("INT_Ext7()", "External interrupt 7");
}

double CDev_Quist02::GetSystemClock() { return common::RcOrExternalClockHz(*this, kClock); }

bool CDev_Quist02::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    // An RC index beyond the four choices is the 8 MHz the part runs on (what the clock
    // count, the grid and the SCCR value all take it for); the external clock stays within
    // what the grid accepts.
    clkMode = ClampIndex(clkMode, 4, kDefaultClkMode);
    clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
    common::ReadAnalogComparator(acomp, in, kComparator);
    common::ReadAdcm2Converter(adc, in, kAdc);
    common::ReadBitSelectRecord(in, bitUse, bitInterrupt, bitPeriodSelect);
    buzzer.Read(in);
    early::ReadExtIntRecords(extInt, 6, in);
    early::ReadTwoAddressI2cRecord(i2c, in);
    common::ReadPinEnableSpi(spi, in);
    common::ReadJoinedTimers(timer, in, kTimers);
    early::ReadUsartRecords(uart, in);
    wdt.Read(in);
    wt.Read(in);
    common::ReadPinChangeRecord(pciEnableP0, in);
    return true;
  });
}

bool CDev_Quist02::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    common::WriteAnalogComparator(acomp, out);
    common::WriteAdcm2Converter(adc, out, kAdc);
    common::WriteBitSelectRecord(out, bitUse, bitInterrupt, bitPeriodSelect);
    buzzer.Write(out);
    early::WriteExtIntRecords(extInt, out);
    early::WriteTwoAddressI2cRecord(i2c, out);
    common::WritePinEnableSpi(spi, out);
    common::WriteJoinedTimers(timer, out);
    early::WriteUsartRecords(uart, out);
    wdt.Write(out);
    wt.Write(out);
    common::WritePinChangeRecord(pciEnableP0, out);
    return true;
  });
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Quist02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcOrExternalClockGroup(*this, grid, kClock);
  return true;
}

void CDev_Quist02::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  common::AddPinChangeItem(*this, pinGroup, pin, 0, pciEnableP0);
}

bool CDev_Quist02::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildAnalogComparatorGroup(*this, grid, acomp, kComparator);
  common::BuildAdcm2ConverterGroup(*this, grid, adc, kAdc);
  common::BuildBitSelectGroup(*this, grid, bitUse, bitInterrupt, bitPeriodSelect);
  buzzer.Build(*this, grid);
  early::BuildExtIntGroup(*this, grid, extInt, kDetection);
  early::BuildTwoAddressI2cGroup(*this, grid, i2c);
  common::BuildPinEnableSpiGroup(*this, grid, spi);
  common::BuildJoinedTimerGroup(*this, grid, timer, kTimers);
  early::BuildUsartGroup(*this, grid, uart);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

// ---- Edits -------------------------------------------------------------------------------

bool CDev_Quist02::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };

  if (EqualsNoCase(group, "System clock")) common::StoreRcOrExternalClockEdit(*this, prop, kClock);
  if (!group.empty() && group[0] == '#' && !StoreIoPortProperty(prop)) common::StorePinChangeEdit(*this, prop, pciEnableP0);
  common::StoreAnalogComparatorEdit(acomp, prop);
  common::StoreAdcm2ConverterEdit(adc, prop);
  common::StoreBitSelectEdit(prop, bitUse, bitInterrupt, bitPeriodSelect);
  if (EqualsNoCase(group, "Buzzer")) buzzer.Store(prop, common::kBuzzerLeadingOnePass);
  early::StoreExtIntEdit(extInt, prop);
  early::StoreTwoAddressI2cEdit(i2c, prop);
  // Channel 0 of the USART shares its pins with the SPI: switching one on switches the other off.
  if (common::StorePinEnableSpiEdit(spi, prop) && is("Use or not") && on && uart[0].use) {
    uart[0].use = false;
    AddWarning("UART0 is disabled !", true);
  }
  common::StoreJoinedTimerEdit(timer, prop, kTimers);
  if (early::StoreUsartEdit(uart, prop) == 0 && is("Use or not") && on && spi.use) {
    spi.use = false;
    AddWarning("SPI is disabled !", true);
  }
  wdt.Store(prop);
  wt.Store(prop);
  RefreshAll();
  return true;
}

// ---- Refresh -----------------------------------------------------------------------------

void CDev_Quist02::ComputeSettings() {
  clkMode = ClampIndex(clkMode, 4, kDefaultClkMode);
  if (wdt.count < 1) wdt.count = 1;
  if (wt.count < 1) wt.count = 1;
  const double fx = GetSystemClock();
  BestFitBuzzer(fx);
  BestFitScl(fx);
  common::FitJoinedTimers(timer, fx, kTimers);
  BestFitBaud(fx, 0);
  BestFitBaud(fx, 1);
}

bool CDev_Quist02::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      common::ShowRcOrExternalClockGroup(*this, g, kClock);
    } else if (EqualsNoCase(name, "I/O ports")) {
      RefreshIoPortProperties(grid);
      common::ShowPinChangeItems(*this, grid, pciEnableP0);
    } else if (EqualsNoCase(name, "Buzzer")) {
      buzzer.Show(g);
    } else if (EqualsNoCase(name, "I2C interface")) {
      early::ShowTwoAddressI2cGroup(g, i2c, true);
    } else if (StartsWithNoCase(name, "SPI")) {
      common::ShowPinEnableSpiGroup(g, spi, kSpi);
    } else if (StartsWithNoCase(name, "Timer")) {
      common::ShowJoinedTimerGroup(g, timer, kTimers);
    } else if (StartsWithNoCase(name, "UART")) {
      early::ShowUsartGroup(g, uart);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      wdt.Show(g);
    } else if (EqualsNoCase(name, "Watch timer")) {
      wt.Show(g);
    }
  }
  return true;
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Quist02::BestFitBuzzer(double fx) { buzzer.BestFit(fx, common::kBuzzerLeadingOnePass); }

void CDev_Quist02::BestFitScl(double fx) {
  early::BestFitTwoAddressI2c(i2c, fx);
}

void CDev_Quist02::BestFitBaud(double fx, int channel) {
  if (channel < 0 || channel > 1) return;
  early::BestFitUsart(uart[channel], fx);
}

// ---- Code generation ------------------------------------------------------------------

bool CDev_Quist02::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  common::EmitAnalogComparatorInit(*this, acomp, kComparator);
  common::EmitAdcm2ConverterInit(*this, adc, kAdc);
  common::EmitBitSelectInit(*this, bitUse, bitInterrupt, bitPeriodSelect, {"IEN3", 0x10, kVecBit});
  buzzer.Emit();
  early::EmitEightExtIntInit(*this, extInt, true, {"IEN0", "IEN4", "IEN5"});
  early::EmitTwoAddressI2cInit(*this, i2c, IrqEnable{"IEN1", 0x08, kVecI2c}, common::RequireI2cSdaSclPair);
  common::EmitPinEnableSpiInit(*this, spi, kSpi);
  int captureArmed = 0;
  for (int n = 0; n < 5; ++n)
    if (extInt[n].use && extInt[n].interrupt) captureArmed |= 1 << n;
  common::EmitJoinedTimers(*this, timer, captureArmed, kTimers);
  early::EmitUsartInit(*this, uart, kUsart);
  wdt.Emit(*this, {"IEN3", 0x08, kVecWdt});
  wt.Emit(*this, {"IEN3", 0x04, kVecWt});
  return true;
}

bool CDev_Quist02::EmitInterruptRoutine(int vector) {
  bool wrote = CDev_Parent::EmitInterruptRoutine(vector);
  if (!wrote || vector != kVecTimer0 + 1) return wrote;
  // Timer1 raises one vector for six events; the routine clears every flag it finds.
  const std::string header = GetInterruptRoutineHeader(vector);
  for (const char* line : common::JoinedTimer1FlagClears())
    AddSectionFunctionLine(line, SECTION_INTERRUPTS, FuncHeader(header));
  return wrote;
}

void CDev_Quist02::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  static constexpr int kPorts[] = {0, 1, 2, 3};
  common::EmitPortRegisters(*this, kPorts);

  AddCodeLine("Set port function", h, nullptr);
  int m = 0;
  for (int i = 0; i <= 14; ++i)
    if (FindPinBySelectedFunction(Fmt("AN%d", i)) > 0) m |= 1 << i;
  auto selected = [&](const char* f) { return FindPinBySelectedFunction(f) > 0; };
  // The second I2C pin pair is chosen only when the first is unused.
  if (selected("(SDA)") && selected("(SCL)") && !selected("SDA") && !selected("SCL")) m |= 0x8000;
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", m & 0xFF));
  AddCodeLine("I2C, AN14 ~ AN8", h, Fmt("PSR1 = 0x%02X;", m >> 8));
  common::EmitPinChange(*this, pciEnableP0, {"IEN0", 0x10, kVecPci}, common::kPort0PinChangeTexts);
}

void CDev_Quist02::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  const int mode = ClampIndex(clkMode, 4, kDefaultClkMode);
  if (clkFlag) {
    AddCodeLine("external clock", h, nullptr);
    RequirePinFunction("Xin", "OSC");
    RequirePinFunction("Xout", "OSC");
  } else {
    AddCodeLine(Fmt("internal RC clock (%lfMHz)", kIntFreqHz[mode] / 1000000), h, nullptr);
    ForbidPinFunction("Xin");
    ForbidPinFunction("Xout");
    if (mode == kDefaultClkMode) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
  }
  const common::CodeLine sccr[] = {clkFlag ? common::CodeLine{"SCCR = 0x81;", "External clock"}
                                          : common::CodeLine{Fmt("SCCR = 0x%02X;", kIntSccr[mode]), "Internal clock"}};
  common::EmitStop1Switch(*this, common::Stop1Order::EnableFirst, IrqEnable{"IEN3", 0x10, kVecBit}, sccr);
}
