/*
 * Models one microcontroller: it keeps the peripheral settings, moves them between the working
 * data file and the property grid, and generates the C init functions. Edits store raw choices
 * first. ComputeSettings then clamps them, derives the system clock and fits timers, baud rates
 * and the I2C clock to it, replacing requested values by achieved ones. The refresh of the groups
 * shows those results, and GenerateCode prints them, so it relies on a completed compute step.
 * Several blocks are held directly as register images whose bits are edited in place. Interrupt
 * numbers in the emitters are positions in the vector table, so the table and the emitters have to
 * change together.
 */
#include "devices/morvel_nistra/Nistra01.h"

#include <cmath>
#include <span>
#include <string>

#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/timer/EightBitTimer0.h"
#include "devices/kit/Searches.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/spi/SpiControl.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

// The index is the clockSource code that GetSystemClock and the clock emitter switch on.
const char* const kClockSource[] = {"Internal RC", "Xin", "SXin", "Ring 256KHz"};
const char* const kRcFreq[] = {"1MHz", "2MHz", "4MHz", "8MHz", "16MHz"};
// Runs parallel to kRcFreq. Index 3, 8 MHz, is the fallback for an index out of range.
const double kRcHz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};
// The shared ADC emitter turns the index into register bits: "Timer2 interrupt" is index 4 and
// gives 0x80 | (3 << 4) = 0xB0. Reordering the texts would select other triggers.
const char* const kAdcTrigger[] = {"Not use",          "Ext. INT0",        "Ext. INT1",
                                   "Comparator",       "Timer2 interrupt", "Timer3 interrupt",
                                   "Timer4 interrupt", "Timer5 interrupt", "Timer6 interrupt"};
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kSourceNames[] = {"Clock", "External"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kDetectPoint[] = {"Not use", "Overflow", "Underflow", "Over/Underflow"};
const char* const kCompClock[] = {"SCLK", "Ring 256K"};
// Nine labels for a four-bit field, so the codes 9 to 15 have no text and need a fallback where
// the combo is built.
const char* const kRefV[] = {"0.348", "0.377", "0.406", "0.435", "0.464", "0.493", "0.522", "0.551", "0.580"};
const char* const kBypass[] = {"Debounce", "Bypass"};
const char* const kLviAction[] = {"Reset", "Interrupt"};
const char* const kLviVolt[] = {"Not use", "2.5V", "2.9V", "3.6V"};
const char* const kStopMode[] = {"LVR disable", "LVR enable"};
// The index is the three-bit period code of RTCC0. Code 7 has no label.
const char* const kRtcPeriod[] = {"Not use", "0.5sec", "1sec", "1Min", "1hour", "1day", "1Month"};
const char* const kHour[] = {"12hour", "24hour"};

// Timer2..Timer6 clock-select codes 0..6.
const int kWidePrescalers[] = {2048, 512, 64, 8, 4, 2, 1};

// The protected registers (SCCR, BCCR, LVIR) take a write only between these two writes to
// AUTHORITY. Placeholders until the part's documentation gives the codes; generated code and
// tests take them from here.
constexpr int kAuthorityUnlock = 0xA5;
constexpr int kAuthorityRelock = 0x5A;

// The period a timer stores for a typed period of 0 or below before the refresh: the float
// nearest 0.0001 ms, as the working data files of this part hold it.
constexpr double kPeriodFloor = 9.999999747378752e-5;

// The bits each register image has; the emitters print the images as they are.
constexpr int kSpmucrBits = 0x1F;
// Seventeen address bits, so the high byte written for the PC limit is 0 or 1.
constexpr int kPcAddressBits = 0x1FFFF;
// Each comparator owns one nibble with use, debounce and clock in its lower three bits; bits 3 and
// 7 stay clear.
constexpr int kCompconBits = 0x77;
// One three-bit debounce length per comparator, in bits 2..0 and 6..4.
constexpr int kCompDebounceBits = 0x77;
constexpr int kLvirBits = 0x3F;
// Bits 2..0 are the interrupt period and bit 3 the hour format. The emitter adds further bits that
// are not part of the stored image.
constexpr int kRtcc0Bits = 0x0F;
// Bit 6 is the SubX choice and bit 5 the alarm.
constexpr int kRtcc1Bits = 0x60;
// Bit 6 is the interrupt enable and bit 5 the reset.
constexpr int kCrcConBits = 0x60;

using common::Line;
using common::Comment;
using common::Empty;

// Must come before a write to a protected register in the generated function, with Relock after
// the last such write on each path out of the emitter.
void Unlock(FuncHeader h) { Line(h, Fmt("AUTHORITY = 0x%02X;", kAuthorityUnlock & 0xFF), "Enable authority"); }
void Relock(FuncHeader h) { Line(h, Fmt("AUTHORITY = 0x%02X;", kAuthorityRelock & 0xFF), "Disable authority"); }

// IR and CEC: a group with "Use or not" and "Interrupt" (flags 0 and 1), and an init function
// left for the user to fill.
void BuildTodoGroup(CDev_Parent& dev, CPropertyGrid* grid, const char* name, const settingStruct& s) {
  CGridProperty* g = AddCollapsedGroup(grid, name);
  if (!g) return;
  dev.AddUseProperty(g, s.flags[0]);
  dev.AddEnableProperty("Interrupt", g, s.flags[1]);
}

// Writes an init function holding only remarks for the user, plus the interrupt enable when it is
// chosen. Without the use flag there is no function.
void EmitTodoInit(CDev_Parent& dev, const char* name, const settingStruct& s, IrqEnable irq) {
  if (!s.flags[0]) return;
  const std::string header = Fmt("void %s_init()", name);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize %s", name));
  Comment(h, "TODO : do your self!");
  Comment(h, "Too complex to init");
  if (s.flags[1]) EmitIrqEnable(dev, h, irq, Fmt("Enable %s interrupt", name));
}

// `mask` is given unshifted. SetBits(0x1F, 3, 1, 2) clears bits 2..1 to get 0x19, then sets 2 << 1
// and returns 0x1D. Surplus bits of the new value are cut off.
int SetBits(int value, int mask, int shift, int bits) { return (value & ~(mask << shift)) | ((bits & mask) << shift); }

using I2cChannel = Nistra01Settings::I2cChannel;
using timerSetting = Nistra01Settings::timerSetting;

// ---- Records and property groups ------------------------------------------------------------

void ReadI2cRecords(const CDataReader* in, Nistra01Settings& d) {
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    // Reads the channel number alone first to choose the slot; a line without a number, or with
    // one other than 0 or 1, is ignored.
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    I2cChannel& s = d.i2cs[n];
    const int read = ScanRecord(rest, "%d %d %d %d %d %d %d %lf %lf",
                                {n, s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.sdaHold, s.i2cAddress0, s.i2cAddress1,
                                 s.i2cHighDuty, s.i2cSclFrequency});
    // The high duty is the eighth field. Once a record supplies it, the value no longer counts as
    // typed by the user.
    if (read >= 8) s.i2cDutyTyped = false;
    common::MakeI2cSafe(s);
  });
}

void WriteI2cRecords(CDataWriter* out, const Nistra01Settings& d) {
  // Both channels are written, used or not, so the settings of a disabled channel survive saving.
  for (int n = 0; n < 2; ++n) {
    const I2cChannel& s = d.i2cs[n];
    out->Printf("I2C%d %d %d %d %d %d %d %lf %lf\n", n, s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.sdaHold, s.i2cAddress0,
                s.i2cAddress1, s.i2cHighDuty, s.i2cSclFrequency);
  }
}

void ReadSpiRecords(const CDataReader* in, Nistra01Settings& d) {
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    common::PinEnableSpi& s = d.spis[n];
    // The order of the fields is that of WriteSpiRecords; changing one side alone would shift the
    // values.
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d",
               {n, s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speed, s.twoPin, s.ssPin, s.tx, s.rx});
    // These two are indexes into fixed choices, four edges and seven speeds. Anything outside
    // falls back to the first.
    s.edge = ClampIndex(s.edge, 4, 0);
    s.speed = ClampIndex(s.speed, 7, 0);
  });
}

void WriteSpiRecords(CDataWriter* out, const Nistra01Settings& d) {
  for (int n = 0; n < 2; ++n) {
    const common::PinEnableSpi& s = d.spis[n];
    out->Printf("SPI%d %d %d %d %d %d %d %d %d %d %d\n", n, s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speed,
                s.twoPin, s.ssPin, s.tx, s.rx);
  }
}

void ReadTimerRecords(const CDataReader* in, Nistra01Settings& d) {
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // Timer0 to Timer6 exist; a record with another number is ignored, which also protects the
    // array access below.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 6) return;
    timerSetting& t = d.timers[n];
    const int fields = ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
                                  {n, t.use, t.interrupt, t.bitCount, t.externalInput, t.function, t.periodMs,
                                   t.tdr, t.pwmHighFirst, t.pwmDutyPercent});
    t.function = ClampIndex(t.function, 3, 0);
    // The period, count and duty are brought into range here, before the grid or a fit sees them.
    t.periodMs = StoredPeriodMs(t.periodMs);
    t.tdr &= 0xFFFF;
    t.pwmDutyPercent = ClampReal(t.pwmDutyPercent, 0.0, 100.0);
    // The polarity is the ninth field. If the line reached it, the flag keeps BuildTimerChannel
    // from resetting the polarity to low first.
    if (fields >= 9) t.polarityChosen = true;
  });
}

