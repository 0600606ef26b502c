/*
 * Holds one device's settings, edits them through a property grid, fits its timers to the clock
 * and emits the C initialisation code. StoreEdit puts an edited value into the fields, mostly
 * unchecked. ComputeSettings then clamps the fields and runs the searches, which replace the
 * wished periods with those the hardware can reach. ShowGroup writes the results back to the grid,
 * and the Emit methods turn the same fields into register values. They therefore count on
 * ComputeSettings having run since the last edit or load.
 */
#include "devices/tavel2/Tavel09.h"

#include <cstring>

#include "devices/blocks/timer/CarrierTimer1.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/FuncLines.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"

namespace {

const char* const kIntFreq[] = {"1.0", "2.0", "4.0", "8.0"};
// The order is an encoding: bit 1 of the index tells edge from level and bit 0 picks the low or
// falling sense. EmitExINTInit splits the index that way, so edge FALLING, index 3, sets both the
// EIEDGE and the EIPOL bit.
const char* const kDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING"};
const common::ExtIntDetections kLevelOrEdge{kDetection, "One of: level or edge"};
// Runs parallel to kIntFreq: entry 3 is 8 MHz in both, so the two lists have to change together.
const double kRcMHz[] = {1.0, 2.0, 4.0, 8.0};
const char* const kBias[] = {"Internal", "External"};
const char* const kDutyBias[] = {"1/2, 1/2, 100k", "1/2, 1/2, 50k", "1/2, 1/3, 50k", "1/3, 1/2, 100k",
                                 "1/3, 1/2, 50k",  "1/3, 1/3, 50k", "1/4, 1/2, 100k", "1/4, 1/2, 50k",
                                 "1/4, 1/3, 50k",  "1/5, 1/3, 50k", "1/6, 1/3, 50k",  "1/6, 1/4, 50k",
                                 "1/8, 1/3, 50k",  "1/8, 1/4, 50k"};
// The duty denominators of kDutyBias, entry for entry: index 9 is "1/5, 1/3, 50k" and divides by
// 5. The 14 in the lcdDutyBias clamps is the length of both lists.
const int kDutyDivisor[] = {2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 6, 8, 8};
const char* const kTimerFunction[] = {"Timer", "Capture", "PWM"};
const char* const kTimer2Function[] = {"Timer"};
const char* const kExtInput[] = {"Clock", "External"};
const char* const kMatchInput[] = {"Clock", "Timer1 match"};

const int kTimer2Prescalers[] = {1, 4, 8, 32, 64, 256, 1024};
// The position is the clock code, 0 to 6. Code 7 is left for the external input, which
// BestFitTimer3 sets itself.
const int kTimer3Prescalers[] = {1, 2, 16, 64, 256, 512, 1024};

// A period found zero or less at refresh; the single-precision value of 1e-4.
constexpr double kTinyPeriod = 9.999999747378752e-05;

// EmitPortInit writes the debounce bits of these pins: port 0 goes to P0DB, while P12, P75 and P85
// are gathered in P1DB. A pin added here needs a register bit there too.
const char* const kDebouncePins[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P01", "P00", "P12", "P75", "P85"};

// Timer n's "Function" options hold Timer/Capture/PWM for Timer0 and Timer3, Timer/PWM for
// Timer1 and Timer alone for Timer2. A value outside them counts as Timer everywhere, so the
// grid, the search and the generated code agree.
int SafeTimerFunction(int n, int function) {
  switch (n) {
    case 1: return (function == 0 || function == 2) ? function : 0;
    case 2: return 0;
    // Timer0 and Timer3 take this path. An index outside the three options, such as 5 from a
    // damaged file, becomes 0, Timer.
    default: return ClampIndex(function, 3, 0);
  }
}

// A stored timer brought into what its grid and registers can hold.
void MakeTimerSafe(int n, common::TimerChannel& t) {
  t.function = SafeTimerFunction(n, t.function);
  // Timer0 and Timer1 have 8-bit data registers and the others 16-bit ones, so a stored 0x1FF is
  // cut to 0xFF for Timer1 but kept for Timer3.
  t.tdr &= n < 2 ? 0xFF : 0xFFFF;
  t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
}


}  // namespace

namespace {
// Tells the shared four-timer base class how this part differs. The designated initialisers must
// keep the order in which the struct declares its members. The tables and the function it points
// to have static storage, so the pointers stay valid for the whole run.
const FourTimerLcdDescription kPart = {
    .extIntVectors = {{"", ""}, {"INT_Ext10()", "External interrupt 10"}, {"INT_Ext13()", "External interrupt 13"}, {"", ""}},
    .timer3OverflowVector = true,
    .timer0OutputSelect = true,
    .timer1RemoteSelect = true,
    .timer1RepeatBit0 = true,
    .timer1InterruptLast = true,
    .syncUart = true,
    .uartRxPin = "RXD",
    .timerMadeSafe = MakeTimerSafe,
    .countBelowOneIsOne = true,
    .extIntDetections = &kLevelOrEdge,
    .rcMHz = kRcMHz,
    .rcResetIndex = 0,
    .rcOptions = kIntFreq,
    .rcHelp = "One of: 1MHz, 2MHz, 4MHz, 8MHz",
};
}  // namespace

CDev_Tavel09::CDev_Tavel09() : CDev_FourTimerLcdPart(kPart) {}

CDev_Tavel09::~CDev_Tavel09() = default;

// Starts on the internal RC clock: clkFlag false selects it and clkMode 3 is its 8.0 entry. The
// two LCD flags are declared by this class, so the shared reset can't reach them and they are
// cleared here.
void CDev_Tavel09::InitDefaults() {
  clkFlag = false;
  clkFreq = 8000000.0;
  clkMode = 3;
  ResetSharedSettings();
  lcdBiasExternal = lcdUseVlc = false;
}

bool CDev_Tavel09::PinHasFeature(int pin, int feature) {
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebouncePins);
}

