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
    ReadBIT(in);
    ReadEXTINT(in);
    ReadI2C(in);
    ReadTMR(in);
    ReadUART(in);
    return ReadWDT(in);
  });
}

bool CDev_Dravik02::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteBIT(out);
    WriteEXTINT(out);
    WriteI2C(out);
    WriteTMR(out);
    WriteUART(out);
    return WriteWDT(out);
  });
}

bool CDev_Dravik02::ReadClock(const CDataReader* in) {
  if (!in) return false;
  dravik::RingClock c = Clock();
  dravik::ReadRingClock(in, c);
  clockSource = c.source;
  clockDivider = c.divider;
  return true;
}

bool CDev_Dravik02::WriteClock(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteRingClock(out, Clock());
  return true;
}

bool CDev_Dravik02::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d", {bit.use, bit.interrupt, bit.period});
    dravik::MakeSafe(bit);
  }
  return true;
}

bool CDev_Dravik02::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BIT %d %d %d\n", bit.use, bit.interrupt, bit.period);
  return true;
}

bool CDev_Dravik02::ReadEXTINT(const CDataReader* in) {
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

bool CDev_Dravik02::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 2; ++n)
    out->Printf("EXTINT%d %d %d %d\n", n, extInt[n].use, extInt[n].interrupt, extInt[n].detection);
  return true;
}

bool CDev_Dravik02::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %lf %lf",
               {i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1, i2c.highDuty, i2c.sclFreq});
    dravik::MakeSafe(i2c);
  });
  return true;
}

bool CDev_Dravik02::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  out->Printf("I2C %d %d %d %d %d %lf %lf\n", i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1,
              i2c.highDuty, i2c.sclFreq);
  return true;
}

bool CDev_Dravik02::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n != 0) return;
    timerStruct& t = timer;
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.spareFlag, t.function, t.period, t.tdr, t.highFirst, t.duty});
    dravik::MakeSafe(t);
  });
  return true;
}

bool CDev_Dravik02::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  const timerStruct& t = timer;
  out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", 0, t.use, t.interrupt, t.spareFlag, t.function, t.period, t.tdr,
              t.highFirst, t.duty);
  return true;
}

bool CDev_Dravik02::ReadUART(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %lf %d %d %d",
               {uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud, uart.parity, uart.dataBits,
                uart.stopBits});
    dravik::MakeSafe(uart);
  });
  return true;
}

bool CDev_Dravik02::WriteUART(CDataWriter* out) {
  if (!out) return false;
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud,
              uart.parity, uart.dataBits, uart.stopBits);
  return true;
}

bool CDev_Dravik02::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {wdt.use, wdt.reset, wdt.count});
    dravik::MakeSafe(wdt);
  }
  return true;
}

bool CDev_Dravik02::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("WDT %d %d %d\n", wdt.use, wdt.reset, wdt.count);
  return true;
}

double CDev_Dravik02::GetSystemClock() { return dravik::RingClockHz(Clock()); }

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Dravik02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddRingClockGroup(*this, grid, Clock());
  return true;
}

bool CDev_Dravik02::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildBITProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildI2CProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  return true;
}

bool CDev_Dravik02::BuildBITProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddBITItems(*this, AddCollapsedGroup(grid, "Basic interval timer"), bit);
  return true;
}

bool CDev_Dravik02::BuildExtInterruptProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddExtIntGroup(*this, grid, extInt);
  return true;
}

bool CDev_Dravik02::BuildI2CProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddI2CItems(*this, AddCollapsedGroup(grid, "I2C interface"), i2c);
  return true;
}

bool CDev_Dravik02::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  dravik::AddTimerChannelItems(*this, AddCollapsedSubGroup(g, "Timer0"), timer);
  return true;
}

bool CDev_Dravik02::BuildUARTProperties(CPropertyGrid* grid) {
  if (!grid || FindPinByName("RxD") < 1) return false;
  dravik::AddUARTItems(*this, AddCollapsedGroup(grid, "UART interface"), uart);
  return true;
}

bool CDev_Dravik02::BuildWDTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddWDTItems(*this, AddCollapsedGroup(grid, "Watch-dog timer"), wdt);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Dravik02::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    dravik::RingClock c = Clock();
    dravik::StoreRingClockEdit(c, prop);
    clockSource = c.source;
    clockDivider = c.divider;
  } else if (!group.empty() && group[0] == '#') {
    StoreIoPortProperty(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    dravik::StoreBITEdit(bit, prop);
  } else if (dravik::StoreExtIntEdit(extInt, group, prop)) {
    // stored
  } else if (EqualsNoCase(group, "I2C interface")) {
    dravik::StoreI2CEdit(i2c, prop);
  } else if (StartsWithNoCase(group, "Timer") && ChannelDigit(group, 5, 1) == 0) {
    dravik::StoreTimerChannelEdit(timer, prop);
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
      for (int k = 0; k < g->GetSubItemsCount(); ++k) {
        CGridProperty* s = g->GetSubItem(k);
        if (s->IsGroup() && ChannelDigit(s->GetName(), 5, 1) == 0) dravik::ShowTimerChannel(s, timer);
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
