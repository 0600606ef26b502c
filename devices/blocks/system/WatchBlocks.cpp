/*
 * Keeps the watch-dog and watch timer settings and moves them between a text record, the property
 * grid and the generated C start-up code. A block's Read fills its fields, Build lists them in a
 * group, Store takes an edit back, Show refreshes the count, and the emitters write the init
 * function. The watch-dog's clock choice is not a block field: it sits in the low byte of the
 * device's sp_SFR0.values[0], which Build, Store and the emitters share. Free functions do the
 * same work for callers that hold the settings themselves. Counts of 0 are turned into 1 on the
 * way through the grid.
 */
#include "devices/blocks/system/WatchBlocks.h"

#include <cmath>
#include <string>

#include "devices/blocks/wdt/BitWdt.h"
#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kOn = "Use or not";
}  // namespace

// Without a separate interrupt flag the two actions exclude each other: no reset means interrupt.
void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc) { EmitWdt(dev, count, reset, wdtrc, !reset); }

void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc, bool interrupt) {
  EmitWdt(dev, count, reset, wdtrc, interrupt, IrqEnable{"IE3", 0x08, 21});
}

// The shorter overloads end here. There is no use flag, so the caller decides whether the
// watch-dog is emitted at all.
void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc, bool interrupt, IrqEnable irq) {
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  AddCodeLine("period", h, Fmt("WDTDR = 0x%02X;", count & 0xFF));
  // Reset gives 0xC0, otherwise 0x80. With both reset and interrupt false the value is still 0x80,
  // but no enable line follows. The clock bit is ORed in afterwards because this line assigns the
  // whole register.
  AddCodeLine("setting", h, Fmt("WDTCR = 0x%02X;", reset ? 0xC0 : 0x80));
  if (wdtrc) AddCodeLine("Use WDTRC", h, "WDTCR |= 0x02;");
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable WDT interrupt");
  // WDT_init calls this second generated function, so both have to be emitted together.
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", clear, "WDTCR |= 0x20;");
}

void EmitWt(CDev_Parent& dev, int periodIndex, int clockIndex, int count, bool interrupt) {
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  // Bit 7 is set in every case, the period goes to bits 2-3 and the clock to bits 0-1. Period 3
  // with clock 2 gives 0x80 | 0x0C | 0x02 = 0x8E.
  AddCodeLine("setting", h, Fmt("WTCR = 0x%02X;", 0x80 | ((periodIndex & 3) * 4) | (clockIndex & 3)));
  AddCodeLine("set duty", h, Fmt("WTDR = 0x%02X;", count & 0x7F));
  // Writes the same count again with bit 7 added: 0x3F is followed by 0xBF. The count has to be
  // repeated because this is a plain assignment.
  AddCodeLine("clear WT", h, Fmt("WTDR = 0x%02X;", (count & 0x7F) | 0x80));
  if (interrupt) {
    AddCodeLine("Enable WT interrupt", h, "IE3 |= 0x04;");
    dev.EmitInterruptRoutine(20);
  }
}

// ---- Watchdog timer ---------------------------------------------------------------------------

namespace {
// The order matters: wdtReset itself is used as the index, so false must pick "Interrupt".
const char* const kWdtAction[] = {"Interrupt", "Reset", ""};
// The position in this list is also the code that the emitters shift into bits 2-3 of the control
// register, so reordering it would change the generated code.
const char* const kWtPeriod[] = {"Fwck/128", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)", ""};
const char* const kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64", ""};
}  // namespace

bool WdtBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {wdtUse, wdtReset, wdtCount});
    // Masking wraps where clamping would saturate: a count of 300 becomes 44 here but 255 with
    // countOneTo255. A result of 0 is possible and stays until Build or MakeSafe raises it.
    if (!countOneTo255) wdtCount &= 0xFF;
  }
  // Stands outside the record test, so a file with no WDT line still turns the initial count 0
  // into 1.
  if (countOneTo255) wdtCount = ClampInt(wdtCount, 1, 255);
  return true;
}

bool WdtBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("WDT %d %d %d\n", wdtUse, wdtReset, wdtCount);
  return true;
}

void WdtBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  if (!g) return;
  dev.AddUseProperty(g, wdtUse);
  dev.AddComboProperty(g, wdtReset, kWdtAction, "Action", "One of: interrupt or Reset");
  // Changes the field itself and not just the text, so what is later saved or emitted agrees with
  // the grid.
  if (wdtCount < 1) wdtCount = 1;
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", wdtCount), "Specifies Watch-dog timer's 8bit count value");
  if (clockChoice) {
    const char* const clocks[] = {"BIT OV", clockChoice, ""};
    // Any non-zero low byte counts as the second choice, the same test the emitters use.
    dev.AddComboProperty(g, (dev.sp_SFR0.values[0] & 0xFF) != 0, clocks, "Clock", "Control WDT Clock selection");
  }
}

void WdtBlock::Store(CDev_Parent& dev, const CGridProperty* prop) {
  if (IsNamed(prop, kOn)) {
    wdtUse = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Action")) {
    wdtReset = IsSecondChoice(prop);
  } else if (IsNamed(prop, "WDTR (8bit Hex)")) {
    int v = 0;
    // Only the low byte is kept, and a zero low byte becomes 1: 0x1FF is stored as 0xFF, 0x100 as
    // 1. Text that does not read as hex leaves the count alone.
    if (ReadHexItem(prop, v)) wdtCount = (v & 0xFF) ? (v & 0xFF) : 1;
  } else if (clockChoice && IsNamed(prop, "Clock")) {
    int& word = dev.sp_SFR0.values[0];
    // Replaces the low byte only, since the upper bits of the word are not part of this setting:
    // 0x1200 with choice 1 becomes 0x1201.
    word = static_cast<int>((static_cast<unsigned>(word) & ~0xFFu) | static_cast<unsigned>(CDev_Parent::GetComboIndex(prop)));
  }
}

// Item 2 is the count's zero-based place in Build, after use and action; adding an item before it
// there means changing this index.
void WdtBlock::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("0x%02X", wdtCount)); }

void WdtBlock::Emit(CDev_Parent& dev, int vector) const {
  if (!wdtUse) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  // The count is printed unmasked, so it must already fit a byte, as Read, Store and MakeSafe
  // leave it.
  AddCodeLine("period", h, Fmt("WDTDR = 0x%02X;", wdtCount));
  AddCodeLine("setting", h, Fmt("WDTCR = 0x%02X;", wdtReset ? 0xC0 : 0x80));
  if (clockChoice && (dev.sp_SFR0.values[0] & 0xFF) != 0)
    AddCodeLine(Fmt("Use %s", clockChoice), h, "WDTCR |= 0x02;");
  AddCodeLine(nullptr, h, "WDT_clear();");
  // The interrupt line and its routine belong to the non-reset action only.
  if (!wdtReset) {
    AddCodeLine("Enable WDT interrupt", h, "IE3 |= 0x08;");
    dev.EmitInterruptRoutine(vector);
  }
  DeclareFunction("void WDT_clear()", "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", FuncHeader("void WDT_clear()"), "WDTCR |= 0x20;");
}

void WdtBlock::EmitWdtmr(CDev_Parent& dev, IrqEnable irq) const {
  // The clock name is handed on only when the part offers a choice and the low byte selects it;
  // otherwise nullptr is passed. The use flag is passed along too, not tested here.
  const bool rc = clockChoice && (dev.sp_SFR0.values[0] & 0xFF) != 0;
  EmitWdtInit(dev, wdtUse, wdtReset, false, wdtCount, irq, rc ? clockChoice : nullptr);
}

// ---- Watch timer ----------------------------------------------------------------------------

bool WtBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WT")) {
    ScanRecord(*rest, "%d %d %d %d %d", {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
    // An index outside 0..3 falls back to 0, so 7 becomes the first period instead of the last.
    wtPeriod = ClampIndex(wtPeriod, 4, 0);
    wtClockSource = ClampIndex(wtClockSource, 4, 0);
    if (!countOneTo127) wtCount &= 0x7F;
  }
  if (countOneTo127) {
    // Repeated because the clamps above run only when a record was found.
    wtPeriod = ClampIndex(wtPeriod, 4, 0);
    wtClockSource = ClampIndex(wtClockSource, 4, 0);
    wtCount = ClampInt(wtCount, 1, 127);
  }
  return true;
}

bool WtBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("WT %d %d %d %d %d\n", wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount);
  return true;
}

void WtBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  if (!g) return;
  dev.AddUseProperty(g, wtUse);
  dev.AddEnableProperty("Interrupt", g, wtInterrupt);
  // A part's own list replaces the texts only; the stored index and the emitted bits work the same
  // way.
  dev.AddComboProperty(g, wtPeriod, periods.empty() ? std::span<const char* const>(kWtPeriod) : periods, "Period", "One of: Watch timer periods");
  dev.AddComboProperty(g, wtClockSource, kWtClock, "Clock source", "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  if (wtCount < 1) wtCount = 1;
  AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", wtCount), "Specifies Watch timer's 7bit count value");
}

void WtBlock::Store(const CGridProperty* prop) {
  if (IsNamed(prop, kOn)) {
    wtUse = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Interrupt")) {
    wtInterrupt = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Period")) {
    wtPeriod = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "Clock source")) {
    wtClockSource = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "WTR (7bit Hex)")) {
    int v = 0;
    // Bit 7 is dropped because the emitters use it to clear the timer: 0xFF is stored as 0x7F, and
    // 0x80 as 1.
    if (ReadHexItem(prop, v)) wtCount = (v & 0x7F) ? (v & 0x7F) : 1;
  }
}

// Item 4 is the count's place in Build, after use, interrupt, period and clock source.
void WtBlock::Show(CGridProperty* group) const { SetItemText(group, 4, Fmt("0x%02X", wtCount)); }

void WtBlock::Emit(CDev_Parent& dev, int vector) const { Emit(dev, {"WTCR", "WTDR"}, {"IE3", 0x04, vector}); }

void WtBlock::Emit(CDev_Parent& dev, const WtRegisters& regs, IrqEnable irq) const {
  if (!wtUse) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  // Same layout as in EmitWt, with the register names taken from `regs`. The masks keep a stray
  // index from spilling into neighbouring bits.
  AddCodeLine("setting", h, Fmt("%s = 0x%02X;", regs.control, 0x80 | ((wtPeriod & 3) * 4) | (wtClockSource & 3)));
  AddCodeLine("set duty", h, Fmt("%s = 0x%02X;", regs.count, wtCount & 0x7F));
  // Either form comes after the plain count write, so the count is in place before bit 7 is set.
  if (regs.clearByOr) AddCodeLine("clear WT", h, Fmt("%s |= 0x80;", regs.count));
  else AddCodeLine("clear WT", h, Fmt("%s = 0x%02X;", regs.count, (wtCount & 0x7F) | 0x80));
  if (wtInterrupt) EmitIrqEnable(dev, h, irq, "Enable WT interrupt");
}

void BuildWatchTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> periods, bool use,
                          bool interrupt, int period, int clockSource, int& count) {
  static const char* const kClocks[] = {"fSub", "fx/256", "fx/128", "fx/64"};
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  if (!g) return;
  // `count` is a reference, so the raised value reaches the caller's field. Period and clock
  // source are clamped for display only and the caller's values stay as they were.
  if (count < 1) count = 1;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(period, 4, 0), periods, "Period", "One of: Watch timer periods");
  dev.AddComboProperty(g, ClampIndex(clockSource, 4, 0), kClocks, "Clock source",
                       "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", count), "Specifies Watch timer's 7bit count value");
}

bool StoreWatchTimerEdit(std::string_view group, const CGridProperty* prop, bool& use, bool& interrupt, int& period,
                         int& clockSource, int& count) {
  if (!EqualsNoCase(group, "Watch timer")) return false;
  // Read up front for every item, though only the choice items use it; the count item goes through
  // `hex`.
  const int index = CDev_Parent::GetComboIndex(prop);
  int hex = 0;
  if (IsNamed(prop, "Use or not")) use = index == 1;
  else if (IsNamed(prop, "Interrupt")) interrupt = index == 1;
  else if (IsNamed(prop, "Period")) period = index;
  else if (IsNamed(prop, "Clock source")) clockSource = index;
  else if (IsNamed(prop, "WTR (7bit Hex)") && ReadHexItem(prop, hex)) count = (hex & 0x7F) ? (hex & 0x7F) : 1;
  // True means the group matched, even if no item did or the typed count could not be read.
  return true;
}

void WdtBlock::MakeSafe() {
  // The cut comes before the zero test, so 0x100 first becomes 0 and then 1.
  wdtCount &= 0xFF;
  if (wdtCount == 0) wdtCount = 1;
}

void WtBlock::MakeSafe() {
  wtCount &= 0x7F;
  if (wtCount == 0) wtCount = 1;
  wtPeriod = ClampIndex(wtPeriod, 4, 0);
  wtClockSource = ClampIndex(wtClockSource, 4, 0);
}

}  // namespace common
