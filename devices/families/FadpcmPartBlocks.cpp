/*
 * Holds the peripheral blocks of one device family, each with its own settings and its own line in
 * the data file. A device loads a block with Read, offers it with Build, passes edits to Store and
 * refreshes the grid with Show. The buzzer and the LCD driver also have a calculation that must
 * run before Show, because it produces the values shown. Blocks with an Emit write their C init
 * function from the same settings, and only when they are switched on. Show finds items by
 * position, so it depends on the order used in Build.
 */
#include "devices/families/FadpcmPartBlocks.h"

#include <string>
#include <vector>

#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerPairSearch.h"
#include "devices/families/FadpcmPartOptions.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common::fadpcm_part {

namespace {

// Arithmetic on a byte is done in int, hence the casts back. Clearing bit 7 of 0xC0 leaves 0x40.
void SetBit(uint8_t& byte, int bit, bool on) {
  if (on) byte = static_cast<uint8_t>(byte | (1 << bit));
  else byte = static_cast<uint8_t>(byte & ~(1 << bit));
}

}  // namespace

// ---- Buzzer -----------------------------------------------------------------------------

void BuzzerBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %lf", {use, frequencyHz});
}

void BuzzerBlock::Write(CDataWriter* out) const {
  // The key and the field order have to match Read, which takes the values by position.
  if (out) out->Printf("BUZ %d %lf\n", use, frequencyHz);
}

void BuzzerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  dev.AddUseProperty(g, use);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", frequencyHz), "Specifies the buzzer clock frequency");
}

void BuzzerBlock::Store(const CGridProperty* prop) {
  double v = 0;
  // Text that does not read as a number keeps the old frequency. An accepted one is only a request
  // until Fit replaces it.
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)") && ParseLeadingDouble(prop->GetValue(), v)) frequencyHz = v;
}

// Replaces the requested frequency by the reached one and keeps the register values that produce
// it. Show and Emit use these results, so Fit has to run after an edit or a change of fx.
void BuzzerBlock::Fit(double fx) {
  // Searched once more on the frequency it reached, so the registers stay put on the next
  // refresh (that frequency can sit on the lower edge of an earlier pair).
  BuzzerPairFit r = SettleOnAchieved([fx](double f) { return FitBuzzerPair(fx, f, 7); }, frequencyHz);
  count = r.count;
  clockIndex = r.clockIndex;
  countHigh = r.countHigh;
  frequencyHz = r.frequency;
}

// Item 1 is the frequency, after "Use or not" at 0.
void BuzzerBlock::Show(CGridProperty* group) const { SetItemText(group, 1, Fmt("%.6lf", frequencyHz)); }

void BuzzerBlock::Emit() const {
  if (!use) return;
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", frequencyHz), h, nullptr);
  // The clock index is shifted up by one bit to leave bit 0 clear, as that is the on/off switch
  // used by BUZ_OnOff. Index 3 gives 0x06, so the buzzer is set up but silent.
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", (clockIndex & 0x7F) * 2));
  // The upper two bits hold countHigh and the lower six hold count: countHigh 2 with count 5 gives
  // 0x85.
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", ((countHigh * 64) | (count & 0x3F)) & 0xFF));
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  // The generated function changes bit 0 only, so the clock source written by BUZ_init survives.
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

// ---- DAC --------------------------------------------------------------------------------

void DacBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("DAC")) ScanRecord(*rest, "%d %d", {use, interrupt});
}

void DacBlock::Write(CDataWriter* out) const {
  if (out) out->Printf("DAC %d %d\n", use, interrupt);
}

void DacBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "DAC");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
}

void DacBlock::Store(const CGridProperty* prop) {
  // Both items are the common use and interrupt pair, so the shared helper does the whole job.
  StoreUseOrInterrupt(prop, use, interrupt);
}

void DacBlock::Emit(CDev_Parent& dev) const {
  if (!use) return;
  const FuncHeader h("void DAC_init()");
  OpenInitFunction(h, "initialize DAC");
  AddCodeLine("TODO: add your code here", h, nullptr);
  if (interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    // The interrupt needs two enables, one in IE2 and one in the DAC itself. Both are set with |=,
    // so DACCR bits written earlier in the function are kept. Vector 15 is the routine that goes
    // with them.
    AddCodeLine("Enable interrupt", h, "IE2 |= 0x08;");
    AddCodeLine("Enable DAC interrupt", h, "DACCR |= 0x80;");
    dev.EmitInterruptRoutine(15);
  }
}

