/*
 * Carries the pulse generator's settings between a project record, a property grid group and the
 * generated "void PPG_init()". Text from the record or an edit lands in PpgSettings. FitPpg then
 * turns the three times into register counts and rewrites the times to match them. EmitPpgInit
 * prints those counts without working them out itself, so FitPpg has to run after a change of a
 * time, the clock source or fx. The PpgPart passed in decides the record layout, the items and the
 * registers, so one settings object needs the same part throughout.
 */
#include "devices/blocks/ppg/PpgBlock.h"

#include <cmath>

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kPolarity[] = {"Negative", "Positive"};
const char* const kClock[] = {"fx", "fx/4", "fx/8", "fx/16", "fx/64", "fx/256", "fx/1024", "fx/2048"};
// Runs parallel to kClock: position n here is the divisor named by option n there, and
// ppgClockSource is the shared index.
const int kDivider[] = {1, 4, 8, 16, 64, 256, 1024, 2048};

// The stand-in for a time of 0 or below typed into the grid, as the single-precision constant
// stored projects carry.
const double kEditFloor = static_cast<double>(1e-8f);

}  // namespace

void ReadPpgRecord(PpgSettings& s, const CDataReader* in, const PpgPart& part) {
  if (!in) return;
  // Both layouts hold eight integers and three times, so a record read with the wrong hasPwm still
  // scans but lands in the wrong fields: the second number is the PWM switch in one and the
  // capture mode in the other. Without a "PPG" record the settings stay as they were.
  if (auto rest = in->FindFirst("PPG")) {
    if (part.hasPwm)
      ScanRecord(*rest, "%d %d %d %d %d %d %d %d %lf %lf %lf",
                 {s.ppgUse, s.ppgPwm, s.ppgCaptureMode, s.ppgClockSource, s.ppgCaptureEvent, s.ppgPositive,
                  s.ppgInterrupt, s.ppgAtpInterrupt, s.ppgDutyMs, s.ppgPeriodMs, s.ppgPeriodMaxMs});
    else
      ScanRecord(*rest, "%d %d %d %d %d %d %d %d %lf %lf %lf",
                 {s.ppgUse, s.ppgCaptureMode, s.ppgClockSource, s.ppgCaptureEvent, s.ppgPositive, s.ppgInterrupt,
                  s.ppgAtpInterrupt, s.ppgAtpMaxInterrupt, s.ppgDutyMs, s.ppgPeriodMs, s.ppgPeriodMaxMs});
    // These two come from file text and are later used as positions in the clock and capture event
    // tables, so they are limited here.
    s.ppgClockSource = ClampIndex(s.ppgClockSource, 8, 0);
    s.ppgCaptureEvent = ClampIndex(s.ppgCaptureEvent, 3, 0);
  }
}

// The field order has to stay equal to that of ReadPpgRecord for the same hasPwm. The PWM layout
// does not save the ATP_MAX switch, and the other one does not save the PWM switch.
void WritePpgRecord(const PpgSettings& s, CDataWriter* out, const PpgPart& part) {
  if (!out) return;
  if (part.hasPwm)
    out->Printf("PPG %d %d %d %d %d %d %d %d %lf %lf %lf\n", s.ppgUse, s.ppgPwm, s.ppgCaptureMode, s.ppgClockSource,
                s.ppgCaptureEvent, s.ppgPositive, s.ppgInterrupt, s.ppgAtpInterrupt, s.ppgDutyMs, s.ppgPeriodMs,
                s.ppgPeriodMaxMs);
  else
    out->Printf("PPG %d %d %d %d %d %d %d %d %lf %lf %lf\n", s.ppgUse, s.ppgCaptureMode, s.ppgClockSource,
                s.ppgCaptureEvent, s.ppgPositive, s.ppgInterrupt, s.ppgAtpInterrupt, s.ppgAtpMaxInterrupt,
                s.ppgDutyMs, s.ppgPeriodMs, s.ppgPeriodMaxMs);
}

