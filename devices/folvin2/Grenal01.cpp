#include "devices/folvin2/Grenal01.h"

#include <cmath>

#include "devices/common/AdcBlocks.h"
#include "devices/common/BitPeriodSelect.h"
#include "devices/common/ChannelUartReadWrite.h"
#include "devices/common/RcOrExternalClock.h"
#include "devices/common/Stop1ClockSwitch.h"
#include "devices/common/WatchCountTimer.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

const double kRcHz[] = {2000000.0, 4000000.0, 8000000.0, 16000000.0};
const common::RcOrExternalClockPart kClock = {common::kRcFrequencies, "One of: 2MHz, 4MHz, 8MHz, 16MHz", 16.0, false,
                                              false, kRcHz, 16000000.0};
const char* const kAcompEvent[] = {"ACOUT falling edge", "ACOUT rising edge", "ACOUT both edge"};
const char* const kSampling[] = {"fx/4", "fx/8", "fx/16", "fx/32"};

// Registers, pins (SS, MISO, MOSI, clock), interrupt enable, slave speed hidden.
const common::PinEnableSpiPart kSpi = {"SPICR", "SPISR", "SS0", "MiSo0", "MoSi0", "SCK0",
                                       {"IE1", 0x04, 8}, true};

const common::JoinedTimersPart kTimers = {.interruptEnable = "IE2",
                                          .timer0Vector = 12,
                                          .timer1SplitRegisters = true,
                                          .bitCountHelp = "One of:8bit or 16bit",
                                          .capTypedPeriod = false,
                                          .raisePeriodToFloor = false,
                                          .timer4ClearsInput = true,
                                          .reshowUpperUse = false};

const common::AnalogComparatorPart kComparator = {kAcompEvent, {"IE3", 0x02, 19}};

const common::Adcm2ConverterPart kAdc = {.samplings = kSampling,
                                         .samplingHelp = "One of: fx/4, fx/8, fx/16, fx/32",
                                         .withMuxOut = true,
                                         .irq = {"IE3", 0x01, 18}};

}  // namespace

CDev_Grenal01::CDev_Grenal01() {
  InitDefaults();
  InitVectorTable();
}

CDev_Grenal01::~CDev_Grenal01() = default;

// ---- Settings, records and clock ----------------------------------------------------------

void CDev_Grenal01::InitDefaults() {
  clkFlag = false;
  clkFreq = 8000000.0;
  clkMode = 3;
  acomp = common::AnalogComparator{};
  adc = common::Adcm2Converter{};
  bitUse = bitInterrupt = false;
  bitSource = 0;
  bitPeriodIndex = 5;
  buzzer = common::BuzzerPairBlock{};
  for (auto& e : extInt) e = common::DetectionInput{};
  i2c = common::I2cSettings{};
  spi = common::PinEnableSpi{};
  common::InitJoinedTimers(timer);
  for (auto& u : uart) u = common::UctrlUart{};
  wdt = common::WindowWdt{};
  wt = common::WatchCountTimer{};
  pciMask = 0;
}

double CDev_Grenal01::GetSystemClock() { return common::RcOrExternalClockHz(*this, kClock); }

bool CDev_Grenal01::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    // Four RC frequencies exist; any other index is the 16 MHz the clock already runs at. The
    // external clock is kept within what the grid accepts.
    if (clkMode < 0 || clkMode > 3) clkMode = 3;
    clkFreq = ClampReal(clkFreq, 1000000.0, 16000000.0);
    common::ReadAnalogComparator(acomp, in, kComparator);
    common::ReadAdcm2Converter(adc, in, kAdc);
    common::ReadBitSelectRecord(in, bitUse, bitInterrupt, bitPeriodIndex, {}, &bitSource);
    buzzer.Read(in);
    common::ReadDetectionInputs(in, "EXTINT", extInt);
    common::ReadI2cRecord(i2c, in);
    common::ReadPinEnableSpi(spi, in);
    common::ReadJoinedTimers(timer, in, kTimers);
    ReadUarts(in);
    wdt.Read(in);
    wt.Read(in);
    common::ReadPinChangeRecord(pciMask, in);
    return true;
  });
}

