/*
 * Holds the Tavel12 side of a device configurator: it reads and writes the LCD record, builds and
 * stores property-grid items, searches timer settings and emits C initialisation code. An edit
 * reaches StoreEdit, which changes the settings. ComputeSettings then refits whatever depends on
 * the system clock, ShowGroup writes the results back into the grid, and the Emit methods turn the
 * same fields into register values. ShowTimerGroup divides by the period, so it relies on
 * ComputeSettings having raised periods of 0 or below first. The timers and extInts arrays are
 * shared by all these stages.
 */
#include "devices/tavel2/Tavel12.h"

#include "devices/tavel2/LcdPortSelects.h"

#include <cmath>

#include "devices/blocks/timer/CarrierTimer1.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "devices/blocks/timer/TimerChannelItems.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// Must stay in the same order as kRcMHz: StoreEdit keeps only the chosen position in clkMode, so
// position 1 has to mean 1.0 MHz in both tables.
const char* const kIntFreq[] = {"0.5", "1.0", "2.0", "4.0"};
const double kRcMHz[] = {0.5, 1.0, 2.0, 4.0};
const char* const kDutyBias[] = {"1/8, 1/4, 60k", "1/6, 1/4, 60k", "1/5, 1/3, 60k", "1/4, 1/3, 60k",
                                 "1/3, 1/3, 60k", "1/3, 1/2, 60k", "1/3, 1/2, 120k", "1/2, 1/2, 60k",
                                 "1/2, 1/2, 120k", "Static"};
// Runs parallel to kDutyBias and gives the duty denominator for the LCD frame rate: entry 3, "1/4,
// 1/3, 60k", has 4, and "Static" has 1. A new list entry needs a divisor here and a wider clamp in
// ReadLCD and EmitLCDInit, which both allow ten.
const int kDutyDivisor[] = {8, 6, 5, 4, 3, 3, 3, 2, 2, 1};
const char* const kInputExt[] = {"Clock", "External"};
const char* const kInputMatch[] = {"Clock", "Timer1 match"};

// The 16-bit timers' prescalers by clock-select code.
const int kWidePrescalers[] = {2048, 512, 64, 8, 4, 2, 1};

// A period of 0 or below at refresh stands for 1e-4 ms, the single-precision constant that
// stored projects carry.
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

bool StartsNoCase(const std::string& text, const char* prefix) { return StartsWithNoCase(text, prefix); }

}  // namespace

namespace {
// Interrupts 8/10/12/13 get their polarity only when their interrupt is enabled.
const common::ExtIntPolarityWord kExtIntWords[] = {
    {0x3500, {"EIPOL0 = 0x%02X;", nullptr}, {"set polarity : Ext.INT.13, 12, 10, 8", nullptr}, true},
    {0x00FF, {"EIPOL1L = 0x%02X;", "EIPOL1H = 0x%02X;"}, {"set polarity : Ext.INT.3~0", "set polarity : Ext.INT.7~4"}}};
// The first value of each row is a mask of interrupt numbers: 0x0400 is bit 10, so interrupt 10.
// Interrupts 0 to 7 share one enable bit, hence the single row with 0x00FF.
const common::ExtIntEnable kExtIntEnables[] = {{0x0100, {"IE", 0x01, 0}, "Enable Ext.INT.8"},
                                               {0x0400, {"IE", 0x02, 1}, "Enable Ext.INT.10"},
                                               {0x1000, {"IE", 0x04, 2}, "Enable Ext.INT.12"},
                                               {0x2000, {"IE", 0x08, 3}, "Enable Ext.INT.13"},
                                               {0x00FF, {"IE", 0x20, 5}, "Enable Ext.INT.0~7"}};
const common::ExtIntInitWiring kExtIntInit{kExtIntWords, kExtIntEnables};

// What the shared base class needs to know about this part. Designated initialisers must follow
// the declaration order of FourTimerLcdDescription, so a new entry cannot simply go at the end.
const FourTimerLcdDescription kPart = {
    .extIntVectors = {{"INT_Ext8()", "External interrupt 8"},
                      {"INT_Ext10()", "External interrupt 10"},
                      {"INT_Ext12()", "External interrupt 12"},
                      {"INT_Ext13()", "External interrupt 13"}},
    .sioNeedsSck = true,
    .timerMadeSafe =
        [](int n, common::TimerChannel& t) {
          // Timer1 offers only Timer and PWM; any other stored function is a plain timer.
          if (t.function < 0 || t.function > 2 || (n == 1 && t.function == 1)) t.function = 0;
          // Timer0 and Timer1 are 8 bits wide, so a stored 0x1234 becomes 0x34 there, while Timer2
          // and Timer3 keep it whole.
          t.tdr &= n < 2 ? 0xFF : 0xFFFF;
          t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
        },
    .rcMHz = kRcMHz,
    .rcResetIndex = 1,
    .rcOptions = kIntFreq,
    .rcHelp = "One of: 0.5MHz, 1MHz, 2MHz, 4MHz",
    .rcShownFallback = 3,
    .extIntInit = &kExtIntInit,
};
}  // namespace

