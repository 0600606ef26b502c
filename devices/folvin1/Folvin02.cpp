#include "devices/folvin1/Folvin02.h"

#include "devices/common/SpiControl.h"
#include "devices/common/PortPinChange.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {

const char* const kBodLevels[] = {"2.15V", "2.45V", "2.65V", "3.15V", "3.65V", "4.15V"};
const common::BodPart kBod{true, kBodLevels, "One of: BOD level list", 0};
const char* const kSpiMode[] = {"Slave", "Master"};
const char* const kBitOrder[] = {"LSB first", "MSB first"};
const char* const kSpiEdge[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                                "Setup(F), Sample(R)"};
const char* const kSpiSpeed[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128"};

// Interrupt enables by vector: bit k of IE, IE1, IE2 for vector k, 6 + k, 12 + k.
const folvin::RcPartDescription kPart{.bod = kBod, .wdtrcHz = 64000.0, .defaultClockMode = 2,
                                      .clockNotes = folvin::kClockNotes,
                                      .adcTriggers = folvin::kAdcTriggers, .adcTriggerBits = folvin::kAdcTriggerBits,
                                      .adcIrq = {"IE1", 0x20, 11}, .bitIrq = {"IE2", 0x02, 13},
                                      .bodIrq = {"IE2", 0x04, 14}, .wdtIrq = {"IE2", 0x01, 12}};
const IrqEnable kUartRxIrq{"IE", 0x20, 5};
const IrqEnable kUartTxIrq{"IE1", 0x01, 6};
const IrqEnable kTimerIrqs[] = {{"IE1", 0x02, 7}, {"IE1", 0x04, 8}, {"IE1", 0x08, 9}, {"IE1", 0x10, 10}};

}  // namespace

CDev_Folvin02::CDev_Folvin02() : RcPart(kPart) {
  InitDefaults();
  InitVectorTable();
  SetPartVariant(1);
}

CDev_Folvin02::~CDev_Folvin02() = default;

// ---- Settings, records and clock --------------------------------------------------------

void CDev_Folvin02::InitDefaults() {
  ResetRcPart();
  static_cast<folvin::TimerSettings&>(*this) = {};
  spiUse = spiInterrupt = spiMaster = spiMsbFirst = false;
  spiEdge = spiSpeed = 0;
  spiTwoPin = spiSsPin = spiTxEnable = spiRxEnable = false;
}

// Folvin01 has no Timer3, so its trigger list ends before "Timer3 interrupt".
std::span<const char* const> CDev_Folvin02::AdcTriggers() const {
  return std::span<const char* const>(folvin::kAdcTriggers, IsFolvin02() ? 8 : 7);
}

void CDev_Folvin02::ReadOwnRecords(const CDataReader* in, bool last) {
  if (last) {
    common::ReadPinChangeRecord(pciMask, in);
    return;
  }
  ReadSPI(in);
  common::ReadTriggerSourceTimers(timers, in, folvin::kTimerPart);
}

void CDev_Folvin02::WriteOwnRecords(CDataWriter* out, bool last) {
  if (last) {
    common::WritePinChangeRecord(pciMask, out);
    return;
  }
  out->Printf("SPI %d %d %d %d %d %d %d %d %d %d\n", spiUse, spiInterrupt, spiMaster, spiMsbFirst, spiEdge, spiSpeed,
  spiTwoPin, spiSsPin, spiTxEnable, spiRxEnable);
  common::WriteTriggerSourceTimers(timers, out);
}

bool CDev_Folvin02::ReadSPI(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d",
               {spiUse, spiInterrupt, spiMaster, spiMsbFirst, spiEdge, spiSpeed, spiTwoPin, spiSsPin, spiTxEnable,
                spiRxEnable});
    spiEdge = ClampIndex(spiEdge, 4, 0);
    spiSpeed = ClampIndex(spiSpeed, 7, 0);
  });
  return true;
}

// ---- Property groups --------------------------------------------------------------------

void CDev_Folvin02::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  common::AddPinChangeItem(*this, pinGroup, pin, 1, pciMask);
}

bool CDev_Folvin02::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  adc.Build(*this, grid, AdcTriggers());
  bit.Build(*this, grid);
  common::BuildBodGroup(*this, grid, *this, kBod);
  common::BuildExtIntGroup(*this, grid, extInts, "INT");
  BuildSPIProperties(grid);
  common::BuildTriggerSourceTimerGroup(*this, grid, PartTimers(), folvin::kTimerPart);
  BuildUartGroup(grid, "RX");
  wdt.Build(*this, grid);
  return true;
}

