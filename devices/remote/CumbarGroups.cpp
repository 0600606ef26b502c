#include "devices/remote/CumbarGroups.h"

#include "devices/common/PortPinChange.h"
#include "devices/common/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace cumbar {

namespace {

const char* const kI2cMode[] = {"Slave", "Master"};
const char* const kTrigger[] = {"Level", "Edge"};
const char* const kKeyLevel[] = {"Low", "High"};
const char* const kCounterInput[] = {"fx/1", "fx/2", "fx/3", "fx/4", "fx/8", "fx/16", "fx/64", "Carrier"};
const char* const kFunction2[] = {"Timer", "Capture"};
const char* const kFunction3[] = {"Timer", "Capture", "PWM"};
const char* const kBitCount[] = {"8bit", "16bit"};
const char* const kInputExternal[] = {"Clock", "External"};
const char* const kInputTimer0[] = {"Clock", "Timer0 input"};
const char* const kInputWide[] = {"Clock", "External", "Carrier"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kUartMode[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};
const char* const kWdtAction[] = {"Interrupt", "Reset"};

const char* const kPeriodHelp = "Specifies the timer period";
const char* const kPwmPeriodHelp = "Specifies the timer or PWM period";
const char* const kFrequencyHelp = "Specifies the timer or PWM frequency";
const char* const kTdrHelp = "Specifies the TDR (CDR) register value";
const char* const kDutyHelp = "Specifies the PWM duty. 20 means -> 20 vs 80";

double FrequencyOf(double periodMs) { return periodMs == 0 ? 1.0 : 1000 / periodMs; }

bool ParentIs(const CGridProperty* prop, const char* name) {
  return prop && prop->GetParent() && EqualsNoCase(prop->GetParent()->GetName(), name);
}

bool ReadReal(const CGridProperty* prop, double& out) { return ParseLeadingDouble(prop->GetValue(), out); }

// A typed period (or frequency) of 0 or below stands for the shortest period there is.
bool ReadPeriod(const CGridProperty* prop, double& periodMs) {
  double v = 0;
  if (!ReadReal(prop, v)) return false;
  periodMs = v <= 0 ? kEditPeriodFloor : v;
  return true;
}

bool ReadFrequency(const CGridProperty* prop, double& periodMs) {
  double v = 0;
  if (!ReadReal(prop, v)) return false;
  periodMs = 1000 / (v <= 0 ? kEditPeriodFloor : v);
  return true;
}

CGridProperty* AddCountItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  if (item) item->AllowEdit(false);
  return item;
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

void ReadBodRecord(const CDataReader* in, BodSettings& bod) {
  if (auto rest = in->FindFirst("Bod")) ScanRecord(*rest, "%d %d", {bod.use, bod.interrupt});
}

void WriteBodRecord(CDataWriter* out, const BodSettings& bod) { out->Printf("Bod %d %d \n", bod.use, bod.interrupt); }

void ReadTimerRecords(const CDataReader* in, TimerSettings* timers) {
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    TimerSettings& t = timers[n];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.sixteenBit, t.inputSource, t.function, t.period, t.tdr, t.pwmPolarity,
                t.pwmDuty});
    MakeTimerSafe(t, n == 1 || n == 3 ? 3 : 2, n >= 2 ? 3 : 2);
  });
}

void WriteTimerRecords(CDataWriter* out, const TimerSettings* timers) {
  for (int n = 0; n < 4; ++n) {
    const TimerSettings& t = timers[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.sixteenBit, t.inputSource,
                t.function, t.period, t.tdr, t.pwmPolarity, t.pwmDuty);
  }
}

void ReadI2cInterfaceRecord(const CDataReader* in, I2cSettings& i2c) {
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %lf %lf",
               {i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1, i2c.highDuty, i2c.sclFreq});
    i2c.address0 &= 0xFE;
    i2c.address1 &= 0xFE;
    i2c.highDuty = ClampReal(i2c.highDuty, 0.0, 100.0);
  });
}

void WriteI2cInterfaceRecord(CDataWriter* out, const I2cSettings& i2c) {
  out->Printf("I2C %d %d %d %d %d %lf %lf\n", i2c.use, i2c.interrupt, i2c.master, i2c.address0, i2c.address1,
              i2c.highDuty, i2c.sclFreq);
}

void ReadKeyRecord(const CDataReader* in, KeySettings& key) {
  if (auto rest = in->FindFirst("KEY")) {
    ScanRecord(*rest, "%d %d %d", {key.interrupt, key.edgeTrigger, key.highLevels});
    key.highLevels &= 0xFFFF;
  }
}

