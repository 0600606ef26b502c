#include "devices/folvin2/Folvin08.h"

#include <cmath>

#include "devices/common/BuzzerPairSearch.h"
#include "devices/common/ClockRecords.h"
#include "devices/common/FadpcmPartBlocks.h"
#include "devices/common/FadpcmPartExtInts.h"
#include "devices/common/FadpcmPartOptions.h"
#include "devices/common/FadpcmPartSerial.h"
#include "devices/common/FadpcmPartTimers.h"
#include "devices/common/FadpcmPartVectors.h"
#include "devices/common/LcdPwmFadpcmBlocks.h"
#include "devices/common/RcPllClock.h"
#include "devices/common/Searches.h"
#include "devices/common/UsiBlocks.h"
#include "devices/common/SpiControl.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {

using namespace common::fadpcm_part;

const IrqEnable kI2cIrqs[] = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}};
constexpr SpiVariant kSpi{.fifoSpi2 = true, .pinItems = false};
const common::fadpcm_part::AdcBlock::Variant kAdc{kAdcTrigger, {"IE3", 0x10, 22}, false};

}  // namespace

CDev_Folvin08::CDev_Folvin08() {
  InitDefaults();
  InitVectorTable();
}

CDev_Folvin08::~CDev_Folvin08() = default;

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Folvin08::InitDefaults() {
  clockSource = 0;
  intRcIndex = 1;
  pllIndex = 0;
  extClockHz = 8000000.0;
  adc = {};
  bit = {};
  bod = {};
  buzzer = {};
  dac = {};
  for (auto& e : extInt) e = common::DetectionInput{};
  fadpcm = {};
  for (auto& c : i2c) c = common::I2cChannel{};
  lcd = {};
  pwm = {};
  spOverflow = {};
  for (auto& s : spi) s = SpiChannel{};
  common::ResetFadpcmPartTimers(timer);
  for (auto& u : uart) u = common::UartChannel{};
  wdt = {};
  watchTimer = {};
}

bool CDev_Folvin08::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    adc.Read(in, kAdc);
    bit.Read(in);
    bod.Read(in);
    buzzer.Read(in);
    dac.Read(in);
    ReadExtInts(in, extInt);
    fadpcm.Read(in);
    ReadI2c(in, i2c);
    lcd.Read(in);
    pwm.Read(in);
    spOverflow.Read(in);
    ReadSpi(in, spi, kSpi);
    common::ReadFadpcmPartTimers(in, timer);
    ReadUart(in, uart);
    wdt.Read(in);
    watchTimer.Read(in);
    return true;
  });
}

bool CDev_Folvin08::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    adc.Write(out);
    bit.Write(out);
    bod.Write(out);
    buzzer.Write(out);
    dac.Write(out);
    WriteExtInts(out, extInt);
    fadpcm.Write(out);
    WriteI2c(out, i2c);
    lcd.Write(out);
    pwm.Write(out);
    spOverflow.Write(out);
    WriteSpi(out, spi);
    common::WriteFadpcmPartTimers(out, timer);
    WriteUart(out, uart);
    wdt.Write(out);
    watchTimer.Write(out);
    return true;
  });
}

bool CDev_Folvin08::ReadClock(const CDataReader* in) {
  if (!in) return false;
  common::ReadClockRecord4(in, clockSource, intRcIndex, pllIndex, extClockHz);
  common::ClampRcPllClock(clockSource, intRcIndex, pllIndex, extClockHz);
  return true;
}

bool CDev_Folvin08::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, intRcIndex, pllIndex, extClockHz);
}

bool CDev_Folvin08::ReadPorts(const CDataReader* in) {
  if (!CDev_Parent::ReadPorts(in)) return false;
  // A flag the pin does not offer would land in another register's bits (P1DB takes the whole
  // port's debounce mask while only P10..P15 debounce).
  for (int p = 1; p <= pinCount; ++p) {
    pinStruct* pin = GetPin(p);
    if (!pin) continue;
    if (!PinHasFeature(p, PIN_PULLUP)) pin->pullUp = 0;
    if (!PinHasFeature(p, PIN_OPEN_DRAIN)) pin->openDrain = 0;
    if (!PinHasFeature(p, PIN_DEBOUNCE)) pin->debounce = 0;
  }
  return true;
}

double CDev_Folvin08::GetSystemClock() {
  return common::RcPllSystemClock(clockSource, intRcIndex, pllIndex, extClockHz);
}