// ---- Records ---------------------------------------------------------------------------


bool CDev_Tavel09::ReadLCD(const CDataReader* in) {
  if (!in) return false;
  // A missing LCD record leaves the current values alone and still counts as success; only a null
  // reader makes the method fail.
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d",
               {lcdBiasExternal, lcdDisplay, lcdBias2R, lcdUseVlc, lcdDutyBias, lcdClockIndex});
    // Indexes past the lists would spill into the bias and clock bits of LCDCRH.
    lcdDutyBias = ClampIndex(lcdDutyBias, 14, 0);
    lcdClockIndex = ClampIndex(lcdClockIndex, 4, 0);
  }
  return true;
}
bool CDev_Tavel09::WriteLCD(CDataWriter* out) {
  if (!out) return false;
  // The field order has to stay that of the ScanRecord call in ReadLCD, because the values are
  // told apart by position alone.
  out->Printf("LCD %d %d %d %d %d %d\n", lcdBiasExternal, lcdDisplay, lcdBias2R, lcdUseVlc, lcdDutyBias,
              lcdClockIndex);
  return true;
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Tavel09::BuildLCDProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  // ShowGroup addresses this group by position. The four items added here take 0 to 3 and those
  // from AddLcdDutyItems follow as 4, 5 and 6, so an item inserted in between would send the duty,
  // clock and frame frequency to the wrong rows.
  AddOnOffProperty("Display", g, lcdDisplay);
  AddComboProperty(g, lcdBiasExternal ? 1 : 0, kBias, "Bias resistor", "One of: Internal or External");
  AddYesNoProperty("Select bias 2R", g, lcdBias2R);
  AddYesNoProperty("Use VLC port", g, lcdUseVlc);
  AddLcdDutyItems(g, "Duty Bias R", kDutyBias, "Select one of duty & bias set from the list", true);
  return true;
}

void CDev_Tavel09::BuildTimer1Properties(CGridProperty* g) {
  // Timer1 offers two functions but stores 0 or 2, so a stored 2, PWM, is shown as option 1.
  // ShowTimerGroup makes the same translation.
  AddTimer1Items(g, SafeTimerFunction(1, timers[1].function) != 0 ? 1 : 0, true);
}

bool CDev_Tavel09::BuildTimer2Properties(CGridProperty* g) {
  common::TimerChannel& t = timers[2];
  // ShowTimerGroup finds these items by index: use, interrupt, function, input source, period,
  // frequency and TDR are 0 to 6.
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, 0, kTimer2Function, "Function", "Fixed : Timer/Counter only");
  AddComboProperty(g, t.extInput ? 1 : 0, kMatchInput, "input source", "One of: clock or Timer1 match");
  common::AddTimerPeriodItems(g, t.periodMs);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
  return true;
}

