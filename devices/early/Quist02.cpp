#include "devices/early/Quist02.h"

#include <cmath>

#include "devices/common/AdcBlocks.h"
#include "devices/common/I2cBlock.h"
#include "devices/common/PortPinChange.h"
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

const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kIntFreq[] = {"1.0", "2.0", "4.0", "8.0"};
const double kIntFreqHz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0};
const int kIntSccr[] = {0xE0, 0xC0, 0xA0, 0x80};
constexpr int kDefaultClkMode = 3;  // 8 MHz, the clock the part starts on
const char* const kAcompEvent[] = {"reserved", "ACOUT falling edge", "ACOUT rising edge", "ACOUT both edge"};
const char* const kAdcSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
const char* const kBitPeriod[] = {"0.512", "1.024", "2.048", "4.096", "8.192", "16.384", "32.768", "65.536"};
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

int PinOfGroup(std::string_view name) {
  int pin = 0;
  if (name.size() < 2 || ScanRecord(name.substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}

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
  wdtUse = wdtReset = false;
  wdtCount = 0;
  wtUse = wtInterrupt = false;
  wtPeriod = wtClockSource = wtCount = 0;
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

double CDev_Quist02::GetSystemClock() {
  if (clkFlag) return clkFreq;
  if (clkMode >= 0 && clkMode <= 2) return kIntFreqHz[clkMode];
  return 8000000.0;
}

bool CDev_Quist02::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    // An RC index beyond the four choices is the 8 MHz the part runs on (what the clock
    // count, the grid and the SCCR value all take it for); the external clock stays within
    // what the grid accepts.
    clkMode = ClampIndex(clkMode, 4, kDefaultClkMode);
    clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
    ReadACOMP(in);
    ReadADC(in);
    ReadBIT(in);
    ReadBUZ(in);
    ReadEXTINT(in);
    ReadI2C(in);
    ReadSPI(in);
    ReadTMR(in);
    ReadUART(in);
    ReadWDT(in);
    ReadWT(in);
    return ReadPCI(in);
  });
}

bool CDev_Quist02::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteACOMP(out);
    WriteADC(out);
    WriteBIT(out);
    WriteBUZ(out);
    WriteEXTINT(out);
    WriteI2C(out);
    WriteSPI(out);
    WriteTMR(out);
    WriteUART(out);
    WriteWDT(out);
    WriteWT(out);
    return WritePCI(out);
  });
}

bool CDev_Quist02::ReadACOMP(const CDataReader* in) {
  if (!in) return false;
  common::ReadAnalogComparator(acomp, in, kComparator);
  return true;
}

bool CDev_Quist02::WriteACOMP(CDataWriter* out) {
  if (!out) return false;
  common::WriteAnalogComparator(acomp, out);
  return true;
}

bool CDev_Quist02::ReadADC(const CDataReader* in) {
  if (!in) return false;
  common::ReadAdcm2Converter(adc, in, kAdc);
  return true;
}

bool CDev_Quist02::WriteADC(CDataWriter* out) {
  if (!out) return false;
  common::WriteAdcm2Converter(adc, out, kAdc);
  return true;
}

bool CDev_Quist02::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d", {bitUse, bitInterrupt, bitPeriodSelect});
    // BCCR takes the index as it stands.
    bitPeriodSelect = ClampIndex(bitPeriodSelect, 8, kDefaultBitPeriod);
  }
  return true;
}

bool CDev_Quist02::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BIT %d %d %d\n", bitUse, bitInterrupt, bitPeriodSelect);
  return true;
}

bool CDev_Quist02::ReadBUZ(const CDataReader* in) { return buzzer.Read(in); }

bool CDev_Quist02::WriteBUZ(CDataWriter* out) { return buzzer.Write(out); }

bool CDev_Quist02::ReadEXTINT(const CDataReader* in) {
  if (!in) return false;
  early::ReadExtIntRecords(extInt, 6, in);
  return true;
}

bool CDev_Quist02::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  early::WriteExtIntRecords(extInt, out);
  return true;
}

bool CDev_Quist02::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  early::ReadTwoAddressI2cRecord(i2c, in);
  return true;
}

bool CDev_Quist02::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  early::WriteTwoAddressI2cRecord(i2c, out);
  return true;
}

bool CDev_Quist02::ReadSPI(const CDataReader* in) {
  if (!in) return false;
  common::ReadPinEnableSpi(spi, in);
  return true;
}

