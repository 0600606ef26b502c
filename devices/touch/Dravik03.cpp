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

bool CDev_Dravik03::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    dravik::ReadBitRecord(in, bit);
    dravik::ReadExtIntRecords(in, extInt);
    dravik::ReadI2cRecord(in, i2c);
    dravik::ReadTimerRecords(in, timer);
    dravik::ReadTouchRecord(in, touch);
    dravik::ReadUartRecord(in, uart, false);
    dravik::ReadWdtRecord(in, wdt);
    return true;
  });
}

bool CDev_Dravik03::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    dravik::WriteBitRecord(out, bit);
    dravik::WriteExtIntRecords(out, extInt);
    dravik::WriteI2cRecord(out, i2c);
    dravik::WriteTimerRecords(out, timer);
    dravik::WriteTouchRecord(out, touch);
    dravik::WriteUartRecord(out, uart);
    dravik::WriteWdtRecord(out, wdt);
    return true;
  });
}

bool CDev_Dravik03::ReadClock(const CDataReader* in) {
  if (!in) return false;
  dravik::ReadClockRecord(in, ClockRefs());
  return true;
}

bool CDev_Dravik03::WriteClock(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteClockRecord(out, ClockRefs());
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
  dravik::AddClockGroup(*this, grid, ClockRefs());
  return true;
}

bool CDev_Dravik03::BuildPeripheralProperties(CPropertyGrid* grid) {
  dravik::AddBITGroup(*this, grid, bit);
  dravik::AddExtIntGroup(*this, grid, extInt);
  dravik::AddI2CGroup(*this, grid, i2c);
  dravik::AddTimerGroup(*this, grid, timer);
  dravik::AddUARTGroup(*this, grid, uart, "RXD", true);
  dravik::AddWDTGroup(*this, grid, wdt);
  return true;
}

bool CDev_Dravik03::BuildTouchProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddTouchGroup(*this, grid, touch, dravik::kDravik03Touch);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Dravik03::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    dravik::StoreClockEdit(ClockRefs(), prop);
  } else if (!group.empty() && group[0] == '#') {
    StoreIoPortProperty(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    dravik::StoreBITEdit(bit, prop);
  } else if (dravik::StoreExtIntEdit(extInt, group, prop)) {
    // stored
  } else if (EqualsNoCase(group, "I2C interface")) {
    dravik::StoreI2CEdit(i2c, prop);
  } else if (dravik::StoreTimerGroupEdit(timer, group, prop)) {
    // stored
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
      dravik::ShowTimerGroup(g, timer);
    } else if (StartsWithNoCase(name, "UART")) {
      dravik::ShowUART(g, uart);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      dravik::ShowWDTCount(g, wdt);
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