bool CDev_Tavel09::BuildTimer3Properties(CGridProperty* g) {
  common::TimerChannel& t = timers[3];
  // Building the group also writes to the model: these two fields offer no choice on Timer3, and
  // NormaliseSettings sets them again on each refresh.
  t.sixteenBit = true;
  t.polarityHigh = false;
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, SafeTimerFunction(3, t.function), kTimerFunction, "Function", "One of: Timer, Capture, PWM");
  AddComboProperty(g, t.extInput ? 1 : 0, kExtInput, "input source", "One of: clock or external input");
  common::AddTimerPeriodItems(g, t.periodMs);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
  // Becomes item 7, which ShowTimerGroup shows for PWM only. Timer2 has no such item.
  common::AddTimerDutyItem(g, t.dutyPercent);
  return true;
}

// ---- Edits and refresh -----------------------------------------------------------------------

void CDev_Tavel09::StoreEdit(const std::string& G, CGridProperty* prop) {
  // Routes one edited item by its group name, then by its own name. Combo indexes such as clkMode
  // are taken as they come, and NormaliseSettings brings them into range at the next refresh. A
  // number that can't be read leaves its field unchanged.
  const std::string& I = prop->GetName();
  const std::string& V = prop->GetValue();
  int index = GetComboIndex(prop);
  // Two-way choices are stored as "second option chosen"; in the bias list, for example, option 1
  // is External.
  bool flag = index == 1;
  auto is = [&](const char* name) { return EqualsNoCase(I, name); };
  double x = 0;

  // The typing limits of 1.0 and 12.0 MHz are the same as the 1000000 and 12000000 Hz in
  // NormaliseSettings, so a change to one belongs in the other too.
  if (EqualsNoCase(G, "System clock")) {
    if (is("Clock source")) clkFlag = EqualsNoCase(V, "External");
    else if (is("Int. Freq. (MHz)")) clkMode = index;
    else if (is("Ext. Freq. (MHz)") && ReadItemDouble(prop, x)) clkFreq = TypedMHzAsSaved(x, 1.0, 12.0);
  } else if (!G.empty() && G[0] == '#') {
    if (is("Comment")) {
      // Unlike the pin dialog, an emptied comment here clears the pin's comment.
      int pin = 0;
      // A pin's group is named '#' plus its number, so "#12" gives pin 12. G is not empty here,
      // which keeps substr(1, 3) in range even for a lone '#': it yields an empty view instead of
      // throwing.
      if (ScanRecord(std::string_view(G).substr(1, 3), "%d", {pin}) == 1)
        SetPinComment(pin, V);
    } else {
      StoreIoPortProperty(prop);
    }
  } else if (EqualsNoCase(G, "Buzzer")) {
    common::StoreBuzzerItem(prop, buzzer.buzUse, buzzer.buzFrequencyHz, common::TypedNumber::Whole);
  } else if (EqualsNoCase(G, "LCD driver")) {
    if (is("Bias resistor")) lcdBiasExternal = flag;
    else if (is("Select bias 2R")) lcdBias2R = flag;
    else if (is("Use VLC port")) lcdUseVlc = flag;
    else StoreLcdItem(prop, "Duty Bias R", ReadItemInt);
  } else if (StartsWithNoCase(G, "SIO")) {
    sio.Store(prop);
  } else {
    StoreSharedEdit(G, prop, common::TypedNumber::Whole, common::BitCountEdit::KeepOutside);
  }
}

void CDev_Tavel09::NormaliseSettings() {
  // Indexes outside their lists take the default given last, so a bad clkMode becomes 3, the 8.0
  // entry. The searches and the grid then use these fields as list positions and divisors without
  // further checks.
  clkMode = ClampIndex(clkMode, 4, 3);
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  adcClockIndex = ClampIndex(adcClockIndex, 4, 0);
  for (auto& e : extInts) e.edge = ClampIndex(e.edge, 4, 0);
  lcdDutyBias = ClampIndex(lcdDutyBias, 14, 0);
  lcdClockIndex = ClampIndex(lcdClockIndex, 4, 0);
  sio.sioMode = ClampIndex(sio.sioMode, 3, 0);
  for (int n = 0; n < 4; ++n) {
    common::TimerChannel& t = timers[n];
    t.function = SafeTimerFunction(n, t.function);
    t.tdr &= n < 2 ? 0xFF : 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
    // Written as a negated comparison so that a NaN is caught along with zero and negative values.
    // ShowTimerGroup later divides by this period.
    if (!(t.periodMs > 0)) t.periodMs = kTinyPeriod;
    // A PWM output always runs on the clock; the external input is not offered then.
    if ((n == 0 || n == 3) && t.function == 2) t.extInput = false;
  }
  // Timer0 has no polarity choice and Timer3 always counts 16 bits; stored files carry the
  // corrected values once the groups have been built.
  timers[0].polarityHigh = false;
  timers[3].sixteenBit = true;
  timers[3].polarityHigh = false;
  uart.parity = ClampIndex(uart.parity, 3, 0);
  if (uart.dataBits < 5 || uart.dataBits > 9) uart.dataBits = 8;
  if (uart.stopBits < 1 || uart.stopBits > 2) uart.stopBits = 1;
  wdtCount = SafeCount(wdtCount, 0xFF);
  wtPeriodIndex = ClampIndex(wtPeriodIndex, 4, 0);
  wtClockIndex = ClampIndex(wtClockIndex, 4, 0);
  wtCount = SafeCount(wtCount, 0x7F);
}