bool CDev_Grenal01::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    common::WriteAnalogComparator(acomp, out);
    common::WriteAdcm2Converter(adc, out, kAdc);
    out->Printf("BIT %d %d %d %d\n", bitUse, bitInterrupt, bitSource, bitPeriodIndex);
    buzzer.Write(out);
    common::WriteDetectionInputs(out, "EXTINT", extInt);
    common::WriteI2cRecord(i2c, out);
    common::WritePinEnableSpi(spi, out);
    common::WriteJoinedTimers(timer, out);
    for (int n = 0; n < 2; ++n) {
      const common::UctrlUart& u = uart[n];
      out->Printf("UART%d %d %d %d %d %lf %d %d %d\n", n, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud,
                  u.parity, u.dataBits, u.stopBits);
    }
    wdt.Write(out);
    wt.Write(out);
    common::WritePinChangeRecord(pciMask, out);
    return true;
  });
}

void CDev_Grenal01::ReadUarts(const CDataReader* in) {
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    common::UctrlUart& u = uart[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %d",
               {n, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity, u.dataBits, u.stopBits});
    u.parity = ClampIndex(u.parity, 3, 0);
    if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
    if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
  });
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Grenal01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcOrExternalClockGroup(*this, grid, kClock);
  return true;
}

void CDev_Grenal01::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  common::AddPinChangeItem(*this, pinGroup, pin, 0, pciMask);
}

bool CDev_Grenal01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildAnalogComparatorGroup(*this, grid, acomp, kComparator);
  common::BuildAdcm2ConverterGroup(*this, grid, adc, kAdc);
  common::BuildBitSelectGroup(*this, grid, bitUse, bitInterrupt, bitPeriodIndex, &bitSource);
  buzzer.Build(*this, grid);
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  for (int n = 0; n < 8; ++n) {
    std::string name = Fmt("INT%d", n);
    if (FindPinByName(name) < 1) continue;
    common::AddDetectionItems(*this, AddCollapsedSubGroup(g, name), extInt[n]);
  }
  common::BuildI2cGroup(*this, grid, i2c);
  common::BuildPinEnableSpiGroup(*this, grid, spi);
  common::BuildJoinedTimerGroup(*this, grid, timer, kTimers);
  g = AddCollapsedGroup(grid, "UART interface");
  for (int n = 0; n < 2; ++n) {
    if (FindPinByName(Fmt("RxD%d", n)) < 1) continue;
    uart[n].AddItems(*this, AddCollapsedSubGroup(g, Fmt("UART%d", n)), "%.6lf");
  }
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Grenal01::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const int index = GetComboIndex(prop);
  const bool on = index == 1;

  if (EqualsNoCase(group, "System clock")) {
    common::StoreRcOrExternalClockEdit(*this, prop, kClock);
  } else if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop)) common::StorePinChangeEdit(*this, prop, pciMask);
  } else if (EqualsNoCase(group, "Analog comparator")) {
    common::StoreAnalogComparatorEdit(acomp, prop);
  } else if (EqualsNoCase(group, "A/D convertor")) {
    common::StoreAdcm2ConverterEdit(adc, prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    common::StoreBitSelectEdit(prop, bitUse, bitInterrupt, bitPeriodIndex, &bitSource);
  } else if (EqualsNoCase(group, "Buzzer")) {
    buzzer.Store(prop);
  } else if (StartsWithNoCase(group, "INT") && ChannelDigit(group, 3, 8) >= 0) {
    common::StoreDetectionEdit(extInt[ChannelDigit(group, 3, 8)], prop);
  } else if (EqualsNoCase(group, "I2C interface")) {
    common::StoreI2cEdit(i2c, prop);
  } else if (EqualsNoCase(group, "SPI interface")) {
    common::StorePinEnableSpiEdit(spi, prop);
  } else if (StartsWithNoCase(group, "Timer")) {
    common::StoreJoinedTimerEdit(timer, prop, kTimers);
  } else if (StartsWithNoCase(group, "UART")) {
    common::UctrlUart& u = uart[group.size() > 4 && group[4] == '0' ? 0 : 1];
    if (IsNamed(prop, "Use or not")) u.use = on;
    else u.StoreEdit(prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.Store(prop);
  } else if (EqualsNoCase(group, "Watch timer")) {
    wt.Store(prop);
  }
  RefreshAll();
  return true;
}

void CDev_Grenal01::ComputeSettings() {
  const double fx = GetSystemClock();
  if (wt.count < 1) wt.count = 1;
  BestFitBuzzer(fx);
  BestFitScl(fx);
  common::FitJoinedTimers(timer, fx, kTimers);
  // Both channels are searched whether or not the package shows their group.
  BestFitBaud(fx, 0);
  BestFitBaud(fx, 1);
}

bool CDev_Grenal01::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  RefreshIoPortProperties(grid);
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      common::ShowRcOrExternalClockGroup(*this, g, kClock);
    } else if (EqualsNoCase(name, "Buzzer")) {
      buzzer.Show(g);
    } else if (EqualsNoCase(name, "I2C interface")) {
      common::ShowI2cGroup(g, i2c);
    } else if (StartsWithNoCase(name, "SPI")) {
      common::ShowPinEnableSpiGroup(g, spi, kSpi);
    } else if (StartsWithNoCase(name, "Timer")) {
      common::ShowJoinedTimerGroup(g, timer, kTimers);
    } else if (StartsWithNoCase(name, "UART")) {
      for (int s = 0; s < g->GetSubItemsCount(); ++s) {
        CGridProperty* sub = g->GetSubItem(s);
        const int n = ChannelDigit(sub->GetName(), 4, 2);
        if (sub->IsGroup() && n >= 0) uart[n].Show(sub);
      }
    } else if (EqualsNoCase(name, "Watch timer")) {
      wt.Show(g);
    }
  }
  return true;
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Grenal01::BestFitBuzzer(double fx) { buzzer.BestFit(fx); }