bool CDev_Quist02::WriteSPI(CDataWriter* out) {
  if (!out) return false;
  common::WritePinEnableSpi(spi, out);
  return true;
}

bool CDev_Quist02::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  common::ReadJoinedTimers(timer, in, kTimers);
  return true;
}

bool CDev_Quist02::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  common::WriteJoinedTimers(timer, out);
  return true;
}

bool CDev_Quist02::ReadUART(const CDataReader* in) {
  if (!in) return false;
  early::ReadUsartRecords(uart, in);
  return true;
}

bool CDev_Quist02::WriteUART(CDataWriter* out) {
  if (!out) return false;
  early::WriteUsartRecords(uart, out);
  return true;
}

bool CDev_Quist02::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  early::ReadWdtCountRecord(in, wdtUse, wdtReset, wdtCount);
  return true;
}

bool CDev_Quist02::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  early::WriteWdtCountRecord(out, wdtUse, wdtReset, wdtCount);
  return true;
}

bool CDev_Quist02::ReadWT(const CDataReader* in) {
  if (!in) return false;
  common::ReadWatchTimerRecord(in, {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
  return true;
}

bool CDev_Quist02::WriteWT(CDataWriter* out) {
  if (!out) return false;
  common::WriteWatchTimerRecord(out, wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount);
  return true;
}

bool CDev_Quist02::ReadPCI(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {pciEnableP0});
    pciEnableP0 &= 0xFF;
  }
  return true;
}

bool CDev_Quist02::WritePCI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d\n", pciEnableP0);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Quist02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), kIntFreq, "Int. Freq. (MHz)", "One of: 1MHz, 2MHz, 4MHz, 8MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  return true;
}

void CDev_Quist02::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  // Only port 0 has pin change interrupts.
  int portBit = GetPortBit(pin);
  if (portBit < 0 || (portBit >> 4) != 0) return;
  AddEnableProperty("Pin change INT.", pinGroup, (pciEnableP0 >> (portBit & 7)) & 1);
}

bool CDev_Quist02::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildComparatorProperties(grid);
  BuildADCProperties(grid);
  BuildBITProperties(grid);
  BuildBuzzerProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildI2CProperties(grid);
  BuildSPIProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  BuildWTProperties(grid);
  return true;
}

bool CDev_Quist02::BuildComparatorProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildAnalogComparatorGroup(*this, grid, acomp, kComparator);
  return true;
}

bool CDev_Quist02::BuildADCProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildAdcm2ConverterGroup(*this, grid, adc, kAdc);
  return true;
}

bool CDev_Quist02::BuildBITProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  AddUseProperty(g, bitUse);
  AddEnableProperty("Interrupt", g, bitInterrupt);
  AddComboProperty(g, ClampIndex(bitPeriodSelect, 8, 0), kBitPeriod, "Period (ms)", "One of: 0.512ms ~ 65.536ms");
  return true;
}

bool CDev_Quist02::BuildBuzzerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  buzzer.Build(*this, grid);
  return true;
}

bool CDev_Quist02::BuildExtInterruptProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildExtIntGroup(*this, grid, extInt, kDetection);
  return true;
}

bool CDev_Quist02::BuildI2CProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildTwoAddressI2cGroup(*this, grid, i2c);
  return true;
}

bool CDev_Quist02::BuildSPIProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildPinEnableSpiGroup(*this, grid, spi);
  return true;
}

bool CDev_Quist02::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildJoinedTimerGroup(*this, grid, timer, kTimers);
  return true;
}

bool CDev_Quist02::BuildUARTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildUsartGroup(*this, grid, uart);
  return true;
}

bool CDev_Quist02::BuildWDTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildWdtCountGroup(*this, grid, wdtUse, wdtReset, wdtCount);
  return true;
}