// ---- FADPCM decoder ---------------------------------------------------------------------

void FadpcmBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("FADPCM")) {
    // The scan needs ints, while the settings are bytes. Starting from the current values means
    // that a short line leaves the missing bytes unchanged, and the mask drops anything above 8
    // bits.
    int c = control, voice = voiceControl;
    ScanRecord(*rest, "%d %d %d", {use, c, voice});
    control = static_cast<uint8_t>(c & 0xFF);
    voiceControl = static_cast<uint8_t>(voice & 0xFF);
  }
}

void FadpcmBlock::Write(CDataWriter* out) const {
  // Both control bytes are saved whole, so bits without a grid item also survive saving and
  // loading.
  if (out) out->Printf("FADPCM %d %d %d\n", use, control, voiceControl);
}

void FadpcmBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "FADPCM");
  dev.AddUseProperty(g, use);
  // The settings are kept in register layout instead of separate flags: bits 7 and 6 of each byte
  // are interrupt enables, and the low two bits of control select the decoder clock.
  dev.AddEnableProperty("FIFO empty INT.", g, (control & 0x80) != 0);
  dev.AddEnableProperty("decoder match INT.", g, (control & 0x40) != 0);
  dev.AddEnableProperty("voice prompt end INT.", g, (voiceControl & 0x80) != 0);
  dev.AddEnableProperty("voice receive end INT.", g, (voiceControl & 0x40) != 0);
  dev.AddComboProperty(g, control & 3, kDecoderClock, "decoder Clock", "One of: fx/16 ~ fx/2");
}

// Each edit changes only its own bits. Choosing clock 2 when control is 0xC1 gives 0xC2, with both
// interrupt enables intact.
void FadpcmBlock::Store(const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool second = index == 1;
  if (IsNamed(prop, "Use or not")) use = second;
  else if (IsNamed(prop, "FIFO empty INT.")) SetBit(control, 7, second);
  else if (IsNamed(prop, "decoder match INT.")) SetBit(control, 6, second);
  else if (IsNamed(prop, "voice prompt end INT.")) SetBit(voiceControl, 7, second);
  else if (IsNamed(prop, "voice receive end INT.")) SetBit(voiceControl, 6, second);
  else if (IsNamed(prop, "decoder Clock")) control = static_cast<uint8_t>((control & ~3) | (index & 3));
}

// ---- LCD driver -------------------------------------------------------------------------

void LcdBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d",
               {display, extBias, intBias, dutyBias, clock, contrast, vlcd0, autoBias, biasTime, biasA, biasB});
    // A choice outside its list falls back to the first entry. The counts given here must follow
    // the lengths of the option lists, and Compute uses two of these values as table indices.
    intBias = ClampIndex(intBias, 4, 0);
    dutyBias = ClampIndex(dutyBias, 7, 0);
    clock = ClampIndex(clock, 4, 0);
    vlcd0 = ClampIndex(vlcd0, 16, 0);
    biasTime = ClampIndex(biasTime, 8, 0);
    biasA = ClampIndex(biasA, 4, 0);
    biasB = ClampIndex(biasB, 4, 0);
  }
}

void LcdBlock::Write(CDataWriter* out) const {
  if (out)
    out->Printf("LCD %d %d %d %d %d %d %d %d %d %d %d\n", display, extBias, intBias, dutyBias, clock, contrast, vlcd0,
                autoBias, biasTime, biasA, biasB);
}

void LcdBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  dev.AddOnOffProperty("Display", g, display);
  dev.AddYesNoProperty("Use Ext. bias resistor", g, extBias);
  dev.AddComboProperty(g, ClampIndex(intBias, 4, 0), kBiasResistor, "INT. bias resistor", "One of: Low ~ Highest");
  // The index is limited again here because Store keeps whatever the combo box reports.
  dev.AddComboProperty(g, ClampIndex(dutyBias, 7, 0), kDutyBias, "Duty & Bias",
                       "Select one of duty & bias set from the list");
  dev.AddComboProperty(g, ClampIndex(clock, 4, 0), kLcdFreq, "LCD frequency", "Select one of LCD frequency list");
  dev.AddEnableProperty("Contrast", g, contrast);
  std::vector<std::string> vlcd;
  // Sixteen choices from the lowest voltage up: index 0 is VDD x 16/31 and index 15 is VDD x
  // 16/16, the full VDD. The stored vlcd0 is this index, not the divisor.
  for (int d = 31; d >= 16; --d) vlcd.push_back(Fmt("VDD x 16/%d", d));
  dev.AddComboProperty(g, ClampIndex(vlcd0, 16, 0), vlcd, "VLCD0", "Select one of VLCD0 voltage list");
  dev.AddOnOffProperty("Auto bias", g, autoBias);
  dev.AddComboProperty(g, ClampIndex(biasTime, 8, 0), kBiasTime, "Bias A/B time rate", "Select one of table");
  dev.AddComboProperty(g, ClampIndex(biasA, 4, 0), kBiasResistor, "Bias A resistor", "One of: Low ~ Highest");
  dev.AddComboProperty(g, ClampIndex(biasB, 4, 0), kBiasResistor, "Bias B resistor", "One of: Low ~ Highest");
  CGridProperty* frame =
      AddTextProperty(g, "Frame frequency", Fmt("%.6lf", frameHz), "It shows calculated frame frequency");
  // The frame frequency is a result of Compute and not a setting, so the item is locked and Store
  // has no branch for it.
  if (frame) frame->Enable(false);
}

void LcdBlock::Store(const CGridProperty* prop) {
  // The two-way items take the second choice as true, while the lists store the index itself.
  // Names are compared as text, so each must stay equal to the one used in Build.
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool second = index == 1;
  if (IsNamed(prop, "Display")) display = second;
  else if (IsNamed(prop, "Use Ext. bias resistor")) extBias = second;
  else if (IsNamed(prop, "Contrast")) contrast = second;
  else if (IsNamed(prop, "Auto bias")) autoBias = second;
  else if (IsNamed(prop, "INT. bias resistor")) intBias = index;
  else if (IsNamed(prop, "Duty & Bias")) dutyBias = index;
  else if (IsNamed(prop, "LCD frequency")) clock = index;
  else if (IsNamed(prop, "VLCD0")) vlcd0 = index;
  else if (IsNamed(prop, "Bias A/B time rate")) biasTime = index;
  else if (IsNamed(prop, "Bias A resistor")) biasA = index;
  else if (IsNamed(prop, "Bias B resistor")) biasB = index;
}

// The LCD clock comes from the watch timer's source, so a change of that source also changes the
// frame frequency, and this has to be run again.
void LcdBlock::Compute(double fx, int wtClock) {
  // Source 0 is a 32768 Hz clock and the others divide fx; any value other than 0, 1 or 2 uses fx
  // / 64. With fx at 8 MHz, source 2 gives 62500 Hz, which is then divided by the LCD divider and
  // the duty.
  const double source = wtClock == 0 ? 32768.0 : wtClock == 1 ? fx / 256 : wtClock == 2 ? fx / 128 : fx / 64;
  frameHz = source / kLcdDivider[ClampIndex(clock, 4, 0)] / kDutyDivisor[ClampIndex(dutyBias, 7, 0)];
}

void LcdBlock::Show(CGridProperty* group) const {
  // The internal resistor choice has no meaning with external resistors, so the item is hidden;
  // its value is kept and returns when the option is switched off.
  ShowItem(group, 2, !extBias);
  SetItemText(group, 11, Fmt("%.6lf", frameHz));
}

// ---- PWMout -----------------------------------------------------------------------------

void PwmOutBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("PWM")) {
    // Sixteen values in the order that Write prints. Inserting one in the middle would make
    // existing data files load into the wrong fields.
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
               {use, overflowInt, emergencyStopInt, shotStopInt, trigInt, data[0], data[1], delay, filter, extsp[0],
                extsp[1], extsp[2], clock, lowFirst, mode, trig});
    // The duty data are 10 bits wide and the mask wraps instead of limiting: 1025 becomes 1, not
    // 1023. Delay and filter are cut to 8 bits in the same way.
    data[0] &= 0x3FF;
    data[1] &= 0x3FF;
    delay &= 0xFF;
    filter &= 0xFF;
    for (int& e : extsp) e = ClampIndex(e, 3, 0);
    clock = ClampIndex(clock, 8, 0);
    mode = ClampIndex(mode, 3, 0);
    trig = ClampIndex(trig, 3, 0);
  }
}

void PwmOutBlock::Write(CDataWriter* out) const {
  if (out)
    out->Printf("PWM %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", use, overflowInt, emergencyStopInt, shotStopInt,
                trigInt, data[0], data[1], delay, filter, extsp[0], extsp[1], extsp[2], clock, lowFirst, mode, trig);
}

void PwmOutBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  // The group is offered only when the selected device has a pin named PWMout. Read and Write make
  // no such test, so the settings are kept even when the group is absent.
  if (!grid || dev.FindPinByName("PWMout") < 1) return;
  CGridProperty* g = AddCollapsedGroup(grid, "PWMout");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("INT. Overflow", g, overflowInt);
  dev.AddEnableProperty("INT. Emergency stop", g, emergencyStopInt);
  dev.AddEnableProperty("INT. Shot stop", g, shotStopInt);
  dev.AddEnableProperty("INT. TRIG", g, trigInt);
  // The letter is built from the index, giving "PWM data A" and "PWM data B", the names that Store
  // compares with.
  for (int k = 0; k < 2; ++k)
    AddTextProperty(g, Fmt("PWM data %c", 'A' + k), Fmt("0x%03X", data[k] & 0x3FF),
                    Fmt("Specifies the value of PWM %c : 0 ~ 3FF", 'A' + k));
  AddTextProperty(g, "PWM delay", Fmt("0x%02X", delay & 0xFF), "Specifies PWM delay : 0 ~ FF");
  AddTextProperty(g, "PWM filter", Fmt("0x%02X", filter & 0xFF), "Specifies PWM filter : 0 ~ FF");
  for (int k = 0; k < 3; ++k)
    dev.AddComboProperty(g, ClampIndex(extsp[k], 3, 0), kExtsp, Fmt("Ext. EXTSP%d", k),
                         "One of: Disable, Shot stop, Emergency stop");
  dev.AddComboProperty(g, ClampIndex(clock, 8, 0), kPwmClock, "Clock source", "Specifies clock source");
  // The setting is the inverse of the list position: lowFirst true is entry 0. Store turns it back
  // with index == 0, so the two must change together.
  dev.AddComboProperty(g, lowFirst ? 0 : 1, kPolarity, "PWM polarity", "One of: Low or High first");
  dev.AddComboProperty(g, ClampIndex(mode, 3, 0), kPwmMode, "PWM mode", "Specifies PWM mode");
  dev.AddComboProperty(g, ClampIndex(trig, 3, 0), kTrig, "TRIG", "Specifies TRIG property");
}

void PwmOutBlock::Store(const CGridProperty* prop) {
  // Read once for all items, including the hex ones, where it is not used. A hex item whose text
  // cannot be read matches no later name, so the edit leaves the settings unchanged.
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool second = index == 1;
  int k = 0;
  if (IsNamed(prop, "Use or not")) use = second;
  else if (IsNamed(prop, "INT. Overflow")) overflowInt = second;
  else if (IsNamed(prop, "INT. Emergency stop")) emergencyStopInt = second;
  else if (IsNamed(prop, "INT. Shot stop")) shotStopInt = second;
  else if (IsNamed(prop, "INT. TRIG")) trigInt = second;
  else if (IsNamed(prop, "PWM data A") && ReadHexItem(prop, k)) data[0] = k & 0x3FF;
  else if (IsNamed(prop, "PWM data B") && ReadHexItem(prop, k)) data[1] = k & 0x3FF;
  else if (IsNamed(prop, "PWM delay") && ReadHexItem(prop, k)) delay = k & 0xFF;
  else if (IsNamed(prop, "PWM filter") && ReadHexItem(prop, k)) filter = k & 0xFF;
  else if (IsNamed(prop, "Ext. EXTSP0")) extsp[0] = index;
  else if (IsNamed(prop, "Ext. EXTSP1")) extsp[1] = index;
  else if (IsNamed(prop, "Ext. EXTSP2")) extsp[2] = index;
  else if (IsNamed(prop, "Clock source")) clock = index;
  else if (IsNamed(prop, "PWM polarity")) lowFirst = index == 0;
  else if (IsNamed(prop, "PWM mode")) mode = index;
  else if (IsNamed(prop, "TRIG")) trig = index;
}

void PwmOutBlock::Show(CGridProperty* group) const {
  // Positions 5 to 8 follow the use item and the four interrupt items. Rewriting them turns typed
  // text into the masked value in a fixed width.
  SetItemText(group, 5, Fmt("0x%03X", data[0] & 0x3FF));
  SetItemText(group, 6, Fmt("0x%03X", data[1] & 0x3FF));
  SetItemText(group, 7, Fmt("0x%02X", delay & 0xFF));
  SetItemText(group, 8, Fmt("0x%02X", filter & 0xFF));
}

