#include "devices/tavel1/Tavel07.h"

#include "devices/common/ClockRecords.h"
#include "devices/common/RcPllClock.h"
#include "devices/tavel1/Tavel1Blocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"

namespace {

// Interrupt vectors of the part.
constexpr int kVecExt10 = 1, kVecExt12 = 2, kVecKey = 5, kVecUartRx = 9, kVecUartTx = 10, kVecSio = 11,
              kVecTimer0 = 13, kVecWt = 20, kVecWdt = 21, kVecBit = 22;

const char* const kPllFreq[] = {"16.384", "12.288", "9.8304", "8.192", "6.144",  "4.9152", "4.096",
                                "3.072",  "2.4576", "2.048",  "1.536", "1.2288", "1.024"};
const double kPllHz[] = {16384000, 12288000, 9830400, 8192000, 6144000, 4915200, 4096000,
                         3072000,  2457600,  2048000, 1536000, 1228800, 1024000};
// The generated comment prints the PLL frequency from single-precision constants.
const double kPllMHz[] = {double{16.384f}, double{12.288f}, double{9.8304f}, double{8.192f}, double{6.144f},
                          double{4.9152f}, double{4.096f},  double{3.072f},  double{2.4576f}, double{2.048f},
                          double{1.536f},  double{1.2288f}, double{1.024f}};
const int kPllcr[] = {0x00, 0x08, 0x10, 0x18, 0x0A, 0x12, 0x1A, 0x0C, 0x14, 0x1C, 0x0E, 0x16, 0x1E};
const common::PllSteps kPll{kPllFreq, kPllHz, kPllMHz, kPllcr};
constexpr double kMinExtMHz = static_cast<double>(0.4f);

const tavel1::LcdResistorChoice kLcdResistor{"Select bias 2R", {}, nullptr, 7};

const int kTimer0Prescaler[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer1Prescaler[] = {1, 2, 4, 8, 64, 256, 512, 1024};
const int kTimer2Prescaler[] = {4, 16, 64, 256, 1024, 4096};
const int kTimer3Prescaler[] = {1, 2, 32, 128, 256, 512, 1024, 2048};
const common::QuadTimerTables kTimerTables{kTimer0Prescaler, kTimer1Prescaler, kTimer2Prescaler, kTimer3Prescaler};

// Smallest periods the change handler and the value update put in place of non-positive ones.
constexpr double kTypedMinimum = static_cast<double>(1e-8f);
constexpr double kShownMinimum = static_cast<double>(0.0001f);

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

void CDev_Tavel07::InitDefaults() {
  clockSource = 0;
  internalClockIndex = 1;
  pllClockIndex = 0;
  externalClockHz = 8000000.0;
  Blocks().Reset(13);
  for (auto& t : timers) t = common::QuadTimerSettings{};
}

bool CDev_Tavel07::LoadProject() {
  return LoadWith([&](const CDataReader* in) {
    ReadTMR(in);
    return Blocks().Read(in, kLcdResistor);
  });
}

bool CDev_Tavel07::SaveProject() {
  return SaveWith([&](CDataWriter* out) {
    Blocks().WriteBeforeTimers(out);
    WriteTMR(out);
    return Blocks().WriteAfterTimers(out);
  });
}

bool CDev_Tavel07::ReadClock(const CDataReader* in) {
  if (!common::ReadClockRecord4(in, clockSource, internalClockIndex, pllClockIndex, externalClockHz)) return false;
  common::ClampRcPllClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz, kPll, kMinExtMHz * 1000000);
  return true;
}

bool CDev_Tavel07::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
}

bool CDev_Tavel07::ReadTMR(const CDataReader* in) { return common::ReadQuadTimers(in, timers); }

bool CDev_Tavel07::WriteTMR(CDataWriter* out) { return common::WriteQuadTimers(out, timers); }

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Tavel07::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcPllClockGroup(*this, grid, clockSource, internalClockIndex, pllClockIndex, externalClockHz, kPll);
  return true;
}

bool CDev_Tavel07::BuildPeripheralProperties(CPropertyGrid* grid) {
  Blocks().BuildBeforeTimers(*this, grid, kLcdResistor);
  BuildTimerProperties(grid);
  Blocks().BuildAfterTimers(*this, grid);
  return true;
}

bool CDev_Tavel07::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildQuadTimerGroup(*this, grid, timers);
  return true;
}

// ---- Edits and refresh -----------------------------------------------------------------------

bool CDev_Tavel07::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& parent = prop->GetParent()->GetName();
  if (EqualsNoCase(parent, "System clock"))
    common::StoreRcPllClockItem(*this, prop, clockSource, internalClockIndex, pllClockIndex, externalClockHz,
                                kMinExtMHz);
  StoreIoPortProperty(prop);
  Blocks().Store(*this, prop, kLcdResistor);
  if (StartsWithNoCase(parent, "Timer")) common::StoreQuadTimerItem(*this, timers, prop, kTypedMinimum);
  RefreshAll();
  return true;
}

double CDev_Tavel07::GetSystemClock() {
  return common::RcPllSystemClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz, kPll);
}

void CDev_Tavel07::Compute() {
  double fx = GetSystemClock();
  bit.BestFit(fx);
  buz.BestFit(fx);
  LcdFrameFrequency(fx);
  sio.BestFit(fx);
  common::FitQuadTimers(timers, fx, kTimerTables, kShownMinimum);
  uart.BestFit(fx);
}