void WriteKeyRecord(CDataWriter* out, const KeySettings& key) {
  out->Printf("KEY %d %d %d\n", key.interrupt, key.edgeTrigger, key.highLevels);
}

void ReadRemRecord(const CDataReader* in, RemSettings& rem) {
  // Three letters, so a REMout line written before any REM line is met first; its rest does not
  // scan and changes nothing.
  if (auto rest = in->FindFirst("REM")) {
    ScanRecord(*rest, "%d %d %d %lf %lf",
               {rem.use, rem.interrupt, rem.dataCounterInput, rem.carrierFreq, rem.carrierDuty});
    rem.dataCounterInput = ClampIndex(rem.dataCounterInput, 8, 0);
    rem.carrierDuty = ClampReal(rem.carrierDuty, 0.0, 100.0);
  }
}

void WriteRemRecord(CDataWriter* out, const RemSettings& rem) {
  out->Printf("REM %d %d %d %lf %lf\n", rem.use, rem.interrupt, rem.dataCounterInput, rem.carrierFreq,
              rem.carrierDuty);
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
    if (wdt.count == 0) wdt.count = 1;
  }
}

void WriteWdtRecord(CDataWriter* out, const WdtSettings& wdt) {
  out->Printf("WDT %d %d %d\n", wdt.use, wdt.reset, wdt.count);
}

void ReadWtRecord(const CDataReader* in, WtSettings& wt) {
  if (auto rest = in->FindFirst("WT")) ScanRecord(*rest, "%d %d %lf %lf", {wt.use, wt.interrupt, wt.period, wt.irPeriod});
}

void WriteWtRecord(CDataWriter* out, const WtSettings& wt) {
  out->Printf("WT %d %d %lf %lf\n", wt.use, wt.interrupt, wt.period, wt.irPeriod);
}

// ---- Groups ----------------------------------------------------------------------------------

void BuildBodGroup(CDev_Parent& dev, CPropertyGrid* grid, const BodSettings& bod) {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD (Brown out detector)");
  if (!g) return;
  dev.AddUseProperty(g, bod.use);
  dev.AddEnableProperty("Interrupt", g, bod.interrupt);
}

void BuildTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, const TimerSettings* timers) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return;
  for (int n = 0; n < 4; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    const TimerSettings& t = timers[n];
    const bool pwm = n == 1 || n == 3;
    dev.AddUseProperty(s, t.use);
    dev.AddEnableProperty("Interrupt", s, t.interrupt);
    if (pwm) dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction3, "Function", "One of: Timer, Capture, PWM");
    else
      dev.AddComboProperty(s, ClampIndex(t.function, 2, 0), kFunction2, "Function",
                           n == 0 ? "One of: Timer or Capture" : "One of: Timer, Capture");
    if (n == 0) {
      dev.AddComboProperty(s, t.sixteenBit ? 1 : 0, kBitCount, "bit count", "One of:8bit or 16bit");
      dev.AddComboProperty(s, t.inputSource != 0 ? 1 : 0, kInputExternal, "input source",
                           "One of: clock or external input");
    } else if (n == 1) {
      dev.AddComboProperty(s, t.inputSource != 0 ? 1 : 0, kInputTimer0, "input source", "One of: clock or Timer0 input");
    } else {
      dev.AddComboProperty(s, ClampIndex(t.inputSource, 3, 0), kInputWide, "input source",
                           "One of: clock or external input");
    }
    AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.period), pwm ? kPwmPeriodHelp : kPeriodHelp);
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.period)), kFrequencyHelp);
    const bool wide = n >= 2 || (n == 0 && t.sixteenBit);
    AddTextProperty(s, "TDR (CDR)", wide ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF), kTdrHelp);
    if (pwm) {
      dev.AddComboProperty(s, t.pwmPolarity ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
      AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), kDutyHelp);
    }
  }
}