void WriteTimerRecords(CDataWriter* out, const Nistra01Settings& d) {
  // Only requested or achieved values are saved. Prescaler index and counts are found again by the
  // fits.
  for (int n = 0; n < 7; ++n) {
    const timerSetting& t = d.timers[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.bitCount, t.externalInput, t.function,
                t.periodMs, t.tdr, t.pwmHighFirst, t.pwmDutyPercent);
  }
}

void BuildI2cGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "I2C interface");
  if (!g) return;
  for (int n = 0; n < 2; ++n) {
    // A channel whose SDA pin the package lacks gets no sub-group, but the other channel keeps its
    // own number in the name.
    if (dev.FindPinByName(Fmt("SDA%d", n)) < 1) continue;
    CGridProperty* sub = AddCollapsedSubGroup(g, Fmt("I2C%d", n));
    common::AddSdaHoldI2cItems(dev, sub, dev.i2cs[n]);
  }
}

void BuildSpiGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  if (!g) return;
  for (int n = 0; n < 2; ++n) {
    if (dev.FindPinByName(Fmt("MiSo%d", n)) < 1) continue;
    common::AddPinEnableSpiItems(dev, AddCollapsedSubGroup(g, Fmt("SPI%d", n)), dev.spis[n]);
  }
}

// Item positions fixed by these calls and used by ShowTimerChannel: input source 3, period 4,
// frequency 5, TDR 6, polarity 7, duty 8, and one-shot 9 for Timer2 to Timer6.
void BuildTimerChannel(CDev_Nistra01& dev, CGridProperty* s, int n) {
  if (!s || n < 0 || n > 6) return;
  timerSetting& t = dev.timers[n];
  dev.AddUseProperty(s, t.use);
  dev.AddEnableProperty("Interrupt", s, t.interrupt);
  dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
  // A width flag, not a number of bits: set for the 16-bit Timer2 to Timer6, clear for the 8-bit
  // Timer0 and Timer1. It depends on the timer number alone, so a value from the file is
  // overwritten.
  t.bitCount = n >= 2;
  dev.AddComboProperty(s, t.externalInput ? 1 : 0, kSourceNames, "input source", "One of: clock or external input");
  AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)),
                  "Specifies the timer or PWM frequency");
  AddTextProperty(s, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
  // A new project's PWM outputs start "Low first" at the first grid build; a polarity read from
  // the working data file or chosen in the grid stays through later builds.
  if (!t.polarityChosen) t.pwmHighFirst = false;
  t.polarityChosen = true;
  dev.AddComboProperty(s, t.pwmHighFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
  // Added last, so its absence on Timer0 and Timer1 does not move the other positions.
  if (n >= 2) dev.AddOneShotProperty(s, n);
}

void BuildTimerGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return;
  for (int n = 0; n < 7; ++n) BuildTimerChannel(dev, AddCollapsedSubGroup(g, Fmt("Timer%d", n)), n);
}

void BuildStackPointerGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Stack pointer");
  if (!g) return;
  // v[0] is the SPMUCR image, v[2] the PC limit, v[3] and v[4] the stack overflow and underflow
  // addresses.
  const int* v = dev.spSettings.values;
  dev.AddUseProperty(g, dev.spSettings.flags[0]);
  dev.AddEnableProperty("Interrupt", g, dev.spSettings.flags[1]);
  // Bits 4..3 belong to the external stack pointer, bits 2..1 to the internal one, bit 0 to PC
  // monitoring. An image of 0x0D shows Overflow, Underflow and PC monitoring on.
  dev.AddComboProperty(g, (v[0] >> 3) & 3, kDetectPoint, "Ext.SP", "One of: detection point");
  dev.AddComboProperty(g, (v[0] >> 1) & 3, kDetectPoint, "SP", "One of: detection point");
  dev.AddEnableProperty("PC monit", g, (v[0] & 1) != 0);
  AddTextProperty(g, "SP OVF addr", Fmt("0x%04X", v[3] & 0xFFFF), "Specifies SP overflow address");
  AddTextProperty(g, "SP UDF addr", Fmt("0x%04X", v[4] & 0xFFFF), "Specifies SP underflow address");
  AddTextProperty(g, "PC OVF addr", Fmt("0x%05X", v[2] & kPcAddressBits), "Specifies PC overflow address");
}

void BuildComparatorGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Comparator");
  if (!g) return;
  const int* v = dev.compSettings.values;
  // One interrupt choice serves both comparators, so it sits in the parent group; there is no
  // common use flag.
  dev.AddEnableProperty("Interrupt", g, dev.compSettings.flags[1]);
  for (int n = 1; n <= 2; ++n) {
    // Shift to the comparator's nibble, 0 for Comp1 and 4 for Comp2. With v[0] = 0x50, Comp2 is in
    // use without debounce and clocked by the ring oscillator.
    const int s = 4 * (n - 1);
    CGridProperty* sub = AddCollapsedSubGroup(g, Fmt("Comp%d", n));
    dev.AddUseProperty(sub, ((v[0] >> s) & 1) != 0);
    dev.AddEnableProperty("Debounce", sub, ((v[0] >> (s + 1)) & 1) != 0);
    dev.AddComboProperty(sub, (v[0] >> (s + 2)) & 1, kCompClock, "Clock", "One of: SCLK or Ring 256K");
    const int ref = (v[1] >> s) & 0xF;
    // Codes above 8 have no label and are displayed as the first entry.
    dev.AddComboProperty(sub, ref > 8 ? 0 : ref, kRefV, "Ref.V(Vcc x)", "One of: Vcc x value list");
    AddSpinProperty(sub, "Debounce length", (v[3] >> s) & 7, 0, 7, "Specifies the debounce length");
  }
}

void BuildLviGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "LVI/LVR");
  if (!g) return;
  // One byte holds all five items: bit 5 LVI bypass, bit 4 LVR bypass, bit 3 action, bits 2..1
  // voltage and bit 0 the STOP mode choice. StoreBlockEdit uses the same shifts.
  const int v = dev.lviSettings.values[0];
  dev.AddComboProperty(g, (v >> 5) & 1, kBypass, "LVI bypass", "One of: Debounce or Bypass");
  dev.AddComboProperty(g, (v >> 3) & 1, kLviAction, "LVI action", "One of: Reset or interrupt");
  dev.AddComboProperty(g, (v >> 1) & 3, kLviVolt, "LVI Volt", "One of: Not use or voltage");
  dev.AddComboProperty(g, (v >> 4) & 1, kBypass, "LVR bypass", "One of: Debounce or Bypass");
  dev.AddComboProperty(g, v & 1, kStopMode, "STOP mode", "One of: LVR disable or enable");
}

void BuildRtcGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "RTC");
  if (!g) return;
  const int* v = dev.rtcSettings.values;
  dev.AddUseProperty(g, dev.rtcSettings.flags[0]);
  // The "Interrupt" item picks a period instead of on or off; 0 means no interrupt, and the
  // unlabelled code 7 is shown as 0.
  const int period = v[0] & 7;
  dev.AddComboProperty(g, period > 6 ? 0 : period, kRtcPeriod, "Interrupt", "One of: Not use or period");
  dev.AddComboProperty(g, (v[0] >> 3) & 1, kHour, "Hour", "One of: 12 or 24hour");
  dev.AddEnableProperty("SubX(Stop mode)", g, ((v[1] >> 6) & 1) != 0);
  dev.AddEnableProperty("Alarm", g, ((v[1] >> 5) & 1) != 0);
}

void BuildCrcGroup(CDev_Nistra01& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "CRC");
  if (!g) return;
  // Only the use choice is a flag. Interrupt and reset are bits of the CRC_CON image.
  dev.AddUseProperty(g, dev.crcSettings.flags[0]);
  dev.AddEnableProperty("Interrupt", g, ((dev.crcSettings.values[0] >> 6) & 1) != 0);
  dev.AddEnableProperty("Reset", g, ((dev.crcSettings.values[0] >> 5) & 1) != 0);
}

}  // namespace

CDev_Nistra01::CDev_Nistra01() : HookedSettingsDevice(true) {
  // The table is filled at construction, so vector numbers can be looked up as soon as the device
  // exists.
  InitVectorTable();
}

CDev_Nistra01::~CDev_Nistra01() = default;

// ---- Settings, records and clock ----------------------------------------------------------

double CDev_Nistra01::GetSystemClock() {
  switch (clockSource) {
    case 0: return (intRcFreqIndex >= 0 && intRcFreqIndex <= 4) ? kRcHz[intRcFreqIndex] : 8000000.0;
    case 1: return extClockFreq;
    case 2: return 32768.0;
    case 3: return 256000.0;
    default: return 8000000.0;
  }
}