bool CDev_Folvin08::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN) return true;
  if (feature != PIN_DEBOUNCE) return false;
  static const char* const kDebounce[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P01", "P00", "P15",
                                          "P14", "P13", "P12", "P11", "P10", "P45", "P44", "P43", "P62",
                                          "P61", "P90"};
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  for (const char* n : kDebounce)
    if (name == n) return true;
  return false;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Folvin08::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcPllClockGroup(*this, grid, clockSource, intRcIndex, pllIndex, extClockHz);
  return true;
}

bool CDev_Folvin08::BuildPeripheralProperties(CPropertyGrid* grid) {
  adc.Build(*this, grid, kAdc);
  bit.Build(*this, grid);
  bod.Build(*this, grid);
  buzzer.Build(*this, grid);
  dac.Build(*this, grid);
  BuildExtInts(*this, grid, extInt, ExtIntName);
  fadpcm.Build(*this, grid);
  BuildI2c(*this, grid, i2c);
  lcd.Build(*this, grid);
  pwm.Build(*this, grid);
  spOverflow.Build(*this, grid);
  BuildSpi(*this, grid, spi, kSpi);
  common::BuildFadpcmPartTimerGroup(*this, grid, timer);
  BuildUart(*this, grid, uart);
  wdt.Build(*this, grid);
  watchTimer.Build(*this, grid);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

bool CDev_Folvin08::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double v = 0;

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clockSource = index;
    else if (is("Int. Freq. (MHz)")) intRcIndex = index;
    else if (is("PLL Freq. (MHz)")) pllIndex = index;
    else if (is("Ext. Freq. (MHz)") && ParseLeadingDouble(text, v))
      extClockHz = ClampReal(v, static_cast<double>(0.4f), 12.0) * 1000000;
  } else if (!group.empty() && group[0] == '#') {
    StoreIoPortProperty(prop);
  } else if (EqualsNoCase(group, "A/D convertor")) {
    adc.Store(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    bit.Store(prop);
  } else if (EqualsNoCase(group, "BOD control")) {
    bod.Store(prop);
  } else if (EqualsNoCase(group, "Buzzer")) {
    buzzer.Store(prop);
  } else if (EqualsNoCase(group, "DAC")) {
    dac.Store(prop);
  } else if (StoreExtIntEdit(extInt, prop, ExtIntName)) {
    // stored by the block
  } else if (EqualsNoCase(group, "FADPCM")) {
    fadpcm.Store(prop);
  } else if (EqualsNoCase(group, "LCD driver")) {
    lcd.Store(prop);
  } else if (EqualsNoCase(group, "PWMout")) {
    pwm.Store(prop);
  } else if (EqualsNoCase(group, "SP overflow")) {
    spOverflow.Store(prop);
  } else if (StoreSerialEdit(prop, i2c, spi, uart, kSpi) || common::StoreFadpcmPartTimerEdit(*this, timer, prop)) {
    // stored by the block
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.Store(*this, prop);
  } else if (EqualsNoCase(group, "Watch timer")) {
    watchTimer.Store(prop);
  }
  RefreshAll();
  return true;
}

void CDev_Folvin08::ComputeSettings() {
  const double fx = GetSystemClock();
  bit.Fit(fx);
  buzzer.Fit(fx);
  for (auto& c : i2c) FitScl(c, fx);
  lcd.Compute(fx, watchTimer.clock);
  for (int n = 0; n < 2; ++n) FitUsiSpiSpeed(spi[n], fx);
  common::FitFadpcmPartTimers(timer, fx, common::CandidateOrder::ProductFirst);
  for (int n = 0; n < 5; ++n) FitBaud(uart[n], n, fx);
}

bool CDev_Folvin08::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      if (clockSource >= 0 && clockSource <= 2) {
        ShowItem(g, 1, clockSource == 0);
        ShowItem(g, 2, clockSource == 2);
        ShowItem(g, 3, clockSource == 1);
      }
      SetItemText(g, 3, Fmt("%.6lf", extClockHz / 1000000));
    } else if (EqualsNoCase(name, "I/O ports")) {
      RefreshIoPortProperties(grid);
    } else if (StartsWithNoCase(name, "Basic")) {
      bit.Show(g);
    } else if (EqualsNoCase(name, "Buzzer")) {
      buzzer.Show(g);
    } else if (EqualsNoCase(name, "I2C interface")) {
      ShowI2c(g, i2c);
    } else if (StartsWithNoCase(name, "LCD")) {
      lcd.Show(g);
    } else if (EqualsNoCase(name, "PWMout")) {
      pwm.Show(g);
    } else if (EqualsNoCase(name, "SP overflow")) {
      spOverflow.Show(g);
    } else if (StartsWithNoCase(name, "SPI")) {
      ShowSpi(g, spi, kSpi);
    } else if (StartsWithNoCase(name, "Timer")) {
      common::ShowFadpcmPartTimerGroup(g, timer);
    } else if (StartsWithNoCase(name, "UART")) {
      ShowUart(g, uart);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      wdt.Show(g);
    } else if (EqualsNoCase(name, "Watch timer")) {
      watchTimer.Show(g);
    }
  }
  return true;
}