void BuildI2cInterfaceGroup(CDev_Parent& dev, CPropertyGrid* grid, const I2cSettings& i2c) {
  CGridProperty* g = AddCollapsedGroup(grid, "I2C interface");
  if (!g) return;
  dev.AddUseProperty(g, i2c.use);
  dev.AddEnableProperty("Interrupt", g, i2c.interrupt);
  dev.AddComboProperty(g, i2c.master ? 1 : 0, kI2cMode, "Mode", "One of: Slave or Master");
  AddTextProperty(g, "Address 0 (even only)", Fmt("0x%02X", i2c.address0), "Specifies the I2C slave address 0");
  AddTextProperty(g, "Address 1 (even only)", Fmt("0x%02X", i2c.address1), "Specifies the I2C slave address 1");
  AddTextProperty(g, "SCLK Freq. (Hz)", Fmt("%.6lf", i2c.sclFreq), kFrequencyHelp);
  AddTextProperty(g, "SCLK High duty (%)", Fmt("%.6lf", i2c.highDuty), kDutyHelp);
}

void BuildKeyScanGroup(CDev_Parent& dev, CPropertyGrid* grid, const KeySettings& key) {
  CGridProperty* g = AddCollapsedGroup(grid, "Key scan");
  if (!g) return;
  dev.AddEnableProperty("Interrupt", g, key.interrupt);
  dev.AddComboProperty(g, key.edgeTrigger ? 1 : 0, kTrigger, "Trigger condition", "One of: level or edge");
  for (int n = 0; n < 16; ++n)
    dev.AddComboProperty(g, (key.highLevels >> n) & 1, kKeyLevel, Fmt("KS%d trigger", n), "One of: Low or High");
}

void BuildRemoconGroup(CDev_Parent& dev, CPropertyGrid* grid, const RemSettings& rem) {
  CGridProperty* g = AddCollapsedGroup(grid, "REMOCON");
  if (!g) return;
  dev.AddUseProperty(g, rem.use);
  dev.AddEnableProperty("Interrupt", g, rem.interrupt);
  AddTextProperty(g, "Carrier (kHz)", Fmt("%.6lf", rem.carrierFreq / 1000), "Specifies Carrier frequency");
  AddTextProperty(g, "Carrier H duty (%)", Fmt("%.6lf", rem.carrierDuty), "Specifies the Carrier High duty");
  dev.AddComboProperty(g, ClampIndex(rem.dataCounterInput, 8, 0), kCounterInput, "Data counter input",
                       "One of: clock inputs");
}

void BuildUartGroup(CDev_Parent& dev, CPropertyGrid* grid, const UartSettings& uart) {
  AddUartItems(dev, AddCollapsedGroup(grid, "UART interface"), uart);
}

void AddUartItems(CDev_Parent& dev, CGridProperty* g, const UartSettings& uart) {
  if (!g) return;
  dev.AddUseProperty(g, uart.use);
  dev.AddEnableProperty("Rx interrupt", g, uart.rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, uart.txInterrupt);
  dev.AddComboProperty(g, uart.sync ? 1 : 0, kUartMode, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", uart.baud), "Specifies the communication speed");
  dev.AddComboProperty(g, ClampIndex(uart.parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  AddCountItem(g, "Data bit count", uart.dataBits, 5, 9, "Specifies the data bit length");
  AddCountItem(g, "Stop bit count", uart.stopBits, 1, 2, "Specifies the stop bit length");
}

void BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, WdtSettings& wdt) {
  if (!grid) return;
  if (wdt.count < 1) wdt.count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  dev.AddUseProperty(g, wdt.use);
  dev.AddComboProperty(g, wdt.reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", wdt.count), "Specifies Watch-dog timer's 8bit count value");
}

void BuildWtGroup(CDev_Parent& dev, CPropertyGrid* grid, const WtSettings& wt) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  if (!g) return;
  dev.AddUseProperty(g, wt.use);
  dev.AddEnableProperty("Interrupt", g, wt.interrupt);
  AddTextProperty(g, "WT Period (ms)", Fmt("%.6lf", wt.period), "Specifies the watch timer period");
  AddTextProperty(g, "WT Frequency (Hz)", Fmt("%.6lf", FrequencyOf(wt.period)), "Specifies the watch timer frequency");
  AddTextProperty(g, "IR Period (ms)", Fmt("%.6lf", wt.irPeriod), "Specifies the IR capture period");
  AddTextProperty(g, "IR Frequency (Hz)", Fmt("%.6lf", FrequencyOf(wt.irPeriod)), "Specifies the IR capture frequency");
}

// ---- Edits -----------------------------------------------------------------------------------

bool StoreBodEdit(BodSettings& bod, const CGridProperty* prop) {
  if (!prop || !prop->GetParent() || !StartsWithNoCase(prop->GetParent()->GetName(), "BOD")) return false;
  if (IsNamed(prop, "Use or not")) bod.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) bod.interrupt = IsSecondChoice(prop);
  return true;
}

bool StoreTimerEdit(TimerSettings* timers, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  const int n = ChannelDigit(group, 5, 4);
  if (!StartsWithNoCase(group, "Timer") || n < 0) return false;
  TimerSettings& t = timers[n];
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool second = index == 1;
  double v = 0;
  int x = 0;
  if (IsNamed(prop, "Use or not")) {
    t.use = second;
  } else if (IsNamed(prop, "Interrupt")) {
    t.interrupt = second;
  } else if (IsNamed(prop, "bit count")) {
    t.sixteenBit = second;
  } else if (IsNamed(prop, "PWM polarity")) {
    t.pwmPolarity = second;
  } else if (IsNamed(prop, "Function")) {
    t.function = index;
    if (index == 2) t.inputSource = 0;
  } else if (IsNamed(prop, "input source")) {
    t.inputSource = index;
  } else if (IsNamed(prop, "Period (ms)")) {
    ReadPeriod(prop, t.period);
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    ReadFrequency(prop, t.period);
  } else if (IsNamed(prop, "TDR (CDR)")) {
    // The register pair holds 16 bits; a longer typed value would reach the next register.
    if (ReadHexItem(prop, x)) t.tdr = x & 0xFFFF;
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ReadReal(prop, v)) t.pwmDuty = ClampReal(v, 0.0, 100.0);
  }
  return true;
}