bool CDev_Nistra01::ReadRecords(const CDataReader* in) {
  morvel::ReadAdcRecord(in, adc);
  // This variant keeps the basic interval timer's period in milliseconds; BestFitBit turns it into
  // register codes.
  common::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Read(in, common::kBuzzerLeadingOnePass);
  common::ReadDetectionInputs(in, "EXTINT", extInts);
  ReadI2cRecords(in, *this);
  ReadSpiRecords(in, *this);
  ReadTimerRecords(in, *this);
  common::ReadUartRecords(uarts, in);
  // The UART settings are limited right after reading, so the grid and the baud fit work on a
  // usable frame.
  for (auto& u : uarts) common::MakeUartSafe(u);
  wdt.Read(in);
  wt.Read(in);
  ReadSettingRecord(irSettings, in, "IR");
  ReadSettingRecord(cecSettings, in, "CEC");
  ReadSettingRecord(spSettings, in, "SP_ov");
  ReadSettingRecord(compSettings, in, "Comp");
  ReadSettingRecord(lviSettings, in, "LVI");
  ReadSettingRecord(rtcSettings, in, "RTC");
  // The result of the last record alone becomes the result of the whole read.
  const bool last = ReadSettingRecord(crcSettings, in, "CRC");
  // Runs after the last image was read, because a file may hold bits that the registers do not
  // have.
  CutImages();
  return last;
}

// Writes the same records under the same names that ReadRecords looks for. A new block needs an
// entry in both.
bool CDev_Nistra01::WriteRecords(CDataWriter* out) {
  morvel::WriteAdcRecord(out, adc);
  common::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Write(out, common::kBuzzerLeadingOnePass);
  common::WriteDetectionInputs(out, "EXTINT", extInts);
  WriteI2cRecords(out, *this);
  WriteSpiRecords(out, *this);
  WriteTimerRecords(out, *this);
  common::WriteUartRecords(uarts, out);
  wdt.Write(out);
  wt.Write(out);
  WriteSettingRecord(irSettings, out, "IR");
  WriteSettingRecord(cecSettings, out, "CEC");
  WriteSettingRecord(spSettings, out, "SP_ov");
  WriteSettingRecord(compSettings, out, "Comp");
  WriteSettingRecord(lviSettings, out, "LVI");
  WriteSettingRecord(rtcSettings, out, "RTC");
  return WriteSettingRecord(crcSettings, out, "CRC");
}

// Called after reading and again in ComputeSettings, as values arrive both from the file and from
// edits. A PC limit of 0x2FFFF, for example, is cut to 0xFFFF.
void CDev_Nistra01::CutImages() {
  // The emitters print these images with "0x%02X" and the address items show their own
  // widths: only the bits the registers have are kept.
  spSettings.values[0] &= kSpmucrBits;
  spSettings.values[2] &= kPcAddressBits;
  spSettings.values[3] &= 0xFFFF;
  spSettings.values[4] &= 0xFFFF;
  compSettings.values[0] &= kCompconBits;
  // Two four-bit reference selections, one per comparator, fill the whole byte.
  compSettings.values[1] &= 0xFF;
  compSettings.values[3] &= kCompDebounceBits;
  lviSettings.values[0] &= kLvirBits;
  rtcSettings.values[0] &= kRtcc0Bits;
  rtcSettings.values[1] &= kRtcc1Bits;
  crcSettings.values[0] &= kCrcConBits;
}

bool CDev_Nistra01::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // A missing CLK line is no error: the present values are kept and still clamped below.
  if (auto rest = in->FindFirst("CLK")) ScanRecord(*rest, "%d %d%lf", {clockSource, intRcFreqIndex, extClockFreq});
  clockSource = ClampIndex(clockSource, 4, 0);
  intRcFreqIndex = ClampIndex(intRcFreqIndex, 5, 3);
  // Kept in Hz, from 1 MHz to 16 MHz, while the grid item shows and takes MHz.
  extClockFreq = ClampReal(extClockFreq, 1000000.0, 16000000.0);
  return true;
}

bool CDev_Nistra01::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %d %lf\n", clockSource, intRcFreqIndex, extClockFreq);
  return true;
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Nistra01::BuildClockProperties(CPropertyGrid* grid) {
  // ShowGroup addresses the items added here by position: 1 is the RC frequency, 2 the external
  // frequency.
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, ClampIndex(clockSource, 4, 0), kClockSource, "Clock source",
                   "One of: Internal RC, Xin, SXin, Ring");
  AddComboProperty(g, ClampIndex(intRcFreqIndex, 5, 0), kRcFreq, "Int. RC Freq.", "One of: Low ~ High Freq. RC");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extClockFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  return true;
}

bool CDev_Nistra01::BuildPeripheralProperties(CPropertyGrid* grid) {
  // Checked once for the whole list; the group builders get a grid that exists.
  if (!grid) return false;
  morvel::BuildAdcGroup(*this, grid, adc, kAdcTrigger, "One of: fx/divider");
  common::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Build(*this, grid, common::kBuzzerLeadingOnePass);
  common::BuildExtIntGroup(*this, grid, extInts, "EINT");
  BuildI2cGroup(*this, grid);
  BuildSpiGroup(*this, grid);
  BuildTimerGroup(*this, grid);
  morvel::BuildUartChannelsGroup(*this, grid, uarts);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  BuildTodoGroup(*this, grid, "IR", irSettings);
  BuildTodoGroup(*this, grid, "CEC", cecSettings);
  BuildStackPointerGroup(*this, grid);
  BuildComparatorGroup(*this, grid);
  BuildLviGroup(*this, grid);
  BuildRtcGroup(*this, grid);
  BuildCrcGroup(*this, grid);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Nistra01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const int index = GetComboIndex(prop);
  // In the on/off items index 1 is the enabled choice.
  const bool on = index == 1;
  double real = 0;
  int hex = 0;

  if (EqualsNoCase(group, "System clock")) {
    // The external frequency is typed in MHz but stored in Hz, limited to the same 1 to 16 MHz
    // that ReadClock accepts.
    if (IsNamed(prop, "Clock source")) clockSource = index;
    else if (IsNamed(prop, "Int. RC Freq.")) intRcFreqIndex = index;
    else if (IsNamed(prop, "Ext. Freq. (MHz)") && ReadItemLeadingDouble(prop, real))
      extClockFreq = TypedMHzAsSaved(real, 1.0, 16.0);
  }
  morvel::StoreAdcEdit(adc, group, prop);
  if (EqualsNoCase(group, "Basic interval timer")) {
    if (IsNamed(prop, "Use or not")) bitUse = on;
    else if (IsNamed(prop, "Interrupt")) bitInterrupt = on;
    else if (IsNamed(prop, "Period (ms)") && ReadItemLeadingDouble(prop, real)) bitPeriodMs = real;
  }
  if (EqualsNoCase(group, "Buzzer")) buzzer.Store(prop, common::kBuzzerLeadingOnePass);
  // Gets no group name; the item and the prefix "EINT" are all it has to recognise an edit of its
  // own.
  common::StoreExtIntEdit(extInts, prop, "EINT");
  if (StartsWithNoCase(group, "I2C")) {
    // "I2C1" carries its digit at position 3. The parent "I2C interface" has a blank there, so it
    // yields no channel and is passed over.
    const int n = ChannelDigit(group, 3, 2);
    if (n >= 0) common::StoreSdaHoldI2cItem(i2cs[n], prop);
  }
  if (StartsWithNoCase(group, "SPI")) {
    const int n = ChannelDigit(group, 3, 2);
    if (n >= 0) common::StorePinEnableSpiItem(spis[n], prop);
  }
  if (StartsWithNoCase(group, "Timer")) {
    const int n = ChannelDigit(group, 5, 7);
    // "Timer/Capture/PWM" also begins with "Timer" but has no digit at position 5, so it stops
    // here.
    if (n >= 0) {
      timerSetting& t = timers[n];
      // The chain matches item labels set in BuildTimerChannel. A typed frequency is stored as a
      // period, 1000 / f: 250 Hz becomes 4 ms. Zero or negative entries are replaced by a tiny
      // positive number, so nothing is divided by zero.
      if (IsNamed(prop, "Use or not")) t.use = on;
      else if (IsNamed(prop, "Interrupt")) t.interrupt = on;
      else if (IsNamed(prop, "Function")) {
        t.function = index;
        // PWM runs from the internal clock only, so an external input is dropped at once.
        if (index == 2) t.externalInput = false;
      } else if (IsNamed(prop, "input source")) t.externalInput = on;
      else if (IsNamed(prop, "Period (ms)") && ReadItemLeadingDouble(prop, real))
        t.periodMs = real <= 0 ? morvel::kTimeFloor : real;
      else if (IsNamed(prop, "Frequency (Hz)") && ReadItemLeadingDouble(prop, real))
        t.periodMs = 1000 / (real <= 0 ? morvel::kTimeFloor : real);
      else if (IsNamed(prop, "TDR (CDR)") && ReadHexItem(prop, hex)) t.tdr = hex & 0xFFFF;
      else if (IsNamed(prop, "PWM polarity")) t.pwmHighFirst = on;
      else if (IsNamed(prop, "PWM duty (%)") && ReadItemLeadingDouble(prop, real))
        t.pwmDutyPercent = ClampReal(real, 0.0, 100.0);
      // Handed the item's own name as the label to look for; Timer0 and Timer1 have no one-shot
      // item.
      StoreOneShotProperty(prop->GetName(), n, prop);
    }
  }
  morvel::StoreUartChannelEdit(uarts, group, prop);
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
  if (EqualsNoCase(group, "Watch timer")) wt.Store(prop);
  // Reached for each edit; the image blocks sort out by group name whether it concerns them.
  StoreBlockEdit(group, prop);
}