// ---- SP overflow ------------------------------------------------------------------------

void SpOverflowBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("SPovf")) {
    ScanRecord(*rest, "%d %d %d", {interrupt, watch16, watchValue});
    // Cut to 16 bits, the width of the SPWRH and SPWRL pair.
    watchValue &= 0xFFFF;
  }
}

void SpOverflowBlock::Write(CDataWriter* out) const {
  if (out) out->Printf("SPovf %d %d %d\n", interrupt, watch16, watchValue);
}

void SpOverflowBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "SP overflow");
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddEnableProperty("Watch 16bit", g, watch16);
  // The text depends on all three settings and comes from a shared helper, which Show also uses,
  // so both display the same thing.
  AddTextProperty(g, "Watch value", SpWatchText(interrupt, watch16, watchValue), "Specifies SP watch SFR value");
}

void SpOverflowBlock::Store(const CGridProperty* prop) {
  int k = 0;
  if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Watch 16bit")) watch16 = IsSecondChoice(prop);
  else if (IsNamed(prop, "Watch value") && ReadHexItem(prop, k)) watchValue = k & 0xFFFF;
}

void SpOverflowBlock::Show(CGridProperty* group) const {
  // Both watch items apply only while the interrupt is enabled.
  ShowItem(group, 1, interrupt);
  ShowItem(group, 2, interrupt);
  // Written while hidden too, so the item holds what a reopened grid shows there.
  SetItemText(group, 2, SpWatchText(interrupt, watch16, watchValue));
}

void SpOverflowBlock::Emit(CDev_Parent& dev) const {
  // This block has no separate use setting; the interrupt flag decides whether anything is
  // generated.
  if (!interrupt) return;
  const FuncHeader h("void SP_ovf_init()");
  OpenInitFunction(h, "initialize SP overflow interrupt");
  AddCodeLine("------------------------------------", h, nullptr);
  AddCodeLine("You must set value of SP, XSP, XSPCR", h, nullptr);
  AddCodeLine("within a file \"startup.a51\"", h, nullptr);
  // The watch address is split over two registers: 0x1234 gives SPWRL = 0x34 and SPWRH = 0x12.
  // Without the 16-bit watch only the low byte is written.
  const int w = watchValue & 0xFFFF;
  AddCodeLine("SP watch Low", h, Fmt("SPWRL = 0x%02X;", w & 0xFF));
  if (watch16) AddCodeLine("SP watch High", h, Fmt("SPWRH = 0x%02X;", w >> 8));
  AddCodeLine("Enable SP overflow interrupt", h, "SINTCR = 0x10;");
  EmitIrqEnable(dev, h, {"IE3", 0x10, 22}, "Enable interrupt");
}

// ---- Watch-dog timer --------------------------------------------------------------------

bool WatchdogBlock::OnWdtrc(const CDev_Parent& dev) { return (dev.sp_SFR0.values[0] & 0xFF) != 0; }

void WatchdogBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {use, reset, count});
    // Eight bits, and 0 is no period: the same cut as the grid's edit.
    count &= 0xFF;
    if (count == 0) count = 1;
  }
}

void WatchdogBlock::Write(CDataWriter* out) const {
  // The clock choice is not part of this record; it is kept in the device's sp_SFR0 values.
  if (out) out->Printf("WDT %d %d %d\n", use, reset, count);
}

void WatchdogBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  dev.AddUseProperty(g, use);
  dev.AddComboProperty(g, reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  // Build is not const for this reason: a count of 0 is no period, so it is raised in the setting
  // as well as in the displayed text.
  if (count < 1) count = 1;
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", count), "Specifies Watch-dog timer's 8bit count value");
  dev.AddComboProperty(g, OnWdtrc(dev) ? 1 : 0, kWdtClock, "Clock", "Control WDT Clock selection");
}

// Needs the device because the clock choice lives in the low byte of sp_SFR0.values[0]. Only that
// byte is replaced, so the upper bits keep their contents. A count whose low 8 bits are 0, such as
// 100 hex, is stored as 1.
void WatchdogBlock::Store(CDev_Parent& dev, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  int k = 0;
  if (IsNamed(prop, "Use or not")) use = index == 1;
  else if (IsNamed(prop, "Action")) reset = index == 1;
  else if (IsNamed(prop, "WDTR (8bit Hex)") && ReadHexItem(prop, k)) count = (k & 0xFF) ? (k & 0xFF) : 1;
  else if (IsNamed(prop, "Clock")) dev.sp_SFR0.values[0] = (dev.sp_SFR0.values[0] & ~0xFF) | (index & 0xFF);
}

