/*
 * Stores, shows and generates code for a watchdog set by its period. A record or a grid edit
 * changes the requested period, the device's own search then fills in the reached period, clock
 * code and count, and only after that do the show and emit functions give matching values. Both
 * the period and the frequency item work on one stored period.
 */
#include "devices/early/WdtPeriodBlock.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

namespace {

const char* const kAction[] = {"Interrupt", "Reset"};

}  // namespace

// Without a record the settings stay as they are and the result is still true; false means there
// was no reader.
bool ReadWdtPeriodRecord(WdtPeriodSettings& s, const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WDT")) ScanRecord(*rest, "%d %d %lf", {s.use, s.reset, s.periodMs});
  return true;
}

bool WriteWdtPeriodRecord(const WdtPeriodSettings& s, CDataWriter* out) {
  if (!out) return false;
  out->Printf("WDT %d %d %lf\n", s.use, s.reset, s.periodMs);
  return true;
}

CGridProperty* BuildWdtPeriodGroup(CDev_Parent& dev, CPropertyGrid* grid, const WdtPeriodSettings& s) {
  if (!grid) return nullptr;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  dev.AddUseProperty(g, s.use);
  dev.AddComboProperty(g, s.reset ? 1 : 0, kAction, "Action", "One of: interrupt or Reset");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", s.periodMs), "Specifies WDT period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(s.periodMs)), "Specifies WDT frequency");
  return g;
}

// A typed frequency is turned into a period, so 4 Hz is stored as 250 ms.
void StoreWdtPeriodEdit(WdtPeriodSettings& s, const CGridProperty* prop) {
  double v = 0;
  if (IsNamed(prop, "Use or not")) s.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) s.reset = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period (ms)") && ReadItemLeadingDouble(prop, v)) s.periodMs = v <= 0 ? kTypedPeriodFloor : v;
  else if (IsNamed(prop, "Frequency (Hz)") && ReadItemLeadingDouble(prop, v))
    s.periodMs = 1000 / (v <= 0 ? kTypedPeriodFloor : v);
}

void ShowWdtPeriodGroup(CGridProperty* group, const WdtPeriodSettings& s) {
  if (!group) return;
  // The positions follow the order in which BuildWdtPeriodGroup adds its items.
  ShowOption(SubItem(group, 0), s.use ? 1 : 0);
  ShowOption(SubItem(group, 1), s.reset ? 1 : 0);
  SetItemText(group, 2, Fmt("%.6lf", s.periodMs));
  SetItemText(group, 3, Fmt("%.6lf", FrequencyOf(s.periodMs)));
}

void EmitWdtPeriodLines(CDev_Parent& dev, const WdtPeriodSettings& s, IrqEnable irq) {
  const FuncHeader h("void WDT_init()");
  AddCodeLine("period", h, Fmt("WDTR = 0x%02X;", s.countReg & 0xFF));
  // The clock code fills the upper four bits and the action the lower ones: code 3 gives 0x37 for
  // reset and 0x35 for interrupt.
  AddCodeLine("setting", h, Fmt("WDTMR = 0x%02X;", ((s.clockSelect & 0x0F) << 4) | (s.reset ? 7 : 5)));
  // With the reset action no interrupt occurs, so neither the enable nor its routine is needed.
  if (!s.reset) EmitIrqEnable(dev, h, irq, "Enable WDT interrupt");
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", clear, "WDTMR |= 0x04;");
}

}  // namespace early
