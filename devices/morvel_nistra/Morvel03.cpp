/*
 * Turns the settings of a three-port part into project records, property groups and generated C
 * start-up code. Records are read into the fields, edits come in through StoreEdit, and
 * ComputeSettings then clamps the values and refits timers and baud rate to the clock, leaving the
 * results for ShowGroup and GenerateCode. Vector numbers tie the code together: a routine's
 * position in InitVectorTable is the number the emitters pass on. The flag hasAdc_, fixed at
 * construction, decides whether the converter's group and code appear, while the record layout
 * stays the same.
 */
#include "devices/morvel_nistra/Morvel03.h"

#include <cstring>
#include <string>

#include "devices/blocks/wdt/BitWdt.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

// The touch-sensing register image as the part comes out of reset, four bytes a value, low byte
// first (TS_CON, TS_MODE, TS_CLK_CFG, TS_SUM_CNT; ...; TWR).
const int kTouchDefaults[7] = {17829888, 16777216, -1207894222, 537134132, 50529027, 538973204, 16};

}  // namespace

// Virtual calls made during construction reach this class's versions, so a derived part's override
// of either method would not run here.
CDev_Morvel03::CDev_Morvel03(bool hasAdc) : hasAdc_(hasAdc) {
  InitDefaults();
  InitVectorTable();
}

CDev_Morvel03::~CDev_Morvel03() = default;

// ---- Settings, records and clock ----------------------------------------------------------

void CDev_Morvel03::InitDefaults() {
  SetSharedDefaults(kTouchDefaults);
  for (auto& e : extInt) e = common::DetectionInput{};
  frcUse = frcInterrupt = false;
  for (auto& t : timer) t = morvel::Timer16{};
  uart = morvel::UartSetting{};
  lviSetting = settingStruct{};
  // Has to follow the line above, which replaces the whole record.
  lviSetting.values[0] = 9;
}

bool CDev_Morvel03::PinHasFeature(int pin, int feature) {
  // P12..P14 have no pull-up and no open drain; every pin has debounce.
  if (feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN) {
    // The pin is recognised by an exact, case-sensitive match on its name at index 0, so renaming
    // one of these pins in the part data would give it both features.
    const std::string first = GetPinFunctionName(NameIndex(0), pin);
    if (first == "P14" || first == "P13" || first == "P12") return false;
  }
  return true;
}

// Records are looked up by name. A project without a "UART" line leaves uart as it was, and the
// result is true either way.
bool CDev_Morvel03::ReadRecords(const CDataReader* in) {
  morvel::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriod);
  common::ReadDetectionInputs(in, "EXTINT", extInt);
  morvel::ReadFrcRecord(in, frcUse, frcInterrupt);
  common::ReadI2cRecord(i2c, in);
  morvel::ReadTimerRecords(in, timer);
  // The first "UART" line counts.
  if (auto rest = in->FindFirst("UART"))
    ScanRecord(*rest, "%d %d %d %d %lf %d %d %d",
               {uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baudRate, uart.parity,
                uart.dataBits, uart.stopBits});
  // Runs after the scan, because the numbers have been taken from the file as they stood.
  common::MakeUartSafe(uart);
  morvel::ReadWdtRecord(in, Wdt());
  ReadSettingRecord(adcSetting, in, "ADC");
  ReadSettingRecord(touchSetting, in, "Touch");
  ReadSettingRecord(lviSetting, in, "LVI");
  // BODR is an 8-bit register.
  lviSetting.values[0] &= 0xFF;
  return true;
}

