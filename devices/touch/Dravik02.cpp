#include "devices/touch/Dravik02.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The I2C and UART lines count under their own names and under those of the alternative pins
// that PSR selects; the UART warnings name "RX" and "TX", the group looks for "RxD".
const char* const kRxNames[] = {"RX", "RxD", "(RxD)"};
const char* const kTxNames[] = {"TX", "TxD", "(TxD)"};
const char* const kSdaNames[] = {"SDA", "(SDA)"};
const char* const kSclNames[] = {"SCL", "(SCL)"};

bool Selected(const CDev_Parent& dev, const char* name) { return dev.FindPinBySelectedFunction(name) >= 1; }

}  // namespace

CDev_Dravik02::CDev_Dravik02() {
  InitDefaults();
  InitVectorTable();
}

CDev_Dravik02::~CDev_Dravik02() = default;

// ---- Settings and records -----------------------------------------------------------------

void CDev_Dravik02::InitDefaults() {
  clockSource = 0;
  clockDivider = 1;
  bit = bitStruct{};
  for (auto& e : extInt) e = extIntStruct{};
  i2c = i2cStruct{};
  timer = timerStruct{};
  uart = uartStruct{};
  wdt = wdtStruct{};
}

bool CDev_Dravik02::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    dravik::ReadBitRecord(in, bit);
    dravik::ReadExtIntRecords(in, extInt);
    dravik::ReadI2cRecord(in, i2c);
    dravik::ReadTimerRecords(in, {&timer, 1});
    dravik::ReadUartRecord(in, uart, true);
    dravik::ReadWdtRecord(in, wdt);
    return true;
  });
}

bool CDev_Dravik02::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    dravik::WriteBitRecord(out, bit);
    dravik::WriteExtIntRecords(out, extInt);
    dravik::WriteI2cRecord(out, i2c);
    dravik::WriteTimerRecords(out, {&timer, 1});
    dravik::WriteUartRecord(out, uart);
    dravik::WriteWdtRecord(out, wdt);
    return true;
  });
}

bool CDev_Dravik02::ReadClock(const CDataReader* in) {
  if (!in) return false;
  dravik::ReadClockRecord(in, ClockRefs());
  return true;
}

bool CDev_Dravik02::WriteClock(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteClockRecord(out, ClockRefs());
  return true;
}

double CDev_Dravik02::GetSystemClock() { return dravik::RingClockHz(Clock()); }

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Dravik02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddClockGroup(*this, grid, ClockRefs());
  return true;
}

bool CDev_Dravik02::BuildPeripheralProperties(CPropertyGrid* grid) {
  dravik::AddBITGroup(*this, grid, bit);
  dravik::AddExtIntGroup(*this, grid, extInt);
  dravik::AddI2CGroup(*this, grid, i2c);
  dravik::AddTimerGroup(*this, grid, {&timer, 1});
  dravik::AddUARTGroup(*this, grid, uart, "RxD", false);
  dravik::AddWDTGroup(*this, grid, wdt);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Dravik02::OnPropertyChanged(CGridProperty* prop) {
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
  } else if (dravik::StoreTimerGroupEdit({&timer, 1}, group, prop)) {
    // stored
  } else if (StartsWithNoCase(group, "UART")) {
    dravik::StoreUARTEdit(uart, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    dravik::StoreWDTEdit(wdt, prop);
  }
  RefreshAll();
  return true;
}

bool CDev_Dravik02::UpdatePropertyValues(CPropertyGrid* grid) {
  const double fx = GetSystemClock();
  BestFitScl(fx);
  BestFitTimer(0, fx);
  BestFitBaud(fx);
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      dravik::ShowRingClock(g, Clock());
    } else if (EqualsNoCase(name, "I/O ports")) {
      RefreshIoPortProperties(grid);
    } else if (EqualsNoCase(name, "I2C interface")) {
      dravik::ShowI2C(g, i2c);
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

void CDev_Dravik02::BestFitScl(double fx) { dravik::FitI2C(i2c, fx); }

void CDev_Dravik02::BestFitTimer(int n, double fx) {
  if (n == 0) dravik::FitTimerChannel(timer, fx);
}

void CDev_Dravik02::BestFitBaud(double fx) { dravik::FitUART(uart, fx); }

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Dravik02::InitVectorTable() {
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_TouchSignal()", "Touch Signal interrupt");
  AddVector("INT_TouchProx()", "Touch Proximity interrupt");
  AddVector("INT_TouchSync()", "Touch Raw data Sync. interrupt");
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART_Rx()", "USART Rx interrupt");
  AddVector("INT_USART_Tx()", "USART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  for (int i = 13; i <= 20; ++i) AddVector("", "");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
}

bool CDev_Dravik02::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitBITInit();
  EmitExINTInit();
  EmitI2CInit();
  EmitTimerInit();
  EmitUARTInit();
  EmitWDTInit();
  return true;
}

void CDev_Dravik02::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  dravik::EmitPortLines(*this, h, 2);
  AddCodeLine("Set port function", h, nullptr);
  int psr = 0;
  if (Selected(*this, "(TxD)") && Selected(*this, "(RxD)")) psr |= 0x02;
  if (Selected(*this, "(SCL)") && Selected(*this, "(SDA)")) psr |= 0x01;
  AddCodeLine("USART, I2C port selection", h, Fmt("PSR = 0x%02X;", psr));
}

void CDev_Dravik02::EmitClockInit() { dravik::EmitRingClockInit(Clock(), 0x9c, 0x03); }

void CDev_Dravik02::EmitBITInit() {
  if (bit.use) dravik::EmitBccrBitInit(*this, bit, IeOfVector(22));
}

void CDev_Dravik02::EmitExINTInit() {
  if (extInt[0].use || extInt[1].use) dravik::EmitTwoExtIntInit(*this, extInt);
}

void CDev_Dravik02::EmitI2CInit() {
  if (i2c.use) dravik::EmitI2CInitByPinNames(*this, i2c, kSdaNames, kSclNames, IeOfVector(9));
}

void CDev_Dravik02::EmitTimerInit() {
  if (!timer.use) return;
  const bool portOutput = FindPinBySelectedFunction("T0") >= 1;
  const bool warnCapture = !(extInt[0].use && extInt[0].interrupt);
  dravik::EmitTimerChannel(*this, 0, timer, portOutput, warnCapture, IeOfVector(12));
}

void CDev_Dravik02::EmitUARTInit() {
  if (FindPinByName("RxD") < 1 || !uart.use) return;
  const dravik::UartPins pins{kRxNames, kTxNames, "UART : Select pin function as RX",
                              "UART : Select pin function as TX"};
  dravik::EmitUARTInitByPinNames(*this, uart, pins, IeOfVector(10), IeOfVector(11));
}

void CDev_Dravik02::EmitWDTInit() {
  if (wdt.use) dravik::EmitWDTInit(*this, wdt, IeOfVector(21));
}
