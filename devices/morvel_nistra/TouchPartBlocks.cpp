/*
 * Turns the clock, A/D converter and watch-dog settings of a small touch part into project
 * records, grid groups and generated init code. Readers and edit handlers write into fields the
 * caller owns, the builders and show functions display them, and the emitters print the register
 * lines. The four converter registers share one integer, so its readers and writers go through
 * Byte and SetByte. Edit handlers may leave a raw combo index behind; ComputeShared cuts it into
 * range before the system clock is derived from it. Group titles and item positions tie builders,
 * edit handlers and show functions together and must change together.
 */
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/morvel_nistra/TouchPartBlocks.h"

#include <string>

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace morvel {

namespace {
const char* const kClockSource[] = {"Int. RC 16MHz", "Ring OSC 128KHz"};
const char* const kDivider[] = {"1/1", "1/2", "1/4", "1/8"};
const char* const kPortStatus[] = {"input", "output Low", "output High"};
const char* const kOscDivider[] = {"OSC", "OSC/2", "OSC/4", "OSC/8", "OSC/16", "OSC/32", "OSC/64", "OSC/128"};
const char* const kWdtAction[] = {"Interrupt", "Reset"};

// Byte 0 is the lowest: an image of 0x12345678 gives 0x78 for k = 0 and 0x12 for k = 3.
int Byte(const settingStruct& s, int k) { return (static_cast<unsigned>(s.values[0]) >> (8 * k)) & 0xFF; }
// Replaces byte k and leaves the other three alone. The work is done unsigned because a value of
// 0x80 or more shifted into byte 3 would not fit a signed int.
void SetByte(settingStruct& s, int k, int value) {
  unsigned v = static_cast<unsigned>(s.values[0]);
  v = (v & ~(0xFFu << (8 * k))) | ((static_cast<unsigned>(value) & 0xFF) << (8 * k));
  s.values[0] = static_cast<int>(v);
}
}  // namespace

// ---- Clock ----------------------------------------------------------------------------------------

double TouchPartClockHz(int clockSource, int clockDivider) {
  // The divider index is a power of two: source 0 with index 1 gives 16000000 / 2 = 8 MHz, and the
  // ring oscillator with index 3 gives 128000 / 8 = 16 kHz.
  const double source = clockSource != 0 ? 128000.0 : 16000000.0;
  return source / (1 << ClampIndex(clockDivider, 4, 0));
}

void ReadTouchPartClock(const CDataReader* in, int& clockSource, int& clockDivider, int sources) {
  if (!in) return;
  // Without a CLK record the caller's present values stay, but they still pass through the range
  // cuts below.
  if (auto rest = in->FindFirst("CLK")) ScanRecord(*rest, "%d %d", {clockSource, clockDivider});
  clockSource = ClampIndex(clockSource, sources, 0);
  clockDivider = ClampIndex(clockDivider, 4, 0);
}

void WriteTouchPartClock(CDataWriter* out, int clockSource, int clockDivider) {
  if (out) out->Printf("CLK %d %d\n", clockSource, clockDivider);
}

// Item order matters: ShowSharedGroup writes the frequency into item 2, so a new item belongs
// after it. The 0.1 is only a placeholder until that refresh.
CGridProperty* BuildTouchPartClockGroup(CDev_Parent& dev, CPropertyGrid* grid, int clockSource, int clockDivider,
                                        std::span<const char* const> sources, const char* help) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return nullptr;
  // An empty list selects the two standard sources and also replaces the caller's help text, so
  // help passed without sources has no effect.
  if (sources.empty()) {
    sources = kClockSource;
    help = "One of: Int. RC or Ring OSC";
  }
  dev.AddComboProperty(g, ClampIndex(clockSource, static_cast<int>(sources.size()), 0), sources, "Clock source", help);
  dev.AddComboProperty(g, ClampIndex(clockDivider, 4, 0), kDivider, "Divider", "One of: 1/1, 1/2, 1/4, 1/8");
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", 0.1), "Specifies the timer period");
  return g;
}

// Stores the combo index unchecked; the range cut happens in ComputeShared. An item with another
// name changes nothing.
void StoreTouchPartClockEdit(int& clockSource, int& clockDivider, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  if (IsNamed(prop, "Clock source")) clockSource = index;
  else if (IsNamed(prop, "Divider")) clockDivider = index;
}