void CDev_Tavel09::ComputeSettings() {
  // Has to come first: the searches below use what it clamps, such as lcdDutyBias, which picks an
  // entry of kDutyDivisor.
  NormaliseSettings();
  double fx = GetSystemClock();
  common::FitBitFields(fx, bitPeriodMs, bitMultiplierIndex);
  buzzer.BestFit(fx, common::kBuzzerLeadingOnePass);
  lcdFrameHz = common::LcdFrameHz(fx, wtClockIndex, lcdClockIndex, kDutyDivisor, lcdDutyBias);
  sio.BestFit(fx);
  // Timer2 counting Timer1 matches reads Timer1's achieved period, so Timer1 goes first.
  BestFitTimer0(fx);
  BestFitTimer1(fx);
  BestFitTimer2(fx);
  BestFitTimer3(fx);
  BestFitBaud(fx);
}

void CDev_Tavel09::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  ShowSharedGroup(grid, g);
  if (EqualsNoCase(g->GetName(), "System clock")) {
    ShowOption(g->GetSubItem(0), clkFlag ? 1 : 0);
    ShowOption(g->GetSubItem(1), clkMode);
    // The internal and the external frequency items take turns, so the grid offers just the one
    // that matches the clock source.
    ShowItem(g, 1, !clkFlag);
    ShowItem(g, 2, clkFlag);
    // The field is in Hz and the item in MHz; six decimals show it to the nearest hertz, 8000000
    // as 8.000000.
    SetItemText(g, 2, Fmt("%.6lf", clkFreq / 1000000));
  } else if (EqualsNoCase(g->GetName(), "LCD driver")) {
    ShowOption(g->GetSubItem(4), lcdDutyBias);
    ShowOption(g->GetSubItem(5), lcdClockIndex);
    SetItemText(g, 6, Fmt("%.6lf", lcdFrameHz));
  } else if (EqualsNoCase(g->GetName(), "Timer/Capture/PWM")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) ShowTimerGroup(g->GetSubItem(s));
  }
}

void CDev_Tavel09::ShowTimerGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  // The timer number is the sixth character, so "Timer3" gives 3. A shorter name gives -1, and
  // numbers beyond 3 are turned away before timers is indexed.
  int n = name.size() > 5 ? name[5] - '0' : -1;
  if (n < 0 || n > 3) return;
  const common::TimerChannel& t = timers[n];
  // Milliseconds to hertz: a period of 0.5 ms shows as 2000 Hz. NormaliseSettings has made the
  // period positive by now.
  double f = 1000 / t.periodMs;
  auto item = [&](int k) { return g->GetSubItem(k); };
  if (n == 0 || n == 3) {
    bool pwm = t.function == 2;
    ShowOption(item(2), t.function);
    ShowOption(item(3), t.extInput ? 1 : 0);
    item(3)->Enable(!pwm);
    // Period and frequency appear when the clock determines them. With an external input the
    // period can't be known, so the TDR value is offered in their place.
    ShowItem(g, 4, pwm || !t.extInput);
    ShowItem(g, 5, pwm || !t.extInput);
    ShowItem(g, 6, !pwm && t.extInput);
    ShowItem(g, 7, pwm);
    SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
    SetItemText(g, 5, Fmt("%.6lf", f));
    SetItemText(g, 6, n == 0 ? Fmt("0x%02X", t.tdr & 0xFF) : Fmt("0x%04X", t.tdr & 0xFFFF));
    SetItemText(g, 7, Fmt("%.6lf", t.dutyPercent));
  } else if (n == 1) {
    ShowOption(item(2), t.function == 2 ? 1 : 0);
    common::ShowCarrierTimer1Items(g, t, true);
  } else {
    // Timer2 has Timer as its single function, so the choice is shown but can't be changed.
    if (item(2)) item(2)->Enable(false);
    // Timer2 loses its known period only when it counts Timer1 matches while Timer1 itself counts
    // an external input. In the other three combinations the period and frequency stay, and the
    // TDR item is hidden.
    bool s2 = !t.extInput || !timers[1].extInput;
    ShowItem(g, 4, s2);
    ShowItem(g, 5, s2);
    ShowItem(g, 6, !s2);
    SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
    SetItemText(g, 5, Fmt("%.6lf", f));
    SetItemText(g, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
  }
}