bool StoreI2cInterfaceEdit(I2cSettings& i2c, const CGridProperty* prop) {
  if (!ParentIs(prop, "I2C interface")) return false;
  const bool second = IsSecondChoice(prop);
  int x = 0;
  double v = 0;
  if (IsNamed(prop, "Use or not")) i2c.use = second;
  else if (IsNamed(prop, "Interrupt")) i2c.interrupt = second;
  else if (IsNamed(prop, "Mode")) i2c.master = second;
  else if (IsNamed(prop, "Address 0 (even only)") && ReadHexItem(prop, x)) i2c.address0 = x & 0xFE;
  else if (IsNamed(prop, "Address 1 (even only)") && ReadHexItem(prop, x)) i2c.address1 = x & 0xFE;
  else if (IsNamed(prop, "SCLK Freq. (Hz)") && ReadReal(prop, v)) i2c.sclFreq = v;
  else if (IsNamed(prop, "SCLK High duty (%)") && ReadReal(prop, v)) i2c.highDuty = ClampReal(v, 0.0, 100.0);
  return true;
}

bool StoreKeyScanEdit(KeySettings& key, const CGridProperty* prop) {
  if (!ParentIs(prop, "Key scan")) return false;
  const bool second = IsSecondChoice(prop);
  const std::string& name = prop->GetName();
  if (IsNamed(prop, "Interrupt")) {
    key.interrupt = second;
  } else if (IsNamed(prop, "Trigger condition")) {
    key.edgeTrigger = second;
  } else if (StartsWithNoCase(name, "KS") && name.size() > 2) {
    int n = -1;
    if (ScanRecord(std::string_view(name).substr(2, 2), "%d", {n}) == 1 && n >= 0 && n <= 15) {
      if (second) key.highLevels |= 1 << n;
      else key.highLevels &= ~(1 << n);
    }
  }
  return true;
}

bool StoreRemoconEdit(RemSettings& rem, const CGridProperty* prop) {
  if (!ParentIs(prop, "REMOCON")) return false;
  double v = 0;
  if (IsNamed(prop, "Use or not")) rem.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) rem.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Carrier (kHz)") && ReadReal(prop, v)) rem.carrierFreq = v * 1000;
  else if (IsNamed(prop, "Carrier H duty (%)") && ReadReal(prop, v)) rem.carrierDuty = ClampReal(v, 0.0, 100.0);
  else if (IsNamed(prop, "Data counter input")) rem.dataCounterInput = CDev_Parent::GetComboIndex(prop);
  return true;
}

bool StoreUartEdit(UartSettings& uart, const CGridProperty* prop) {
  if (!prop || !prop->GetParent() || !StartsWithNoCase(prop->GetParent()->GetName(), "UART")) return false;
  StoreUartItem(uart, prop);
  return true;
}

void StoreUartItem(UartSettings& uart, const CGridProperty* prop) {
  const bool second = IsSecondChoice(prop);
  int x = 0;
  double v = 0;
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
  if (IsNamed(prop, "Use or not")) wdt.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) wdt.reset = IsSecondChoice(prop);
  else if (IsNamed(prop, "WDTR (8bit Hex)") && ReadHexItem(prop, x)) wdt.count = (x & 0xFF) ? (x & 0xFF) : 1;
  return true;
}