bool CDev_Quist02::BuildWTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildWatchTimerGroup(*this, grid, {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
  return true;
}

// ---- Edits -------------------------------------------------------------------------------

bool CDev_Quist02::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const std::string& text = prop->GetValue();
  const int k = GetComboIndex(prop);
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double v = 0;
  auto readReal = [&]() { return ReadItemLeadingDouble(prop, v); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clkFlag = EqualsNoCase(text, "External");
    else if (is("Int. Freq. (MHz)")) clkMode = k;
    else if (is("Ext. Freq. (MHz)") && readReal()) clkFreq = ClampReal(v, 1.0, 12.0) * 1000000;
  }
  if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop) && is("Pin change INT.")) {
      int portBit = GetPortBit(PinOfGroup(group));
      if (portBit >= 0) {
        int bit = 1 << (portBit & 7);
        pciEnableP0 = on ? (pciEnableP0 | bit) : (pciEnableP0 & ~bit);
      }
    }
  }
  common::StoreAnalogComparatorEdit(acomp, prop);
  common::StoreAdcm2ConverterEdit(adc, prop);
  if (EqualsNoCase(group, "Basic interval timer")) {
    if (is("Use or not")) bitUse = on;
    else if (is("Interrupt")) bitInterrupt = on;
    else if (is("Period (ms)")) bitPeriodSelect = k;
  }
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
  early::StoreWdtCountEdit(prop, wdtUse, wdtReset, wdtCount);
  common::StoreWatchTimerEdit(prop, {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
  RefreshAll();
  return true;
}

// ---- Refresh -----------------------------------------------------------------------------

void CDev_Quist02::ComputeSettings() {
  clkMode = ClampIndex(clkMode, 4, kDefaultClkMode);
  if (wdtCount < 1) wdtCount = 1;
  if (wtCount < 1) wtCount = 1;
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
      ShowItem(g, 1, !clkFlag);
      ShowItem(g, 2, clkFlag);
      ShowOption(SubItem(g, 1), clkMode);
      SetItemText(g, 2, Fmt("%.6lf", clkFreq / 1000000));
    } else if (EqualsNoCase(name, "I/O ports")) {
      RefreshIoPortProperties(grid);
      for (int p = 0; p < g->GetSubItemsCount(); ++p) {
        CGridProperty* port = g->GetSubItem(p);
        for (int s = 0; s < port->GetSubItemsCount(); ++s) {
          CGridProperty* pinGroup = port->GetSubItem(s);
          CGridProperty* item = pinGroup->FindSubItem("Pin change INT.");
          int portBit = GetPortBit(PinOfGroup(pinGroup->GetName()));
          if (item && portBit >= 0) ShowOption(item, (pciEnableP0 >> (portBit & 7)) & 1);
        }
      }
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
      early::ShowWdtCountGroup(g, wdtCount);
    } else if (EqualsNoCase(name, "Watch timer")) {
      common::ShowWatchTimerGroup(g, wtCount);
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
  EmitBITInit();
  EmitBUZInit();
  EmitExINTInit();
  EmitI2CInit();
  common::EmitPinEnableSpiInit(*this, spi, kSpi);
  int captureArmed = 0;
  for (int n = 0; n < 5; ++n)
    if (extInt[n].use && extInt[n].interrupt) captureArmed |= 1 << n;
  common::EmitJoinedTimers(*this, timer, captureArmed, kTimers);
  EmitUARTInit();
  EmitWDTInit();
  EmitWTInit();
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
  if (pciEnableP0 != 0) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("Set pin change interrupt 0", h, nullptr);
    AddCodeLine("enable PCI port", h, Fmt("PCI0 = 0x%02X;", pciEnableP0 & 0xFF));
    AddCodeLine("enable PCI interrupt 0", h, "IEN0 |= 0x10;");
    EmitInterruptRoutine(kVecPci);
  }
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

void CDev_Quist02::EmitBITInit() {
  if (!bitUse) return;
  early::EmitBitInit(*this, ClampIndex(bitPeriodSelect, 8, kDefaultBitPeriod), bitInterrupt,
                     IrqEnable{"IEN3", 0x10, kVecBit});
}

void CDev_Quist02::EmitBUZInit() { buzzer.Emit(); }

void CDev_Quist02::EmitExINTInit() { early::EmitEightExtIntInit(*this, extInt, true, {"IEN0", "IEN4", "IEN5"}); }

void CDev_Quist02::EmitI2CInit() {
  early::EmitTwoAddressI2cInit(*this, i2c, IrqEnable{"IEN1", 0x08, kVecI2c}, common::RequireI2cSdaSclPair);
}

void CDev_Quist02::EmitUARTInit() { early::EmitUsartInit(*this, uart, kUsart); }

void CDev_Quist02::EmitWDTInit() {
  if (!wdtUse) return;
  early::EmitWdtInit(*this, wdtCount, wdtReset, IrqEnable{"IEN3", 0x08, kVecWdt});
}

void CDev_Quist02::EmitWTInit() {
  if (!wtUse) return;
  common::EmitWtInit(*this, wtPeriod, wtClockSource, wtCount, wtInterrupt, IrqEnable{"IEN3", 0x04, kVecWt});
}