// ---- Searches ----------------------------------------------------------------------------------

void CDev_Tavel09::BestFitTimer2(double fx) {
  // Turns the wished period into a clock code and a count. The list has seven prescalers, and the
  // last argument shifts their positions 0..6 to the codes 1..7.
  common::TimerChannel& t = timers[2];
  if (!t.extInput) {
    // Clock codes 1..7; code 0 is the Timer1 match input.
    common::TakeClockFit(t, common::FitClock(fx, t.periodMs, kTimer2Prescalers, false, 4, 65536), 1);
    return;
  }
  common::FitMatchCount(t, timers[1], 0, -1);
}

void CDev_Tavel09::BestFitTimer3(double fx) {
  common::TimerChannel& t = timers[3];
  if (t.function == 2) {
    // A PWM runs over the full 16-bit cycle, so the prescaler alone sets its period. P is in
    // seconds and is limited to what prescalers 1 and 1024 can give: at 8 MHz that is 8.192 ms to
    // about 8.39 s.
    double P = ClampReal(t.periodMs / 1000, 65536 / fx, 67108864 / fx);
    NearestFit fit;
    // This starting error can be beaten: prescaler 1 misses by P - 65536 / fx, which is less than
    // P.
    fit.bestError = P;
    int index = 6;
    for (int i = 6; i >= 0; --i)
      if (fit.Offer(std::fabs(P - 65536.0 * kTimer3Prescalers[i] / fx))) index = i;
    t.clockSelect = index;
    // The wish is replaced by the achieved period. At 8 MHz a wished 20 ms becomes 16.384 ms,
    // because prescaler 2 comes nearer than 1 or 16.
    t.periodMs = 65536.0 * kTimer3Prescalers[index] / fx * 1000;
    // The register holds one less than the number of counts: 50 % gives 32767 and reads back as
    // exactly 50. A duty of 0 % would give -1, is raised to 3 and shows as about 0.0061 %; 100 %
    // gives 65535.
    int d = static_cast<int>(t.dutyPercent * 65536 / 100 + 0.5) - 1;
    if (d < 3) d = 3;
    if (d > 65535) d = 65535;
    t.dutyCount = d;
    t.dutyPercent = 100 * (d + 1) / 65536.0;
  } else if (t.extInput) {
    // Code 7 selects the external input. Its rate is unknown, so the count comes straight from the
    // TDR value.
    t.clockSelect = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
  } else {
    common::TakeClockFit(t, common::FitClock(fx, t.periodMs, kTimer3Prescalers, false, 4, 65536), 0);
  }
}

// ---- Emitters ----------------------------------------------------------------------------------

std::string CDev_Tavel09::SelectedNameOf(const char* name) const {
  // A result below 1 means that no pin has this name. The empty string returned then matches none
  // of the functions PinIs is asked about.
  int pin = FindPinByName(name);
  return pin < 1 ? std::string() : GetSelectedFunctionName(pin);
}

bool CDev_Tavel09::PinIs(const char* pin, const char* function) const {
  return EqualsNoCase(SelectedNameOf(pin), function);
}

namespace {

// Pairs a function name with the bits it adds to a PFSR value when selected.
struct FunctionBit {
  const char* name;
  int bit;
};

using common::Line;
using common::Comment;
using common::Empty;

}  // namespace

