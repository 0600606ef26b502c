/*
 * Reads, writes, shows and edits the UART and watch-dog settings, reads the timer records, and
 * passes I2C edits and the SCL search on to the shared I2C block. Data bits, stop bits and the
 * watch-dog count get the same limits whether they come from a file or from the grid. An edit is
 * matched by the name of its group and then of its item, whereas a refresh addresses items by
 * position, so the order in which a group is built matters.
 */
#include "devices/remote/CumbarGroups.h"

#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace cumbar {

namespace {

const char* const kWdtAction[] = {"Interrupt", "Reset"};

bool ParentIs(const CGridProperty* prop, const char* name) {
  return prop && prop->GetParent() && EqualsNoCase(prop->GetParent()->GetName(), name);
}

bool ReadReal(const CGridProperty* prop, double& out) { return ParseLeadingDouble(prop->GetValue(), out); }

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

void ReadTimerRecords(const CDataReader* in, TimerSettings* timers) {
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The index is scanned alone first, so a record numbered outside 0 to 3 is dropped before it
    // can index the array; timers must point to at least four elements.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    TimerSettings& t = timers[n];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.sixteenBit, t.inputSource, t.function, t.period, t.tdr, t.pwmPolarity,
                t.pwmDuty});
    // Timers 1 and 3 offer three functions, timers 2 and 3 three inputs, and the rest two. A
    // stored function of 2 is therefore kept for timer 3 but not for timer 2.
    MakeTimerSafe(t, n == 1 || n == 3 ? 3 : 2, n >= 2 ? 3 : 2);
  });
}

void ReadUartRecord(const CDataReader* in, UartSettings& uart) {
  if (auto rest = in->FindFirst("UART")) {
    ScanRecord(*rest, "%d %d %d %d %lf %d %d %d",
               {uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud, uart.parity,
                uart.dataBits, uart.stopBits});
    MakeUartSafe(uart);
  }
}

void WriteUartRecord(CDataWriter* out, const UartSettings& uart) {
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync,
              uart.baud, uart.parity, uart.dataBits, uart.stopBits);
}

void ReadWdtRecord(const CDataReader* in, WdtSettings& wdt) {
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {wdt.use, wdt.reset, wdt.count});
    // Eight bits, and 0 is no period: the same cut the grid's edit makes.
    wdt.count &= 0xFF;
    // A stored 256 is masked to 0 and so ends up as 1, while 0x1FF becomes 0xFF.
    if (wdt.count == 0) wdt.count = 1;
  }
}

void WriteWdtRecord(CDataWriter* out, const WdtSettings& wdt) {
  out->Printf("WDT %d %d %d\n", wdt.use, wdt.reset, wdt.count);
}

// ---- Groups ----------------------------------------------------------------------------------

void BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, WdtSettings& wdt) {
  if (!grid) return;
  if (wdt.count < 1) wdt.count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  dev.AddUseProperty(g, wdt.use);
  dev.AddComboProperty(g, wdt.reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  // This is item 2 of the group, the position ShowWdtGroup rewrites, so an item inserted before it
  // would break the refresh.
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", wdt.count), "Specifies Watch-dog timer's 8bit count value");
}

// ---- Edits -----------------------------------------------------------------------------------

bool StoreI2cInterfaceEdit(I2cSettings& i2c, const CGridProperty* prop) {
  if (!ParentIs(prop, "I2C interface")) return false;
  common::StoreI2cEdit(i2c, prop);
  return true;
}

bool StoreUartEdit(UartSettings& uart, const CGridProperty* prop) {
  // A prefix is enough here, so the group may carry a suffix after "UART". The edit counts as
  // handled even when no item name matches.
  if (!prop || !prop->GetParent() || !StartsWithNoCase(prop->GetParent()->GetName(), "UART")) return false;
  StoreUartItem(uart, prop);
  return true;
}

void StoreUartItem(UartSettings& uart, const CGridProperty* prop) {
  const bool second = IsSecondChoice(prop);
  int x = 0;
  double v = 0;
  // For typed numbers the parse is part of the condition: text that does not parse matches no
  // branch and the old value stays. A data bit count typed as 12 is stored as 9.
  if (IsNamed(prop, "Use or not")) uart.use = second;
  else if (IsNamed(prop, "Rx interrupt")) uart.rxInterrupt = second;
  else if (IsNamed(prop, "Tx interrupt")) uart.txInterrupt = second;
  else if (IsNamed(prop, "Operation")) uart.sync = second;
  else if (IsNamed(prop, "Baudrate") && ReadReal(prop, v)) uart.baud = v;
  else if (IsNamed(prop, "Parity")) uart.parity = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Data bit count") && ParseLeadingInt(prop->GetValue(), x)) uart.dataBits = ClampInt(x, 5, 9);
  else if (IsNamed(prop, "Stop bit count") && ParseLeadingInt(prop->GetValue(), x)) uart.stopBits = ClampInt(x, 1, 2);
}

bool StoreWdtEdit(WdtSettings& wdt, const CGridProperty* prop) {
  if (!ParentIs(prop, "Watch-dog timer")) return false;
  int x = 0;
  // The typed hex count keeps its low byte, with 0 replaced by 1: 0x1FF is stored as 0xFF and
  // 0x100 as 1.
  if (IsNamed(prop, "Use or not")) wdt.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) wdt.reset = IsSecondChoice(prop);
  else if (IsNamed(prop, "WDTR (8bit Hex)") && ReadHexItem(prop, x)) wdt.count = (x & 0xFF) ? (x & 0xFF) : 1;
  return true;
}

// ---- Searches of the shared blocks -------------------------------------------------------------

void FitSclInto(double fx, I2cSettings& i2c) {
  // Cleared before the search runs, so that BestFitScl does not see a duty marked as typed.
  i2c.i2cDutyTyped = false;
  common::BestFitScl(i2c, fx);
}

// ---- Refresh of the computed items -----------------------------------------------------------

void ShowUartGroup(CPropertyGrid* grid, const UartSettings& uart) {
  CGridProperty* g = grid ? grid->FindProperty("UART interface") : nullptr;
  if (!g) return;
  SetItemText(g, 0, uart.use ? "Use" : "Not use");
  SetItemText(g, 4, Fmt("%.6lf", uart.baud));
}

void ShowWdtGroup(CPropertyGrid* grid, const WdtSettings& wdt) {
  CGridProperty* g = grid ? grid->FindProperty("Watch-dog timer") : nullptr;
  if (g) SetItemText(g, 2, Fmt("0x%02X", wdt.count));
}

}  // namespace cumbar