// ---- Searches ---------------------------------------------------------------------------

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Folvin08::InitVectorTable() {
  vectors.clear();
  common::AddFadpcmPartVectors(*this, "INT_ExtA()", "External interrupt A");
}

bool CDev_Folvin08::EmitInterruptRoutine(int vector) {
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  if (vector == 21) {
    // A single source: the flag is cleared without testing it.
    AddSectionFunctionLine("\tEIFLAG3 &= ~0x01;\t// clear Ext. INTA", SECTION_INTERRUPTS,
                           FuncHeader(GetInterruptRoutineHeader(vector)));
    return true;
  }
  common::EmitFlagClears(*this, vector, common::FadpcmPartVectorFlags(vector));
  return true;
}

bool CDev_Folvin08::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  adc.Emit(*this, kAdc);
  bit.Emit(*this, {"IE3", 0x10, 22}, true);
  bod.Emit();
  buzzer.Emit();
  dac.Emit(*this);
  EmitExtInts(*this, extInt);
  fadpcm.Emit(*this);
  common::EmitI2CInit(*this, i2c, kI2cIrqs);
  lcd.Emit();
  pwm.Emit(*this);
  spOverflow.Emit(*this);
  EmitFifoSpiInit(*this, spi);
  EmitTimers();
  EmitFadpcmUartInit(*this, uart);
  wdt.Emit(*this);
  watchTimer.Emit(*this);
  return true;
}

void CDev_Folvin08::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  PortMasks m[10];
  for (int i = 0; i < 10; ++i) m[i] = PortMasksOf(*this, i);
  for (int i = 0; i < 10; ++i) {
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", i, m[i].direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", i, m[i].pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", i, m[i].openDrain));
    if (i == 0) AddCodeLine("P0 debounce", h, Fmt("P0DB = 0x%02X;", m[0].debounce));
    if (i == 1) AddCodeLine("bit7~6(debounce clock), bit5~0=P1[5..0]", h, Fmt("P1DB = 0x%02X;", m[1].debounce));
    if (i == 4)
      AddCodeLine("P4, P6 debounce", h,
                  Fmt("P46DB = 0x%02X;", ((m[4].debounce >> 3) & 0x07) | (((m[6].debounce >> 1) & 0x03) << 3)));
    if (i == 9) AddCodeLine("P90 debounce", h, Fmt("P9DB = 0x%02X;", m[9].debounce));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", i, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
  EmitPortFunctionSelect();
}