void CDev_Tavel09::EmitPortInit() {
  static const common::PortDebounceLine kDebounce[] = {
      {0, "debounce : P07 ~ 00", "P0DB = 0x%02X;"},
      {1, "debounce : P85, 75, 12", "P1DB = 0x%02X;", [](std::span<const PortMasks> m) {
         // Gathers three pins from three ports: P12 stays at bit 2, P75 moves from bit 5 to bit 4
         // and P85 stays at bit 5. With all three on the value is 0x34.
         return (m[1].debounce & 0x04) | ((m[7].debounce & 0x20) >> 1) | (m[8].debounce & 0x20);
       }}};
  common::EmitPortInitMasks(*this, 9, kDebounce);
  const FuncHeader h("void port_init()");

  int cdr = 0;
  bool p85 = PinIs("P85", "EINT10"), p75 = PinIs("P75", "EINT10");
  // Bit 7 of P9CDR marks P85 as the EINT10 pin. If both pins claim it, the bit stays clear, as it
  // does for P75 alone, and the user gets a warning.
  if (p85 && p75) AddWarning("Port : P75 & P85 are using the same EINT10", false);
  else if (p85) cdr |= 0x80;
  PortMasks p9 = PortMasksOf(*this, 9);
  // Mask 0x04 is pin 2 of port 9. Its three settings move to bits 3, 2 and 1 of P9CDR, so a
  // pull-up with the direction bit set adds 0x06.
  if (p9.openDrain & 0x04) cdr |= 0x08;
  if (p9.pullUp & 0x04) cdr |= 0x04;
  if (p9.direction & 0x04) cdr |= 0x02;
  Line(h, Fmt("P9CDR   = 0x%02X;", cdr), "set EINT10, P92");
  Empty(h);

  Comment(h, "Set port functions");
  // Combines the bits of the selected names; names that share a bit, like PWM3o and T3o, set it
  // once. Functions that can sit on either of two pins, such as EC3 or TxD, need a different bit
  // for each pin and are asked for with PinIs.
  auto any = [&](std::initializer_list<FunctionBit> list) {
    int v = 0;
    for (const FunctionBit& f : list)
      if (Selected(f.name)) v |= f.bit;
    return v;
  };
  auto isOutput = [&](const char* name) {
    const pinStruct* p = GetPin(FindPinByName(name));
    return p && p->direction == 1;
  };
  int r0 = any({{"So", 0x20}, {"PWM3o", 0x04}, {"T3o", 0x04}});
  // Here the value depends on the direction too: SCK on P15 gives 0x80 as an output and 0x40 as an
  // input. ACK does likewise with two-bit values, 0x30 against 0x20 on P75.
  if (PinIs("P15", "SCK")) r0 |= isOutput("P15") ? 0x80 : 0x40;
  if (PinIs("P13", "BUZo")) r0 |= 0x08;
  if (PinIs("P13", "EC3")) r0 |= 0x10;
  if (PinIs("P05", "BUZo")) r0 |= 0x01;
  if (PinIs("P05", "EC3")) r0 |= 0x02;
  int r1 = any({{"AN6", 0x80}, {"AN5", 0x40}, {"AN4", 0x20}, {"AN3", 0x10}, {"AN2", 0x08}, {"AN1", 0x04}, {"AN0", 0x02},
                {"SI", 0x01}});
  int r2 = any({{"COM5", 0x80}, {"SEG3", 0x80}, {"COM4", 0x40}, {"SEG2", 0x40}, {"COM3", 0x20}, {"SEG1", 0x20},
                {"COM2", 0x10}, {"SEG0", 0x10}, {"COM1", 0x08}, {"COM0", 0x04}, {"LVIREF", 0x02}, {"AN7", 0x01}});
  int r3 = any({{"SEG11", 0x80}, {"SEG10", 0x40}, {"SEG9", 0x20}, {"SEG8", 0x10}, {"SEG7", 0x08}, {"SEG6", 0x04},
                {"COM7", 0x02}, {"SEG5", 0x02}, {"COM6", 0x01}, {"SEG4", 0x01}});
  int r4 = any({{"SEG19", 0x80}, {"SEG18", 0x40}, {"SEG17", 0x20}, {"SEG16", 0x10}, {"SEG15", 0x08}, {"SEG14", 0x04},
                {"SEG13", 0x02}, {"SEG12", 0x01}});
  int r5 = any({{"SEG26", 0x40}, {"SEG25", 0x20}, {"SEG24", 0x10}, {"SEG23", 0x08}, {"SEG22", 0x04}, {"SEG21", 0x02},
                {"SEG20", 0x01}});
  if (PinIs("P72", "REM")) r5 |= 0x80;
  int r6 = any({{"SEG30", 0x40}, {"SEG29", 0x10}, {"SEG28", 0x04}, {"SEG27", 0x01}});
  if (PinIs("P76", "TxD")) r6 |= 0x80;
  if (PinIs("P75", "ACK")) r6 |= isOutput("P75") ? 0x30 : 0x20;
  if (PinIs("P74", "EC0")) r6 |= 0x08;
  if (PinIs("P73", "T0o") || PinIs("P73", "PWM0o")) r6 |= 0x02;
  int r7 = any({{"SEG35", 0x40}, {"SEG34", 0x10}, {"SEG33", 0x08}, {"SEG32", 0x04}, {"SEG31", 0x01}});
  if (PinIs("P83", "T0o") || PinIs("P83", "PWM0o")) r7 |= 0x80;
  if (PinIs("P82", "REM")) r7 |= 0x20;
  if (PinIs("P77", "RxD")) r7 |= 0x02;
  int r8 = any({{"SEG39", 0x40}, {"SEG38", 0x10}, {"SEG37", 0x04}, {"SEG36", 0x01}});
  if (PinIs("P87", "RxD")) r8 |= 0x80;
  if (PinIs("P86", "TxD")) r8 |= 0x20;
  if (PinIs("P85", "ACK")) r8 |= isOutput("P85") ? 0x0C : 0x08;
  if (PinIs("P84", "EC0")) r8 |= 0x02;
  const char* comments[] = {"P15~12, P05",     "P26~20, P16",     "P43~40, P36~35, P27", "P53~50, P47~44", "P63~60, P57~54",
                            "P72~70, P67~64", "P76~73",          "P83~80, P77",         "P87~84"};
  // The position is the register number, so this list and the comments above it must stay in step.
  int values[] = {r0, r1, r2, r3, r4, r5, r6, r7, r8};
  for (int i = 0; i < 9; ++i) Line(h, Fmt("PFSR%d = 0x%02X;", i, values[i]), comments[i]);
}

