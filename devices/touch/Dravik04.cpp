#include "devices/touch/Dravik04.h"

#include "devices/touch/DravikTouch.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kSdaNames[] = {"SDA"};
const char* const kSclNames[] = {"SCL"};

// The port (0 or 1) and bit of a pin that can raise a pin-change interrupt, or port -1.
struct PciBit {
  int port = -1;
  int bit = 0;
};
PciBit PciBitOf(const CDev_Parent& dev, int pin) {
  const int code = dev.GetPortBit(pin);
  if (code < 0 || (code >> 4) > 1 || (code & 0x0F) > 7) return {};
  return {code >> 4, code & 0x07};
}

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

void CDev_Dravik04::SetClock(const dravik::StopClock& c) {
  clockSource = c.clock.source;
  clockDivider = c.clock.divider;
  stop1Reduce = c.stop1Reduce;
}

bool CDev_Dravik04::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    ReadBIT(in);
    ReadI2C(in);
    ReadTMR(in);
    ReadTouch(in);
    ReadUART(in);
    ReadWDT(in);
    return ReadPCI(in);
  });
}

bool CDev_Dravik04::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteBIT(out);
    WriteI2C(out);
    WriteTMR(out);
    WriteTouch(out);
    WriteUART(out);
    WriteWDT(out);
    return WritePCI(out);
  });
}

bool CDev_Dravik04::ReadClock(const CDataReader* in) {
  if (!in) return false;
  dravik::StopClock c = Clock();
  dravik::ReadStopClock(in, c);
  SetClock(c);
  return true;
}

bool CDev_Dravik04::WriteClock(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteStopClock(out, Clock());
  return true;
}

bool CDev_Dravik04::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d", {bit.use, bit.interrupt, bit.period});
    dravik::MakeSafe(bit);
  }
  return true;
}

bool CDev_Dravik04::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BIT %d %d %d\n", bit.use, bit.interrupt, bit.period);
  return true;
}

bool CDev_Dravik04::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %lf %lf",
               {i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1, i2c.highDuty, i2c.sclFreq});
    dravik::MakeSafe(i2c);
  });
  return true;
}

bool CDev_Dravik04::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  out->Printf("I2C %d %d %d %d %d %lf %lf\n", i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1,
              i2c.highDuty, i2c.sclFreq);
  return true;
}

bool CDev_Dravik04::ReadTouch(const CDataReader* in) {
  if (!in) return false;
  dravik::ReadTouchRecord(in, touch);
  return true;
}

bool CDev_Dravik04::WriteTouch(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteTouchRecord(out, touch);
  return true;
}

bool CDev_Dravik04::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("TMR")) {
    timerStruct& t = timer;
    ScanRecord(*rest, "%d %d %d %d %lf %d %d %lf",
               {t.use, t.interrupt, t.spareFlag, t.function, t.period, t.tdr, t.highFirst, t.duty});
    dravik::MakeSafe(t);
  }
  return true;
}

bool CDev_Dravik04::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  const timerStruct& t = timer;
  out->Printf("TMR %d %d %d %d %lf %d %d %lf\n", t.use, t.interrupt, t.spareFlag, t.function, t.period, t.tdr,
              t.highFirst, t.duty);
  return true;
}

bool CDev_Dravik04::ReadUART(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("UART")) {
    ScanRecord(*rest, "%d %d %d %d %lf %d %d %d",
               {uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud, uart.parity, uart.dataBits,
                uart.stopBits});
    dravik::MakeSafe(uart);
  }
  return true;
}

bool CDev_Dravik04::WriteUART(CDataWriter* out) {
  if (!out) return false;
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud,
              uart.parity, uart.dataBits, uart.stopBits);
  return true;
}

bool CDev_Dravik04::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {wdt.use, wdt.reset, wdt.count});
    dravik::MakeSafe(wdt);
  }
  return true;
}

bool CDev_Dravik04::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("WDT %d %d %d\n", wdt.use, wdt.reset, wdt.count);
  return true;
}

bool CDev_Dravik04::ReadPCI(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d %d", {pciMask[0], pciMask[1]});
    // One bit per pin of an eight-bit port.
    pciMask[0] &= 0xFF;
    pciMask[1] &= 0xFF;
  }
  return true;
}

bool CDev_Dravik04::WritePCI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d %d\n", pciMask[0], pciMask[1]);
  return true;
}

double CDev_Dravik04::GetSystemClock() { return dravik::RingClockHz(Clock().clock); }

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Dravik04::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddStopClockGroup(*this, grid, Clock());
  return true;
}

void CDev_Dravik04::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  const PciBit b = PciBitOf(*this, pin);
  if (b.port < 0) return;
  AddEnableProperty("Pin change INT.", pinGroup, (pciMask[b.port] >> b.bit) & 1);
}

bool CDev_Dravik04::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildBITProperties(grid);
  BuildI2CProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  return true;
}

bool CDev_Dravik04::BuildBITProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddBITItems(*this, AddCollapsedGroup(grid, "Basic interval timer"), bit);
  return true;
}

bool CDev_Dravik04::BuildI2CProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddI2CItems(*this, AddCollapsedGroup(grid, "I2C interface"), i2c);
  return true;
}

bool CDev_Dravik04::BuildTouchProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddTouchGroup(*this, grid, touch, dravik::kDravik04Touch);
  return true;
}

bool CDev_Dravik04::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  dravik::AddTimerChannelItems(*this, AddCollapsedSubGroup(g, "Timer0"), timer);
  return true;
}

bool CDev_Dravik04::BuildUARTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddUARTItems(*this, AddCollapsedGroup(grid, "UART interface"), uart, true);
  return true;
}

bool CDev_Dravik04::BuildWDTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddWDTItems(*this, AddCollapsedGroup(grid, "Watch-dog timer"), wdt);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Dravik04::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    dravik::StopClock c = Clock();
    dravik::StoreStopClockEdit(c, prop);
    SetClock(c);
  } else if (!group.empty() && group[0] == '#') {
    if (IsNamed(prop, "Pin change INT.")) {
      int pin = 0;
      ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
      const PciBit b = pin >= 1 && pin <= pinCount ? PciBitOf(*this, pin) : PciBit{};
      if (b.port >= 0) {
        if (IsSecondChoice(prop)) pciMask[b.port] |= 1 << b.bit;
        else pciMask[b.port] &= ~(1 << b.bit);
      }
    } else {
      StoreIoPortProperty(prop);
    }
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
  for (int x = 0; x < 2; ++x) {
    if (!pciMask[x]) continue;
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine(Fmt("Set pin change interrupt %d", x), h, nullptr);
    AddCodeLine(Fmt("enable PCI%d port", x), h, Fmt("PCI%d = 0x%02X;", x, pciMask[x] & 0xFF));
    dravik::EmitEnable(*this, h, IeOfVector(x), Fmt("enable PCI interrupt %d", x));
  }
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