void EmitTouchPartClockInit(int clockSource, int clockDivider, double hz, const TouchClockForm& form) {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = hz / 1000000;
  // Moves the two-bit divider index to bits 5 and 6: index 1 gives 0x20, index 3 gives 0x60.
  const int divider = ClampIndex(clockDivider, 4, 0) * 32;
  int value;
  if (clockSource == 0) {
    AddCodeLine(Fmt("internal RC clock (%.6lfMHz)", mhz), h, nullptr);
    // 32 is divider index 1, the 1/2 setting. The function and its call from main are already
    // registered here, so clock_init() still exists, holding comments only.
    if (form.defaultWritesNothing && divider == 32) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
    // Source 2 counts as the sub oscillator only when the form supplies a code for it; otherwise
    // it takes the ring oscillator branch.
    value = divider;
  } else if (clockSource == 2 && form.subCode >= 0) {
    AddCodeLine("Sub OSC. 32768", h, nullptr);
    value = divider | form.subCode;
  } else {
    AddCodeLine(Fmt("Ring OSC. (%.6lfMHz)", mhz), h, nullptr);
    // With kTouchPartClock and divider index 2 this is 0x40 | 1 = 0x41. A form without a ring
    // divider writes the ring code alone.
    value = (form.ringDivided ? divider : 0) | form.ringCode;
  }
  // The value is ORed in, so keptBits must clear every position the value can use, or old bits
  // would survive. The mask 0x9E clears bits 0, 5 and 6, just those of the ring code 1 and the
  // divider.
  AddCodeLine("clock changed", h, Fmt("SCCR = (SCCR & 0x%02x) | 0x%02X;", form.keptBits, value));
}

// ---- A/D converter through the touch block --------------------------------------------------------

void BuildTouchAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, const settingStruct& adc) {
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  if (!g) return;
  dev.AddUseProperty(g, adc.flags[0]);
  dev.AddEnableProperty("Interrupt", g, adc.flags[1]);
  // StoreTouchAdcEdit recognises the sub-groups by the start of their titles up to and including
  // the space, so that part must stay the same in both places.
  CGridProperty* con = AddCollapsedSubGroup(g, ".TS_CON : Control Reg.");
  dev.AddEnableProperty("OSC", con, (Byte(adc, 0) & 0x10) != 0);
  dev.AddEnableProperty("BandGap Ref", con, (Byte(adc, 0) & 0x08) != 0);
  CGridProperty* mode = AddCollapsedSubGroup(g, ".TS_MODE : Mode Reg.");
  const int status = Byte(adc, 1) & 3;
  // The two-bit field can hold 3, which has no name in the list, so it is displayed as input. The
  // image itself is not changed here.
  dev.AddComboProperty(mode, status == 3 ? 0 : status, kPortStatus, "Port status", "One of: input, output Low / High");
  CGridProperty* clk = AddCollapsedSubGroup(g, ".TS_CLK_CFG : Clock Configuration Reg.");
  // The divider sits in bits 4 to 6: a byte of 0x30 gives index 3, shown as OSC/8.
  dev.AddComboProperty(clk, (Byte(adc, 2) >> 4) & 7, kOscDivider, "ADC_OSC divider", "Select ADC clock divider");
  CGridProperty* trim = AddCollapsedSubGroup(g, "TRIM_A_OSC : RING OSC. ADC Trimming Selection Reg.");
  AddTextProperty(trim, "Trim (8bit Hex)", Fmt("0x%02X", Byte(adc, 3)), "Specifies trim value");
}

// Routes by the title of the item's parent group. True means the group belongs to the converter,
// even if the item was unknown or its text could not be read and nothing was stored.
bool StoreTouchAdcEdit(settingStruct& adc, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  const int index = CDev_Parent::GetComboIndex(prop);
  int hex = 0;
  if (EqualsNoCase(group, "A/D convertor")) {
    if (IsNamed(prop, "Use or not")) adc.flags[0] = index == 1;
    else if (IsNamed(prop, "Interrupt")) adc.flags[1] = index == 1;
    return true;
  }
  if (StartsWithNoCase(group, ".TS_CON ")) {
    // An item with neither name gives bit 0, which skips the store.
    const int bit = IsNamed(prop, "OSC") ? 0x10 : IsNamed(prop, "BandGap Ref") ? 0x08 : 0;
    if (bit) SetByte(adc, 0, index == 1 ? (Byte(adc, 0) | bit) : (Byte(adc, 0) & ~bit));
    return true;
  }
  if (StartsWithNoCase(group, ".TS_MODE ")) {
    if (IsNamed(prop, "Port status")) SetByte(adc, 1, (Byte(adc, 1) & ~0x03) | (index & 3));
    return true;
  }
  if (StartsWithNoCase(group, ".TS_CLK_CFG ")) {
    // Only bits 4 to 6 change: index 5 on a byte of 0x83 gives 0xD3.
    if (IsNamed(prop, "ADC_OSC divider")) SetByte(adc, 2, (Byte(adc, 2) & ~0x70) | ((index & 7) << 4));
    return true;
  }
  if (StartsWithNoCase(group, "TRIM_A_OSC ")) {
    // Unreadable text keeps the old trim; a longer number loses its upper digits, so 0x1A5 is
    // stored as 0xA5.
    if (IsNamed(prop, "Trim (8bit Hex)") && ReadHexItem(prop, hex)) SetByte(adc, 3, hex & 0xFF);
    return true;
  }
  return false;
}