// ShowPpgGroup finds items by position, so their order matters. The duty stands at position 8 when
// the part has exactly one of the two extras, the PWM item or the second ATP item; adding or
// moving an item means changing the positions there too.
void BuildPpgGroup(CDev_Parent& dev, CPropertyGrid* grid, const PpgSettings& s, const PpgPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "PPG (Programmable Pulse Gen.)");
  if (!g) return;
  dev.AddUseProperty(g, s.ppgUse);
  if (part.hasPwm) dev.AddEnableProperty("PWM", g, s.ppgPwm);
  dev.AddYesNoProperty("Capture mode", g, s.ppgCaptureMode);
  dev.AddComboProperty(g, ClampIndex(s.ppgCaptureEvent, 3, 0), std::span(part.captureEvents, 3), "Capture Event",
                       "One of: CMP INT. flag");
  dev.AddComboProperty(g, s.ppgPositive ? 1 : 0, kPolarity, "Polarity", "One of: Negative / Positive");
  dev.AddEnableProperty("INT. : PPG", g, s.ppgInterrupt);
  if (part.atpMinMax) {
    dev.AddEnableProperty("INT. : ATP_MIN", g, s.ppgAtpInterrupt);
    dev.AddEnableProperty("INT. : ATP_MAX", g, s.ppgAtpMaxInterrupt);
  } else {
    dev.AddEnableProperty("INT. : ATP", g, s.ppgAtpInterrupt);
  }
  dev.AddComboProperty(g, ClampIndex(s.ppgClockSource, 8, 0), kClock, "Clock source", "One of: fx ~ fx/2048");
  AddTextProperty(g, "Duty (ms)", Fmt("%.6lf", s.ppgDutyMs), "Specifies the duty");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", s.ppgPeriodMs), "Specifies the period");
  AddTextProperty(g, "Period MAX. (ms)", Fmt("%.6lf", s.ppgPeriodMaxMs), "Specifies the period MAX.");
}

// Items are recognised by caption, so a caption changed in BuildPpgGroup must change here as well.
// "INT. : ATP" and "INT. : ATP_MIN" share one field because a part shows one or the other.
void StorePpgEdit(PpgSettings& s, const CGridProperty* prop) {
  double v = 0;
  // Text that does not read as a number leaves the old time in place. A floored time is later
  // raised by FitPpg to one tick.
  auto time = [&](double& target) {
    if (ReadItemLeadingDouble(prop, v)) target = v <= 0 ? kEditFloor : v;
  };
  if (IsNamed(prop, "Use or not")) s.ppgUse = IsSecondChoice(prop);
  else if (IsNamed(prop, "PWM")) s.ppgPwm = IsSecondChoice(prop);
  else if (IsNamed(prop, "Capture mode")) s.ppgCaptureMode = IsSecondChoice(prop);
  else if (IsNamed(prop, "Capture Event")) s.ppgCaptureEvent = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Polarity")) s.ppgPositive = IsSecondChoice(prop);
  else if (IsNamed(prop, "INT. : PPG")) s.ppgInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "INT. : ATP") || IsNamed(prop, "INT. : ATP_MIN")) s.ppgAtpInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "INT. : ATP_MAX")) s.ppgAtpMaxInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Clock source")) s.ppgClockSource = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Duty (ms)")) time(s.ppgDutyMs);
  else if (IsNamed(prop, "Period (ms)")) time(s.ppgPeriodMs);
  else if (IsNamed(prop, "Period MAX. (ms)")) time(s.ppgPeriodMaxMs);
}

void FitPpg(PpgSettings& s, double fx) {
  // Length of one count in milliseconds, with fx in Hz: 16000000 with fx/16 gives 1000 / 1000000 =
  // 0.001 ms. The mask keeps the subscript inside the eight divisors.
  const double tickMs = 1000 / (fx / kDivider[s.ppgClockSource & 7]);
  // The register holds ticks minus one. With a 0.001 ms tick, 1 ms is 1000 ticks and gives the
  // count 999.
  auto fit = [&](double& ms, int& count) {
    // Counted and limited in double: a typed time can be far beyond what an int holds.
    double reg = std::floor(ms / tickMs + 0.5) - 1;
    // Written as a negated test so that NaN is caught along with the -1 that a time below half a
    // tick gives.
    if (!(reg >= 0)) reg = 0;
    // The limit comes before the cast, since converting a double outside the range of int is
    // undefined. At 0.001 ms per tick the longest time is 65.536 ms.
    if (reg > 65535) reg = 65535;
    count = static_cast<int>(reg);
    // The typed time is replaced by the one the count really produces, so the grid, the record and
    // the generated comments agree with the registers.
    ms = tickMs * (count + 1);
  };
  fit(s.ppgDutyMs, s.ppgDutyCount);
  fit(s.ppgPeriodMs, s.ppgPeriodCount);
  fit(s.ppgPeriodMaxMs, s.ppgPeriodMaxCount);
}