// For a Tavel11 object this constructor runs first, and the calls below resolve to this class's
// versions. Tavel11's own constructor then repeats the sequence and selects variant 0.
CDev_Tavel12::CDev_Tavel12() : CDev_FourTimerLcdPart(kPart) {
  InitDefaults();
  InitVectorTable();
  SetPartVariant(1);
}

CDev_Tavel12::~CDev_Tavel12() = default;

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Tavel12::InitDefaults() {
  clkFlag = false;
  clkMode = 1;
  clkFreq = 4000000.0;

  ResetSharedSettings();
  lcdBias = lcdContrast = 0;
}

// A missing LCD record is not an error: the settings keep their present values and the result is
// still true. Only a null reader gives false.
bool CDev_Tavel12::ReadLCD(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d", {lcdDisplay, lcdBias2R, lcdDutyBias, lcdClockIndex, lcdBias, lcdContrast});
    // The values come from a project file and later serve as table indexes and register fields, so
    // they are brought into range at once: ten duty entries, four clocks, three bias settings.
    lcdDutyBias = ClampIndex(lcdDutyBias, 10, 0);
    lcdClockIndex = ClampIndex(lcdClockIndex, 4, 0);
    lcdBias = ClampIndex(lcdBias, 3, 0);
    // Contrast is masked rather than clamped, so a stored 18 becomes 2, not 15.
    lcdContrast &= 0x0F;
  }
  return true;
}

bool CDev_Tavel12::WriteLCD(CDataWriter* out) {
  if (!out) return false;
  // The field order is the file format and has to match the scan list in ReadLCD.
  out->Printf("LCD %d %d %d %d %d %d\n", lcdDisplay, lcdBias2R, lcdDutyBias, lcdClockIndex, lcdBias, lcdContrast);
  return true;
}

// Answers from the pin's name, not its number. Pull-up is granted to every pin before the name
// matters.
bool CDev_Tavel12::PinHasFeature(int pin, int feature) {
  std::string name = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP:
      return true;
    case PIN_OPEN_DRAIN:
      // The second character is the port digit, so P0 to P6 and P9 qualify. Ports 7 and 8 are
      // refused, in step with the 0x180 mask in EmitPortInit.
      if (name.size() < 2 || name[0] != 'P') return false;
      return (name[1] >= '0' && name[1] <= '6') || name[1] == '9';
    case PIN_DEBOUNCE:
      // These are the same twelve pins that the P0DB and P1DB lines in EmitPortInit cover; change
      // both together.
      for (const char* n : {"P01", "P00", "P17", "P16", "P15", "P14", "P13", "P12", "P11", "P10", "P30", "P93"})
        if (name == n) return true;
      return false;
    default:
      return false;
  }
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Tavel12::BuildLCDProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  AddOnOffProperty("Display", g, lcdDisplay);
  AddLcdBiasItems(g, false);
  AddYesNoProperty("Select bias 2R", g, lcdBias2R);
  AddLcdDutyItems(g, "Duty Bias R", kDutyBias, "Select one of duty & bias set from the list", true);
  return true;
}