bool CDev_Morvel03::WriteRecords(CDataWriter* out) {
  morvel::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriod);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  morvel::WriteFrcRecord(out, frcUse, frcInterrupt);
  common::WriteI2cRecord(i2c, out);
  morvel::WriteTimerRecords(out, timer);
  common::WriteUartRecord(uart, out);
  morvel::WriteWdtRecord(out, Wdt());
  WriteSettingRecord(adcSetting, out, "ADC");
  WriteSettingRecord(touchSetting, out, "Touch");
  return WriteSettingRecord(lviSetting, out, "LVI");
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Morvel03::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  if (hasAdc_) morvel::BuildTouchAdcGroup(*this, grid, adcSetting);
  morvel::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriod);
  common::BuildExtIntGroup(*this, grid, extInt, "INT");
  morvel::BuildFrcGroup(*this, grid, frcUse, frcInterrupt);
  common::BuildI2cGroup(*this, grid, i2c);
  morvel::BuildLviGroup(*this, grid, lviSetting.values[0]);
  morvel::BuildTimerGroup(*this, grid, timer);
  // The receive pin is spelled both ways in the part's documents.
  if (FindPinByName("RXD1") >= 1 || FindPinByName("RxD") >= 1)
    morvel::AddUartItems(*this, AddCollapsedGroup(grid, "UART interface"), uart);
  morvel::BuildWdtGroup(*this, grid, Wdt(), "BIT OVF / 4");
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Morvel03::StoreEdit(const std::string& group, CGridProperty* prop) {
  // There is no early return, so an edit is offered to the handlers one after another. Those that
  // receive the group name match it themselves; the external-interrupt handler gets just the
  // property and the "INT" prefix.
  StoreSharedEdit(group, prop);
  if (EqualsNoCase(group, "Basic interval timer")) morvel::StoreBitEdit(bitUse, bitInterrupt, bitPeriod, prop);
  common::StoreExtIntEdit(extInt, prop, "INT");
  morvel::StoreFrcEdit(frcUse, frcInterrupt, group, prop);
  morvel::StoreTimerGroupEdit(timer, group, prop);
  if (StartsWithNoCase(group, "UART")) common::StoreUartChannelEdit(uart, prop);
  if (EqualsNoCase(group, "LVI")) morvel::StoreLviEdit(lviSetting.values[0], prop);
}

// Clamping comes before the searches, which work on these same fields in place.
void CDev_Morvel03::ComputeSettings() {
  for (auto& e : extInt) e.detection = ClampIndex(e.detection, 6, 0);
  for (auto& t : timer) t.function = ClampIndex(t.function, 3, 0);
  common::MakeUartSafe(uart);
  lviSetting.values[0] &= 0xFF;
  // The searches below need the fx returned here, so the shared step has to run before them.
  const double fx = ComputeShared();
  for (int n = 0; n < 2; ++n) BestFitTimer(n, fx);
  common::FitUartBaud(uart, fx);
}

void CDev_Morvel03::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (ShowSharedGroup(g, name)) return;
  // The UART branch finds the baud rate by position, as item 4. An item added before it would make
  // this text land on the wrong line.
  if (StartsWithNoCase(name, "Timer")) morvel::ShowTimerGroup(g, timer);
  else if (StartsWithNoCase(name, "UART")) SetItemText(g, 4, Fmt("%.6lf", uart.baudRate));
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Morvel03::BestFitTimer(int n, double fx) {
  // The array holds two timers, so another number is ignored instead of indexing past it.
  if (n < 0 || n > 1) return;
  morvel::FitTimer16(timer[n], fx);
}

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Morvel03::InitVectorTable() {
  // The order is the vector number, and empty entries keep the later ones in place: three after
  // INT_Ext1 put INT_TouchSync at 5, two more put INT_FreeRunCnt at 8 and INT_BIT at 16. Removing
  // a blank would shift the routines behind it away from the numbers used by the emitters.
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  for (int k = 2; k <= 4; ++k) AddVector("", "");
  AddVector("INT_TouchSync()", "TSYNC interrupt");
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_FreeRunCnt()", "Free count interrupt");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART_Rx()", "USART1 Rx interrupt");
  AddVector("INT_USART_Tx()", "USART1 Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_LVI()", "LVI interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
}

bool CDev_Morvel03::EmitInterruptRoutine(int vector) {
  const bool made = CDev_Parent::EmitInterruptRoutine(vector);
  // The clearing line is added when the base call reports that it made the routine, so it is not
  // attached to a routine that was not written.
  if (made && vector == 5) {
    const std::string header = GetInterruptRoutineHeader(5);
    AddSectionFunctionLine(hasAdc_ ? "\tif (TS_CON & 0x04) TS_CON &= 0x04;\t// clear ADC/Touch INT."
                                   : "\tif (TS_CON & 0x04) TS_CON &= 0x04;\t// clear Touch INT.",
                           SECTION_INTERRUPTS, FuncHeader(header));
  }
  return made;
}