// The edits of the blocks kept as register images.
void CDev_Nistra01::StoreBlockEdit(const std::string& group, const CGridProperty* prop) {
  const int index = GetComboIndex(prop);
  const int bit = index & 1;
  int hex = 0;
  if (EqualsNoCase(group, "IR") || EqualsNoCase(group, "CEC")) {
    // The two groups have the same items, so one branch serves both after picking the settings.
    settingStruct& r = EqualsNoCase(group, "IR") ? irSettings : cecSettings;
    if (IsNamed(prop, "Use or not")) r.flags[0] = bit == 1;
    else if (IsNamed(prop, "Interrupt")) r.flags[1] = bit == 1;
  } else if (EqualsNoCase(group, "Stack pointer")) {
    // SetBits cuts a typed address to the register width: 0x12345 entered as a stack limit is kept
    // as 0x2345, while the PC limit keeps 17 bits.
    int* v = spSettings.values;
    if (IsNamed(prop, "Use or not")) spSettings.flags[0] = bit == 1;
    else if (IsNamed(prop, "Interrupt")) spSettings.flags[1] = bit == 1;
    else if (IsNamed(prop, "Ext.SP")) v[0] = SetBits(v[0], 3, 3, index);
    else if (IsNamed(prop, "SP")) v[0] = SetBits(v[0], 3, 1, index);
    else if (IsNamed(prop, "PC monit")) v[0] = SetBits(v[0], 1, 0, bit);
    else if (IsNamed(prop, "SP OVF addr") && ReadHexItem(prop, hex)) v[3] = SetBits(v[3], 0xFFFF, 0, hex);
    else if (IsNamed(prop, "SP UDF addr") && ReadHexItem(prop, hex)) v[4] = SetBits(v[4], 0xFFFF, 0, hex);
    else if (IsNamed(prop, "PC OVF addr") && ReadHexItem(prop, hex)) v[2] = SetBits(v[2], kPcAddressBits, 0, hex);
  } else if (EqualsNoCase(group, "Comparator")) {
    // The parent group carries the shared interrupt flag; the other comparator items arrive under
    // "Comp1" or "Comp2" in the next branch.
    if (IsNamed(prop, "Interrupt")) compSettings.flags[1] = bit == 1;
  } else if (StartsWithNoCase(group, "Comp") && group.size() > 4 && (group[4] == '1' || group[4] == '2')) {
    // Same nibble shift as in BuildComparatorGroup: 0 for '1', 4 for '2'. The length test in the
    // condition guards the access to the fifth character.
    const int s = 4 * (group[4] - '1');
    int* v = compSettings.values;
    int length = 0;
    if (IsNamed(prop, "Use or not")) v[0] = SetBits(v[0], 1, s, bit);
    else if (IsNamed(prop, "Debounce")) v[0] = SetBits(v[0], 1, s + 1, bit);
    else if (IsNamed(prop, "Clock")) v[0] = SetBits(v[0], 1, s + 2, bit);
    else if (IsNamed(prop, "Ref.V(Vcc x)")) v[1] = SetBits(v[1], 0xF, s, index);
    else if (IsNamed(prop, "Debounce length") && ParseLeadingInt(prop->GetValue(), length))
      v[3] = SetBits(v[3], 7, s, length);
  } else if (EqualsNoCase(group, "LVI/LVR")) {
    // A reference to the one image byte, so each branch replaces its own field and leaves the
    // rest.
    int& v = lviSettings.values[0];
    if (IsNamed(prop, "LVI bypass")) v = SetBits(v, 1, 5, bit);
    else if (IsNamed(prop, "LVI action")) v = SetBits(v, 1, 3, bit);
    else if (IsNamed(prop, "LVI Volt")) v = SetBits(v, 3, 1, index);
    else if (IsNamed(prop, "LVR bypass")) v = SetBits(v, 1, 4, bit);
    else if (IsNamed(prop, "STOP mode")) v = SetBits(v, 1, 0, bit);
  } else if (EqualsNoCase(group, "RTC")) {
    // "Interrupt" stores a three-bit period code here, so the full index is used, not just its
    // lowest bit.
    int* v = rtcSettings.values;
    if (IsNamed(prop, "Use or not")) rtcSettings.flags[0] = bit == 1;
    else if (IsNamed(prop, "Interrupt")) v[0] = SetBits(v[0], 7, 0, index);
    else if (IsNamed(prop, "Hour")) v[0] = SetBits(v[0], 1, 3, bit);
    else if (IsNamed(prop, "SubX(Stop mode)")) v[1] = SetBits(v[1], 1, 6, bit);
    else if (IsNamed(prop, "Alarm")) v[1] = SetBits(v[1], 1, 5, bit);
  } else if (EqualsNoCase(group, "CRC")) {
    if (IsNamed(prop, "Use or not")) crcSettings.flags[0] = bit == 1;
    else if (IsNamed(prop, "Interrupt")) crcSettings.values[0] = SetBits(crcSettings.values[0], 1, 6, bit);
    else if (IsNamed(prop, "Reset")) crcSettings.values[0] = SetBits(crcSettings.values[0], 1, 5, bit);
  }
}

// Runs in two stages. All choices are brought into range first, then the clock is computed and the
// fits run with it. Swapping the stages would let a fit work with an invalid clock source or
// function.
void CDev_Nistra01::ComputeSettings() {
  clockSource = ClampIndex(clockSource, 4, 0);
  intRcFreqIndex = ClampIndex(intRcFreqIndex, 5, 3);
  extClockFreq = ClampReal(extClockFreq, 1000000.0, 16000000.0);
  adc.MakeSafe();
  for (auto& e : extInts) e.detection = ClampIndex(e.detection, 6, 0);
  for (auto& s : spis) {
    s.edge = ClampIndex(s.edge, 4, 0);
    s.speed = ClampIndex(s.speed, 7, 0);
  }
  for (int n = 0; n < 7; ++n) {
    timerSetting& t = timers[n];
    t.function = ClampIndex(t.function, 3, 0);
    // Set again from the timer number, so the flag holds even if the grid was not built.
    t.bitCount = n >= 2;
    // Repeats the rule of the edit for settings that came from a file: PWM has no external input.
    if (t.function == 2) t.externalInput = false;
    // The searches need a positive period.
    if (t.periodMs <= 0) t.periodMs = kPeriodFloor;
    // One bit per timer is enough for one-shot or repeat, and the array is touched for Timer2 to
    // Timer6 only.
    if (n >= 2) pwmMode[n] &= 1;
  }
  for (auto& u : uarts) common::MakeUartSafe(u);
  wdt.MakeSafe();
  wt.MakeSafe();
  CutImages();

  // Taken after the clamps above, and used by all fits but the one for the basic interval timer,
  // which has its own oscillator.
  const double fx = GetSystemClock();
  BestFitBit();
  buzzer.BestFit(fx, common::kBuzzerLeadingOnePass);
  for (int n = 0; n < 2; ++n) BestFitScl(fx, n);
  for (int n = 0; n < 2; ++n) BestFitTimer01(n, fx);
  for (int n = 2; n < 7; ++n) BestFitTimer23456(n, fx);
  for (int n = 0; n < 2; ++n) BestFitBaud(fx, n);
}