bool CDev_Tavel07::UpdatePropertyValues(CPropertyGrid* grid) {
  Compute();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) common::ShowRcPllClockGroup(g, clockSource, externalClockHz);
    if (EqualsNoCase(name, "I/O ports")) RefreshIoPortProperties(grid);
    Blocks().Show(g);
    if (StartsWithNoCase(name, "Timer")) common::ShowQuadTimers(g, timers);
  }
  return true;
}

// ---- Searches ----------------------------------------------------------------------------------

void CDev_Tavel07::LcdFrameFrequency(double fx) { lcd.Fit(fx, wt.wtClockSource); }

void CDev_Tavel07::BestFitTimer0(double fx) { common::FitQuadTimer0(timers[0], fx, kTimerTables); }
void CDev_Tavel07::BestFitTimer1(double fx) { common::FitQuadTimer1(timers[1], fx, kTimerTables); }
void CDev_Tavel07::BestFitTimer2(double fx) { common::FitQuadTimer2(timers[2], timers[1], fx, kTimerTables); }
void CDev_Tavel07::BestFitTimer3(double fx) { common::FitQuadTimer3(timers[3], fx, kTimerTables); }

// ---- Code generation ------------------------------------------------------------------------------

bool CDev_Tavel07::PinHasFeature(int pin, int feature) {
  if (feature != PIN_DEBOUNCE) return true;
  std::string first = GetPinFunctionName(NameIndex(0), pin);
  for (const char* n : {"P00", "P01", "P10", "P11", "P12", "P13", "P14", "P15", "P16", "P17"})
    if (first == n) return true;
  return false;
}

void CDev_Tavel07::InitVectorTable() {
  vectors.clear();
  const char* const table[23][2] = {
      {"", ""},
      {"INT_Ext10()", "External interrupt 10"},
      {"INT_Ext12()", "External interrupt 12"},
      {"", ""},
      {"", ""},
      {"INT_KEY()", "KEY interrupt"},
      {"", ""},
      {"", ""},
      {"", ""},
      {"INT_UART_Rx()", "UART Rx interrupt"},
      {"INT_UART_Tx()", "UART Tx interrupt"},
      {"INT_SIO()", "SIO interrupt"},
      {"", ""},
      {"INT_Timer0()", "Timer0 interrupt"},
      {"INT_Timer1()", "Timer1 interrupt"},
      {"INT_Timer2()", "Timer2 interrupt"},
      {"INT_Timer3()", "Timer3 interrupt"},
      {"", ""},
      {"", ""},
      {"", ""},
      {"INT_WT()", "Watch timer interrupt"},
      {"INT_WDT()", "Watch-dog timer interrupt"},
      {"INT_BIT()", "BIT interrupt"},
  };
  for (const auto& v : table) AddVector(v[0], v[1]);
}

bool CDev_Tavel07::GenerateCode() {
  EmitPortInit();
  common::EmitRcPllClockInit(*this, clockSource, internalClockIndex, pllClockIndex, kPll);
  bit.Emit(*this, kVecBit);
  bod.Emit();
  buz.Emit();
  common::EmitExtInt10And12(*this, ext, kVecExt10, kVecExt12);
  ext.EmitKey(*this, kVecKey);
  lcd.Emit(kLcdResistor);
  sio.Emit(*this, kVecSio);
  common::EmitQuadTimers(*this, timers, ext, kVecTimer0);
  uart.Emit(*this, kVecUartRx, kVecUartTx);
  wdt.Emit(*this, kVecWdt);
  wt.Emit(*this, kVecWt);
  return true;
}

void CDev_Tavel07::EmitPortInit() {
  tavel1::EmitSevenPortLines(*this, clockSource, "bit7~6(debounce clock), bit1~0=P01~00 debounce", 0x03);
  const FuncHeader h("void port_init()");
  struct Select {
    const char* statement;
    const char* comment;
    std::vector<const char*> names;
    std::vector<int> values;
  };
  const Select selects[] = {
      {"P0FSR", "P0 selection", {"REM", "BUZo", "T2o", ""}, {0x04, 0x02, 0x01, -1}},
      {"P2FSR",
       "P2 selection",
       {"COM7", "SEG5", "COM6", "SEG4", "COM5", "SEG3", "COM4", "SEG2", "COM3", "SEG1", "COM2", "SEG0", "COM1", "COM0",
        ""},
       {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x01, -1}},
      {"P3FSR",
       "P3 selection",
       {"SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6", ""},
       {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, -1}},
      {"P4FSR",
       "P4 selection",
       {"SEG21", "SEG20", "SEG19", "SEG18", "SEG17", "SEG16", "SEG15", "SEG14", ""},
       {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, -1}},
      {"P5FSRH",
       "P5 selection High",
       {"So", "SEG29", "SCK", "SEG28", "TXD", "SEG27", "T0o", "SEG26", ""},
       {0x20, 0x40, 0x08, 0x10, 0x18, 0x04, 0x01, 0x02, -1}},
      {"P5FSRL", "P5 selection Low", {"SEG25", "SEG24", "SEG23", "SEG22", ""}, {0x08, 0x04, 0x02, 0x01, -1}},
      {"P6FSR", "P6 selection", {"SXout", "SXin", "Xin", "Xout", ""}, {0x08, 0x04, 0x02, 0x01, -1}},
  };
  for (const Select& s : selects)
    AddCodeLine(s.comment, h, Fmt("%s = 0x%02X;", s.statement, PinFunctionMask(s.names, s.values)));
}