void ShowPpgGroup(CGridProperty* g, const PpgSettings& s, const PpgPart& part) {
  SetItemText(g, 8, Fmt("%.6lf", s.ppgDutyMs));
  SetItemText(g, 9, Fmt("%.6lf", s.ppgPeriodMs));
  SetItemText(g, 10, Fmt("%.6lf", s.ppgPeriodMaxMs));
  // The capture event item follows the capture mode item and is shown just while capture mode is
  // on; the PWM item moves it from position 2 to 3.
  ShowItem(g, part.hasPwm ? 3 : 2, s.ppgCaptureMode);
}

void EmitPpgInit(CDev_Parent& dev, const PpgSettings& s, const PpgPart& part) {
  if (!s.ppgUse) return;
  const FuncHeader h("void PPG_init()");
  OpenInitFunction(h, "initialize PPG interface");
  const int clock = s.ppgClockSource & 7;
  AddCodeLine(Fmt("PPG clock = fx / %d", kDivider[clock]), h, nullptr);
  // The clock index sits from bit 2 upward: fx/16 is index 3, so 0x80 | 0x0C gives 0x8C, or 0xCC
  // with PWM on. A PWM flag is ignored on a part without that item.
  const int cr = 0x80 | (part.hasPwm && s.ppgPwm ? 0x40 : 0) | (s.ppgCaptureMode ? 0x20 : 0) | (clock << 2);
  AddCodeLine(nullptr, h, Fmt("PPGCR = 0x%02X;", cr));
  // The capture field stays 0 outside capture mode. The range test guards the subscript, because
  // an edit stores the combo index unchecked.
  int cr1 = s.ppgCaptureMode && s.ppgCaptureEvent >= 0 && s.ppgCaptureEvent < 3 ? part.eventCodes[s.ppgCaptureEvent] : 0;
  if (dev.FindPinBySelectedFunction("PPGo") > 0) cr1 |= 0x02;
  if (s.ppgPositive) cr1 |= 0x01;
  AddCodeLine(nullptr, h, Fmt("PPGCR1 = 0x%02X;", cr1));
  if (part.outputMaskComment)
    AddCodeLine("set output masking", h, "//PPGCR2 = 0xXX;");
  else
    AddCodeLine(nullptr, h, Fmt("PPGCR2 = 0x%02X;", dev.FindPinBySelectedFunction("TPPGo") > 0 ? 0x40 : 0x00));
  // Splits a count over the high and low register, high first: 999 is 0x03E7 and gives 0x03, then
  // 0xE7. The comment goes on the low line so that the time is printed once per pair.
  auto pair = [&](int k, int count, const std::string& comment) {
    AddCodeLine(nullptr, h, Fmt("%s = 0x%02X;", part.registers[2 * k], (count & 0xFFFF) >> 8));
    AddCodeLine(comment, h, Fmt("%s = 0x%02X;", part.registers[2 * k + 1], count & 0xFF));
  };
  pair(0, s.ppgDutyCount, Fmt("duty = %lfms", s.ppgDutyMs));
  pair(1, s.ppgPeriodCount, Fmt("period = %lfms", s.ppgPeriodMs));
  pair(2, s.ppgPeriodMaxCount, Fmt("period Max. = %lfms", s.ppgPeriodMaxMs));
  if (s.ppgInterrupt) EmitIrqEnable(dev, h, {"IE3", 0x01, 18}, "Enable PPG interrupt");
  if (s.ppgAtpInterrupt) EmitIrqEnable(dev, h, part.atpIrq, part.atpComment);
  // Checks the part as well as the flag, so a flag set on a part with a single ATP interrupt emits
  // nothing.
  if (part.atpMinMax && s.ppgAtpMaxInterrupt) EmitIrqEnable(dev, h, part.atpMaxIrq, "Enable ATPMAX interrupt");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("TODO : do yourself, set another SFRs", h, nullptr);
}

}  // namespace common