bool StoreWtEdit(WtSettings& wt, const CGridProperty* prop) {
  if (!ParentIs(prop, "Watch timer")) return false;
  if (IsNamed(prop, "Use or not")) wt.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) wt.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "WT Period (ms)")) ReadPeriod(prop, wt.period);
  else if (IsNamed(prop, "IR Period (ms)")) ReadPeriod(prop, wt.irPeriod);
  else if (IsNamed(prop, "WT Frequency (Hz)")) ReadFrequency(prop, wt.period);
  else if (IsNamed(prop, "IR Frequency (Hz)")) ReadFrequency(prop, wt.irPeriod);
  return true;
}

// ---- Searches of the shared blocks -------------------------------------------------------------

void FitSclInto(double fx, I2cSettings& i2c) {
  common::SclFit r = common::FitSclQuad(fx, i2c.sclFreq, i2c.highDuty);
  i2c.sclFreq = r.sclHz;
  i2c.sclLowCount = r.lowCount;
  i2c.sclHighCount = r.highCount;
  i2c.highDuty = r.highDuty;
}

void FitCarrierInto(double fx, RemSettings& rem) {
  CarrierFit r = FitCarrier(fx, rem.carrierFreq, rem.carrierDuty);
  rem.carrierDivider = r.divider;
  rem.carrierFreq = r.frequency;
  rem.carrierHighCount = r.highCount;
  rem.carrierLowCount = r.lowCount;
  rem.carrierDuty = r.dutyPercent;
}

void FitTimers(double fx, TimerSettings* timers) {
  for (int n = 0; n < 4; ++n) {
    TimerSettings& t = timers[n];
    if (t.period <= 0) t.period = kRefreshPeriodFloor;
    switch (n) {
      case 0: FitJoinableTimer0(fx, t); break;
      case 1: FitTimer1(fx, t, timers[0]); break;
      case 2: FitTimer2(fx, t); break;
      default: FitTimer3(fx, t); break;
    }
    // PWM runs from the clock only.
    if ((n == 1 || n == 3) && t.function == 2) t.inputSource = 0;
  }
  // A 16-bit Timer0 takes Timer1's registers as its high half.
  if (timers[0].use && timers[0].sixteenBit) timers[1].use = false;
}


// ---- Refresh of the computed items -----------------------------------------------------------

namespace {

void ShowOneTimer(CGridProperty* g, int n, const TimerSettings* timers) {
  const TimerSettings& t = timers[n];
  const std::string period = Fmt("%.6lf", t.period);
  const std::string frequency = Fmt("%.6lf", 1000 / t.period);
  if (n == 1) {
    const bool locked = timers[0].use && timers[0].sixteenBit;
    if (locked) SetItemText(g, 0, "Not use");
    for (int k = 0; k < g->GetSubItemsCount(); ++k) EnableItem(g, k, !locked);
  }
  if (n == 0) {
    const bool clock = t.inputSource == 0;
    ShowItem(g, 5, clock);
    ShowItem(g, 6, clock);
    ShowItem(g, 7, !clock);
    SetItemText(g, 5, period);
    SetItemText(g, 6, frequency);
    SetItemText(g, 7, t.sixteenBit ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
    return;
  }
  if (n == 1 || n == 3) {
    const bool pwm = t.function == 2;
    if (pwm) SetItemText(g, 3, "Clock");
    EnableItem(g, 3, !pwm);
    ShowItem(g, 7, pwm);
    ShowItem(g, 8, pwm);
    SetItemText(g, 8, Fmt("%.6lf", t.pwmDuty));
  }
  const bool clock = t.inputSource == 0 || (n == 1 && timers[0].inputSource == 0);
  ShowItem(g, 4, clock);
  ShowItem(g, 5, clock);
  ShowItem(g, 6, !clock);
  SetItemText(g, 4, period);
  SetItemText(g, 5, frequency);
  SetItemText(g, 6, n == 1 ? Fmt("0x%02X", t.tdr & 0xFF) : Fmt("0x%04X", t.tdr & 0xFFFF));
}

}  // namespace

void ShowTimerGroup(CPropertyGrid* grid, const TimerSettings* timers) {
  CGridProperty* g = grid ? grid->FindProperty("Timer/Capture/PWM") : nullptr;
  if (!g) return;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) {
    CGridProperty* s = g->GetSubItem(i);
    const int n = ChannelDigit(s->GetName(), 5, 4);
    if (n >= 0) ShowOneTimer(s, n, timers);
  }
}