// Item 2 is the count, after use and action.
void WatchdogBlock::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("0x%02X", count)); }

void WatchdogBlock::Emit(CDev_Parent& dev) const {
  if (!use) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  // The period is written before WDTCR, where the action is set.
  AddCodeLine("period", h, Fmt("WDTDR = 0x%02X;", count & 0xFF));
  // The whole register is assigned here, so the clock bit has to be added afterwards with |=.
  // Reset with the WDTRC clock ends as 0xC2.
  AddCodeLine("setting", h, Fmt("WDTCR = 0x%02X;", reset ? 0xC0 : 0x90));
  if (OnWdtrc(dev)) AddCodeLine("Use WDTRC", h, "WDTCR |= 0x02;");
  // The generated init calls the clear function that is emitted below, before the interrupt is
  // enabled.
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (!reset) EmitIrqEnable(dev, h, {"IE3", 0x10, 22}, "Enable WDT interrupt");
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  // Only the clear bit is set, so the action and clock chosen in WDT_init stay in force.
  AddCodeLine("Clear Watch-dog timer", clear, "WDTCR |= 0x20;");
}

// ---- Watch timer ------------------------------------------------------------------------

void WatchTimerBlock::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("WT")) {
    ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, period, clock, count});
    // The period is a two-bit field in the control register, and a value outside the four choices
    // becomes 0.
    period = ClampIndex(period, 4, 0);
    // Beyond the last choice the clock code would spill into WTCR's period bits.
    clock = ClampIndex(clock, static_cast<int>(variant.names.size()), 0);
    count &= 0x7F;
    // For a variant with two low sources a stored 0 is accepted here, but building the group
    // raises it to 1 in any case.
    if (count == 0 && !variant.twoLowSources) count = 1;
  }
}

void WatchTimerBlock::Write(CDataWriter* out) const {
  if (out) out->Printf("WT %d %d %d %d %d\n", use, interrupt, period, clock, count);
}

void WatchTimerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(period, 4, 0), kWtPeriod, "Period", "One of: Watch timer periods");
  // The number of clock sources differs between the parts, so the limit comes from the variant's
  // list and not from a constant.
  const int clocks = static_cast<int>(variant.names.size());
  dev.AddComboProperty(g, ClampIndex(clock, clocks, 0), variant.names, "Clock source", variant.help);
  if (count < 1) count = 1;
  AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", count), "Specifies Watch timer's 7bit count value");
}

void WatchTimerBlock::Store(const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  int k = 0;
  // The early return ends the edit once the shared helper has taken it as a use or interrupt item.
  if (StoreUseOrInterrupt(prop, use, interrupt)) return;
  if (IsNamed(prop, "Period")) period = index;
  else if (IsNamed(prop, "Clock source")) clock = index;
  else if (IsNamed(prop, "WTR (7bit Hex)") && ReadHexItem(prop, k)) count = (k & 0x7F) ? (k & 0x7F) : 1;
}

// Item 4 is the count, after use, interrupt, period and clock source.
void WatchTimerBlock::Show(CGridProperty* group) const { SetItemText(group, 4, Fmt("0x%02X", count)); }

void WatchTimerBlock::Emit(CDev_Parent& dev) const {
  if (!use) return;
  const IrqEnable irq{"IE3", 0x04, 20};
  // Parts with the ordinary source list use the common routine; the code below is only for the
  // variant whose list starts with two low-frequency sources.
  if (!variant.twoLowSources) return EmitWatchTimerInit(dev, interrupt, period, clock, count, irq);
  const int source = ClampIndex(clock, static_cast<int>(variant.names.size()), 0);
  // The second source has its own bit, 0x20, so the later ones move down by one: list entries 2, 3
  // and 4 become codes 1, 2 and 3.
  const int code = source == 0 ? 0x00 : source == 1 ? 0x20 : source - 1;
  // Bit 7 is always set, the period goes to bits 3 and 2, and the clock code fills the rest.
  // Period 2 with list entry 3 gives 0x80 | 0x08 | 0x02 = 0x8A.
  EmitWatchTimerLines(dev, 0x80 | ((period & 3) << 2) | code, interrupt, count, irq);
}

}  // namespace common::fadpcm_part