bool CDev_Folvin02::BuildSPIProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  AddUseProperty(g, spiUse);
  AddEnableProperty("Interrupt", g, spiInterrupt);
  AddComboProperty(g, spiMaster ? 1 : 0, kSpiMode, "Mode", "One of: Slave or Master");
  AddComboProperty(g, spiMsbFirst ? 1 : 0, kBitOrder, "Bit order", "One of: MSB or LSB first");
  AddComboProperty(g, ClampIndex(spiEdge, 4, 0), kSpiEdge, "Leading/Trailing edge", "Select (R)ising or (F)alling");
  AddComboProperty(g, ClampIndex(spiSpeed, 7, 0), kSpiSpeed, "Speed", "Select interface speed, fx is system clock");
  AddEnableProperty("2pin in master mode", g, spiTwoPin);
  AddEnableProperty("SS pin", g, spiSsPin);
  AddEnableProperty("Tx) transmission", g, spiTxEnable);
  AddEnableProperty("Rx) reception", g, spiRxEnable);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Folvin02::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  const bool second = GetComboIndex(prop) == 1;
  if (StartsWithNoCase(group, "INT") && group.size() > 3 && group[3] >= '0' && group[3] <= '2') {
    common::StoreExtIntEdit(extInts, prop, "INT");
  } else if (EqualsNoCase(group, "SPI interface")) {
    if (IsNamed(prop, "Use or not")) {
      spiUse = second;
      // SPI and UART share their pins.
      TakeUartPins(spiUse);
    } else if (IsNamed(prop, "Interrupt")) {
      spiInterrupt = second;
    } else if (IsNamed(prop, "Mode")) {
      spiMaster = second;
    } else if (IsNamed(prop, "Bit order")) {
      spiMsbFirst = second;
    } else if (IsNamed(prop, "Leading/Trailing edge")) {
      spiEdge = GetComboIndex(prop);
    } else if (IsNamed(prop, "Speed")) {
      spiSpeed = GetComboIndex(prop);
    } else if (IsNamed(prop, "2pin in master mode")) {
      spiTwoPin = second;
    } else if (IsNamed(prop, "SS pin")) {
      spiSsPin = second;
    } else if (IsNamed(prop, "Tx) transmission")) {
      spiTxEnable = second;
    } else if (IsNamed(prop, "Rx) reception")) {
      spiRxEnable = second;
    }
  } else if (StartsWithNoCase(group, "Timer")) {
    common::StoreTriggerSourceTimerEdit(PartTimers(), prop);
  } else if (StartsWithNoCase(group, "UART")) {
    StoreUartEdit(prop, spiUse, "SPI is disabled !");
  }
}

void CDev_Folvin02::BestFitTimer(int n, double fx) {
  if (n >= 0 && n < 4) common::FitTriggerSourceTimer(timers[n], fx, folvin::kTimerPart);
}

void CDev_Folvin02::FitOwn(double fx) {
  // Folvin01 has no Timer3: its record passes through unsearched.
  for (int n = 0; n < TimerCount(); ++n) BestFitTimer(n, fx);
}

void CDev_Folvin02::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (StartsWithNoCase(name, "SPI")) {
    if (CGridProperty* use = g->GetSubItem(0)) ShowOption(use, spiUse ? 1 : 0);
    if (CGridProperty* speed = g->GetSubItem(5)) speed->Show(spiMaster);
  } else if (StartsWithNoCase(name, "Timer")) {
    common::ShowTriggerSourceTimerGroup(g, PartTimers(), folvin::kTimerPart);
  }
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Folvin02::InitVectorTable() {
  common::AddRcCoreVectorsHead(*this, 3);
  AddVector("INT_SPI()", "SPI interrupt");
  AddVector("INT_UART_Rx()", "UART Rx interrupt");
  AddVector("INT_UART_Tx()", "UART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_Timer2()", "Timer2 interrupt");
  AddVector("INT_Timer3()", "Timer3 interrupt");
  common::AddRcCoreVectorsTail(*this);
}

bool CDev_Folvin02::GenerateCode() {
  EmitPortInit();
  EmitRcCore();
  common::EmitExtIntInit(*this, extInts, "INT", "INT. 2,1,0");
  EmitSPIInit();
  common::EmitTriggerSourceTimers(*this, PartTimers(), folvin::kTimerPart, kTimerIrqs, false);
  if (FindPinByName("RX") >= 1)
    uart.Emit(*this, {"RX", "TX", nullptr, nullptr, "activate UART", true}, kUartRxIrq, kUartTxIrq);
  EmitWatchdog();
  return true;
}

void CDev_Folvin02::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  static const int kPorts[] = {0, 1, 2, 3};
  common::EmitPortRegisters(*this, std::span(kPorts).first(IsFolvin02() ? 4 : 3));
  AddCodeLine("Set port function", h, nullptr);
  int analog = 0;
  for (int n = 0; n <= 14; ++n)
    if (FindPinBySelectedFunction(Fmt("AIN%d", n)) > 0) analog |= 1 << n;
  AddCodeLine("AIN7 ~ AIN0", h, Fmt("PSR2 = 0x%02X;", analog & 0xFF));
  AddCodeLine("AIN14 ~ AIN8", h, Fmt("PSR3 = 0x%02X;", analog >> 8));
  common::EmitPinChange(*this, pciMask, {"IE", 0x08, 3});
}

void CDev_Folvin02::EmitSPIInit() {
  if (!spiUse) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  AddCodeLine("setting", h, Fmt("SPICR = 0x%02X;", common::SpiControlValue(spiMsbFirst, spiEdge, spiMaster, spiSpeed)));
  int spisr = spiTwoPin ? 0x08 : 0x00;
  if (spiSsPin) {
    spisr |= 0x04;
    RequirePinFunction("SS", "SPI");
  }
  if (spiTxEnable) {
    spisr |= 0x02;
    RequirePinFunction("So", "SPI");
  }
  if (spiRxEnable) {
    spisr |= 0x01;
    RequirePinFunction("Si", "SPI");
  }
  RequirePinFunction("SCK", "SPI");
  AddCodeLine("pin enable", h, Fmt("SPISR = 0x%02X;", spisr));
  if (spiInterrupt) {
    // The SPI is vector 4, bit 4 of IE like every other enable of this part.
    AddCodeLine("Enable SPI interrupt", h, "IE |= 0x10;");
    EmitInterruptRoutine(4);
  }
}