// Positions are those of BuildTimerChannel. With the internal clock the user sees period and
// frequency; with an external input the TDR value takes their place, because the count is then
// given directly.
void CDev_Nistra01::ShowTimerChannel(CGridProperty* sub, int n) {
  const timerSetting& t = timers[n];
  const bool pwm = t.function == 2;
  const bool ext = t.externalInput;
  // The combo is set back to "Clock" and then disabled, matching the forced externalInput = false.
  if (pwm) ShowOption(SubItem(sub, 3), 0);
  EnableItem(sub, 3, !pwm);
  ShowItem(sub, 4, pwm || !ext);
  ShowItem(sub, 5, pwm || !ext);
  ShowItem(sub, 6, !pwm && ext);
  // A polarity is offered only for the 16-bit timers; the 8-bit PWM lines contain no polarity bit.
  ShowItem(sub, 7, pwm && n >= 2);
  ShowItem(sub, 8, pwm);
  if (n >= 2) ShowItem(sub, 9, pwm);
  SetItemText(sub, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(sub, 5, Fmt("%.6lf", FrequencyOf(t.periodMs)));
  // Two hex digits for the 8-bit timers, four for the 16-bit ones. The stored value itself is not
  // cut here.
  SetItemText(sub, 6, n < 2 ? Fmt("0x%02X", t.tdr & 0xFF) : Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(sub, 8, Fmt("%.6lf", t.pwmDutyPercent));
}

// Writes achieved values back into the items and hides those that do not apply. Items are
// addressed by position, so a change in a group's build order has to be repeated here.
void CDev_Nistra01::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    // Only the frequency that belongs to the chosen source is visible: the RC choice for source 0,
    // the external value for source 1.
    ShowItem(g, 1, clockSource == 0);
    ShowItem(g, 2, clockSource == 1);
    SetItemText(g, 2, Fmt("%.6lf", extClockFreq / 1000000));
  } else if (StartsWithNoCase(name, "Basic")) {
    SetItemText(g, 2, Fmt("%.6lf", bitPeriodMs));
  } else if (EqualsNoCase(name, "Buzzer")) {
    buzzer.Show(g, common::kBuzzerLeadingOnePass);
  } else if (EqualsNoCase(name, "I2C interface")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 3, 2);
      // Plain items and groups without a valid channel digit are skipped, so the array index below
      // is in range.
      if (!sub->IsGroup() || n < 0) continue;
      common::ShowI2cGroup(sub, i2cs[n], false);
      ShowItem(sub, 7, i2cs[n].i2cMaster);
    }
  } else if (StartsWithNoCase(name, "SPI")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 3, 2);
      if (!sub->IsGroup() || n < 0) continue;
      ShowOption(SubItem(sub, 0), spis[n].use ? 1 : 0);
      ShowItem(sub, 5, spis[n].master);
    }
  } else if (StartsWithNoCase(name, "Timer")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 5, 7);
      if (sub->IsGroup() && n >= 0) ShowTimerChannel(sub, n);
    }
  } else if (StartsWithNoCase(name, "UART")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 4, 2);
      if (!sub->IsGroup() || n < 0) continue;
      SetItemText(sub, 4, Fmt("%.6lf", uarts[n].baudRate));
      if (n == 0) ShowOption(SubItem(sub, 0), uarts[0].use ? 1 : 0);
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  } else if (EqualsNoCase(name, "Watch timer")) {
    wt.Show(g);
  } else if (EqualsNoCase(name, "Stack pointer")) {
    // Shows the addresses as stored, so a typed value that was cut or could not be read is
    // corrected on screen.
    SetItemText(g, 5, Fmt("0x%04X", spSettings.values[3] & 0xFFFF));
    SetItemText(g, 6, Fmt("0x%04X", spSettings.values[4] & 0xFFFF));
    SetItemText(g, 7, Fmt("0x%05X", spSettings.values[2] & kPcAddressBits));
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Nistra01::BestFitBit() {
  // The BIT runs from the 256 kHz ring oscillator whatever the system clock is.
  const double t = ClampReal(bitPeriodMs / 1000, 7.8125e-6, 0.256);
  NearestFit fit;
  // The search starts with the target itself as the error to beat; the starting pair is the
  // shortest period.
  fit.bestError = t;
  int bestP = 1, bestK = 0;
  for (int p = 0; p <= 1; ++p) {
    const double v = p == 0 ? 256 : 1;
    for (int k = 0; k <= 7; ++k)
      if (fit.Offer(std::fabs(t - v * (2 << k) / 256000))) {
        bestP = p;
        bestK = k;
      }
  }
  bitPrescalerSelect = bestP;
  bitIntervalSelect = bestK;
  // Computed from the winning pair, so grid and generated remark show what the hardware will do: k
  // = 3 with the 256 prescaler gives 16 * 256 / 256000 s = 16 ms.
  bitPeriodMs = static_cast<double>(2 << bestK) * (bestP == 0 ? 256 : 1) / 256000 * 1000;
}

void CDev_Nistra01::BestFitScl(double fx, int n) {
  if (n >= 0 && n <= 1) common::BestFitScl(i2cs[n], fx);
}

// Timer0 and Timer1 are the 8-bit timer; a period on EC is kept as the working data file holds it,
// so a reopened project shows the same period and frequency.
void CDev_Nistra01::BestFitTimer01(int n, double fx) {
  if (n < 0 || n > 1) return;
  // The fit writes its results into the timer passed in. The external flag is given separately,
  // because the period then does not come from the clock.
  common::FitEightBitTimer0(timers[n], timers[n].externalInput, fx, common::CandidateOrder::QuotientFirst);
}

// With an external input there is nothing to search, so the TDR value becomes the count. Otherwise
// the period is fitted first and, for PWM, the duty on top of it.
void CDev_Nistra01::BestFitTimer23456(int n, double fx) {
  if (n < 2 || n > 6) return;
  timerSetting& t = timers[n];
  const bool pwm = t.function == 2;
  if (!pwm && t.externalInput) {
    // Code 7 lies behind the seven prescalers 0 to 6 and matches the external selection 0xE0 of
    // the emitter, which is 7 << 5.
    t.prescalerIndex = 7;
    t.periodCount = t.tdr;
    t.periodMs = AsSaved(t.periodMs);
    return;
  }
  const common::ClockFit r =
      common::FitClock(fx, t.periodMs, kWidePrescalers, false, 4, 65536, common::CandidateOrder::QuotientFirst);
  t.prescalerIndex = r.index;
  // Registers hold counts less one. With prescaler 64 at 8 MHz, 1 ms is 125 counts and is stored
  // as 124.
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
  if (!pwm) return;
  // Needs the count found above, as the duty is expressed in counts of that period.
  const common::DutyFit d = common::FitDuty(r.counts, t.pwmDutyPercent);
  t.dutyCount = d.dutyCount;
  t.pwmDutyPercent = d.dutyPercent;
}

void CDev_Nistra01::BestFitBaud(double fx, int n) {
  if (n < 0 || n > 1) return;
  common::FitUartBaud(uarts[n], fx);
}

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Nistra01::InitVectorTable() {
  // The position of an entry is its vector number, starting at 0. Clearing first keeps the numbers
  // right if the table is built again. The emitters pass these numbers, for example 20 for the ADC
  // and 29 for the CRC, so entries may not be inserted or removed alone.
  vectors.clear();
  AddVector("INT_IR()", "IR interrupt");
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_I2C1()", "I2C1 interrupt");
  AddVector("INT_SPI1()", "SPI1 interrupt");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("INT_CEC()", "CEC interrupt");
  AddVector("INT_UART0_Rx()", "UART0 Rx interrupt");
  AddVector("INT_UART0_Tx()", "UART0 Tx interrupt");
  AddVector("INT_SPI0()", "SPI0 interrupt");
  AddVector("INT_I2C0()", "I2C0 interrupt");
  AddVector("INT_UART1_Rx()", "UART1 Rx interrupt");
  AddVector("INT_UART1_Tx()", "UART1 Tx interrupt");
  // Inputs 5 to 7 share vector 12 and inputs 2 to 4 share vector 13, which is why the enables in
  // EmitExINTInit are grouped the same way.
  AddVector("INT_Ext5_7()", "External interrupt 5 ~ 7");
  AddVector("INT_Ext2_4()", "External interrupt 2 ~ 4");
  AddVector("INT_Timer2()", "Timer2 match interrupt");
  AddVector("INT_Timer3()", "Timer3 match interrupt");
  AddVector("INT_Timer4_6()", "Timer4 ~ 6 match interrupt");
  AddVector("", "");  // keeps the numbers after it
  AddVector("INT_Timer0_1()", "Timer0 ~ 1 match interrupt");
  AddVector("INT_Timer0_1_OVF()", "Timer0 ~ 1 overflow interrupt");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
  AddVector("INT_WT()", "Watch timer interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_SP_OVF()", "SP overflow interrupt");
  AddVector("INT_COMP()", "Comparator interrupt");
  AddVector("INT_LVI()", "LVI interrupt");
  AddVector("INT_RTC()", "RTC interrupt");
  AddVector("INT_CRC()", "CRC interrupt");
}

// Lets the base class write the routine and then adds flag-clearing lines for vectors that serve
// several sources. Such a routine has to test which source fired.
bool CDev_Nistra01::EmitInterruptRoutine(int vector) {
  const bool written = CDev_Parent::EmitInterruptRoutine(vector);
  // If the base wrote nothing, there is no new routine to extend, and adding lines would put them
  // where they do not belong.
  if (!written) return written;
  static const char* const kTimer46[] = {"\tif (TIFLAG0 & 0x40) TIFLAG0 &= ~0x40;\t// clear T6 match",
                                         "\tif (TIFLAG0 & 0x20) TIFLAG0 &= ~0x20;\t// clear T5 match",
                                         "\tif (TIFLAG0 & 0x10) TIFLAG0 &= ~0x10;\t// clear T4 match"};
  static const char* const kTimer01[] = {"\tif (TIFLAG0 & 0x04) TIFLAG0 &= ~0x04;\t// clear T1 match",
                                         "\tif (TIFLAG0 & 0x01) TIFLAG0 &= ~0x01;\t// clear T0 match"};
  static const char* const kTimer01Ovf[] = {"\tif (TIFLAG0 & 0x08) TIFLAG0 &= ~0x08;\t// clear T1 overflow",
                                            "\tif (TIFLAG0 & 0x02) TIFLAG0 &= ~0x02;\t// clear T0 overflow"};
  static const char* const kSp[] = {"\tif (SPMUSR & 0x10) SPMUSR &= ~0x10;\t// clear Ext. SP underflow",
                                    "\tif (SPMUSR & 0x08) SPMUSR &= ~0x08;\t// clear Ext. SP overflow",
                                    "\tif (SPMUSR & 0x04) SPMUSR &= ~0x04;\t// clear SP underflow",
                                    "\tif (SPMUSR & 0x02) SPMUSR &= ~0x02;\t// clear SP overflow",
                                    "\tif (SPMUSR & 0x01) SPMUSR &= ~0x01;\t// clear PC overflow"};
  static const char* const kComp[] = {"\tif (COMPCON & 0x10) COMPCON |= 0x10;\t// clear Comp2 INT.",
                                      "\tif (COMPCON & 0x01) COMPCON |= 0x01;\t// clear Comp1 INT."};
  std::span<const char* const> lines;
  // The numbers are positions in InitVectorTable: 16 Timer4 to 6, 18 and 19 Timer0 and 1 match and
  // overflow, 25 stack pointer, 26 comparator. Other vectors get no extra lines.
  switch (vector) {
    case 16: lines = kTimer46; break;
    case 18: lines = kTimer01; break;
    case 19: lines = kTimer01Ovf; break;
    case 25: lines = kSp; break;
    case 26: lines = kComp; break;
    default: return written;
  }
  // The header text names the routine that was just written, so the lines go into that one.
  const std::string header = GetInterruptRoutineHeader(vector);
  for (const char* l : lines) AddSectionFunctionLine(l, SECTION_INTERRUPTS, FuncHeader(header));
  return written;
}

// ---- Emitters ---------------------------------------------------------------------------------

namespace {

void EmitPortInit(CDev_Nistra01& dev) {
  const FuncHeader h = common::OpenPortInit(dev);
  PortMasks masks[6];
  // Collects what the pins select for ports 0 to 5; the result is adjusted for the crystal pins
  // before printing.
  for (int p = 0; p < 6; ++p) masks[p] = PortMasksOf(dev, p);
  // The crystal pins carry no pull-up or debounce.
  const int crystal = dev.clockSource == 1 ? 0x30 : dev.clockSource == 2 ? 0x03 : 0;
  // Xin uses bits 4 and 5 of port 5, SXin bits 0 and 1. With the internal RC or the ring
  // oscillator the mask is 0 and nothing changes.
  masks[5].pullUp &= ~crystal;
  masks[5].debounce &= ~crystal;
  morvel::EmitPortRegisterLines(h, masks);
  static const char* const kAnalog[] = {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"};
  static const char* const kAnalogHigh[] = {"AN8", "AN9"};
  // Matched by position with the names above: AN8 sets 0x02 and AN9 sets 0x01.
  static const int kAnalogHighBits[] = {0x02, 0x01};
  Comment(h, "Set port functions");
  Line(h, Fmt("PSR1 = 0x%02X;", dev.PinFunctionMask(kAnalog)), "P27~20");
  int psr2 = dev.PinFunctionMask(kAnalogHigh, kAnalogHighBits);
  // The alternate UART1 pins are switched as a pair, so both must be selected before bit 4 is set.
  if (dev.FindPinBySelectedFunction("(RXD1)") >= 1 && dev.FindPinBySelectedFunction("(TXD1)") >= 1) psr2 |= 0x10;
  Line(h, Fmt("PSR2 = 0x%02X;", psr2), "PSR2");
  // The next three lines are emitted as comments in the generated code, for the user to complete
  // and activate.
  Line(h, "//PSR2 |= 0x04;", "bit2 : enable ADC input mux");
  Line(h, "//PSR2 |= 0x??;", "bit6,5 : debounce clock");
  Line(h, "//IODBCNT |= 0x??;", "bit2~0 : debounce length");
}

// "void clock_init()": SCCR and BCCR change only while AUTHORITY is unlocked.
void EmitAuthorityClockInit(CDev_Nistra01& dev) {
  // The internal RC case needs one setting and returns early. The other sources go through a
  // longer sequence: start the oscillator, wait, switch over, and only then stop the RC clock.
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  const char* stabilizing = nullptr;
  // `enable` keeps running on the RC clock, `change` selects the new source. The change values
  // 0x65, 0x66 and 0x67 are 0x64 plus the clockSource code.
  int change = 0, enable = 0x69;
  switch (dev.clockSource) {
    case 0: {
      const int index = ClampIndex(dev.intRcFreqIndex, 5, 3);
      // The unit is printed as the part's tools always printed it.
      Comment(h, Fmt("internal RC clock (%.1lfKHz)", kRcHz[index] / 1000000));
      Unlock(h);
      // The RC field counts downwards: 16 MHz, index 4, gives 0x78, 8 MHz gives 0x79 and 1 MHz
      // gives 0x7C.
      Line(h, Fmt("SCCR = 0x%02X;", (4 - index) | 0x78), "Set Int. OSC");
      Line(h, "SCCR &= ~0x20;", "Clear CBYS");
      // This path has its own relock, because it returns before the one at the end.
      Relock(h);
      return;
    }
    case 1:
      Comment(h, Fmt("external clock (%lfMHz)", dev.extClockFreq / 1000000));
      dev.RequirePinFunction("Xin", "OSC");
      dev.RequirePinFunction("Xout", "OSC");
      // Differs from the default 0x69 in bit 3; this value also starts the Xin oscillator.
      enable = 0x61;
      stabilizing = "Xin stabilizing time";
      change = 0x65;
      break;
    case 2:
      Comment(h, "external SXin");
      dev.RequirePinFunction("SXi", "OSC");
      dev.RequirePinFunction("SXo", "OSC");
      stabilizing = "SXin stabilizing time";
      change = 0x66;
      break;
    case 3:
      Comment(h, "Ring 256KHz");
      stabilizing = "fRING stabilizing time";
      change = 0x67;
      break;
    // Leaves the opened function without clock lines. ComputeSettings keeps clockSource within
    // 0..3, so this is not reached after a refresh.
    default: return;
  }
  Unlock(h);
  Line(h, Fmt("SCCR = 0x%02X;", enable), enable == 0x61 ? "Enable IRC 8MHz and Xin" : "Enable IRC 8MHz");
  // Borrows the basic interval timer for the delay: interval code 3 means 16 ms in the encoding of
  // BestFitBit, and bit 3 clears the counter.
  Line(h, "BCCR = 0x0B;", "Set waiting time : 16ms");
  // Bit 7 is the timer's interrupt flag, polled until the waiting time is over. The switch must
  // stay behind this loop, or the chip would run on an oscillator that is not yet stable.
  Line(h, "while((BCCR & 0x80) == 0);", stabilizing);
  Line(h, Fmt("SCCR = 0x%02X;", change),
       change == 0x65 ? "Change to Xin" : change == 0x66 ? "Change to SXin" : "Change to fRING");
  // The RC oscillator may stop only after the switch, since the program runs on it until then.
  Line(h, "SCCR &= ~0x40;", "Disable Int. OSC");
  Line(h, "SCCR &= ~0x20;", "Clear CBYS");
  Relock(h);
}

void EmitADCInit(CDev_Nistra01& dev) {
  // Selecting the AVref pin sets bit 5 of ADCM. Vector 20 is the ADC entry of the vector table.
  morvel::EmitAdcInit(dev, dev.adc, dev.FindPinBySelectedFunction("AVref") >= 1 ? 0x20 : 0x00, {"IE3", 0x04, 20});
}

// "void BIT_init()": BCCR too changes only while AUTHORITY is unlocked.
void EmitAuthorityBitInit(CDev_Nistra01& dev) {
  if (!dev.bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  Unlock(h);
  // Bit 4 is the prescaler and bits 2..0 the interval: 16 ms prints 0x03, 1 ms prints 0x17. This
  // replaces the waiting time that clock_init may have left in BCCR.
  Line(h, Fmt("BCCR = 0x%02X;", ((dev.bitPrescalerSelect & 1) * 16) | (dev.bitIntervalSelect & 7)),
       Fmt("period = %lfmS", dev.bitPeriodMs));
  Line(h, "BCCR |= 0x08;", "clear counter");
  // Removes a flag that is still pending, for instance from the wait in clock_init, before the
  // interrupt is enabled below.
  Line(h, "BCCR &= 0x7F;", "clear BIT interrupt flag");
  Relock(h);
  if (dev.bitInterrupt) EmitIrqEnable(dev, h, {"IE4", 0x01, 24}, "Enable BIT interrupt");
}

void EmitExINTInit(CDev_Nistra01& dev) {
  // The shared emitter calls back with one mask bit per input. EINT3 alone is 0x08, hits the 0x1C
  // group and yields one enable for inputs 2 to 4. Several inputs of a group still need just that
  // one line.
  common::EmitExtIntInit(dev, dev.extInts, "EINT", [&dev](FuncHeader h, int mask) {
    if (mask & 0x01) EmitIrqEnable(dev, h, {"IE", 0x02, 1}, "INT. 0");
    if (mask & 0x02) EmitIrqEnable(dev, h, {"IE", 0x10, 4}, "INT. 1");
    if (mask & 0x1C) EmitIrqEnable(dev, h, {"IE2", 0x02, 13}, "INT. 2, 3, 4");
    if (mask & 0xE0) EmitIrqEnable(dev, h, {"IE2", 0x01, 12}, "INT. 5, 6, 7");
  });
}

// "void I2C_init()" of both channels, each with its SDA hold time.
void EmitSdaHoldI2cChannels(CDev_Nistra01& dev) {
  if (!dev.i2cs[0].i2cUse && !dev.i2cs[1].i2cUse) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  bool first = true;
  for (int n = 0; n < 2; ++n) {
    const I2cChannel& s = dev.i2cs[n];
    if (!s.i2cUse) continue;
    // A blank line separates the channels, so it is written only from the second used channel on.
    if (!first) Empty(h);
    first = false;
    common::EmitSdaHoldI2cLines(h, s, n);
    // Each channel needs both of its own lines. The warning does not stop the output.
    if (dev.FindPinBySelectedFunction(Fmt("SDA%d", n)) < 1 || dev.FindPinBySelectedFunction(Fmt("SCL%d", n)) < 1)
      AddWarning(Fmt("I2C%d : Select one pair of SDA%d/SCL%d", n, n, n), false);
    if (s.i2cInterrupt) {
      // The two channels sit in different enable registers and far apart in the vector table, 9
      // and 2, so no formula in n would do.
      if (n == 0) EmitIrqEnable(dev, h, {"IE1", 0x08, 9}, "Enable I2C0 interrupt");
      else EmitIrqEnable(dev, h, {"IE", 0x04, 2}, "Enable I2C1 interrupt");
    }
  }
}

// Indexed by channel number: registers, pin names and the interrupt, 8 for SPI0 and 3 for SPI1 as
// in the vector table.
const common::PinEnableSpiPart kSpiChannels[] = {
    {"SPICR0", "SPISR0", "SS0", "MiSo0", "MoSi0", "SCK0", {"IE1", 0x04, 8}, false},
    {"SPICR1", "SPISR1", "SS1", "MiSo1", "MoSi1", "SCK1", {"IE", 0x08, 3}, false}};

void EmitSPIInit(CDev_Nistra01& dev) {
  if (!dev.spis[0].use && !dev.spis[1].use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  bool first = true;
  for (int n = 0; n < 2; ++n) {
    const common::PinEnableSpi& s = dev.spis[n];
    if (!s.use) continue;
    if (!first) Empty(h);
    first = false;
    // The pins are checked under the channel's name and again under the interface's name
    // for each enabled pin.
    const common::PinEnableSpiPart& c = kSpiChannels[n];
    const std::string owner = Fmt("SPI%d", n);
    // The select pin is demanded only if the user enabled it; the data and clock pins are checked
    // for any used channel.
    if (s.ssPin) dev.RequirePinFunction(c.ssPin, owner);
    for (const char* pin : {c.misoPin, c.mosiPin, c.clockPin}) dev.RequirePinFunction(pin, owner);
    common::EmitPinEnableSpiLines(dev, h, s, c);
    if (s.interrupt) EmitIrqEnable(dev, h, c.irq, Fmt("Enable SPI%d interrupt", n));
  }
}

// Sets up the used timers one after another, then writes the common interrupt register once and
// starts the counters last, so that none runs before its setup is complete.
void EmitTimer01Init(CDev_Nistra01& dev) {
  if (!dev.timers[0].use && !dev.timers[1].use) return;
  const FuncHeader h("void Timer01_init()");
  OpenInitFunction(h, "initialize Timer0~3");
  int tintcr = 0;
  bool first = true;
  for (int n = 0; n < 2; ++n) {
    const timerSetting& t = dev.timers[n];
    if (!t.use) continue;
    if (!first) Empty(h);
    first = false;
    // Control byte of the timer: bits 3..1 select the clock and bit 0 is set in all cases.
    // Prescaler index 2 gives 0x05, and an external input gives 0x0F, clock code 7.
    int b;
    if (t.externalInput) {
      b = 0x0E;
      dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
    } else {
      b = (t.prescalerIndex & 7) * 2;
    }
    b |= 0x01;
    switch (t.function) {
      case 0:
        Comment(h, t.externalInput ? Fmt("8bit timer%d, use external input EC%d", n, n)
                                   : Fmt("8bit timer%d, period = %lfmS", n, t.periodMs));
        Line(h, Fmt("T%dCR = 0x%02X;", n, b), "timer setting");
        Line(h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF), "period count");
        break;
      case 1:
        // A capture would name an external interrupt this part does not have: no check.
        Comment(h, t.externalInput ? Fmt("8bit capture%d, use external input EC%d", n, n)
                                   : Fmt("8bit capture%d, period = %lfmS", n, t.periodMs));
        // Bit 5 turns the timer into a capture; the rest of the byte is the same as for the plain
        // timer.
        Line(h, Fmt("T%dCR = 0x%02X;", n, b | 0x20), "capture setting");
        Line(h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF), "period count");
        break;
      case 2: {
        Comment(h, Fmt("8bit PWM%d, period = %lfmS ( %lfHz )", n, t.periodMs, FrequencyOf(t.periodMs)));
        Comment(h, Fmt("    PWM duty = %lf%%", t.pwmDutyPercent));
        // Bit 6 is set only when a pin is selected for the PWM output.
        const int pwmPin = dev.FindPinBySelectedFunction(Fmt("PWM%d", n)) >= 1 ? 0x40 : 0;
        Line(h, Fmt("T%dCR = 0x%02X;", n, b | 0x10 | pwmPin), "PWM setting");
        // In PWM the data register receives the duty count, where the other functions write the
        // period count.
        Line(h, Fmt("T%dDR = 0x%02X;", n, t.dutyCount & 0xFF), "period count");
        break;
      }
      default: break;
    }
    if (t.interrupt) {
      // Upper nibble for match interrupts, lower nibble for overflow, the latter only for PWM.
      // Timer0 as a timer and Timer1 as PWM, both with interrupt, give 0x10 | 0x20 | 0x02 = 0x32.
      tintcr |= 1 << (4 + n);
      if (t.function == 2) tintcr |= 1 << n;
    }
  }
  Empty(h);
  Line(h, Fmt("TINTCR = 0x%02X;", tintcr), "interrupt enable setting");
  // The two nibbles belong to separate vectors, 18 for match and 19 for overflow, so each gets its
  // own enable.
  if (tintcr & 0xF0) EmitIrqEnable(dev, h, {"IE3", 0x01, 18}, "Enable Timer interrupt");
  if (tintcr & 0x0F) EmitIrqEnable(dev, h, {"IE3", 0x02, 19}, "Enable Overflow interrupt");
  Empty(h);
  for (int n = 0; n < 2; ++n)
    if (dev.timers[n].use) Line(h, Fmt("T%dCR |= 0x80;", n), Fmt("enable counter %d", n));
}

// Same order as for Timer0 and Timer1: registers of the used timers, then interrupt enables, then
// the start bits.
void EmitTimer23456Init(CDev_Nistra01& dev) {
  bool any = false;
  for (int n = 2; n < 7; ++n) any = any || dev.timers[n].use;
  if (!any) return;
  const FuncHeader h("void Timer23456_init()");
  OpenInitFunction(h, "initialize Timer4~9");
  bool first = true;
  for (int n = 2; n < 7; ++n) {
    const timerSetting& t = dev.timers[n];
    if (!t.use) continue;
    if (!first) Empty(h);
    first = false;
    // Low control byte: the clock code is in bits 7..5 and bit 0 is set in all cases. Prescaler
    // index 2 gives 0x41, an external input 0xE1.
    int c;
    if (t.externalInput && t.function != 2) {
      c = 0xE0;
      dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
    } else {
      c = (t.prescalerIndex & 7) * 32;
    }
    c |= 0x01;
    switch (t.function) {
      case 0:
        Comment(h, t.externalInput ? Fmt("16bit timer%d, use external input EC%d", n, n)
                                   : Fmt("16bit timer%d, period = %lfmS", n, t.periodMs));
        // The start bit 0x80 of the high byte is left out on purpose; it is added at the end of
        // the function.
        Line(h, Fmt("T%dCRH = 0x%02X;", n, 0x00), "timer setting High");
        Line(h, Fmt("T%dCRL = 0x%02X;", n, c), "timer setting Low");
        if (t.externalInput) Line(h, Fmt("//T%dCRL |= 0x02;", n), Fmt("select EC%d rising edge", n));
        break;
      case 1:
        Comment(h, t.externalInput ? Fmt("16bit capture%d, use external input EC%d", n, n)
                                   : Fmt("16bit capture%d, period = %lfmS", n, t.periodMs));
        Line(h, Fmt("T%dCRH = 0x%02X;", n, 0x10), "capture setting High");
        Line(h, Fmt("T%dCRL = 0x%02X;", n, c), "capture setting Low");
        if (t.externalInput) Line(h, Fmt("//T%dCRL |= 0x02;", n), Fmt("select EC%d rising edge", n));
        break;
      case 2:
        Comment(h, Fmt("16bit PWM%d, period = %lfmS ( %lfHz )", n, t.periodMs, FrequencyOf(t.periodMs)));
        Comment(h, Fmt("    PWM duty = %lf%%", t.pwmDutyPercent));
        // Bit 1 is added when the PWM output has a pin. One-shot is the starting mode, and the
        // next line changes it to repeat when pwmMode is set.
        Line(h, Fmt("T%dCRH = 0x%02X;", n, dev.FindPinBySelectedFunction(Fmt("PWM%d", n)) >= 1 ? 0x22 : 0x20),
             "PWM setting High, 1 shot mode");
        if (dev.pwmMode[n] != 0) Line(h, Fmt("T%dCRH |= 0x30;", n), "PWM repeat mode");
        // The bit stands for "low first", so it is set when high first is not chosen.
        if (!t.pwmHighFirst) c |= 0x04;
        Line(h, Fmt("T%dCRL = 0x%02X;", n, c), "PWM setting Low");
        // The 16-bit duty count is split into two bytes; the period count follows the same way
        // after the switch.
        Line(h, Fmt("T%dBDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF), "duty High");
        Line(h, Fmt("T%dBDRL = 0x%02X;", n, t.dutyCount & 0xFF), "duty Low");
        break;
      default: break;
    }
    // Written for all three functions. A count of 7999, 0x1F3F, is printed as 0x1F and 0x3F.
    Line(h, Fmt("T%dADRH = 0x%02X;", n, (t.periodCount >> 8) & 0xFF), "period count High");
    Line(h, Fmt("T%dADRL = 0x%02X;", n, t.periodCount & 0xFF), "period count Low");
  }
  Empty(h);
  // A timer counts only if it is both in use and has its interrupt on, so a leftover interrupt
  // choice on an unused timer has no effect.
  auto irq = [&](int n) { return dev.timers[n].use && dev.timers[n].interrupt; };
  if (irq(2)) EmitIrqEnable(dev, h, {"IE2", 0x04, 14}, "Enable Timer2 interrupt");
  if (irq(3)) EmitIrqEnable(dev, h, {"IE2", 0x08, 15}, "Enable Timer3 interrupt");
  // Timer4 to Timer6 share vector 16, so one enable covers any of them.
  if (irq(4) || irq(5) || irq(6)) EmitIrqEnable(dev, h, {"IE2", 0x10, 16}, "Enable Timer4~6 interrupt");
  for (int n = 2; n < 7; ++n)
    if (dev.timers[n].use) Line(h, Fmt("T%dCRH |= 0x80;", n), Fmt("start %d", n));
}

// Indexed by UART channel, receive here and transmit below. The vectors 6, 10, 7 and 11 are
// positions in the vector table.
const IrqEnable kUartRx[] = {{"IE1", 0x01, 6}, {"IE1", 0x10, 10}};
const IrqEnable kUartTx[] = {{"IE1", 0x02, 7}, {"IE1", 0x20, 11}};
// All four bits lie in IE1, so the UART emitter merges them into a single line, 0x33 if both
// channels use both interrupts.
const morvel::UartEnableLine kUartEnables[] = {{"IE1", "enable UART0~1 interrupt"}};

void EmitStackPointerInit(CDev_Nistra01& dev) {
  if (!dev.spSettings.flags[0]) return;
  const int* v = dev.spSettings.values;
  const FuncHeader h("void StackPointer_init()");
  OpenInitFunction(h, "initialize Stack pointer");
  // Prints the image, then each limit address split into bytes, high byte first.
  Line(h, Fmt("SPMUCR = 0x%02X;", v[0] & 0xFF), "set SP management SFR");
  Line(h, Fmt("STPTR_OVFH = 0x%02X;", (v[3] >> 8) & 0xFF), "set Stack overflow High");
  Line(h, Fmt("STPTR_OVFL = 0x%02X;", v[3] & 0xFF), "set Stack overflow Low");
  Line(h, Fmt("STPTR_UDFH = 0x%02X;", (v[4] >> 8) & 0xFF), "set Stack underflow High");
  Line(h, Fmt("STPTR_UDFL = 0x%02X;", v[4] & 0xFF), "set Stack underflow Low");
  // The PC limit has 17 bits and needs three bytes: 0x1ABCD is written as 0x01, 0xAB and 0xCD.
  Line(h, Fmt("PADDR_OVFH = 0x%02X;", (v[2] >> 16) & 0xFF), "set PC High");
  Line(h, Fmt("PADDR_OVFM = 0x%02X;", (v[2] >> 8) & 0xFF), "set PC Middle");
  Line(h, Fmt("PADDR_OVFL = 0x%02X;", v[2] & 0xFF), "set PC Low");
  if (dev.spSettings.flags[1]) EmitIrqEnable(dev, h, {"IE4", 0x02, 25}, "Enable SP interrupt");
}

void EmitCOMPInit(CDev_Nistra01& dev) {
  const int* v = dev.compSettings.values;
  // Bits 0 and 4 are the use choices of the two comparators. The function is written if either is
  // on, as the block has no use flag of its own.
  if ((v[0] & 0x11) == 0) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize Comparator");
  Line(h, Fmt("COMPCON = 0x%02X;", v[0] & 0xFF), "set Comparator");
  Line(h, Fmt("COMPVREFSEL = 0x%02X;", v[1] & 0xFF), "set referance Voltage");
  // The debounce lengths are in v[3], one nibble per comparator, as edited in StoreBlockEdit.
  Line(h, Fmt("COMPDBCNT = 0x%02X;", v[3] & 0xFF), "set debounce count");
  if (dev.compSettings.flags[1]) EmitIrqEnable(dev, h, {"IE4", 0x04, 26}, "Enable COMP interrupt");
}

void EmitLVIInit(CDev_Nistra01& dev) {
  const int v = dev.lviSettings.values[0];
  const FuncHeader h("void LVI_init()");
  OpenInitFunction(h, "initialize LVI, LVR");
  // LVIR is one of the protected registers, so its write stands between the two AUTHORITY lines.
  // The function is emitted without asking for a use flag.
  Unlock(h);
  Line(h, Fmt("LVIR = 0x%02X;", v & 0xFF), "set LVI & LVR");
  Relock(h);
  if (v & 0x08) EmitIrqEnable(dev, h, {"IE4", 0x08, 27}, "Enable LVI interrupt");
}

void EmitRTCInit(CDev_Nistra01& dev) {
  if (!dev.rtcSettings.flags[0]) return;
  const int* v = dev.rtcSettings.values;
  const FuncHeader h("void RTC_init()");
  OpenInitFunction(h, "initialize RTC");
  // Bit 7 is added whenever the block is in use, and bit 5 when the 1 Hz output has a pin. A
  // period of 1 sec with the 24-hour format is stored as 0x0A and printed as 0x8A.
  const int rtcc0 = v[0] | 0x80 | (dev.FindPinBySelectedFunction("RTC1Hz") >= 1 ? 0x20 : 0);
  Line(h, Fmt("RTCC0 = 0x%02X;", rtcc0 & 0xFF), "set RTC control #0");
  Line(h, Fmt("RTCC1 = 0x%02X;", (v[1] | 0x80) & 0xFF), "set RTC control #1");
  Line(h, "//ERRCOR = 0x00", "watch error correction");
  Empty(h);
  // The time, date and alarm lines that follow are fixed starting values in BCD, meant to be
  // changed by the user in the generated code.
  Comment(h, "Set following RTC SFRs as you want");
  Line(h, "SEC = 0x00;", "second : BCD 0 ~ 59");
  Line(h, "MIN = 0x00;", "minute : BCD 0 ~ 59");
  Line(h, "HOUR = 0x12;", "hour : BCD (AM/PM or 24hour)");
  Line(h, "DAY = 0x01;", "day : BCD 1 ~ (28~31)");
  Line(h, "WEEK = 0x01;", "week : BCD 0 ~ 6");
  Line(h, "MONTH = 0x01;", "month : BCD 0 ~ 6");
  Line(h, "YEAR = 0x18;", "year : BCD 0 ~ 99");
  Line(h, "ALARMWM = 0x00;", "Alarm minute : BCD 0 ~ 59");
  Line(h, "ALARMWH = 0x00;", "Alarm hour : BCD (AM/PM or 24hour)");
  Line(h, "ALARMWW = 0x00;", "Alarm week : BCD 0 ~ 6");
  // A period code other than 0 means that the user wants the RTC interrupt; no separate flag
  // exists.
  if (v[0] & 7) {
    Empty(h);
    EmitIrqEnable(dev, h, {"IE4", 0x10, 28}, "Enable RTC interrupt");
  }
}

void EmitCRCInit(CDev_Nistra01& dev) {
  if (!dev.crcSettings.flags[0]) return;
  const int v = dev.crcSettings.values[0];
  const FuncHeader h("void CRC_init()");
  OpenInitFunction(h, "initialize CRC");
  Line(h, Fmt("CRC_CON = 0x%02X;", v & 0xFF), "set CRC control");
  // Bit 6 is the interrupt choice inside the image, so register value and enable line come from
  // the same source.
  if (v & 0x40) EmitIrqEnable(dev, h, {"IE4", 0x20, 29}, "Enable CRC interrupt");
}

}  // namespace

// Calls the emitters one by one; unused blocks mostly return without output, while port, clock and
// LVI setup open their functions regardless. Counts and periods are printed as the last
// ComputeSettings left them, so it must have run after the latest edit.
bool CDev_Nistra01::GenerateCode() {
  EmitPortInit(*this);
  EmitAuthorityClockInit(*this);
  EmitADCInit(*this);
  EmitAuthorityBitInit(*this);
  buzzer.Emit(common::kBuzzerLeadingOnePass);
  EmitExINTInit(*this);
  EmitSdaHoldI2cChannels(*this);
  EmitSPIInit(*this);
  EmitTimer01Init(*this);
  EmitTimer23456Init(*this);
  morvel::EmitUartChannels(*this, uarts, kUartRx, kUartTx, kUartEnables);
  // Vectors 23 and 22 are the watch-dog and watch timer entries of InitVectorTable, which lists
  // the watch timer first.
  wdt.EmitWdtmr(*this, {"IE3", 0x20, 23});
  wt.Emit(*this, {"WTCR", "WTR"}, {"IE3", 0x10, 22});
  // Vectors 0 and 5 are the IR and CEC entries; both functions contain only remarks and the
  // optional enable.
  EmitTodoInit(*this, "IR", irSettings, {"IE", 0x01, 0});
  EmitTodoInit(*this, "CEC", cecSettings, {"IE", 0x20, 5});
  EmitStackPointerInit(*this);
  EmitCOMPInit(*this);
  EmitLVIInit(*this);
  EmitRTCInit(*this);
  EmitCRCInit(*this);
  return true;
}