void CDev_Folvin08::EmitPortFunctionSelect() {
  const FuncHeader h("void port_init()");
  struct Select {
    const char* statement;
    const char* comment;
    std::vector<const char*> names;
    std::vector<int> values;  // empty: by position
  };
  // Second pins of a function carry its name in parentheses; the three upper LCD segments
  // of port 2 are listed under both of their spellings.
  static const Select kSelects[] = {
      {"P0FSR = 0x%02X;", "P0 selection", {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"}, {}},
      {"P1FSRH = 0x%02X;", "P1 selection High", {"Xout", "Xin", "SEG50", "SEG49"}, {0x04, 0x04, 0x02, 0x01}},
      {"P1FSRL = 0x%02X;",
       "P1 selection Low",
       {"T6o", "PWM6o", "SEG48", "T5o", "PWM5o", "SEG47", "T4o", "PWM4o", "SEG46", "T3o", "PWM3o", "EXTSP2",
        "SEG45"},
       {0x40, 0x40, 0x80, 0x10, 0x10, 0x20, 0x04, 0x04, 0x08, 0x01, 0x01, 0x02, 0x03}},
      {"P2FSRH = 0x%02X;",
       "P2 selection High",
       {"COM7", "SE44", "SEG44", "COM6", "SE43", "SEG43", "COM5", "SE42", "SEG42", "COM4", "SEG41", "PWMOUT"},
       {0x10, 0x10, 0x10, 0x08, 0x08, 0x08, 0x04, 0x04, 0x04, 0x01, 0x01, 0x02}},
      {"P2FSRL = 0x%02X;",
       "P2 selection Low",
       {"SEG40", "(T3o)", "(PWM3o)", "(EXTSP2)", "SEG39", "SEG38", "SCK3", "SEG37", "MoSi3"},
       {0x20, 0x40, 0x40, 0x60, 0x10, 0x04, 0x08, 0x01, 0x02}},
      {"//P2FSRL |= 0x80;", "3V I/F input for SPI3", {}, {}},
      {"P3FSRH = 0x%02X;",
       "P3 selection High",
       {"SEG36", "MiSo3", "SEG35", "SEG34", "SCK2", "SEG33", "MoSi2"},
       {0x20, 0x40, 0x10, 0x04, 0x08, 0x01, 0x02}},
      {"//P3FSRH |= 0x80;", "3V I/F input for SPI2", {}, {}},
      {"P3FSRL = 0x%02X;",
       "P3 selection Low",
       {"SEG32", "MiSo2", "SEG31", "RxD0", "SCL0", "MiSo0", "SEG30", "TxD0", "SDA0", "MoSi0", "SEG29", "SCK0"},
       {0x40, 0x80, 0x10, 0x20, 0x20, 0x20, 0x04, 0x08, 0x08, 0x08, 0x01, 0x02}},
      {"P4FSRH = 0x%02X;",
       "P4 selection High",
       {"SEG28", "SEG27", "BUZo", "SEG26", "T2o", "PWM2o", "SEG25", "T1o", "PWM1o"},
       {0x40, 0x10, 0x20, 0x04, 0x08, 0x08, 0x01, 0x02, 0x02}},
      {"P4FSRL = 0x%02X;",
       "P4 selection Low",
       {"SEG24", "T0o", "PWM0o", "SEG23", "SEG22", "SEG21"},
       {0x08, 0x10, 0x10, 0x04, 0x02, 0x01}},
      {"P5FSRH = 0x%02X;",
       "P5 selection High",
       {"SEG20", "RxD1", "SCL1", "MiSo1", "SEG19", "TxD1", "SDA1", "MoSi1", "SEG18", "SCK1", "SEG17"},
       {0x20, 0x40, 0x40, 0x40, 0x08, 0x10, 0x10, 0x10, 0x02, 0x04, 0x01}},
      {"P5FSRL = 0x%02X;",
       "P5 selection Low",
       {"SEG16", "TxD3", "SEG15", "SEG14", "TxD4", "SEG13"},
       {0x10, 0x20, 0x08, 0x02, 0x04, 0x01}},
      {"P6FSRH = 0x%02X;", "P6 selection High", {"AN11", "AN10", "TxD2"}, {0x04, 0x01, 0x02}},
      {"P6FSRL = 0x%02X;",
       "P6 selection Low",
       {"AN9", "DAC", "AN8", "T7o", "T8o", "PWM8AA", "SEG0", "PWM8AB"},
       {0x40, 0x80, 0x10, 0x20, 0x08, 0x08, 0x01, 0x02}},
      {"P7FSRH = 0x%02X;", "P7 selection High", {"COM0", "COM1", "COM2", "COM3"}, {0x08, 0x04, 0x02, 0x01}},
      {"P7FSRL = 0x%02X;",
       "P7 selection Low",
       {"VLC0", "PWM8CB", "SEG4", "VLC1", "PWM8CA", "SEG3", "VLC2", "PWM8BB", "SEG2", "VLC3", "PWM8BA", "SEG1"},
       {0x40, 0x80, 0xC0, 0x10, 0x20, 0x30, 0x04, 0x08, 0x0C, 0x01, 0x02, 0x03}},
      {"P8FSR = 0x%02X;", "P8 selection", {"SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6", "SEG5"}, {}},
      {"P9FSR = 0x%02X;", "P9 selection", {"VREG", "SXOUT", "SXIN", "AN12"}, {0x02, 0x02, 0x02, 0x01}},
  };
  AddCodeLine("Set port functions", h, nullptr);
  const SelectedFunctions selected(*this);
  for (const Select& s : kSelects) {
    if (s.names.empty()) {
      AddCodeLine(s.comment, h, s.statement);
      continue;
    }
    const int value = s.values.empty() ? selected.Mask(s.names) : selected.Mask(s.names, s.values);
    AddCodeLine(s.comment, h, Fmt(s.statement, value));
  }
}

void CDev_Folvin08::EmitClockInit() { common::EmitRcPllClockInit(*this, clockSource, intRcIndex, pllIndex); }

// Timer n captures on external interrupt n + 10.
void CDev_Folvin08::EmitTimers() {
  bool captures[9];
  for (int n = 0; n < 9; ++n) captures[n] = extInt[n + 10].use && extInt[n + 10].interrupt;
  common::EmitFadpcmPartTimers(*this, timer, captures);
}