void CDev_Grenal01::BestFitScl(double fx) { common::BestFitScl(i2c, fx); }

void CDev_Grenal01::BestFitBaud(double fx, int n) {
  if (n < 0 || n > 1) return;
  uart[n].Fit(fx);
}

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Grenal01::InitVectorTable() {
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("INT_Ext2()", "External interrupt 2");
  AddVector("INT_Ext3()", "External interrupt 3");
  AddVector("INT_Ext4()", "External interrupt 4");
  AddVector("INT_Ext5()", "External interrupt 5");
  AddVector("INT_USART0_Rx()", "USART0 Rx interrupt");
  AddVector("INT_USART0_Tx()", "USART0 Tx interrupt");
  AddVector("INT_SPI()", "SPI0 interrupt");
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
  AddVector("INT_Ext7_COMP()", "Ext.7/Comp interrupt");
  AddVector("INT_WT()", "Watch timer interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_PCI()", "Pin change interrupt");
}

bool CDev_Grenal01::EmitInterruptRoutine(int vector) {
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  // External interrupt 7 and the comparator share this routine; the flags tell them apart.
  static const char* const kShared[] = {"\t//if (EIFLAG & 0x80) then Ext. #7 INT.",
                                        "\t//if (ACCSR & 0x10) then Comparator INT."};
  std::span<const char* const> lines;
  if (vector == 13) lines = common::JoinedTimer1FlagClears();
  if (vector == 19) lines = kShared;
  const std::string header = GetInterruptRoutineHeader(vector);
  for (const char* line : lines) AddSectionFunctionLine(line, SECTION_INTERRUPTS, FuncHeader(header));
  return true;
}

bool CDev_Grenal01::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  common::EmitAnalogComparatorInit(*this, acomp, kComparator);
  common::EmitAdcm2ConverterInit(*this, adc, kAdc);
  common::EmitBitSelectInit(*this, bitUse, bitInterrupt, bitPeriodIndex, {"IE3", 0x10, 22}, &bitSource);
  buzzer.Emit(*this);
  EmitExINTInit();
  common::EmitI2cInit(*this, i2c, {"IE1", 0x08, 9}, common::RequireI2cSdaSclPair);
  common::EmitPinEnableSpiInit(*this, spi, kSpi);
  int captureArmed = 0;
  for (int n = 0; n < 5; ++n)
    if (extInt[n].use && extInt[n].interrupt) captureArmed |= 1 << n;
  common::EmitJoinedTimers(*this, timer, captureArmed, kTimers);
  EmitUARTInit();
  wdt.Emit(*this, {"IE3", 0x08, 21});
  wt.Emit(*this, {"IE3", 0x04, 20});
  return true;
}

