/*
 * Holds the pieces the parts of this family share: timer property items and their edits, the port
 * setup lines, and an LCD driver with contrast control. What differs between parts arrives as
 * parameters, such as an item layout, edit rules or a resistor choice. The LCD driver keeps its
 * settings as list indexes from record to property grid to register bits, so the order of the
 * option lists is part of the saved format and of the generated code. Its frame frequency is
 * derived by Fit, which has to run after a change before Show or Emit prints it.
 */
#include "devices/tavel1/Tavel1Blocks.h"

#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/timer/TimerQuadBlocks.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace tavel1 {

// Optional items appear according to the layout, so the index of an item within the group depends
// on the layout too.
void AddTimerItems(CDev_Parent& dev, CGridProperty* sub, int n, const TimerItemLayout& l,
                   const common::TimerChannel& v) {
  static const char* const kBitCount[] = {"8bit", "16bit"};
  static const char* const kPolarity[] = {"Low first", "High first"};
  dev.AddUseProperty(sub, v.use);
  dev.AddEnableProperty("Interrupt", sub, v.interrupt);
  dev.AddComboProperty(sub, v.function, l.functions, "Function", l.functionHelp);
  if (l.bitCountHelp) dev.AddComboProperty(sub, v.sixteenBit, kBitCount, "bit count", l.bitCountHelp);
  if (!l.inputs.empty()) dev.AddComboProperty(sub, v.extInput, l.inputs, "input source", l.inputHelp);
  common::AddTimerPeriodItems(sub, v.periodMs);
  if (l.tdrDigits != 0) {
    // A negative tdrDigits follows the timer's current bit count, 4 is always wide, and another
    // non-zero value is narrow. With masking, a TDR of 0x1234 on an 8-bit timer shows as 0x34.
    const bool wide = l.tdrDigits < 0 ? v.sixteenBit : l.tdrDigits == 4;
    const int tdr = l.tdrMasked ? v.tdr & (wide ? 0xFFFF : 0xFF) : v.tdr;
    AddTextProperty(sub, "TDR (CDR)", wide ? Fmt("0x%04X", tdr) : Fmt("0x%02X", tdr),
                    "Specifies the TDR (CDR) register value");
  }
  if (l.polarity) dev.AddComboProperty(sub, v.polarityHigh, kPolarity, "PWM polarity", "One of: Low or High first");
  if (l.duties == 1) common::AddTimerDutyItem(sub, v.dutyPercent);
  if (l.duties == 3) {
    common::AddTimerDutyItem(sub, v.dutyPercent, "PWM duty A (%)");
    common::AddTimerDutyItem(sub, v.dutyPercentB, "PWM duty B (%)");
    common::AddTimerDutyItem(sub, v.dutyPercentC, "PWM duty C (%)");
  }
  if (l.oneShot) dev.AddOneShotProperty(sub, n);
}

// Just the function choice is handled here, since it has side effects; other items go to the
// common channel code with the part's mask and typed minimum.
void StoreTimerItem(const CGridProperty* prop, common::TimerChannel& t, const TimerEditRules& rules) {
  if (!IsNamed(prop, "Function")) return common::StoreTimerChannelEdit(t, prop, rules.tdrMask, rules.typed);
  const int chosen = CDev_Parent::GetComboIndex(prop);
  t.function = rules.functions > 0 ? ClampIndex(chosen, rules.functions, 0) : chosen;
  // Function 2 drops the external input, so a source chosen earlier does not survive the switch.
  if (t.function == 2) t.extInput = false;
}

void EmitSevenPortLines(CDev_Parent& dev, int clockSource, const char* p0Comment, int p0Debounce) {
  const common::PortDebounceLine debounce[] = {{0, p0Comment, "P0DB = 0x%02X;"},
                                               {1, "P17~10 debounce", "P1DB = 0x%02X;"}};
  common::EmitPortInitMasks(dev, 7, debounce, -1, 0, [&](std::span<PortMasks> m) {
    // The oscillator pins of port 6 must not be pulled up.
    if (clockSource == 1) m[6].pullUp &= ~0x03;
    // Clears bits 3 and 4, turning a pull-up mask of 0xFF into 0xE7; the other source above clears
    // bits 0 and 1, giving 0xFC.
    if (clockSource == 2) m[6].pullUp &= ~0x18;
    // Limits the port 0 debounce bits to those the part has: 0x07 keeps bits 2 to 0.
    m[0].debounce &= p0Debounce;
  });
  AddCodeLine("Set port functions", FuncHeader("void port_init()"), nullptr);
}

namespace {

// The index is shifted left by two into LCDCRL, so entry 8 gives 0x20. Read and Emit both rely on
// there being nine entries.
const char* const kDutyBias[] = {"1/8, 1/4, R_LCD", "1/6, 1/4, R_LCD", "1/5, 1/3, R_LCD",
                                 "1/4, 1/3, R_LCD", "1/3, 1/3, R_LCD", "1/3, 1/2, R_LCD",
                                 "1/3, 1/2, 2R_LCD", "1/2, 1/2, R_LCD", "1/2, 1/2, 2R_LCD"};
const char* const kLcdClock[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32"};

}  // namespace

// A missing LCD record is no failure: the fields keep their values and the result is still true.
// False is returned just for a null reader.
bool LcdContrastDriver::Read(const CDataReader* in, const LcdResistorChoice& choice) {
  if (!in) return false;
  if (auto rest = in->FindFirst("LCD")) {
    // The field order must match the one in Write.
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

// Frame frequency is the seventh item added, and Show updates it by index 6; adding an item before
// it means changing that index.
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

// Items are recognised by title, so the names here must stay equal to those in Build.
void LcdContrastDriver::Store(const CGridProperty* prop, const LcdResistorChoice& choice) {
  if (IsNamed(prop, "Display")) {
    display = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Contrast")) {
    contrastOn = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Contrast : VLCD")) {
    int v;
    // Text that cannot be read leaves the contrast alone. Larger numbers wrap rather than stop at
    // the limit: 20 becomes 4.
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
  // With shift 6, resistor 2, duty index 4 and clock 1 this gives 0x80 | 0x10 | 0x01 = 0x91. A
  // duty index outside 0 to 8 counts as 0, so it cannot reach the resistor bits.
  int crl = ((resistor & 3) << choice.shift) | (dutyBias > 8 || dutyBias < 0 ? 0 : dutyBias * 4) | (clock & 3);
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", crl & 0xFF));
  // Bit 7 switches the contrast on and the low four bits hold its level: level 10 switched on
  // gives 0x8A.
  AddCodeLine("LCD Contrast control", h, Fmt("LCDCCR = 0x%02X;", (contrastOn ? 0x80 : 0) | (contrast & 0x0F)));
}

}  // namespace tavel1