bool CDev_Morvel03::GenerateCode() {
  EmitPortInit();
  morvel::EmitTouchPartClockInit(clockSource, clockDivider, GetSystemClock(), morvel::kTouchPartClock);
  if (hasAdc_)
    morvel::EmitTouchAdcInit(*this, adcSetting, morvel::SelectedChannelMask(*this, "AN", 16), {true, false});
  morvel::EmitBitInit(*this, bitUse, bitInterrupt, bitPeriod);
  EmitExINTInit();
  morvel::EmitFreeRunCntInit(*this, frcUse, frcInterrupt);
  // The enable bits follow the vector numbers, six to a register: vector 9 is bit 3 of IE1, 0x08,
  // and vector 14 below is bit 2 of IE2, 0x04. A moved vector needs its mask changed too.
  morvel::EmitI2cLines(*this, i2c, {"IE1", 0x08, 9});
  morvel::EmitLviInit(*this, lviSetting.values[0], {"IE2", 0x04, 14});
  for (int n = 0; n < 2; ++n) morvel::EmitTimer16Init(*this, n, timer[n]);
  EmitUARTInit();
  common::EmitWdtInit(*this, wdtUse, wdtReset, wdtClockDivided, wdtCount, {"IE2", 0x08, 15});
  return true;
}

void CDev_Morvel03::EmitPortInit() {
  morvel::EmitPortInitLines(*this, 3);
  const FuncHeader h("void port_init()");
  // A port pin with a second function selected leaves digital input mode; P07's first
  // alternative is still digital, so it needs the one after it.
  auto selectMask = [&](int port) {
    int mask = 0;
    for (int b = 0; b < 8; ++b) {
      const int pin = FindPinByName(Fmt("P%d%d", port, b));
      // A package may lack some pins of the port; their bits stay 0.
      if (pin < 1) continue;
      const pinStruct* p = GetPin(pin);
      const int needed = (port == 0 && b == 7) ? 1 : 0;
      // A name list without a slash has no alternative to select. For example, P03 on function 1
      // sets 0x08, while P07 on function 1 sets nothing and needs function 2 to set 0x80.
      if (p && std::strchr(p->functionNames, '/') && p->selectedFunction > needed) mask |= 1 << b;
    }
    return mask;
  };
  AddCodeLine("Set port function", h, nullptr);
  AddCodeLine("Enable digital input mode of P0 Ports", h, Fmt("PSR0 = 0x%02X;", selectMask(0)));
  AddCodeLine("Enable digital input mode of P2 Ports", h, Fmt("PSR2 = 0x%02X;", selectMask(2)));
  AddCodeLine(nullptr, h, nullptr);
  // The comment signs are part of the emitted text, so the generated source still compiles while
  // the value is left for its user to fill in.
  AddCodeLine("VIH, USART, I2C selection", h, "//PSR1 = 0x??;");
  AddCodeLine("PWM output port selection", h, "//PSRPWM = 0x??;");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Enable P03~01 dimming", h, "//DIMME = 0x??;");
  AddCodeLine("selection", h, "//DIMM1 = 0x??;");
  AddCodeLine("selection", h, "//DIMM2 = 0x??;");
  AddCodeLine("selection", h, "//DIMM3 = 0x??;");
}

void CDev_Morvel03::EmitExINTInit() {
  common::EmitExtIntInit(*this, extInt, "INT", [this](FuncHeader h, int mask) {
    // Bit n of the mask stands for INTn, which is also vector n, so a mask of 0x03 writes both
    // routines and one IE line. A mask of 0 writes neither.
    for (int n = 0; n < 2; ++n)
      if (mask & (1 << n)) EmitInterruptRoutine(n);
    if (mask) AddCodeLine("INT. 1~0", h, Fmt("IE |= 0x%02X;", mask));
  });
}

void CDev_Morvel03::EmitUARTInit() {
  static const IrqEnable kRx[] = {{"IE1", 0x10, 10}};
  static const IrqEnable kTx[] = {{"IE1", 0x20, 11}};
  static const morvel::UartEnableLine kEnables[] = {{"IE1", "enable UART interrupt"}};
  // The one UART is passed as a span of length one to the emitter for several channels, so each
  // table above holds a single entry. A missing pin selection gives a warning and does not stop
  // the output.
  morvel::EmitUartChannels(*this, std::span(&uart, 1), kRx, kTx, kEnables, [](CDev_Parent& dev) {
    // Either spelling of each pin counts; the warning names the one the documents use.
    if (dev.FindPinBySelectedFunction("RxD") < 1 && dev.FindPinBySelectedFunction("RXD1") < 1)
      AddWarning("UART : Select pin function as RxD", false);
    if (dev.FindPinBySelectedFunction("TxD") < 1 && dev.FindPinBySelectedFunction("TXD1") < 1)
      AddWarning("UART : Select pin function as TxD", false);
  });
}

