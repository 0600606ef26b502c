#include "devices/touch/Dravik04.h"

#include "devices/touch/DravikTouch.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kSdaNames[] = {"SDA"};
const char* const kSclNames[] = {"SCL"};

}  // namespace

CDev_Dravik04::CDev_Dravik04() {
  InitDefaults();
  InitVectorTable();
}

CDev_Dravik04::~CDev_Dravik04() = default;

// ---- Settings and records -----------------------------------------------------------------

void CDev_Dravik04::InitDefaults() {
  clockSource = 0;
  clockDivider = 1;
  stop1Reduce = false;
  bit = bitStruct{};
  i2c = i2cStruct{};
  timer = timerStruct{};
  for (auto& b : touch) b = 0;
  uart = uartStruct{};
  wdt = wdtStruct{};
  pciMask[0] = pciMask[1] = 0;
}

bool CDev_Dravik04::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    dravik::ReadBitRecord(in, bit);
    dravik::ReadI2cRecord(in, i2c);
    dravik::ReadTimerRecord(in, timer);
    dravik::ReadTouchRecord(in, touch);
    dravik::ReadUartRecord(in, uart, false);
    dravik::ReadWdtRecord(in, wdt);
    dravik::ReadPinChangeRecord(in, pciMask);
    return true;
  });
}

bool CDev_Dravik04::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    dravik::WriteBitRecord(out, bit);
    dravik::WriteI2cRecord(out, i2c);
    dravik::WriteTimerRecord(out, timer);
    dravik::WriteTouchRecord(out, touch);
    dravik::WriteUartRecord(out, uart);
    dravik::WriteWdtRecord(out, wdt);
    dravik::WritePinChangeRecord(out, pciMask);
    return true;
  });
}

bool CDev_Dravik04::ReadClock(const CDataReader* in) {
  if (!in) return false;
  dravik::ReadClockRecord(in, ClockRefs());
  return true;
}

bool CDev_Dravik04::WriteClock(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteClockRecord(out, ClockRefs());
  return true;
}

double CDev_Dravik04::GetSystemClock() { return dravik::RingClockHz(Clock().clock); }

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Dravik04::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddClockGroup(*this, grid, ClockRefs());
  return true;
}

void CDev_Dravik04::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  dravik::AddPinChangeItem(*this, pinGroup, pin, pciMask);
}

bool CDev_Dravik04::BuildPeripheralProperties(CPropertyGrid* grid) {
  dravik::AddBITGroup(*this, grid, bit);
  dravik::AddI2CGroup(*this, grid, i2c);
  dravik::AddTimerGroup(*this, grid, {&timer, 1});
  dravik::AddUARTGroup(*this, grid, uart, nullptr, true);
  dravik::AddWDTGroup(*this, grid, wdt);
  return true;
}

bool CDev_Dravik04::BuildTouchProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddTouchGroup(*this, grid, touch, dravik::kDravik04Touch);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Dravik04::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    dravik::StoreClockEdit(ClockRefs(), prop);
  } else if (!group.empty() && group[0] == '#') {
    dravik::StorePinGroupEdit(*this, group, prop, pciMask);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    dravik::StoreBITEdit(bit, prop);
  } else if (EqualsNoCase(group, "I2C interface")) {
    dravik::StoreI2CEdit(i2c, prop);
  } else if (EqualsNoCase(group, "Timer0")) {
    dravik::StoreTimerChannelEdit(timer, prop);
  } else if (StartsWithNoCase(group, "UART")) {
    dravik::StoreUARTEdit(uart, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    dravik::StoreWDTEdit(wdt, prop);
  } else {
    dravik::StoreTouchEdit(touch, dravik::kDravik04Touch, group, prop);
  }
  RefreshAll();
  return true;
}

bool CDev_Dravik04::UpdatePropertyValues(CPropertyGrid* grid) {
  const double fx = GetSystemClock();
  BestFitScl(fx);
  BestFitTimer(fx);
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
      dravik::ShowTouchGroup(g, touch, dravik::kDravik04Touch, fx);
    } else if (StartsWithNoCase(name, "Timer")) {
      dravik::ShowTimerGroup(g, {&timer, 1});
    } else if (StartsWithNoCase(name, "UART")) {
      dravik::ShowUART(g, uart);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      dravik::ShowWDTCount(g, wdt);
    }
  }
  return true;
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Dravik04::BestFitScl(double fx) { dravik::FitI2C(i2c, fx); }

void CDev_Dravik04::BestFitTimer(double fx) { dravik::FitTimerChannel(timer, fx); }

void CDev_Dravik04::BestFitBaud(double fx) { dravik::FitUART(uart, fx); }

bool CDev_Dravik04::TouchTimerCounts(double fx) {
  return dravik::TouchTimerCounts(touch, dravik::kDravik04Touch, fx);
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Dravik04::InitVectorTable() {
  vectors.clear();
  AddVector("INT_PCI0()", "Pin change interrupt (P0)");
  AddVector("INT_PCI1()", "Pin change interrupt (P1)");
  for (int i = 2; i <= 4; ++i) AddVector("", "");
  AddVector("INT_TouchSync()", "Touch Raw data Sync. interrupt");
  for (int i = 6; i <= 8; ++i) AddVector("", "");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART_Rx()", "USART Rx interrupt");
  AddVector("INT_USART_Tx()", "USART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
}

bool CDev_Dravik04::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitBITInit();
  EmitI2CInit();
  EmitTimer0Init();
  EmitUARTInit();
  EmitWDTInit();
  return true;
}

void CDev_Dravik04::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  dravik::EmitPortLines(*this, h, 3);
  AddCodeLine("Set port function", h, nullptr);
  int analog = 0;
  for (int n = 0; n < 8; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) >= 1) analog |= 1 << n;
  AddCodeLine("AN3 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog & 0x0F));
  AddCodeLine("Enable(0)/Disable(1)", h, "//PSR1 = 0x??;");
  AddCodeLine("AN7 ~ AN4", h, Fmt("PSR2 = 0x%02X;", analog & 0xF0));
  AddCodeLine("PWM0,1 output", h, "//PSRPWM = 0x??;");
  dravik::EmitPinChangeLines(*this, h, pciMask);
}

void CDev_Dravik04::EmitClockInit() { dravik::EmitStopClockInit(Clock()); }

void CDev_Dravik04::EmitBITInit() {
  if (bit.use) dravik::EmitBccrBitInit(*this, bit, IeOfVector(16));
}

void CDev_Dravik04::EmitI2CInit() {
  if (i2c.use) dravik::EmitI2CInitByPinNames(*this, i2c, kSdaNames, kSclNames, IeOfVector(9));
}

void CDev_Dravik04::EmitTimer0Init() {
  // No capture input check and no pin bit on this part: CR1 carries only the PWM polarity.
  if (timer.use) dravik::EmitTimerChannel(*this, 0, timer, false, false, IeOfVector(12));
}

void CDev_Dravik04::EmitUARTInit() {
  if (!uart.use) return;
  const dravik::UartPins pins{{}, {}, nullptr, nullptr, true, false};
  dravik::EmitUARTInitByPinNames(*this, uart, pins, IeOfVector(10), IeOfVector(11));
}

void CDev_Dravik04::EmitWDTInit() {
  if (wdt.use) dravik::EmitWDTInit(*this, wdt, IeOfVector(15));
}