void ShowTouchAdcGroup(CGridProperty* g, const settingStruct& adc) {
  if (!g) return;
  // Looks the trim sub-group up by title rather than position, since plain items and other
  // sub-groups stand before it.
  for (int s = 0; s < g->GetSubItemsCount(); ++s) {
    CGridProperty* sub = g->GetSubItem(s);
    if (sub->IsGroup() && StartsWithNoCase(sub->GetName(), "TRIM_A_OSC ")) SetItemText(sub, 0, Fmt("0x%02X", Byte(adc, 3)));
  }
}

// Channels 0 and 3 selected give 0x09. The bits are built in an int, so `channels` must stay below
// 32.
int SelectedChannelMask(const CDev_Parent& dev, const char* prefix, int channels) {
  int mask = 0;
  for (int n = 0; n < channels; ++n)
    if (dev.FindPinBySelectedFunction(Fmt("%s%d", prefix, n)) >= 1) mask |= 1 << n;
  return mask;
}

void EmitTouchAdcInit(CDev_Parent& dev, const settingStruct& adc, int channelMask, TouchAdcForm form) {
  if (!adc.flags[0]) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // Bit 1 is forced on whatever the image holds: 0x18 is written as 0x1A.
  const int control = form.conversionBit ? (Byte(adc, 0) & 0xFD) | 0x02 : Byte(adc, 0);
  AddCodeLine("set control", h, Fmt("TS_CON = 0x%02X;", control));
  // Bit 5 is added at output only and never stored: an image byte of 0x02 is written as 0x22.
  AddCodeLine("set mode", h, Fmt("TS_MODE = 0x%02X;", Byte(adc, 1) | 0x20));
  // The single register takes channels 0 to 7. With two registers a mask of 0x0109 is split into
  // 0x01 for the high one and 0x09 for the low one.
  if (form.oneChannelRegister) {
    AddCodeLine("enable channels", h, Fmt("ADC_CH_SEL = 0x%02X;", channelMask & 0xFF));
  } else {
    AddCodeLine("enable channels", h, Fmt("ADC_CH_SELH = 0x%02X;", (channelMask >> 8) & 0xFF));
    AddCodeLine("enable channels", h, Fmt("ADC_CH_SELL = 0x%02X;", channelMask & 0xFF));
  }
  // The top bit is set in the same way, so a divider byte of 0x30 goes out as 0xB0.
  AddCodeLine("set clock configuration", h, Fmt("TS_CLK_CFG = 0x%02X;", (Byte(adc, 2) & 0x7F) | 0x80));
  AddCodeLine("set trimming", h, Fmt("TRIM_A_OSC = 0x%02X;", Byte(adc, 3)));
  // The interrupt enable comes last, after all the converter registers have been written.
  if (adc.flags[1]) {
    AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(dev, h, {"IE", 0x20, 5}, "enable ADC interrupt");
  }
}

// ---- Watch-dog timer with a clock choice --------------------------------------------------------------

void ReadWdtRecord(const CDataReader* in, WdtFields w) {
  if (!in) return;
  // WdtFields holds references, so although it is passed by value the scan fills the owner's
  // fields directly.
  if (auto rest = in->FindFirst("WDT")) ScanRecord(*rest, "%d %d %d %d", {w.use, w.reset, w.clockDivided, w.count});
  w.count = ClampInt(w.count, 1, 255);
}

void WriteWdtRecord(CDataWriter* out, WdtFields w) {
  if (out) out->Printf("WDT %d %d %d %d\n", w.use, w.reset, w.clockDivided, w.count);
}

void BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, WdtFields w, const char* dividedOption) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  if (!g) return;
  // This writes through the reference, so building the group also changes the owner's stored
  // count.
  if (w.count < 1) w.count = 1;
  const char* const clock[] = {"BIT OVF", dividedOption};
  dev.AddUseProperty(g, w.use);
  dev.AddComboProperty(g, w.reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  dev.AddComboProperty(g, w.clockDivided ? 1 : 0, clock, "Clock source", "One of: BIT overflow /1 or /8");
  // Must remain item 3, the position ShowSharedGroup rewrites after a refresh.
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", w.count), "Specifies Watch-dog timer's 8bit count value");
}

void StoreWdtEdit(WdtFields w, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  int hex = 0;
  // A count whose low byte is zero becomes 1, so both 0 and 0x100 are stored as 1. Unreadable text
  // leaves the count as it was.
  if (IsNamed(prop, "Use or not")) w.use = index == 1;
  else if (IsNamed(prop, "Action")) w.reset = index == 1;
  else if (IsNamed(prop, "Clock source")) w.clockDivided = index == 1;
  else if (IsNamed(prop, "WDTR (8bit Hex)") && ReadHexItem(prop, hex)) w.count = (hex & 0xFF) ? (hex & 0xFF) : 1;
}

bool TouchPartDevice::ReadClock(const CDataReader* in) {
  if (!in) return false;
  ReadTouchPartClock(in, clockSource, clockDivider);
  return true;
}

bool TouchPartDevice::WriteClock(CDataWriter* out) {
  if (!out) return false;
  WriteTouchPartClock(out, clockSource, clockDivider);
  return true;
}

bool TouchPartDevice::BuildClockProperties(CPropertyGrid* grid) {
  return BuildTouchPartClockGroup(*this, grid, clockSource, clockDivider) != nullptr;
}

double TouchPartDevice::GetSystemClock() { return TouchPartClockHz(clockSource, clockDivider); }

void TouchPartDevice::BestFitScl(double fx) { common::BestFitScl(i2c, fx); }

void TouchPartDevice::SetSharedDefaults(std::span<const int> touchDefaults) {
  clockSource = clockDivider = 0;
  bitUse = bitInterrupt = false;
  bitPeriod = 5;
  i2c = common::I2cSettings{};
  wdtUse = wdtReset = wdtClockDivided = false;
  // Zero lies below the valid range on purpose of the reset state only; ComputeShared raises it to
  // 1.
  wdtCount = 0;
  adcSetting = settingStruct{};
  touchSetting = settingStruct{};
  // The caller must not pass more entries than `values` has room for, as nothing is checked here.
  // Entries beyond the span keep their settingStruct defaults.
  for (size_t k = 0; k < touchDefaults.size(); ++k) touchSetting.values[k] = touchDefaults[k];
}

double TouchPartDevice::ComputeShared() {
  // The clock fields are cut before GetSystemClock reads them, and the SCL search needs the
  // resulting frequency, so this order must hold. A bad period falls back to 5, the reset value.
  clockSource = ClampIndex(clockSource, 2, 0);
  clockDivider = ClampIndex(clockDivider, 4, 0);
  bitPeriod = ClampIndex(bitPeriod, 8, 5);
  wdtCount = ClampInt(wdtCount, 1, 255);
  const double fx = GetSystemClock();
  BestFitScl(fx);
  return fx;
}

void TouchPartDevice::StoreSharedEdit(const std::string& group, const CGridProperty* prop) {
  if (EqualsNoCase(group, "System clock")) StoreTouchPartClockEdit(clockSource, clockDivider, prop);
  if (EqualsNoCase(group, "I2C interface")) common::StoreI2cEdit(i2c, prop);
  if (EqualsNoCase(group, "Watch-dog timer")) StoreWdtEdit(Wdt(), prop);
  // Called for every group because the converter's sub-groups have titles of their own; it checks
  // the parent title itself and ignores foreign items.
  StoreTouchAdcEdit(adcSetting, prop);
}

bool TouchPartDevice::ShowSharedGroup(CGridProperty* g, const std::string& name) {
  // The numbers 2 and 3 used here are item positions set by the order of the Add calls in the
  // group builders.
  if (EqualsNoCase(name, "System clock")) SetItemText(g, 2, Fmt("%.6lf", GetSystemClock() / 1000000));
  else if (EqualsNoCase(name, "I2C interface")) common::ShowI2cGroup(g, i2c);
  else if (EqualsNoCase(name, "Watch-dog timer")) SetItemText(g, 3, Fmt("0x%02X", wdtCount));
  else if (EqualsNoCase(name, "A/D convertor")) ShowTouchAdcGroup(g, adcSetting);
  else return false;
  return true;
}

}  // namespace morvel