void CDev_Grenal01::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  static const int kPorts[] = {0, 1, 2, 3};
  common::EmitPortRegisters(*this, kPorts);
  AddCodeLine("Set port function", h, nullptr);
  int an = 0;
  for (int n = 0; n <= 14; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) >= 1) an |= 1 << n;
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", an & 0xFF));
  AddCodeLine("AN14 ~ AN8, use I2C = P07~6", h, Fmt("PSR1 = 0x%02X;", an >> 8));
  AddCodeLine("move I2C = P26~5", h, "//PSR1 |= 0x80;");
  AddCodeLine("move I2C, UART0, EC0, T0o", h, "//PSR2 = 0xXX;");
  common::EmitPinChange(*this, pciMask, {"IE3", 0x20, 23}, common::kPort0PinChangeTexts);
}

void CDev_Grenal01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  // An index outside the list (set directly, never read from a file) runs at 16 MHz, as
  // GetSystemClock says; the comment and SCCR describe that clock.
  const int mode = clkMode >= 0 && clkMode <= 3 ? clkMode : 3;
  if (clkFlag) {
    AddCodeLine("external clock", h, nullptr);
    RequirePinFunction("Xin", "OSC");
    RequirePinFunction("Xout", "OSC");
  } else {
    static const double kMHz[] = {2.0, 4.0, 8.0, 16.0};
    AddCodeLine(Fmt("internal RC clock (%lfMHz)", kMHz[mode]), h, nullptr);
    ForbidPinFunction("Xin");
    ForbidPinFunction("Xout");
    if (mode == 3) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
  }
  // The clock changes while the device sleeps in STOP1; the BIT interrupt wakes it.
  static const int kSccr[] = {0xE0, 0xC0, 0xA0, 0x80};
  const common::CodeLine sccr[] = {clkFlag ? common::CodeLine{"SCCR = 0x81;", "External clock"}
                                           : common::CodeLine{Fmt("SCCR = 0x%02X;", kSccr[mode]), "Internal clock"}};
  common::EmitStop1Switch(*this, common::Stop1Order::EnableFirst, {"IE3", 0x10, 22}, sccr);
}

void CDev_Grenal01::EmitExINTInit() {
  bool any = false;
  for (const auto& e : extInt) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  common::DetectionMasks m;
  int ie = 0, ie2 = 0, ie3 = 0;
  for (int n = 0; n < 8; ++n) {
    const common::DetectionInput& e = extInt[n];
    if (!e.use) continue;
    RequirePinFunction(Fmt("INT%d", n), "Ext. interrupt");
    common::AddDetection(e, 1 << n, m);
    if (!e.interrupt) continue;
    // INT6 rides on the EEPROM vector's enable bit; INT7 shares the comparator's.
    if (n < 6) {
      ie |= 1 << n;
      EmitInterruptRoutine(n);
    } else if (n == 6) {
      ie2 |= 0x20;
      EmitInterruptRoutine(17);
    } else {
      ie3 |= 0x02;
      EmitInterruptRoutine(19);
    }
  }
  AddCodeLine("level / edge", h, Fmt("EIEDGE = 0x%02X;", m.edge));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", m.polarity));
  AddCodeLine("both polarity", h, Fmt("EIBOTH = 0x%02X;", m.both));
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine("INT. 5~0", h, Fmt("IE |= 0x%02X;", ie));
  if (ie2) AddCodeLine("INT. 6", h, Fmt("IE2 |= 0x%02X;", ie2));
  if (ie3) AddCodeLine("INT. 7", h, Fmt("IE3 |= 0x%02X;", ie3));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", m.enable));
}

void CDev_Grenal01::EmitUARTInit() {
  if (!uart[0].use && !uart[1].use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  int mask = 0;
  bool first = true;
  for (int n = 0; n < 2; ++n) {
    const common::UctrlUart& u = uart[n];
    if (!u.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    common::EmitUctrlChannelLines(*this, n, u);
    if (u.rxInterrupt) {
      mask |= n == 0 ? 0x01 : 0x10;
      EmitInterruptRoutine(n == 0 ? 6 : 10);
    }
    if (u.txInterrupt) {
      mask |= n == 0 ? 0x02 : 0x20;
      EmitInterruptRoutine(n == 0 ? 7 : 11);
    }
  }
  if (mask) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("enable UART interrupt", h, Fmt("IE1 |= 0x%02X;", mask));
  }
  common::EmitChannelUartReadWrite((uart[0].use ? 1 : 0) | (uart[1].use ? 2 : 0), common::kUartNumberInfixes);
}

