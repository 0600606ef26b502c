#include "devices/touch/Dravik03.h"

#include "devices/touch/DravikTouch.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kRxNames[] = {"RxD"};
const char* const kTxNames[] = {"TxD"};
const char* const kSdaNames[] = {"SDA"};
const char* const kSclNames[] = {"SCL"};

}  // namespace

CDev_Dravik03::CDev_Dravik03() {
  InitDefaults();
  InitVectorTable();
}

CDev_Dravik03::~CDev_Dravik03() = default;

// ---- Settings and records -----------------------------------------------------------------

void CDev_Dravik03::InitDefaults() {
  clockSource = 0;
  clockDivider = 1;
  stop1Reduce = false;
  bit = bitStruct{};
  for (auto& e : extInt) e = extIntStruct{};
  i2c = i2cStruct{};
  for (auto& t : timer) t = timerStruct{};
  for (auto& b : touch) b = 0;
  uart = uartStruct{};
  wdt = wdtStruct{};
}

void CDev_Dravik03::SetClock(const dravik::StopClock& c) {
  clockSource = c.clock.source;
  clockDivider = c.clock.divider;
  stop1Reduce = c.stop1Reduce;
}

bool CDev_Dravik03::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    ReadBIT(in);
    ReadEXTINT(in);
    ReadI2C(in);
    ReadTMR(in);
    ReadTouch(in);
    ReadUART(in);
    return ReadWDT(in);
  });
}

bool CDev_Dravik03::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteBIT(out);
    WriteEXTINT(out);
    WriteI2C(out);
    WriteTMR(out);
    WriteTouch(out);
    WriteUART(out);
    return WriteWDT(out);
  });
}

bool CDev_Dravik03::ReadClock(const CDataReader* in) {
  if (!in) return false;
  dravik::StopClock c = Clock();
  dravik::ReadStopClock(in, c);
  SetClock(c);
  return true;
}

bool CDev_Dravik03::WriteClock(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteStopClock(out, Clock());
  return true;
}

bool CDev_Dravik03::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d", {bit.use, bit.interrupt, bit.period});
    dravik::MakeSafe(bit);
  }
  return true;
}

bool CDev_Dravik03::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BIT %d %d %d\n", bit.use, bit.interrupt, bit.period);
  return true;
}

bool CDev_Dravik03::ReadEXTINT(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    extIntStruct& e = extInt[n];
    ScanRecord(rest, "%d %d %d %d", {n, e.use, e.interrupt, e.detection});
    dravik::MakeSafe(e);
  });
  return true;
}

bool CDev_Dravik03::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 2; ++n)
    out->Printf("EXTINT%d %d %d %d\n", n, extInt[n].use, extInt[n].interrupt, extInt[n].detection);
  return true;
}

bool CDev_Dravik03::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %lf %lf",
               {i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1, i2c.highDuty, i2c.sclFreq});
    dravik::MakeSafe(i2c);
  });
  return true;
}

bool CDev_Dravik03::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  out->Printf("I2C %d %d %d %d %d %lf %lf\n", i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1,
              i2c.highDuty, i2c.sclFreq);
  return true;
}

bool CDev_Dravik03::ReadTouch(const CDataReader* in) {
  if (!in) return false;
  dravik::ReadTouchRecord(in, touch);
  return true;
}

bool CDev_Dravik03::WriteTouch(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteTouchRecord(out, touch);
  return true;
}

bool CDev_Dravik03::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    timerStruct& t = timer[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.spareFlag, t.function, t.period, t.tdr, t.highFirst, t.duty});
    dravik::MakeSafe(t);
  });
  return true;
}

bool CDev_Dravik03::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 2; ++n) {
    const timerStruct& t = timer[n];
    out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.spareFlag, t.function, t.period, t.tdr,
                t.highFirst, t.duty);
  }
  return true;
}

bool CDev_Dravik03::ReadUART(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("UART")) {
    ScanRecord(*rest, "%d %d %d %d %lf %d %d %d",
               {uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud, uart.parity, uart.dataBits,
                uart.stopBits});
    dravik::MakeSafe(uart);
  }
  return true;
}

bool CDev_Dravik03::WriteUART(CDataWriter* out) {
  if (!out) return false;
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud,
              uart.parity, uart.dataBits, uart.stopBits);
  return true;
}