void CDev_Tavel09::EmitExINTInit() {
  bool any = false;
  for (const auto& e : extInts) any = any || e.use;
  if (!any) return;
  FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int edge[2] = {0, 0}, pol[2] = {0, 0}, enab[2] = {0, 0};
  bool int10 = false, int13 = false, int07 = false;
  // Adds interrupt n to the three register values of its bank and returns whether its interrupt is
  // to be enabled. For EINT2 on edge FALLING it sets 0x04 in enab[0], edge[0] and pol[0]. A
  // missing pin selection only warns; the bits are set all the same.
  auto channel = [&](int n, int bank, int bit) {
    const common::EdgeExtInt& e = extInts[n];
    if (!e.use) return false;
    std::string name = Fmt("EINT%d", n);
    if (!Selected(name.c_str())) AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    enab[bank] |= bit;
    if (e.edge > 1) edge[bank] |= bit;
    if (e.edge & 1) pol[bank] |= bit;
    return e.interrupt;
  };
  int10 = channel(10, 1, 0x01);
  int13 = channel(13, 1, 0x02);
  // The eight lines share one enable, so one of them is enough. The call stays inside the if
  // because a short-circuit such as int07 || channel(...) would skip the register bits of the
  // later lines.
  for (int n = 0; n < 8; ++n)
    if (channel(n, 0, 1 << n)) int07 = true;
  for (int bank = 0; bank < 2; ++bank) {
    if (bank == 1) Empty(h);
    Line(h, Fmt("EIEDGE%d = 0x%02X;", bank, edge[bank]), "set edge or level");
    Line(h, Fmt("EIPOL%d = 0x%02X;", bank, pol[bank]), "set polarity");
    Line(h, Fmt("EIENAB%d = 0x%02X;", bank, enab[bank]), "enable or disable");
  }
  if (int10 || int13 || int07) {
    Empty(h);
    if (int10) EmitIrqEnable(*this, h, {"IE", 0x02, 1}, "Enable Ext.INT.10");
    if (int13) EmitIrqEnable(*this, h, {"IE", 0x04, 2}, "Enable Ext.INT.13");
    if (int07) EmitIrqEnable(*this, h, {"IE", 0x20, 5}, "Enable Ext.INT.0~7");
  }
}