// Timer1 has two choices, so the stored function code is not the list position: PWM is code 2 but
// option 1.
void CDev_Tavel12::BuildTimer1Properties(CGridProperty* g) { AddTimer1Items(g, timers[1].function == 0 ? 0 : 1, false); }

// The option array arrives as a bare pointer and exactly two entries are read from it, so callers
// must pass at least two.
void CDev_Tavel12::AddSixteenBitTimerItems(CGridProperty* g, int n, const char* const* inputOptions,
                                           const char* inputHelp) {
  timers[n].sixteenBit = true;
  common::BuildWideChannelItems(*this, g, n, timers[n], std::span<const char* const>(inputOptions, 2), inputHelp);
}

bool CDev_Tavel12::BuildTimer2Properties(CGridProperty* g) {
  AddSixteenBitTimerItems(g, 2, kInputExt, "One of: clock or external input");
  return true;
}

bool CDev_Tavel12::BuildTimer3Properties(CGridProperty* g) {
  AddSixteenBitTimerItems(g, 3, kInputMatch, "One of: clock or Timer1 match");
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Tavel12::StoreEdit(const std::string& group, CGridProperty* prop) {
  const std::string& name = prop->GetName();
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  // Two-way items store a flag: position 1 is true and any other position counts as false.
  const bool second = index == 1;
  auto is = [&](const char* n) { return EqualsNoCase(name, n); };
  double real = 0;
  // Used as the last condition of a branch, so text that does not parse leaves the stored setting
  // unchanged.
  auto readReal = [&]() { return ParseLeadingDouble(text, real); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clkFlag = EqualsNoCase(text, "External");
    else if (is("Int. Freq. (MHz)")) clkMode = index;
    else if (is("Ext. Freq. (MHz)") && readReal()) clkFreq = TypedMHzAsSaved(real, 1.0, 12.0);
  }
  if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(group, "Buzzer")) {
    buzzer.Store(prop, common::kBuzzerLeadingOnePass);
  }
  if (EqualsNoCase(group, "LCD driver")) {
    if (is("Select bias 2R")) lcdBias2R = second;
    else StoreLcdItem(prop, "Duty Bias R", [](const CGridProperty* item, int& v) {
      return ParseLeadingInt(item->GetValue(), v);
    });
  }
  if (StartsNoCase(group, "SIO")) {
    if (is("Use or not")) sio.sioUse = second;
    else if (is("Interrupt")) sio.sioInterrupt = second;
    else if (is("Mode")) sio.sioMode = index;
    else if (is("bit order")) sio.sioLsbFirst = second;
    else if (is("Clock source")) sio.sioSckInput = second;
    else if (is("Baudrate") && readReal()) sio.sioBaud = real;
    else if (is("Clock edge")) sio.sioEdge = second;
    else if (is("Input port")) sio.sioInputSo = second;
  }
  // Runs for every edit, including those already handled above, because the branches do not
  // return.
  StoreSharedEdit(group, prop, common::TypedNumber::Leading, common::BitCountEdit::Clamp);
}

// Refits everything derived from the system clock. The timers go in ascending order because Timer3
// may count Timer1 matches, and its search reads Timer1's settings, which must be final by then.
void CDev_Tavel12::ComputeSettings() {
  const double fx = GetSystemClock();
  common::FitBitFields(fx, bitPeriodMs, bitMultiplierIndex);
  buzzer.BestFit(fx, common::kBuzzerLeadingOnePass);
  // The frame rate also depends on the watch timer's clock choice, so changing that moves the LCD
  // result too.
  lcdFrameHz = common::LcdFrameHz(fx, wtClockIndex, lcdClockIndex, kDutyDivisor, lcdDutyBias);
  sio.BestFit(fx);
  for (int n = 0; n < 4; ++n) {
    common::TimerChannel& t = timers[n];
    // Keeps the later 1000 / periodMs finite: a period of 0 is shown as about 10 MHz in the
    // kHz-free Hz item.
    if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
    // PWM runs from the clock only; the refresh shows the input as "Clock".
    if (t.function == 2 && n != 1) t.extInput = false;
    switch (n) {
      case 0: BestFitTimer0(fx); break;
      case 1: BestFitTimer1(fx); break;
      case 2: BestFitTimer2(fx); break;
      default: BestFitTimer3(fx); break;
    }
  }
  BestFitBaud(fx);
}