bool CDev_Dravik03::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {wdt.use, wdt.reset, wdt.count});
    dravik::MakeSafe(wdt);
  }
  return true;
}

bool CDev_Dravik03::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("WDT %d %d %d\n", wdt.use, wdt.reset, wdt.count);
  return true;
}

double CDev_Dravik03::GetSystemClock() { return dravik::RingClockHz(Clock().clock); }

bool CDev_Dravik03::PinHasFeature(int pin, int feature) {
  if (feature != PIN_PULLUP) return true;
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  // P12..P14 have no pull-up.
  return name != "P12" && name != "P13" && name != "P14";
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Dravik03::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddStopClockGroup(*this, grid, Clock());
  return true;
}

bool CDev_Dravik03::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildBITProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildI2CProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  return true;
}

bool CDev_Dravik03::BuildBITProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddBITItems(*this, AddCollapsedGroup(grid, "Basic interval timer"), bit);
  return true;
}

bool CDev_Dravik03::BuildExtInterruptProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddExtIntGroup(*this, grid, extInt);
  return true;
}

bool CDev_Dravik03::BuildI2CProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddI2CItems(*this, AddCollapsedGroup(grid, "I2C interface"), i2c);
  return true;
}

bool CDev_Dravik03::BuildTouchProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddTouchGroup(*this, grid, touch, dravik::kDravik03Touch);
  return true;
}

bool CDev_Dravik03::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 2; ++n) dravik::AddTimerChannelItems(*this, AddCollapsedSubGroup(g, Fmt("Timer%d", n)), timer[n]);
  return true;
}

bool CDev_Dravik03::BuildUARTProperties(CPropertyGrid* grid) {
  if (!grid || FindPinByName("RXD") < 1) return false;
  dravik::AddUARTItems(*this, AddCollapsedGroup(grid, "UART interface"), uart, true);
  return true;
}

bool CDev_Dravik03::BuildWDTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddWDTItems(*this, AddCollapsedGroup(grid, "Watch-dog timer"), wdt);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Dravik03::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    dravik::StopClock c = Clock();
    dravik::StoreStopClockEdit(c, prop);
    SetClock(c);
  } else if (!group.empty() && group[0] == '#') {
    StoreIoPortProperty(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    dravik::StoreBITEdit(bit, prop);
  } else if (dravik::StoreExtIntEdit(extInt, group, prop)) {
    // stored
  } else if (EqualsNoCase(group, "I2C interface")) {
    dravik::StoreI2CEdit(i2c, prop);
  } else if (StartsWithNoCase(group, "Timer") && ChannelDigit(group, 5, 2) >= 0) {
    dravik::StoreTimerChannelEdit(timer[ChannelDigit(group, 5, 2)], prop);
  } else if (StartsWithNoCase(group, "UART")) {
    dravik::StoreUARTEdit(uart, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    dravik::StoreWDTEdit(wdt, prop);
  } else {
    dravik::StoreTouchEdit(touch, dravik::kDravik03Touch, group, prop);
  }
  RefreshAll();
  return true;
}

bool CDev_Dravik03::UpdatePropertyValues(CPropertyGrid* grid) {
  const double fx = GetSystemClock();
  BestFitScl(fx);
  for (int n = 0; n < 2; ++n) BestFitTimer(n, fx);
  BestFitBaud(fx);
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      dravik::ShowRingClock(g, Clock().clock);
    } else if (EqualsNoCase(name, "I/O ports")) {
      RefreshIoPortProperties(grid);
    } else if (EqualsNoCase(name, "I2C interface")) {
      dravik::ShowI2C(g, i2c);
    } else if (EqualsNoCase(name, "Touch sensor")) {
      dravik::ShowTouchGroup(g, touch, dravik::kDravik03Touch, fx);
    } else if (StartsWithNoCase(name, "Timer")) {
      for (int k = 0; k < g->GetSubItemsCount(); ++k) {
        CGridProperty* s = g->GetSubItem(k);
        const int n = ChannelDigit(s->GetName(), 5, 2);
        if (s->IsGroup() && n >= 0) dravik::ShowTimerChannel(s, timer[n]);
      }
    } else if (StartsWithNoCase(name, "UART")) {
      dravik::ShowUART(g, uart);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      SetItemText(g, 2, Fmt("0x%02X", wdt.count));
    }
  }
  return true;
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Dravik03::BestFitScl(double fx) { dravik::FitI2C(i2c, fx); }