void CDev_Tavel09::EmitLCDInit() {
  FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  Comment(h, Fmt("Frame freq. = %.6lfHz", lcdFrameHz));
  int duty = ClampIndex(lcdDutyBias, 14, 0);
  // Codes 9 and 10 are passed over, so list index 9 becomes code 11 and the last index, 13,
  // becomes 15, which still fits the four bits below 0x80.
  int d = duty <= 8 ? duty : duty + 2;
  // With an external bias, code 11, clock 2 and the display on, the value is 0x80 | 0x58 | 0x04 |
  // 0x01 = 0xDD.
  int high = (lcdBiasExternal ? 0x80 : 0) | (d * 8) | (ClampIndex(lcdClockIndex, 4, 0) * 2) | (lcdDisplay ? 1 : 0);
  Line(h, Fmt("LCDCRH = 0x%02X;", high), "LCD control High");
  Line(h, Fmt("LCDCRL = 0x%02X;", (lcdBias2R ? 1 : 0) | (lcdUseVlc ? 2 : 0)), "LCD control Low");
}

void CDev_Tavel09::EmitTimer2Init() {
  const common::TimerChannel& t = timers[2];
  if (!t.use) return;
  FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  Comment(h, Fmt("16bit timer, period = %lfmS", t.periodMs) + (t.extInput ? " use Timer1 match" : ""));
  // The clock code sits in bits 2 to 4: code 3 gives 0x8E. The mask keeps it out of the
  // neighbouring bits.
  Line(h, Fmt("T2CR = 0x%02X;", 0x82 | ((t.clockSelect & 7) * 4)), "timer setting");
  Line(h, Fmt("T2DRH = 0x%02X;", (t.count >> 8) & 0xFF), "period count High");
  Line(h, Fmt("T2DRL = 0x%02X;", t.count & 0xFF), "period count Low");
  // Comes after both halves of the period, so that counting starts from zero with the new period
  // in place.
  Line(h, "T2CR |= 0x01;", "clear counter");
  if (t.interrupt) EmitIrqEnable(*this, h, {"IE2", 0x08, 15}, "Enable Timer2 interrupt");
}

void CDev_Tavel09::EmitTimer3Init() {
  const common::TimerChannel& t = timers[3];
  if (!t.use) return;
  FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  // The clock code goes to bits 1 to 3 and bit 0 clears the counter. The function adds its own bit
  // later: a PWM on PWM3o with code 1 ends as 0x53.
  int k = ((t.clockSelect & 7) * 2) | 1;
  if (t.extInput) RequirePinFunction("EC3", "Timer3");
  if (Selected("T3o") || Selected("PWM3o")) k |= 0x40;
  switch (t.function) {
    case 0:
      Comment(h, t.extInput ? std::string("16bit timer, use external input EC3")
                               : Fmt("16bit timer, period = %lfmS", t.periodMs));
      Line(h, Fmt("T3DRL = 0x%02X;", t.count & 0xFF), "Timer count Low");
      Line(h, Fmt("T3DRH = 0x%02X;", (t.count >> 8) & 0xFF), "Timer count High");
      break;
    case 1:
      k |= 0x20;
      Comment(h, t.extInput ? std::string("16bit capture, use external input EC3")
                               : Fmt("16bit capture, period = %lfmS", t.periodMs));
      Line(h, Fmt("T3DRL = 0x%02X;", t.count & 0xFF), "Capture count Low");
      Line(h, Fmt("T3DRH = 0x%02X;", (t.count >> 8) & 0xFF), "Capture count High");
      // Capture3 depends on external interrupt 13, so both its use and its interrupt must be on.
      // Otherwise there is a warning and the code is emitted anyway.
      if (!(extInts[13].use && extInts[13].interrupt))
        AddWarning("Capture3 : You have to enable Ext.interrupt 13", false);
      break;
    case 2:
      k |= 0x10;
      Comment(h, Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs));
      Comment(h, Fmt("    PWM duty = %lf%%", t.dutyPercent));
      // A PWM writes only its duty to these registers; its period is the full 65536 counts times
      // the prescaler.
      Line(h, Fmt("T3DRL = 0x%02X;", t.dutyCount & 0xFF), "PWM duty Low");
      Line(h, Fmt("T3DRH = 0x%02X;", (t.dutyCount >> 8) & 0xFF), "PWM duty High");
      break;
    default:
      break;
  }
  Line(h, Fmt("T3CR = 0x%02X;", k), "set Timer3, clear counter");
  if (t.interrupt) {
    EmitIrqEnable(*this, h, {"IE2", 0x10, 16}, "Enable Timer3 interrupt");
    if (t.function == 2) EmitIrqEnable(*this, h, {"IE2", 0x20, 17}, "Enable Timer3 overflow interrupt");
  }
  // Starts the counter last, once the data registers, the mode and the interrupts are set.
  Line(h, "T3CR |= 0x80;", "enable counter");
}