void ShowI2cInterfaceGroup(CPropertyGrid* grid, const I2cSettings& i2c) {
  CGridProperty* g = grid ? grid->FindProperty("I2C interface") : nullptr;
  if (!g) return;
  SetItemText(g, 3, Fmt("0x%02X", i2c.address0));
  SetItemText(g, 4, Fmt("0x%02X", i2c.address1));
  SetItemText(g, 5, Fmt("%.6lf", i2c.sclFreq));
  SetItemText(g, 6, Fmt("%.6lf", i2c.highDuty));
  ShowItem(g, 3, !i2c.master);
  ShowItem(g, 4, !i2c.master);
  ShowItem(g, 5, i2c.master);
  ShowItem(g, 6, i2c.master);
}

void ShowKeyScanGroup(const CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = grid ? grid->FindProperty("Key scan") : nullptr;
  if (!g) return;
  for (int n = 0; n < 16; ++n) ShowItem(g, n + 2, dev.FindPinBySelectedFunction(Fmt("KS%d", n)) > 0);
}

void ShowRemoconGroup(CPropertyGrid* grid, const RemSettings& rem) {
  CGridProperty* g = grid ? grid->FindProperty("REMOCON") : nullptr;
  if (!g) return;
  SetItemText(g, 2, Fmt("%.6lf", rem.carrierFreq / 1000));
  SetItemText(g, 3, Fmt("%.6lf", rem.carrierDuty));
}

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

void ShowWtGroup(CPropertyGrid* grid, const WtSettings& wt, bool irCaptureUsed) {
  CGridProperty* g = grid ? grid->FindProperty("Watch timer") : nullptr;
  if (!g) return;
  SetItemText(g, 2, Fmt("%.6lf", wt.period));
  SetItemText(g, 3, Fmt("%.6lf", 1000 / wt.period));
  SetItemText(g, 4, Fmt("%.6lf", wt.irPeriod));
  SetItemText(g, 5, Fmt("%.6lf", 1000 / wt.irPeriod));
  for (int k = 2; k <= 5; ++k) ShowItem(g, k, (k >= 4) == irCaptureUsed);
}

// ---- Emitters --------------------------------------------------------------------------------

void EmitI2c(CDev_Parent& dev, const I2cSettings& i2c, int vector) {
  if (!i2c.use) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  if (i2c.master) {
    AddCodeLine(Fmt("Master : Frequency(Hz) = %lf", i2c.sclFreq), h, nullptr);
    AddCodeLine(Fmt("High duty = %lf(%%)", i2c.highDuty), h, nullptr);
    AddCodeLine("low count", h, Fmt("I2CSCLLR = 0x%02X;", i2c.sclLowCount & 0xFF));
    AddCodeLine("high count", h, Fmt("I2CSCLHR = 0x%02X;", i2c.sclHighCount & 0xFF));
  } else {
    AddCodeLine("Slave", h, nullptr);
    AddCodeLine("I2C address 0", h, Fmt("I2CSAR = 0x%02X;", i2c.address0 & 0xFE));
    AddCodeLine("I2C address 1", h, Fmt("I2CSAR1 = 0x%02X;", i2c.address1 & 0xFE));
  }
  const int mode = (i2c.interrupt ? 0x58 : 0x48) | (i2c.master ? 0x04 : 0);
  AddCodeLine("setting", h, Fmt("I2CMR = 0x%02X;", mode));
  if (i2c.interrupt) EmitEnable(dev, h, vector, "Enable I2C interrupt");
}

void EmitBod(CDev_Parent& dev, const BodSettings& bod, int vector, const char* selectionComment) {
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  AddCodeLine(selectionComment, h, nullptr);
  AddCodeLine("- default is 00 (BODout1)", h, nullptr);
  AddCodeLine("setting", h, Fmt("BODR = 0x%02X;", bod.use ? 1 : 0));
  if (bod.interrupt) EmitEnable(dev, h, vector, "Enable BOD interrupt");
}

void EmitPort0PinChange(CDev_Parent& dev, int mask, int vector) {
  static constexpr common::PinChangeTexts kPort0{"P0PC", "Set pin change interrupt 0", "enable PCI0 port",
                                                 "enable PCI interrupt 0"};
  common::EmitPinChange(dev, mask, IeOfVector(vector), kPort0);
}

}  // namespace cumbar