void CDev_Tavel12::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  ShowSharedGroup(grid, g);
  if (EqualsNoCase(g->GetName(), "System clock")) {
    // Items 1 and 2 are the internal and external frequency; exactly one is visible.
    ShowItem(g, 1, !clkFlag);
    ShowItem(g, 2, clkFlag);
    SetItemText(g, 2, Fmt("%.6lf", clkFreq / 1000000));
  } else if (EqualsNoCase(g->GetName(), "LCD driver")) {
    ShowLcdItems(g);
  } else if (EqualsNoCase(g->GetName(), "Timer/Capture/PWM")) {
    for (int i = 0; i < g->GetSubItemsCount(); ++i) {
      CGridProperty* s = g->GetSubItem(i);
      if (!s->IsGroup() || s->GetName().size() < 6) continue;
      // The sixth character is the timer number, so "Timer2" gives 2. The length test above makes
      // this access valid, and names without a digit from 0 to 3 here are skipped.
      int n = s->GetName()[5] - '0';
      if (n >= 0 && n <= 3) ShowTimerGroup(s, n);
    }
  }
}

void CDev_Tavel12::ShowTimerGroup(CGridProperty* g, int n) {
  const common::TimerChannel& t = timers[n];
  const bool pwm = t.function == 2;
  const std::string period = Fmt("%.6lf", t.periodMs);
  const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  const std::string duty = Fmt("%.6lf", t.dutyPercent);
  if (n == 1) {
    common::ShowCarrierTimer1Items(g, t, false);
    return;
  }
  // Timer0 has its duty at item 7; the 16-bit timers have polarity, duty and one-shot at 7..9.
  const bool sixteen = n >= 2;
  // A PWM counts the clock: its input shows "Clock" and cannot be changed.
  if (CGridProperty* input = g->GetSubItem(3)) {
    if (pwm) ShowOption(input, 0);
    input->Enable(!pwm);
  }
  // A period can be shown only if the count rate is known. With an external input it is not,
  // except on Timer3 when Timer1, whose matches it counts, itself runs from the clock. Otherwise
  // item 6, the raw TDR value, takes the place of period and frequency.
  const bool periodShown = pwm || !t.extInput || (n == 3 && !timers[1].extInput);
  ShowItem(g, 4, periodShown);
  ShowItem(g, 5, periodShown);
  ShowItem(g, 6, !periodShown);
  ShowItem(g, 7, pwm);
  if (sixteen) {
    ShowItem(g, 8, pwm);
    ShowItem(g, 9, pwm);
  }
  SetItemText(g, 4, period);
  SetItemText(g, 5, freq);
  SetItemText(g, 6, sixteen ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
  SetItemText(g, sixteen ? 8 : 7, duty);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Tavel12::BestFitTimer2(double fx) { common::FitWideChannel(timers[2], fx, kWidePrescalers, -1); }

void CDev_Tavel12::BestFitTimer3(double fx) {
  common::FitMatchCountChannel(timers[3], timers[1], fx, kWidePrescalers, -1);
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Tavel12::EmitPortInit() {
  static const common::PortDebounceLine kDebounce[] = {
      {0, "debounce : P93, 30, 01, 00", "P0DB = 0x%02X;",
       [](std::span<const PortMasks> m) {
         // Packs three ports into one register: P00 and P01 stay in bits 0 and 1, P30 moves to bit
         // 2, and P93 stays in bit 3. Debounce on P01, P30 and P93 gives 0x02 | 0x04 | 0x08 =
         // 0x0E.
         return (m[0].debounce & 0x03) | ((m[3].debounce & 0x01) << 2) | (m[9].debounce & 0x08);
       }},
      {1, "debounce : P17 ~ P10", "P1DB = 0x%02X;"}};
  // Ports 7 and 8 have no open-drain register; on Tavel12, P90 and P91 carry the crystal and have
  // no port function.
  const int port9Mask = IsTavel12Part() ? 0x0C : 0x0F;
  common::EmitPortInitMasks(*this, 10, kDebounce, -1, 0x180, [port9Mask](std::span<PortMasks> m) {
    m[9].direction &= port9Mask;
    m[9].pullUp &= port9Mask;
    m[9].debounce &= port9Mask;
  });

  const FuncHeader h("void port_init()");
  AddCodeLine("Set port functions", h, nullptr);
  static const char* const p03Names[] = {"TxD", "T2o", "PWM2o", "T3o", "PWM3o", "LViREF", "REM", "So", "BUZo"};
  static const int p03Values[] = {0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x08, 0x04, 0x01};
  // Names that share a pin share a value, so T2o or PWM2o gives 0x40. TxD with So gives 0x84.
  int p03 = PinFunctionMask(p03Names, p03Values);
  const pinStruct* sck = GetPin(FindPinBySelectedFunction("SCK"));
  // SCK is left out of the table because its bit depends on direction as well as selection: it is
  // set only when the pin's direction is 1.
  if (sck && sck->direction == 1) p03 |= 0x02;
  AddCodeLine("P33~30, P07, 05~03", h, Fmt("P03FSR = 0x%02X;", p03));

  static const common::PortFunctionSelect kSelects[] = {
      {"P1FSR = 0x%02X;", "P13~10", {"AN7", "AN6", "AN5", "AN4"}, {0x08, 0x04, 0x02, 0x01}},
      {"P2FSR = 0x%02X;", "P27~20", {"AN3", "AN2", "AN1", "AN0", "SEG36", "SEG35", "SEG34", "SEG33"}, {}},
  };
  common::EmitPortFunctionSelectLines(*this, "void port_init()", kSelects);
  common::EmitPortFunctionSelectLines(*this, "void port_init()", tavel2::LcdPortSelects());

  static const char* const p9Names[] = {"T0o", "PWM0o", "Xout", "Xin"};
  static const int p9Values[] = {0x04, 0x04, 0x02, 0x01};
  int p9 = PinFunctionMask(p9Names, p9Values);
  // Sets the Xout and Xin bits whatever the pin selection says, so PWM0o alone gives 0x07 on
  // Tavel12 but 0x04 on Tavel11.
  if (IsTavel12Part()) p9 |= 0x03;
  AddCodeLine("P9", h, Fmt("P9FSR = 0x%02X;", p9));
}

void CDev_Tavel12::EmitLCDInit() {
  // Bias 2R on, bias 2 and display on give 0x08 | 0x04 | 0x01 = 0x0D; duty entry 9 with clock 2
  // gives 36 | 2 = 0x26. The clamps stop an out-of-range index from spilling into neighbouring
  // bits.
  EmitLcdControl((lcdBias2R ? 0x08 : 0) | (ClampIndex(lcdBias, 3, 0) * 2) | (lcdDisplay ? 0x01 : 0),
                 (ClampIndex(lcdDutyBias, 10, 0) * 4) | (lcdClockIndex & 3));
}

common::WideTimerLines CDev_Tavel12::SixteenBitLines(int n) const {
  // Timer2 pairs with external interrupt 12 and Timer3 with 13. The flag passed on is true only if
  // that interrupt is both in use and enabled.
  const int eint = n == 2 ? 12 : 13;
  return common::TimerLinesOf(n, timers[n], pwmMode[n] != 0, extInts[eint].use && extInts[eint].interrupt);
}

namespace {
const common::SixteenBitTimerPart kSixteenBitParts[] = {{12, {"IE2", 0x08, 15}, false}, {13, {"IE2", 0x10, 16}, false}};
}  // namespace

// Tavel11 writes its own control register lines and then calls this for the rest. The table has
// two rows indexed by n - 2, so n must be 2 or 3.
void CDev_Tavel12::EmitSixteenBitTail(int n) {
  common::EmitSixteenBitTimerTail(*this, SixteenBitLines(n), kSixteenBitParts[n - 2]);
}

void CDev_Tavel12::EmitTimer2Init() { common::EmitSixteenBitTimer(*this, SixteenBitLines(2), kSixteenBitParts[0]); }

void CDev_Tavel12::EmitTimer3Init() { common::EmitSixteenBitTimer(*this, SixteenBitLines(3), kSixteenBitParts[1]); }
