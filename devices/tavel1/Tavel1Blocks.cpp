#include "devices/tavel1/Tavel1Blocks.h"

#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "devices/common/TimerQuadBlocks.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace tavel1 {

namespace {

std::string ModeComment(const Timer16Lines& t, const char* kind) {
  if (t.external && t.inputPin) return Fmt("16bit %s, use external input %s", kind, t.inputPin);
  std::string text = Fmt("16bit %s, period = %lfmS", kind, t.periodMs);
  if (t.external) text += Fmt(" use Timer%d match", t.n - 1);
  return text;
}

}  // namespace

void EmitTimer16(CDev_Parent& dev, const Timer16Lines& t) {
  if (!t.use) return;
  const int n = t.n;
  const std::string header = Fmt("void Timer%d_init()", n);  // FuncHeader keeps a view of it
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const bool pin = t.external && t.inputPin;
  if (pin) dev.RequirePinFunction(t.inputPin, Fmt("Timer%d", n));
  const int low = t.external ? 0xE0 : t.clockBits;
  switch (t.function) {
    case 0:
    case 1: {
      const bool capture = t.function == 1;
      AddCodeLine(ModeComment(t, capture ? "capture" : "timer"), h, nullptr);
      AddCodeLine(capture ? "capture setting High" : "timer setting High", h,
                  Fmt("T%dCRH = 0x%02X;", n, capture ? 0x10 : 0x00));
      AddCodeLine(capture ? "capture setting Low" : "timer setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low));
      if (pin) AddCodeLine(Fmt("select %s rising edge", t.inputPin), h, Fmt("//T%dCRL |= 0x02;", n));
      if (capture && !t.captureReady)
        AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, t.captureExtInt), false);
      break;
    }
    case 2:
      AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
      AddCodeLine("PWM setting High, 1 shot mode", h, Fmt("T%dCRH = 0x%02X;", n, 0x20));
      if (t.repeat) AddCodeLine("PWM repeat mode", h, Fmt("T%dCRH |= 0x30;", n));
      AddCodeLine("PWM setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low | (t.highFirst ? 0 : 0x04)));
      AddCodeLine("duty High", h, Fmt("T%dBDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF));
      AddCodeLine("duty Low", h, Fmt("T%dBDRL = 0x%02X;", n, t.dutyCount & 0xFF));
      break;
    default:
      break;
  }
  AddCodeLine("period count High", h, Fmt("T%dADRH = 0x%02X;", n, (t.count >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T%dADRL = 0x%02X;", n, t.count & 0xFF));
  if (t.interrupt) {
    AddCodeLine(Fmt("Enable Timer%d interrupt", n), h, Fmt("IE2 |= 0x%02X;", t.ie2Bit));
    dev.EmitInterruptRoutine(t.vector);
  }
  AddCodeLine("enable counter", h, Fmt("T%dCRH |= 0x80;", n));
}

void EmitSevenPortLines(CDev_Parent& dev, int clockSource, const char* p0Comment, int p0Debounce) {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  dev.EmitPortInitComments();
  for (int x = 0; x < 7; ++x) {
    PortMasks m = PortMasksOf(dev, x);
    // The oscillator pins of port 6 must not be pulled up.
    if (x == 6 && clockSource == 1) m.pullUp &= ~0x03;
    if (x == 6 && clockSource == 2) m.pullUp &= ~0x18;
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", x, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", x, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", x, m.openDrain));
    if (x == 0) AddCodeLine(p0Comment, h, Fmt("P0DB = 0x%02X;", m.debounce & p0Debounce));
    if (x == 1) AddCodeLine("P17~10 debounce", h, Fmt("P1DB = 0x%02X;", m.debounce));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", x, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
  AddCodeLine("Set port functions", h, nullptr);
}

namespace {

const char* const kDutyBias[] = {"1/8, 1/4, R_LCD", "1/6, 1/4, R_LCD", "1/5, 1/3, R_LCD",
                                 "1/4, 1/3, R_LCD", "1/3, 1/3, R_LCD", "1/3, 1/2, R_LCD",
                                 "1/3, 1/2, 2R_LCD", "1/2, 1/2, R_LCD", "1/2, 1/2, 2R_LCD"};
const char* const kLcdClock[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32"};

}  // namespace

bool LcdContrastDriver::Read(const CDataReader* in, const LcdResistorChoice& choice) {
  if (!in) return false;
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d", {display, contrastOn, resistor, dutyBias, clock, contrast});
    // The choice lands in the top bits of LCDCRL: keep it to its options.
    resistor = choice.options.empty() ? resistor != 0 : ClampIndex(resistor, static_cast<int>(choice.options.size()), 0);
    dutyBias = ClampIndex(dutyBias, 9, 0);
    clock = ClampIndex(clock, 4, 0);
    contrast &= 0x0F;
  }
  return true;
}

bool LcdContrastDriver::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("LCD %d %d %d %d %d %d\n", display, contrastOn, resistor, dutyBias, clock, contrast);
  return true;
}

void LcdContrastDriver::Build(CDev_Parent& dev, CPropertyGrid* grid, const LcdResistorChoice& choice) const {
  if (!grid) return;
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("LCD driver"));
  dev.AddOnOffProperty("Display", g, display);
  dev.AddEnableProperty("Contrast", g, contrastOn);
  AddSpinProperty(g, "Contrast : VLCD", contrast, 0, 15, "Specifies value 0~15")->AllowEdit(false);
  if (choice.options.empty())
    dev.AddYesNoProperty(choice.item, g, resistor != 0);
  else
    dev.AddComboProperty(g, resistor, choice.options, choice.item, choice.help);
  dev.AddComboProperty(g, dutyBias, kDutyBias, "Duty Bias R", "Select one of duty & bias set from the list");
  dev.AddComboProperty(g, clock, kLcdClock, "LCD frequency", "Select one of LCD frequency list");
  AddDisplayProperty(g, "Frame frequency", Fmt("%.6lf", frameHz), "It shows calculated frame frequency")
      ->Enable(false);
  g->Expand(false);
}

void LcdContrastDriver::Store(const CGridProperty* prop, const LcdResistorChoice& choice) {
  if (IsNamed(prop, "Display")) {
    display = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Contrast")) {
    contrastOn = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Contrast : VLCD")) {
    int v;
    if (ReadItemInt(prop, v)) contrast = v & 0x0F;
  } else if (IsNamed(prop, choice.item)) {
    resistor = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "Duty Bias R")) {
    dutyBias = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "LCD frequency")) {
    clock = CDev_Parent::GetComboIndex(prop);
  }
}

void LcdContrastDriver::Fit(double fx, int wtClockSource) { frameHz = common::LcdFrameHz(fx, wtClockSource, clock, dutyBias); }

void LcdContrastDriver::Show(CGridProperty* group) const { SetItemText(group, 6, Fmt("%.6lf", frameHz)); }

void LcdContrastDriver::Emit(const LcdResistorChoice& choice) const {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  AddCodeLine(Fmt("Frame freq. = %.6lfHz", frameHz), h, nullptr);
  AddCodeLine("LCD control High", h, Fmt("LCDCRH = 0x%02X;", display ? 1 : 0));
  int crl = ((resistor & 3) << choice.shift) | (dutyBias > 8 || dutyBias < 0 ? 0 : dutyBias * 4) | (clock & 3);
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", crl & 0xFF));
  AddCodeLine("LCD Contrast control", h, Fmt("LCDCCR = 0x%02X;", (contrastOn ? 0x80 : 0) | (contrast & 0x0F)));
}

}  // namespace tavel1