void CDev_Dravik03::BestFitTimer(int n, double fx) {
  if (n >= 0 && n < 2) dravik::FitTimerChannel(timer[n], fx);
}

void CDev_Dravik03::BestFitBaud(double fx) { dravik::FitUART(uart, fx); }

bool CDev_Dravik03::TouchTimerCounts(double fx) {
  return dravik::TouchTimerCounts(touch, dravik::kDravik03Touch, fx);
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Dravik03::InitVectorTable() {
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  for (int i = 2; i <= 4; ++i) AddVector("", "");
  AddVector("INT_TouchSync()", "Touch Raw data Sync. interrupt");
  for (int i = 6; i <= 8; ++i) AddVector("", "");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART_Rx()", "USART Rx interrupt");
  AddVector("INT_USART_Tx()", "USART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("", "");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
}

bool CDev_Dravik03::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitBITInit();
  EmitExINTInit();
  EmitI2CInit();
  EmitTimerInit(0);
  EmitTimerInit(1);
  EmitUARTInit();
  EmitWDTInit();
  return true;
}

int CDev_Dravik03::GetPwmPinSelection() {
  struct Output {
    const char* function;
    const char* pins[5];
    int shift;
  };
  static const Output kOutputs[] = {
      {"PWM1", {"P15", "P21", "P23", "P25", "P27"}, 3},
      {"PWM0", {"P06", "P20", "P22", "P24", "P26"}, 0},
  };
  int v = 0;
  for (const Output& o : kOutputs) {
    int found = 0;
    for (int j = 0; j < 5; ++j) {
      if (!EqualsNoCase(GetSelectedFunctionName(FindPinByName(o.pins[j])), o.function)) continue;
      // A later pin overrides an earlier one, and the clash is reported.
      v = (v & ~(7 << o.shift)) | (j << o.shift);
      if (++found > 1) AddWarning(Fmt("Multiple port selection error : %s", o.function), false);
    }
  }
  return v;
}

void CDev_Dravik03::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  dravik::EmitPortLines(*this, h, 3);
  AddCodeLine("P0x : Enable(0)/Disable(1)", h, "//PSR0 = 0x??;");
  AddCodeLine("P2x : Enable(0)/Disable(1)", h, "//PSR1 = 0x??;");
  AddCodeLine("VIH, UART, I2C port selection", h, "//PSR2 = 0x??;");
  AddCodeLine("PWM0,1 output", h, Fmt("PSR3 = 0x%02X;", GetPwmPinSelection()));
}

void CDev_Dravik03::EmitClockInit() { dravik::EmitStopClockInit(Clock()); }

void CDev_Dravik03::EmitBITInit() {
  if (bit.use) dravik::EmitBccrBitInit(*this, bit, IeOfVector(16));
}

void CDev_Dravik03::EmitExINTInit() {
  if (extInt[0].use || extInt[1].use) dravik::EmitTwoExtIntInit(*this, extInt);
}

void CDev_Dravik03::EmitI2CInit() {
  if (i2c.use) dravik::EmitI2CInitByPinNames(*this, i2c, kSdaNames, kSclNames, IeOfVector(9));
}

void CDev_Dravik03::EmitTimerInit(int n) {
  if (n < 0 || n > 1 || !timer[n].use) return;
  // The timer drives its pin only as PWM, through the pin chosen for "PWM<n>".
  const bool portOutput = timer[n].function == 2 && FindPinBySelectedFunction(Fmt("PWM%d", n)) >= 1;
  const bool warnCapture = !(extInt[n].use && extInt[n].interrupt);
  dravik::EmitTimerChannel(*this, n, timer[n], portOutput, warnCapture, IeOfVector(12 + n));
}

void CDev_Dravik03::EmitUARTInit() {
  if (!uart.use) return;
  const dravik::UartPins pins{kRxNames, kTxNames, "UART : Select pin function as RxD",
                              "UART : Select pin function as TxD", true, false};
  dravik::EmitUARTInitByPinNames(*this, uart, pins, IeOfVector(10), IeOfVector(11));
}

void CDev_Dravik03::EmitWDTInit() {
  if (wdt.use) dravik::EmitWDTInit(*this, wdt, IeOfVector(15));
}
