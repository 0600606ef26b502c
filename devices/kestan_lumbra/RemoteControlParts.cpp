#include "devices/kestan_lumbra/RemoteControlParts.h"

#include <cmath>

#include "devices/common/FadpcmPartSerial.h"
#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/UartReadWrite.h"
#include "devices/kestan_lumbra/KestanBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace lumbra {

namespace {

const char* const kClockSource[] = {"12MHz Ring OSC", "External", ""};
const char* const kDivider[] = {"1/1", "1/1.5", "1/2", "1/3", ""};
const double kDivisor[] = {1.0, 1.5, 2.0, 3.0};
const char* const kDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING", ""};
const char* const kTriggerPorts[] = {"P00", "P01", "P02", "P03", "P04", "P05", "P10", "P11",
                                     "P12", "P13", "P14", "P15", ""};
const char* const kTriggerPorts16[] = {"P00", "P01", "P02", "P03", "P04", "P05", "P06", "P07", "P10",
                                       "P11", "P12", "P13", "P14", "P15", "P16", "P17", ""};
const char* const kI2cMode[] = {"Slave", "Master", ""};
const char* const kIrInterrupt[] = {"Disable", "Falling edge", "Risiing edge", "Both edge", ""};
const char* const kIrPolarity[] = {"inverted", " Not inverted", ""};
const char* const kIrCapture[] = {"continue", " single", ""};
const char* const kIrPhase[] = {"Fall->Rise->Fall", " Rise->Fall->Rise", ""};
const char* const kIrEdge[] = {"No capture", "Falling edge", "Risiing edge", "Both edge", ""};
const char* const kKeyTrigger[] = {"Level", "Edge", ""};
const char* const kKeyLevel[] = {"Low", "High", ""};
const char* const kCounterInput[] = {"fx/1", "fx/2", "fx/3", "fx/4", "fx/8", "fx/16", "fx/64", "Carrier", ""};
const char* const kFunction2[] = {"Timer", "Capture", ""};
const char* const kFunction3[] = {"Timer", "Capture", "PWM", ""};
const char* const kBitCount[] = {"8bit", "16bit", ""};
const char* const kInputExt[] = {"Clock", "External", ""};
const char* const kInputTimer0[] = {"Clock", "Timer0 input", ""};
const char* const kInputCarrier[] = {"Clock", "External", "Carrier", ""};
const char* const kPolarity[] = {"Low first", "High first", ""};

// Stand-ins for a period of 0 or below: the typed one, and the one the refresh puts in first
// (the single-precision constant stored projects carry).
constexpr double kTypedPeriodFloor = 1e-8;
const double kRefreshPeriodFloor = static_cast<double>(0.0001f);

// Function and input-source choices per timer.
constexpr int kFunctions[4] = {2, 3, 2, 3};
constexpr int kInputs[4] = {2, 2, 3, 3};
constexpr int kTdrMask[4] = {0xFFFF, 0xFF, 0xFFFF, 0xFFFF};

double FrequencyOf(double periodMs) { return 1000 / periodMs; }

void Line(FuncHeader h, const std::string& statement, OptText comment) { AddCodeLine(comment, h, statement); }
void Comment(FuncHeader h, const std::string& comment) { AddCodeLine(comment, h, nullptr); }
void Empty(FuncHeader h) { AddCodeLine(nullptr, h, nullptr); }

bool Selected(const CDev_Parent& dev, std::string_view function) { return dev.FindPinBySelectedFunction(function) != -1; }

int KeyScanPins(const CDev_Parent& dev) {
  int ks = 0;
  for (int n = 0; n < 16; ++n)
    if (Selected(dev, Fmt("KS%d", n))) ks |= 1 << n;
  return ks;
}

}  // namespace

RemoteSettings::RemoteSettings() {
  for (int n = 0; n < 6; ++n) extInts[n].triggerPort = n;
  for (int n = 0; n < 4; ++n) timers[n].bitCount = n >= 2;
  bit.bitPrescalerSelect = bit.bitIntervalSelect = 7;
}

// ---- Clock ------------------------------------------------------------------------------------

double SystemClock(const CDev_Parent& dev) {
  return (dev.clkFlag ? dev.clkFreq : 12000000.0) / kDivisor[dev.clkMode & 3];
}

void NormaliseClock(CDev_Parent& dev) {
  // A frequency of 0 would make every search divide by zero; the divider's other bits would
  // reach SCCR.
  dev.clkFreq = ClampReal(dev.clkFreq, 1000000.0, 12000000.0);
  dev.clkMode &= 3;
}

// ---- Records ----------------------------------------------------------------------------------

bool ReadRecords(RemoteSettings& s, const CDataReader* in, const RemoteTraits& t) {
  if (!in) return false;
  s.bit.Read(in);
  if (auto rest = in->FindFirst("Bod")) ScanRecord(*rest, "%d %d", {s.bodUse, s.bodInterrupt});
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 5) return;
    ExtIntSetting& e = s.extInts[n];
    ScanRecord(rest, "%d %d %d %d %d", {n, e.use, e.interrupt, e.detection, e.triggerPort});
    e.detection = ClampIndex(e.detection, 4, 0);
    e.triggerPort = ClampIndex(e.triggerPort, t.triggerPorts, n);
  });
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    int read;
    if (t.sdaHoldRegister)
      read = ScanRecord(rest, "%d %d %d %d %d %d %lf %lf",
                        {s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cAddress0, s.i2cAddress1, s.i2cControl1,
                         s.i2cSclHighDuty, s.i2cSclFrequency});
    else
      read = ScanRecord(rest, "%d %d %d %d %d %d %lf %lf",
                        {s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cSdaHold, s.i2cAddress0, s.i2cAddress1,
                         s.i2cSclHighDuty, s.i2cSclFrequency});
    if (read >= 7) s.i2cSclDutyTyped = false;
    s.i2cAddress0 &= 0xFE;
    s.i2cAddress1 &= 0xFE;
    s.i2cControl1 &= 0x01;
    s.i2cSclHighDuty = ClampReal(s.i2cSclHighDuty, 0.0, 100.0);
  });
  if (auto rest = in->FindFirst("IRC")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d",
               {s.ircUse, s.ircInterrupt, s.ircNotInverted, s.ircSingle, s.ircRiseFirst, s.ircTimer2Input,
                s.ircTimer3Input, s.ircTimer2Edge, s.ircTimer3Edge, s.ircAmp, s.ircRxInput, s.ircFilterCount});
    s.ircInterrupt = ClampIndex(s.ircInterrupt, 4, 0);
    s.ircTimer2Edge = ClampIndex(s.ircTimer2Edge, 4, 0);
    s.ircTimer3Edge = ClampIndex(s.ircTimer3Edge, 4, 0);
    s.ircFilterCount &= 0x1F;
  }
  if (auto rest = in->FindFirst("KEY")) {
    ScanRecord(*rest, "%d %d %d", {s.keyInterrupt, s.keyEdge, s.keyHighMask});
    s.keyHighMask &= 0xFFFF;
  }
  if (auto rest = in->FindFirst("REM")) {
    ScanRecord(*rest, "%d %d %d %lf %lf",
               {s.remUse, s.remInterrupt, s.remCounterInput, s.remCarrierFreq, s.remCarrierDuty});
    s.remCounterInput = ClampIndex(s.remCounterInput, 8, 0);
    s.remCarrierDuty = ClampReal(s.remCarrierDuty, 0.0, 100.0);
  }
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    TimerSetting& x = s.timers[n];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
               {n, x.use, x.interrupt, x.bitCount, x.inputSource, x.function, x.periodMs, x.tdrValue, x.pwmHighFirst,
                x.pwmDuty});
    x.inputSource = ClampIndex(x.inputSource, kInputs[n], 0);
    x.function = ClampIndex(x.function, kFunctions[n], 0);
    x.tdrValue &= kTdrMask[n];
    x.pwmDuty = ClampReal(x.pwmDuty, 0.0, 100.0);
  });
  if (auto rest = in->FindFirst("UART")) kestan::ReadUartRecord(s.uart, *rest);
  s.wdt.Read(in);
  if (auto rest = in->FindFirst("WT")) ScanRecord(*rest, "%d %d %lf %lf", {s.wtUse, s.wtInterrupt, s.wtPeriodMs, s.irPeriodMs});
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {s.pciMask});
    s.pciMask &= 0xFF;
  }
  return true;
}

bool WriteRecords(const RemoteSettings& s, CDataWriter* out, const RemoteTraits& t) {
  if (!out) return false;
  s.bit.Write(out);
  out->Printf("Bod %d %d \n", s.bodUse, s.bodInterrupt);
  for (int n = 0; n < 6; ++n) {
    const ExtIntSetting& e = s.extInts[n];
    out->Printf("EXTINT%d %d %d %d %d\n", n, e.use, e.interrupt, e.detection, e.triggerPort);
  }
  if (t.sdaHoldRegister)
    out->Printf("I2C %d %d %d %d %d %d %lf %lf\n", s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cAddress0,
                s.i2cAddress1, s.i2cControl1, s.i2cSclHighDuty, s.i2cSclFrequency);
  else
    out->Printf("I2C %d %d %d %d %d %d %lf %lf\n", s.i2cUse, s.i2cInterrupt, s.i2cMaster, s.i2cSdaHold, s.i2cAddress0,
                s.i2cAddress1, s.i2cSclHighDuty, s.i2cSclFrequency);
  out->Printf("IRC %d %d %d %d %d %d %d %d %d %d %d %d\n", s.ircUse, s.ircInterrupt, s.ircNotInverted, s.ircSingle,
              s.ircRiseFirst, s.ircTimer2Input, s.ircTimer3Input, s.ircTimer2Edge, s.ircTimer3Edge, s.ircAmp,
              s.ircRxInput, s.ircFilterCount);
  out->Printf("KEY %d %d %d\n", s.keyInterrupt, s.keyEdge, s.keyHighMask);
  out->Printf("REM %d %d %d %lf %lf\n", s.remUse, s.remInterrupt, s.remCounterInput, s.remCarrierFreq,
              s.remCarrierDuty);
  for (int n = 0; n < 4; ++n) {
    const TimerSetting& x = s.timers[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, x.use, x.interrupt, x.bitCount, x.inputSource, x.function,
                x.periodMs, x.tdrValue, x.pwmHighFirst, x.pwmDuty);
  }
  kestan::WriteUartRecord(s.uart, out);
  s.wdt.Write(out);
  out->Printf("WT %d %d %lf %lf\n", s.wtUse, s.wtInterrupt, s.wtPeriodMs, s.irPeriodMs);
  out->Printf("PCI %d\n", s.pciMask);
  return true;
}

// ---- Property groups --------------------------------------------------------------------------

void BuildClockGroup(CDev_Parent& dev, CPropertyGrid* grid) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, dev.clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Int. 12MHz or Ext.");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", dev.clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  dev.AddComboProperty(g, dev.clkMode & 3, kDivider, "Divider", "One of: 1/1, 1/1.5, 1/2, 1/3");
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
}

namespace {

void BuildTimerGroup(CDev_Parent& dev, RemoteSettings& s, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 4; ++n) {
    const TimerSetting& x = s.timers[n];
    CGridProperty* t = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    dev.AddUseProperty(t, x.use);
    dev.AddEnableProperty("Interrupt", t, x.interrupt);
    const bool pwm = n == 1 || n == 3;
    const char* periodHelp = pwm ? "Specifies the timer or PWM period" : "Specifies the timer period";
    switch (n) {
      case 0:
        dev.AddComboProperty(t, x.function, kFunction2, "Function", "One of: Timer or Capture");
        dev.AddComboProperty(t, x.bitCount ? 1 : 0, kBitCount, "bit count", "One of:8bit or 16bit");
        dev.AddComboProperty(t, x.inputSource, kInputExt, "input source", "One of: clock or external input");
        break;
      case 1:
        dev.AddComboProperty(t, x.function, kFunction3, "Function", "One of: Timer, Capture, PWM");
        dev.AddComboProperty(t, x.inputSource, kInputTimer0, "input source", "One of: clock or Timer0 input");
        break;
      case 2:
        dev.AddComboProperty(t, x.function, kFunction2, "Function", "One of: Timer, Capture");
        dev.AddComboProperty(t, x.inputSource, kInputCarrier, "input source", "One of: clock or external input");
        break;
      default:
        dev.AddComboProperty(t, x.function, kFunction3, "Function", "One of: Timer, Capture, PWM");
        dev.AddComboProperty(t, x.inputSource, kInputCarrier, "input source", "One of: clock or external input");
        break;
    }
    AddTextProperty(t, "Period (ms)", Fmt("%.6lf", x.periodMs), periodHelp);
    AddTextProperty(t, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(x.periodMs)), "Specifies the timer or PWM frequency");
    const bool wide = n >= 2 || (n == 0 && x.bitCount);
    AddTextProperty(t, "TDR (CDR)", wide ? Fmt("0x%04X", x.tdrValue & 0xFFFF) : Fmt("0x%02X", x.tdrValue & 0xFF),
                    "Specifies the TDR (CDR) register value");
    if (pwm) {
      dev.AddComboProperty(t, x.pwmHighFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
      AddTextProperty(t, "PWM duty (%)", Fmt("%.6lf", x.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
    }
  }
}

}  // namespace

void BuildPeripheralGroups(CDev_Parent& dev, RemoteSettings& s, CPropertyGrid* grid, const RemoteTraits& t) {
  if (!grid) return;
  s.bit.Build(dev, grid, "Specifies the timer period");

  CGridProperty* g = AddCollapsedGroup(grid, "BOD (Brown out detector)");
  dev.AddUseProperty(g, s.bodUse);
  dev.AddEnableProperty("Interrupt", g, s.bodInterrupt);

  g = AddCollapsedGroup(grid, "Ext. interrupt");
  for (int n = 0; n < 6; ++n) {
    const ExtIntSetting& e = s.extInts[n];
    CGridProperty* sub = AddCollapsedSubGroup(g, Fmt("INT%d", n));
    dev.AddUseProperty(sub, e.use);
    dev.AddEnableProperty("Interrupt", sub, e.interrupt);
    dev.AddComboProperty(sub, e.detection, kDetection, "Detection", "One of: level or edge");
    if (t.triggerPorts > 12)
      dev.AddComboProperty(sub, e.triggerPort, kTriggerPorts16, "Trigger port", "Assign external interrupt port");
    else
      dev.AddComboProperty(sub, e.triggerPort, kTriggerPorts, "Trigger port", "Assign external interrupt port");
  }

  g = AddCollapsedGroup(grid, "I2C interface");
  dev.AddUseProperty(g, s.i2cUse);
  dev.AddEnableProperty("Interrupt", g, s.i2cInterrupt);
  dev.AddComboProperty(g, s.i2cMaster ? 1 : 0, kI2cMode, "Mode", "One of: Slave or Master");
  AddTextProperty(g, "Address 0 (even only)", Fmt("0x%02X", s.i2cAddress0), "Specifies the I2C slave address 0");
  AddTextProperty(g, "Address 1 (even only)", Fmt("0x%02X", s.i2cAddress1), "Specifies the I2C slave address 1");
  AddTextProperty(g, "SCLK Freq. (Hz)", Fmt("%.6lf", s.i2cSclFrequency), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "SCLK High duty (%)", Fmt("%.6lf", s.i2cSclHighDuty),
                  "Specifies the PWM duty. 20 means -> 20 vs 80");
  if (t.sdaHoldRegister) dev.AddEnableProperty("SDA hold (Slave)", g, (s.i2cControl1 & 1) == 0);
  else dev.AddEnableProperty("SDA hold time", g, s.i2cSdaHold);

  g = AddCollapsedGroup(grid, "IR capture");
  dev.AddUseProperty(g, s.ircUse);
  dev.AddComboProperty(g, s.ircInterrupt, kIrInterrupt, "Interrupt", "One of: each edge");
  dev.AddComboProperty(g, s.ircNotInverted ? 1 : 0, kIrPolarity, "SENSOR polarity", "One of: inverted or not");
  dev.AddComboProperty(g, s.ircSingle ? 1 : 0, kIrCapture, "Capture mode", "One of: coutinue or single");
  dev.AddComboProperty(g, s.ircRiseFirst ? 1 : 0, kIrPhase, "Phase (edge)", "One of: sequences");
  dev.AddEnableProperty("Timer2 IR input", g, s.ircTimer2Input);
  dev.AddComboProperty(g, s.ircTimer2Edge, kIrEdge, "Timer2 edge", "One of: each edge");
  dev.AddEnableProperty("Timer3 IR input", g, s.ircTimer3Input);
  dev.AddComboProperty(g, s.ircTimer3Edge, kIrEdge, "Timer3 edge", "One of: each edge");
  dev.AddEnableProperty("IR AMP", g, s.ircAmp);
  dev.AddEnableProperty("IRRX input", g, s.ircRxInput);
  s.ircFilterCount &= 0x1F;
  AddTextProperty(g, "Filter count", Fmt("0x%02X", s.ircFilterCount), "Specifies noise filter count : 5bit");

  g = AddCollapsedGroup(grid, "Key scan");
  dev.AddEnableProperty("Interrupt", g, s.keyInterrupt);
  dev.AddComboProperty(g, s.keyEdge ? 1 : 0, kKeyTrigger, "Trigger condition", "One of: level or edge");
  for (int n = 0; n < 16; ++n)
    dev.AddComboProperty(g, (s.keyHighMask >> n) & 1, kKeyLevel, Fmt("KS%d trigger", n), "One of: Low or High");

  g = AddCollapsedGroup(grid, "REMOCON");
  dev.AddUseProperty(g, s.remUse);
  dev.AddEnableProperty("Interrupt", g, s.remInterrupt);
  AddTextProperty(g, "Carrier (kHz)", Fmt("%.6lf", s.remCarrierFreq / 1000), "Specifies Carrier frequency");
  AddTextProperty(g, "Carrier H duty (%)", Fmt("%.6lf", s.remCarrierDuty), "Specifies the Carrier High duty");
  dev.AddComboProperty(g, s.remCounterInput, kCounterInput, "Data counter input", "One of: clock inputs");

  BuildTimerGroup(dev, s, grid);

  if (dev.FindPinByName("MiSo") >= 1) kestan::BuildUartGroup(dev, grid, s.uart);

  s.wdt.Build(dev, grid, t.wdtClockChoice ? "WDTRC / 16384" : nullptr);

  g = AddCollapsedGroup(grid, "Watch timer");
  dev.AddUseProperty(g, s.wtUse);
  dev.AddEnableProperty("Interrupt", g, s.wtInterrupt);
  AddTextProperty(g, "WT Period (ms)", Fmt("%.6lf", s.wtPeriodMs), "Specifies the watch timer period");
  AddTextProperty(g, "WT Frequency (Hz)", Fmt("%.6lf", FrequencyOf(s.wtPeriodMs)), "Specifies the watch timer frequency");
  AddTextProperty(g, "IR Period (ms)", Fmt("%.6lf", s.irPeriodMs), "Specifies the IR capture period");
  AddTextProperty(g, "IR Frequency (Hz)", Fmt("%.6lf", FrequencyOf(s.irPeriodMs)), "Specifies the IR capture frequency");
}

void AddPinChangeItem(CDev_Parent& dev, const RemoteSettings& s, CGridProperty* pinGroup, int pin) {
  const int bit = dev.GetPortBit(pin);
  if (bit < 0 || (bit >> 4) != 0) return;
  dev.AddEnableProperty("Pin change INT.", pinGroup, ((s.pciMask >> (bit & 7)) & 1) != 0);
}

// ---- Edits ------------------------------------------------------------------------------------

namespace {

// A period typed directly, or through its frequency; false when the text does not read.
bool ReadPeriod(const CGridProperty* prop, bool frequency, double& periodMs) {
  double v = 0;
  if (!ReadItemDouble(prop, v)) return false;
  if (v <= 0) v = kTypedPeriodFloor;
  periodMs = frequency ? 1000 / v : v;
  return true;
}

void StoreTimer(CDev_Parent& dev, TimerSetting& x, int n, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  int hex = 0;
  double v = 0;
  if (IsNamed(prop, "Use or not")) x.use = index == 1;
  else if (IsNamed(prop, "Interrupt")) x.interrupt = index == 1;
  else if (IsNamed(prop, "bit count")) x.bitCount = index == 1;
  else if (IsNamed(prop, "PWM polarity")) x.pwmHighFirst = index == 1;
  else if (IsNamed(prop, "Function")) {
    x.function = index;
    if (x.function == 2) x.inputSource = 0;
  } else if (IsNamed(prop, "input source")) x.inputSource = index;
  else if (IsNamed(prop, "Period (ms)")) ReadPeriod(prop, false, x.periodMs);
  else if (IsNamed(prop, "Frequency (Hz)")) ReadPeriod(prop, true, x.periodMs);
  else if (IsNamed(prop, "TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) x.tdrValue = hex & kTdrMask[n];
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ReadItemDouble(prop, v)) x.pwmDuty = ClampReal(v, 0.0, 100.0);
  }
  (void)dev;
}

}  // namespace

void StoreItem(CDev_Parent& dev, RemoteSettings& s, const CGridProperty* prop, const RemoteTraits& t) {
  if (!prop || !prop->GetParent()) return;
  const std::string& group = prop->GetParent()->GetName();
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool second = index == 1;
  double v = 0;
  int hex = 0;

  if (EqualsNoCase(group, "System clock")) {
    if (IsNamed(prop, "Clock source")) dev.clkFlag = second;
    else if (IsNamed(prop, "Ext. Freq. (MHz)") && ReadItemDouble(prop, v)) dev.clkFreq = ClampReal(v, 1.0, 12.0) * 1000000;
    else if (IsNamed(prop, "Divider")) dev.clkMode = index & 3;
  } else if (!group.empty() && group[0] == '#') {
    if (IsNamed(prop, "Pin change INT.")) {
      int pin = 0;
      ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
      const int bit = dev.GetPortBit(pin);
      if (bit >= 0 && (bit >> 4) == 0) {
        if (second) s.pciMask |= 1 << (bit & 7);
        else s.pciMask &= ~(1 << (bit & 7));
      }
    } else {
      dev.StoreIoPortProperty(prop);
    }
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    s.bit.Store(prop);
  } else if (StartsWithNoCase(group, "BOD")) {
    if (IsNamed(prop, "Use or not")) s.bodUse = second;
    else if (IsNamed(prop, "Interrupt")) s.bodInterrupt = second;
  } else if (StartsWithNoCase(group, "INT") && ChannelDigit(group, 3, 6) >= 0) {
    ExtIntSetting& e = s.extInts[ChannelDigit(group, 3, 6)];
    if (IsNamed(prop, "Use or not")) e.use = second;
    else if (IsNamed(prop, "Interrupt")) e.interrupt = second;
    else if (IsNamed(prop, "Detection")) e.detection = index;
    else if (IsNamed(prop, "Trigger port")) e.triggerPort = index;
  } else if (EqualsNoCase(group, "I2C interface")) {
    if (IsNamed(prop, "Use or not")) s.i2cUse = second;
    else if (IsNamed(prop, "Interrupt")) s.i2cInterrupt = second;
    else if (IsNamed(prop, "Mode")) s.i2cMaster = second;
    else if (IsNamed(prop, "Address 0 (even only)") && ReadHexItem(prop, hex)) s.i2cAddress0 = hex & 0xFE;
    else if (IsNamed(prop, "Address 1 (even only)") && ReadHexItem(prop, hex)) s.i2cAddress1 = hex & 0xFE;
    else if (IsNamed(prop, "SCLK Freq. (Hz)")) ReadItemDouble(prop, s.i2cSclFrequency);
    else if (IsNamed(prop, "SCLK High duty (%)") && ReadItemDouble(prop, v)) {
      s.i2cSclHighDuty = ClampReal(v, 0.0, 100.0);
      s.i2cSclDutyTyped = true;
    }
    else if (IsNamed(prop, "SDA hold time") && !t.sdaHoldRegister) s.i2cSdaHold = second;
    else if (IsNamed(prop, "SDA hold (Slave)") && t.sdaHoldRegister) s.i2cControl1 = second ? 0 : 1;
  } else if (EqualsNoCase(group, "IR capture")) {
    if (IsNamed(prop, "Use or not")) s.ircUse = second;
    else if (IsNamed(prop, "Interrupt")) s.ircInterrupt = index;
    else if (IsNamed(prop, "Timer2 edge")) s.ircTimer2Edge = index;
    else if (IsNamed(prop, "Timer3 edge")) s.ircTimer3Edge = index;
    else if (IsNamed(prop, "SENSOR polarity")) s.ircNotInverted = second;
    else if (IsNamed(prop, "Capture mode")) s.ircSingle = second;
    else if (IsNamed(prop, "Phase (edge)")) s.ircRiseFirst = second;
    else if (IsNamed(prop, "Timer2 IR input")) s.ircTimer2Input = second;
    else if (IsNamed(prop, "Timer3 IR input")) s.ircTimer3Input = second;
    else if (IsNamed(prop, "IR AMP")) s.ircAmp = second;
    else if (IsNamed(prop, "IRRX input")) s.ircRxInput = second;
    else if (IsNamed(prop, "Filter count") && ReadHexItem(prop, hex)) s.ircFilterCount = hex & 0x1F;
  } else if (EqualsNoCase(group, "Key scan")) {
    const std::string& name = prop->GetName();
    if (IsNamed(prop, "Interrupt")) s.keyInterrupt = second;
    else if (IsNamed(prop, "Trigger condition")) s.keyEdge = second;
    else if (StartsWithNoCase(name, "KS")) {
      int n = -1;
      ScanRecord(std::string_view(name).substr(2, 2), "%d", {n});
      if (n >= 0 && n < 16) {
        if (second) s.keyHighMask |= 1 << n;
        else s.keyHighMask &= ~(1 << n);
      }
    }
  } else if (EqualsNoCase(group, "REMOCON")) {
    if (IsNamed(prop, "Use or not")) s.remUse = second;
    else if (IsNamed(prop, "Interrupt")) s.remInterrupt = second;
    else if (IsNamed(prop, "Carrier (kHz)") && ReadItemDouble(prop, v)) s.remCarrierFreq = v * 1000;
    else if (IsNamed(prop, "Carrier H duty (%)") && ReadItemDouble(prop, v)) s.remCarrierDuty = ClampReal(v, 0.0, 100.0);
    else if (IsNamed(prop, "Data counter input")) s.remCounterInput = index;
  } else if (StartsWithNoCase(group, "Timer") && ChannelDigit(group, 5, 4) >= 0) {
    const int n = ChannelDigit(group, 5, 4);
    StoreTimer(dev, s.timers[n], n, prop);
  } else if (StartsWithNoCase(group, "UART")) {
    kestan::StoreUartItem(s.uart, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    s.wdt.Store(dev, prop);
  } else if (EqualsNoCase(group, "Watch timer")) {
    if (IsNamed(prop, "Use or not")) s.wtUse = second;
    else if (IsNamed(prop, "Interrupt")) s.wtInterrupt = second;
    else if (IsNamed(prop, "WT Period (ms)")) ReadPeriod(prop, false, s.wtPeriodMs);
    else if (IsNamed(prop, "WT Frequency (Hz)")) ReadPeriod(prop, true, s.wtPeriodMs);
    else if (IsNamed(prop, "IR Period (ms)")) ReadPeriod(prop, false, s.irPeriodMs);
    else if (IsNamed(prop, "IR Frequency (Hz)")) ReadPeriod(prop, true, s.irPeriodMs);
  }
}

// ---- Searches ---------------------------------------------------------------------------------

BitPrescalerIntervalFit FitBitPrescalerInterval(double fsys, double periodMs) {
  const double t = ClampReal(periodMs / 1000, 32 / fsys, 524288 / fsys);
  NearestFit fit;
  fit.bestError = t;
  BitPrescalerIntervalFit best;
  for (int p = 0; p < 8; ++p)
    for (int k = 0; k < 8; ++k)
      if (fit.Offer(std::fabs(t - static_cast<double>(16 << p) * (2 << k) / fsys))) {
        best.prescalerSelect = p;
        best.intervalSelect = k;
      }
  best.periodMs = static_cast<double>(16 << best.prescalerSelect) * (2 << best.intervalSelect) / fsys * 1000;
  return best;
}

CarrierFit FitCarrier(double fsys, double frequency, double dutyPercent) {
  static const int kDividers[] = {1, 2, 3, 4};
  const double t = ClampReal(1 / frequency, 1 / fsys, 1020 / fsys);
  NearestFit fit;
  fit.bestError = t;
  CarrierFit best;
  for (int i = 3; i >= 0; --i)
    for (int n = 1; n <= 255; ++n)
      if (fit.Offer(std::fabs(t - static_cast<double>(n) * kDividers[i] / fsys))) {
        best.divider = i;
        best.count = n;
      }
  const int n = best.count;
  best.frequency = fsys / (static_cast<double>(n) * kDividers[best.divider]);
  double d = dutyPercent / 100;
  if (d > 1) d = 1;
  int h = 1;
  if (n > 1) {
    NearestFit dutyFit;
    dutyFit.bestError = d;
    for (int k = 1; k <= n - 1; ++k)
      if (dutyFit.Offer(std::fabs(d - static_cast<double>(k) / n))) h = k;
  }
  best.highCount = h;
  best.dutyPercent = static_cast<double>(h) / n * 100;
  return best;
}

SamplingFit FitSamplingBaud(double fsys, double baud) {
  static const int kSampling[] = {16, 8, 13, 6};
  const double b = ClampReal(baud, fsys / 4096, fsys / 6);
  NearestFit fit;
  fit.bestError = fsys / 6;
  SamplingFit best;
  for (int i = 0; i < 4; ++i)
    for (int v = 0; v <= 255; ++v)
      if (fit.Offer(std::fabs(b - fsys / (static_cast<double>(kSampling[i]) * (v + 1))))) {
        best.sampling = i;
        best.count = v;
      }
  best.baud = fsys / ((best.count + 1.0) * kSampling[best.sampling]);
  return best;
}

namespace {

void FitTimers(RemoteSettings& s, double fsys) {
  for (int n = 0; n < 4; ++n) {
    TimerSetting& x = s.timers[n];
    // Below the stand-in a period would not survive the file's six decimals (a typed 0 stores
    // 1e-8, saved as 0); every search's lower bound lies far above it.
    if (!(x.periodMs >= kRefreshPeriodFloor)) x.periodMs = kRefreshPeriodFloor;
  }
  // Timer0 in 16-bit mode takes Timer1 as its high half.
  TimerSetting& t0 = s.timers[0];
  if (t0.use && t0.bitCount) s.timers[1].use = false;
  if (t0.inputSource != 0) {
    t0.prescalerIndex = 7;
    t0.periodCount = t0.tdrValue;
    t0.periodMs = AsSaved(t0.periodMs);  // no search re-derives it
  } else {
    common::ClockFit r = common::FitClock(fsys, t0.periodMs, kTimer0Prescalers, false, 4, t0.bitCount ? 65536 : 256);
    t0.prescalerIndex = r.index;
    t0.periodCount = r.counts - 1;
    t0.periodMs = r.periodMs;
  }
  // Timer1, which may count Timer0's clock.
  TimerSetting& t1 = s.timers[1];
  if (t1.function == 2) {
    t1.inputSource = 0;
    common::ClockFit r = common::FitClock(fsys, t1.periodMs, kTimer1Dividers, true, 4, 1024);
    t1.prescalerIndex = r.index;
    t1.periodCount = r.counts - 1;
    t1.periodMs = r.periodMs;
    common::DutyFit d = common::FitDuty(r.counts, t1.pwmDuty);
    t1.dutyCount = d.dutyCount;
    t1.pwmDuty = d.dutyPercent;
  } else if (t1.inputSource != 0) {
    t1.prescalerIndex = 3;
    if (t0.inputSource != 0) {
      t1.periodCount = t1.tdrValue;
      t1.periodMs = AsSaved(t1.periodMs);  // no search re-derives it
    } else {
      const int p[] = {kTimer0Prescalers[ClampIndex(t0.prescalerIndex, 7, 0)]};
      common::ClockFit r = common::FitClock(fsys, t1.periodMs, p, false, 4, 256);
      t1.periodCount = r.counts - 1;
      t1.periodMs = r.periodMs;
    }
  } else {
    common::ClockFit r = common::FitClock(fsys, t1.periodMs, kTimer1Dividers, false, 4, 256);
    t1.prescalerIndex = r.index;
    t1.periodCount = r.counts - 1;
    t1.periodMs = r.periodMs;
  }
  // Timer2 and Timer3.
  for (int n = 2; n <= 3; ++n) {
    TimerSetting& x = s.timers[n];
    const bool pwm = n == 3 && x.function == 2;
    if (pwm) x.inputSource = 0;
    if (x.inputSource == 1 || x.inputSource == 2) {
      x.prescalerIndex = x.inputSource == 1 ? 0 : 7;
      x.periodCount = x.tdrValue;
      x.periodMs = AsSaved(x.periodMs);  // no search re-derives it
      continue;
    }
    common::ClockFit r = common::FitClock(fsys, x.periodMs, kTimer23Prescalers, pwm, 4, 65536);
    x.prescalerIndex = r.index;
    x.periodCount = r.counts - 1;
    x.periodMs = r.periodMs;
    if (pwm) {
      common::DutyFit d = common::FitDuty(r.counts, x.pwmDuty);
      x.dutyCount = d.dutyCount;
      x.pwmDuty = d.dutyPercent;
    }
  }
}

}  // namespace

void Compute(CDev_Parent& dev, RemoteSettings& s, const RemoteTraits& t) {
  const double fsys = SystemClock(dev);
  BitPrescalerIntervalFit bit = FitBitPrescalerInterval(fsys, s.bit.bitPeriodMs);
  s.bit.bitPrescalerSelect = bit.prescalerSelect;
  s.bit.bitIntervalSelect = bit.intervalSelect;
  s.bit.bitPeriodMs = bit.periodMs;

  s.i2cSclFrequency = ClampReal(s.i2cSclFrequency, fsys / 2044, fsys / 4);
  common::SclFit scl = common::FitSclQuad(fsys, s.i2cSclFrequency, s.i2cSclHighDuty, s.i2cSclDutyTyped);
  s.i2cSclFrequency = scl.sclHz;
  s.i2cSclLowCount = scl.lowCount;
  s.i2cSclHighCount = scl.highCount;
  s.i2cSclHighDuty = scl.highDuty;
  s.i2cSclDutyTyped = false;

  CarrierFit carrier = FitCarrier(fsys, s.remCarrierFreq, s.remCarrierDuty);
  s.remCarrierDivider = carrier.divider;
  s.remCarrierFreq = carrier.frequency;
  s.remHighCount = carrier.highCount;
  s.remLowCount = carrier.count - carrier.highCount;
  s.remCarrierDuty = carrier.dutyPercent;

  FitTimers(s, fsys);

  if (t.uartSampling) {
    s.uartSampling = 0;
    if (s.uart.sync) {
      common::UartFit r = common::FitUartSync(fsys, s.uart.baud);
      s.uart.baudValue = r.value;
      s.uart.baud = r.baud;
    } else {
      SamplingFit r = FitSamplingBaud(fsys, s.uart.baud);
      s.uartSampling = r.sampling;
      s.uart.baudValue = r.count;
      s.uart.baud = r.baud;
    }
  } else {
    // The synchronous divider has no double speed; the search clears it, else an earlier
    // asynchronous choice would stay in UCTRL02 until the project is reopened.
    common::fadpcm_part::FitBaud(s.uart, 0, fsys);
  }

  if (!(s.wtPeriodMs > 0)) s.wtPeriodMs = kRefreshPeriodFloor;
  if (!(s.irPeriodMs > 0)) s.irPeriodMs = kRefreshPeriodFloor;
  common::ClockFit wt = common::FitClock(fsys, s.wtPeriodMs, kWtDividers, false, 4, 2097152);
  s.wtDividerSelect = wt.index;
  s.wtCount = wt.counts - 1;
  s.wtPeriodMs = wt.periodMs;
  common::ClockFit ir = common::FitClock(fsys, s.irPeriodMs, kIrMultipliers, false, 4, 16384);
  s.irMultiplierSelect = ir.index;
  s.irCount = ir.counts - 1;
  s.irPeriodMs = ir.periodMs;
}

// ---- Refresh ----------------------------------------------------------------------------------

namespace {

void ShowTimers(RemoteSettings& s, CGridProperty* g) {
  for (int i = 0; i < g->GetSubItemsCount(); ++i) {
    CGridProperty* sub = g->GetSubItem(i);
    const int n = sub->IsGroup() ? ChannelDigit(sub->GetName(), 5, 4) : -1;
    if (n < 0) continue;
    TimerSetting& x = s.timers[n];
    const std::string period = Fmt("%.6lf", x.periodMs);
    const std::string freq = Fmt("%.6lf", FrequencyOf(x.periodMs));
    // A PWM runs on the clock only and shows its duty; says whether it is one.
    auto pwmItems = [&] {
      const bool pwm = x.function == 2;
      if (pwm) {
        x.inputSource = 0;
        if (CGridProperty* input = SubItem(sub, 3)) {
          ShowOption(input, 0);
          input->Enable(false);
        }
      }
      ShowItem(sub, 7, pwm);
      ShowItem(sub, 8, pwm);
      SetItemText(sub, 8, Fmt("%.6lf", x.pwmDuty));
      return pwm;
    };
    // The period and frequency when they can be computed, otherwise the TDR value.
    auto periodItems = [&](bool computable, const std::string& tdr) {
      ShowItem(sub, 4, computable);
      ShowItem(sub, 5, computable);
      ShowItem(sub, 6, !computable);
      SetItemText(sub, 4, period);
      SetItemText(sub, 5, freq);
      SetItemText(sub, 6, tdr);
    };
    switch (n) {
      case 0: {
        const bool clock = x.inputSource == 0;
        ShowItem(sub, 5, clock);
        ShowItem(sub, 6, clock);
        ShowItem(sub, 7, !clock);
        SetItemText(sub, 5, period);
        SetItemText(sub, 6, freq);
        SetItemText(sub, 7, x.bitCount ? Fmt("0x%04X", x.tdrValue & 0xFFFF) : Fmt("0x%02X", x.tdrValue & 0xFF));
        break;
      }
      case 1: {
        const TimerSetting& t0 = s.timers[0];
        const bool joined = t0.use && t0.bitCount;
        if (joined) {
          if (CGridProperty* use = SubItem(sub, 0)) ShowOption(use, 0);
        }
        for (int k = 0; k < sub->GetSubItemsCount(); ++k) EnableItem(sub, k, !joined);
        pwmItems();
        periodItems(x.inputSource == 0 || t0.inputSource == 0, Fmt("0x%02X", x.tdrValue & 0xFF));
        break;
      }
      default: {
        if (n == 3 && !pwmItems()) EnableItem(sub, 3, true);
        periodItems(x.inputSource == 0, Fmt("0x%04X", x.tdrValue & 0xFFFF));
        break;
      }
    }
  }
}

}  // namespace

void Show(CDev_Parent& dev, RemoteSettings& s, CPropertyGrid* grid, const RemoteTraits& t) {
  if (!grid) return;
  const double fsys = SystemClock(dev);
  if (CGridProperty* g = grid->FindProperty("System clock")) {
    ShowItem(g, 1, dev.clkFlag);
    SetItemText(g, 1, Fmt("%.6lf", dev.clkFreq / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", fsys / 1000000));
  }
  dev.RefreshIoPortProperties(grid);
  if (CGridProperty* g = grid->FindProperty("Basic interval timer")) s.bit.Show(g);
  if (CGridProperty* g = grid->FindProperty("I2C interface")) {
    SetItemText(g, 3, Fmt("0x%02X", s.i2cAddress0));
    SetItemText(g, 4, Fmt("0x%02X", s.i2cAddress1));
    SetItemText(g, 5, Fmt("%.6lf", s.i2cSclFrequency));
    SetItemText(g, 6, Fmt("%.6lf", s.i2cSclHighDuty));
    ShowItem(g, 3, !s.i2cMaster);
    ShowItem(g, 4, !s.i2cMaster);
    ShowItem(g, 5, s.i2cMaster);
    ShowItem(g, 6, s.i2cMaster);
    ShowItem(g, 7, t.sdaHoldRegister || !s.i2cMaster);
  }
  if (CGridProperty* g = grid->FindProperty("IR capture")) SetItemText(g, 11, Fmt("0x%02X", s.ircFilterCount));
  if (CGridProperty* g = grid->FindProperty("Key scan")) {
    for (int n = 0; n < 16; ++n) ShowItem(g, n + 2, Selected(dev, Fmt("KS%d", n)));
  }
  if (CGridProperty* g = grid->FindProperty("REMOCON")) {
    SetItemText(g, 2, Fmt("%.6lf", s.remCarrierFreq / 1000));
    SetItemText(g, 3, Fmt("%.6lf", s.remCarrierDuty));
  }
  if (CGridProperty* g = grid->FindProperty("Timer/Capture/PWM")) ShowTimers(s, g);
  if (CGridProperty* g = grid->FindProperty("UART interface")) SetItemText(g, 4, Fmt("%.6lf", s.uart.baud));
  if (CGridProperty* g = grid->FindProperty("Watch-dog timer")) s.wdt.Show(g);
  if (CGridProperty* g = grid->FindProperty("Watch timer")) {
    SetItemText(g, 2, Fmt("%.6lf", s.wtPeriodMs));
    SetItemText(g, 3, Fmt("%.6lf", FrequencyOf(s.wtPeriodMs)));
    SetItemText(g, 4, Fmt("%.6lf", s.irPeriodMs));
    SetItemText(g, 5, Fmt("%.6lf", FrequencyOf(s.irPeriodMs)));
    ShowItem(g, 2, !s.ircUse);
    ShowItem(g, 3, !s.ircUse);
    ShowItem(g, 4, s.ircUse);
    ShowItem(g, 5, s.ircUse);
  }
}

// ---- Vectors and code -------------------------------------------------------------------------

void InitVectors(CDev_Parent& dev) {
  dev.vectors.clear();
  for (int n = 0; n < 6; ++n) dev.AddVector(Fmt("INT_Ext%d()", n), Fmt("External interrupt %d", n));
  dev.AddVector("INT_IRI()", "IRI interrupt");
  dev.AddVector("INT_BOD()", "BOD interrupt");
  dev.AddVector("INT_USART_Rx()", "USART Rx interrupt");
  dev.AddVector("INT_USART_Tx()", "USART Tx interrupt");
  dev.AddVector("INT_I2C()", "I2C interrupt");
  for (int n = 0; n < 4; ++n) dev.AddVector(Fmt("INT_Timer%d()", n), Fmt("Timer%d interrupt", n));
  dev.AddVector("INT_Remocon()", "REMOCON interrupt");
  dev.AddVector("INT_WT()", "Watch timer interrupt");
  dev.AddVector("INT_WDT()", "Watch-dog timer interrupt");
  dev.AddVector("INT_BIT()", "BIT interrupt");
  dev.AddVector("INT_EEPROM()", "EEPROM interrupt");
  dev.AddVector("INT_KeyScan()", "KEYSCAN interrupt");
  dev.AddVector("INT_PCI0()", "Pin change interrupt (P0)");
}

namespace {

void EmitPortInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  dev.EmitPortInitComments();
  for (int x = 0; x < t.ports; ++x) {
    if (x > 0) Empty(h);
    const PortMasks m = PortMasksOf(dev, x);
    Line(h, Fmt("P%XIO = 0x%02X;", x, m.direction), "direction");
    Line(h, Fmt("P%XPU = 0x%02X;", x, m.pullUp), "pullup");
    Line(h, Fmt("P%XOD = 0x%02X;", x, m.openDrain), "open drain");
    Line(h, Fmt("P%X   = 0x%02X;", x, 0), "port initial value");
  }
  Empty(h);
  Comment(h, "Set port functions");
  Line(h, "//PMISC0   = 0x??;", "USART port, REMOUT TR");
  if (t.ports > 3) {
    Line(h, "//PMISC1   = 0x??;", "Slew rate, IR pullup R");
    Line(h, "//PMISC2   = 0x??;", "Pre-driver rising/falling time");
    Line(h, "//PMISC3   = 0x??;", "Driver strength");
  } else {
    Line(h, "//PMISC2   = 0x??;", "IR AMP pullup R");
    Line(h, "//PMISC3   = 0x??;", "I2C port drive strength");
  }
  if (s.pciMask != 0) {
    Empty(h);
    Comment(h, "Set pin change interrupt 0");
    Line(h, Fmt("P0PC = 0x%02X;", s.pciMask & 0xFF), "enable PCI0 port");
    Line(h, "IE3 |= 0x08;", "enable PCI interrupt 0");
    dev.EmitInterruptRoutine(21);
  }
}

void EmitClockInit(CDev_Parent& dev) {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  const std::string divider = Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", (dev.clkMode & 3) << 5);
  const std::string divided = Fmt("Divided clock (%lfMHz)", dev.GetSystemClock() / 1000000);
  if (dev.clkFlag) {
    Comment(h, Fmt("Ext. clock (%lfMHz)", dev.clkFreq / 1000000));
    Comment(h, divided);
    dev.RequirePinFunction("Xin", "OSC");
    dev.RequirePinFunction("Xout", "OSC");
    Line(h, "cli();", nullptr);
    Line(h, "BCCR = 0x05;", "16msec BIT");
    Line(h, "IE3 |= 0x01;", "Enable BIT interrupt");
    Line(h, "sei();", nullptr);
    Empty(h);
    Line(h, divider, "set clock divider");
    Line(h, "SCCR |= 0x08;", "Enable Ext. freq");
    Line(h, "PCON = 0x03;", "STOP mode entry");
    for (int i = 0; i < 5; ++i) Line(h, "_nop_();", nullptr);
    Line(h, "SCCR |= 0x01;", "clock changed");
    Line(h, "//SCCR &= 0x7f;", "Disable Ring OSC");
    Line(h, "IE3 &= ~0x01;", "Disable BIT interrupt");
    dev.EmitInterruptRoutine(18);
  } else {
    Comment(h, "12MHz ring OSC.");
    Comment(h, divided);
    dev.ForbidPinFunction("Xin");
    dev.ForbidPinFunction("Xout");
    Line(h, divider, "set clock divider");
  }
}

void EmitRemoteBITInit(CDev_Parent& dev, const RemoteSettings& s) {
  if (!s.bit.bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  Comment(h, Fmt("period = %lfmS", s.bit.bitPeriodMs));
  Line(h, "SCCR &= ~0x10;", "use fSys");
  Line(h, Fmt("BCCR = 0x%02X;", ((s.bit.bitPrescalerSelect & 7) << 4) | (s.bit.bitIntervalSelect & 7) | 0x08), "setting");
  if (s.bit.bitInterrupt) {
    Line(h, "IE3 |= 0x01;", "Enable BIT interrupt");
    dev.EmitInterruptRoutine(18);
  }
}

void EmitBODInit(CDev_Parent& dev, const RemoteSettings& s) {
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  Comment(h, "BODR bit2~1 = BODout selection");
  Comment(h, "- default is 00 (BODout1)");
  Line(h, Fmt("BODR = 0x%02X;", s.bodUse ? 1 : 0), "setting");
  if (s.bodInterrupt) {
    Line(h, "IE1 |= 0x02;", "Enable BIT interrupt");
    dev.EmitInterruptRoutine(7);
  }
}

void EmitExINTInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  bool any = false;
  for (const ExtIntSetting& e : s.extInts) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  const char* const* ports = t.triggerPorts > 12 ? kTriggerPorts16 : kTriggerPorts;
  int enab = 0, edge = 0, pola = 0, ie = 0;
  for (int n = 0; n < 6; ++n) {
    const ExtIntSetting& e = s.extInts[n];
    if (!e.use) continue;
    enab |= 1 << n;
    if (e.detection > 1) edge |= 3 << (2 * n);
    if (e.detection & 1) pola |= 1 << n;
    if (e.interrupt) {
      ie |= 1 << n;
      dev.EmitInterruptRoutine(n);
    }
    if (e.triggerPort >= 0 && e.triggerPort < t.triggerPorts)
      Line(h, Fmt("EIPS%d = 0x%02X;", n, e.triggerPort), Fmt("INT.%d = %s", n, ports[e.triggerPort]));
  }
  Empty(h);
  Line(h, Fmt("EIEDGE0 = 0x%02X;", edge & 0xFF), "INT.3~0 : level / edge");
  Line(h, Fmt("EIEDGE1 = 0x%02X;", edge >> 8), "INT.5~4 : level / edge");
  Line(h, Fmt("EIPOLA = 0x%02X;", pola), "polarity");
  Line(h, "EIFLAG = 0x00;", "clear all flags");
  if (ie) Line(h, Fmt("IE |= 0x%02X;", ie), "INT. 5,4,3,2,1,0");
  Line(h, Fmt("EIENAB = 0x%02X;", enab), "enable INT pin");
}

void EmitRemoteI2CInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  if (!s.i2cUse) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  if (s.i2cMaster) {
    Comment(h, Fmt("Master : Frequency(Hz) = %lf", s.i2cSclFrequency));
    Comment(h, Fmt("High duty = %lf(%%)", s.i2cSclHighDuty));
    Line(h, Fmt("I2CSCLLR = 0x%02X;", s.i2cSclLowCount & 0xFF), "low count");
    Line(h, Fmt("I2CSCLHR = 0x%02X;", s.i2cSclHighCount & 0xFF), "high count");
  } else {
    Comment(h, "Slave");
    Line(h, Fmt("I2CSAR = 0x%02X;", s.i2cAddress0 & 0xFF), "I2C address 0");
    Line(h, Fmt("I2CSAR1 = 0x%02X;", s.i2cAddress1 & 0xFF), "I2C address 1");
    if (!t.sdaHoldRegister) Line(h, Fmt("I2CCR1 = 0x%02X;", s.i2cSdaHold ? 0 : 1), "if 0, enable SDA hold time");
  }
  Line(h, Fmt("I2CMR = 0x%02X;", (s.i2cInterrupt ? 0x58 : 0x48) | (s.i2cMaster ? 0x04 : 0)), "setting");
  if (t.sdaHoldRegister)
    Line(h, Fmt("I2CCR1 = 0x%02X;", s.i2cControl1 & 1), "Enable/Disable SDA hold time @slave mode");
  if (s.i2cInterrupt) {
    Line(h, "IE1 |= 0x10;", "Enable I2C interrupt");
    dev.EmitInterruptRoutine(10);
  }
}

void EmitIRInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  if (!s.ircUse) return;
  const FuncHeader h("void IR_init()");
  OpenInitFunction(h, "initialize IR capture");
  if (t.irAmpRegister)
    Line(h, Fmt("IRCC0 = 0x%02X;", (s.ircAmp ? 0x80 : 0) | (s.ircRxInput ? 0x40 : 0)), "IR AMP, IRRX input");
  const int cc1 = 0x80 | ((s.ircInterrupt & 3) << 4) | (s.ircNotInverted ? 0x04 : 0) | (s.ircSingle ? 0x02 : 0) |
                  (s.ircRiseFirst ? 0x01 : 0);
  Line(h, Fmt("IRCC1 = 0x%02X;", cc1), "setting");
  const int cc2 = (s.ircTimer3Input ? 0x80 : 0) | (s.ircTimer2Input ? 0x40 : 0) | ((s.ircTimer3Edge & 3) * 4) |
                  (s.ircTimer2Edge & 3);
  Line(h, Fmt("IRCC2 = 0x%02X;", cc2), "Timer2 & 3");
  Line(h, Fmt("IRCC3 = 0x%02X;", s.ircFilterCount & 0x1F), "noise filter");
  if (s.ircInterrupt > 0) {
    Line(h, "IE1 |= 0x01;", "Enable IR interrupt");
    dev.EmitInterruptRoutine(6);
  }
}

void EmitKeyScanInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  const int ks = KeyScanPins(dev);
  if (!ks) return;
  const FuncHeader h("void KeyScan_init()");
  OpenInitFunction(h, "initialize Key Scan");
  Line(h, Fmt("SMRR0 = 0x%02X;", ks & 0xFF), "set KS7 ~ 0");
  Line(h, Fmt("SMRR1 = 0x%02X;", ks >> 8), "set KS15 ~ 8");
  Line(h, Fmt("SRLC0 = 0x%02X;", (ks & s.keyHighMask) & 0xFF), "trigger KS7 ~ 0");
  Line(h, Fmt("SRLC1 = 0x%02X;", ((ks & s.keyHighMask) >> 8) & 0xFF), "trigger KS15 ~ 8");
  Line(h, Fmt("KITSR = 0x%02X;", s.keyEdge ? 1 : 0), "trigger condition");
  if (t.keyStrobeOnly) {
    Line(h, "//P0STR = 0x??;", "P0 T-key enable SFR");
    Line(h, "//P1STR = 0x??;", "P1 T-key enable SFR");
  } else {
    Empty(h);
    Line(h, "//TK_CTRL = 0x??;", "Enable T-Key matrix in STOP mode");
    Line(h, "//P0STR = 0x??;", "Enable T-Key strobe @P0");
    Line(h, "//P1STR = 0x??;", "Enable T-Key strobe @P1");
  }
  if (s.keyInterrupt) {
    Empty(h);
    Line(h, "IE3 |= 0x04;", "Enable KeyScan interrupt");
    dev.EmitInterruptRoutine(20);
  }
}

void EmitRemoconInit(CDev_Parent& dev, const RemoteSettings& s) {
  if (!s.remUse) return;
  const FuncHeader h("void Remocon_init()");
  OpenInitFunction(h, "initialize Remocon");
  Comment(h, Fmt("Carrier freq. = %.6lfkHz", s.remCarrierFreq / 1000));
  Comment(h, Fmt("Carrier High duty =  %.6lf%%", s.remCarrierDuty));
  Comment(h, Fmt("RDC input clock = %s", kCounterInput[s.remCounterInput & 7]));
  Line(h, Fmt("CFRH = 0x%02X;", s.remHighCount & 0xFF), "carrier High count");
  Line(h, Fmt("CFRL = 0x%02X;", s.remLowCount & 0xFF), "carrier Low count");
  Line(h, Fmt("RMR = 0x%02X;", ((s.remCarrierDivider & 3) << 4) | (s.remCounterInput & 7)), "clock selection");
  Line(h, "//RMR |= 0x08;", "enable RDC counter");
  Line(h, "//RMR |= 0x40;", "enable carrier counter");
  if (s.remInterrupt) {
    Empty(h);
    Line(h, "IE2 |= 0x08;", "Enable Remocon interrupt");
    dev.EmitInterruptRoutine(15);
  }
  Empty(h);
  Comment(h, "Relative SFRs");
  Comment(h, "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
}

// Each timer's init function ends alike: its counter cleared, then its interrupt enabled.
void CloseTimerInit(CDev_Parent& dev, FuncHeader h, const TimerSetting& x, int n, const char* enable, int vector) {
  Line(h, Fmt("T%dCR |= 0x01;", n), "clear counter");
  if (!x.interrupt) return;
  Line(h, enable, Fmt("Enable Timer%d interrupt", n));
  dev.EmitInterruptRoutine(vector);
}

void EmitTimer0Init(CDev_Parent& dev, const RemoteSettings& s) {
  const TimerSetting& x = s.timers[0];
  if (!x.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  const bool external = x.inputSource != 0;
  int cr;
  if (external) {
    cr = 0x1C;
    dev.RequirePinFunction("EC0", "Timer0");
  } else {
    cr = (x.prescalerIndex & 7) * 4;
  }
  if (Selected(dev, "T0")) cr |= 0x40;
  const int w = x.bitCount ? 16 : 8;
  const bool capture = x.function == 1;
  const char* kind = capture ? "capture" : "timer";
  Comment(h, external ? Fmt("%dbit %s, use external input EC0", w, kind) : Fmt("%dbit %s, period = %lfmS", w, kind, x.periodMs));
  Line(h, Fmt("T0CR = 0x%02X;", cr | (capture ? 0xA2 : 0x82)), capture ? "capture setting" : "timer setting");
  if (x.bitCount) {
    Line(h, Fmt("T1CR = 0x%02X;", capture ? 0x5C : 0x4C), "16bit");
    Line(h, Fmt("T1DR = 0x%02X;", (x.periodCount >> 8) & 0xFF), "period count High");
    Line(h, Fmt("T0DR = 0x%02X;", x.periodCount & 0xFF), "period count Low");
  } else {
    Line(h, Fmt("T0DR = 0x%02X;", x.periodCount & 0xFF), "period count");
  }
  if (capture && !(s.extInts[0].use && s.extInts[0].interrupt))
    AddWarning("Capture0 : You have to enable Ext.interrupt 0", false);
  CloseTimerInit(dev, h, x, 0, "IE1 |= 0x20;", 11);
}

void EmitTimer1Init(CDev_Parent& dev, const RemoteSettings& s) {
  const TimerSetting& x = s.timers[1];
  if (!x.use) return;
  const TimerSetting& t0 = s.timers[0];
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  const bool timer0Input = x.inputSource != 0;
  const int cr = ((timer0Input ? 3 : (x.prescalerIndex & 3)) * 4) + 2;
  const bool t1Pin = Selected(dev, "T1");
  const int o = t1Pin ? 0x80 : 0;
  switch (x.function) {
    case 0:
      if (!timer0Input) Comment(h, Fmt("8bit timer, period = %lfmS", x.periodMs));
      else if (t0.inputSource == 0) Comment(h, Fmt("8bit timer, period = %lfmS, using Timer0 clock", x.periodMs));
      else Comment(h, "8bit timer, using Timer0 clock");
      Line(h, Fmt("T1CR = 0x%02X;", cr), "timer setting");
      if (o) Line(h, Fmt("PWM1HR = 0x%02X;", o), "enable T1 output");
      Line(h, Fmt("T1DR = 0x%02X;", x.periodCount & 0xFF), "period count");
      break;
    case 1:
      if (!timer0Input) Comment(h, Fmt("8bit capture, period = %lfmS", x.periodMs));
      else if (t0.inputSource != 0) Comment(h, "8bit capture, using Timer0 clock");
      else Comment(h, Fmt("8bit capture, period = %lfmS, using Timer0 clock", x.periodMs));
      if (o) Line(h, Fmt("PWM1HR = 0x%02X;", o), "enable T1 output");
      Line(h, Fmt("T1CR = 0x%02X;", cr | 0x10), "capture setting");
      Line(h, Fmt("T1DR = 0x%02X;", x.periodCount & 0xFF), "period count");
      if (!(s.extInts[1].use && s.extInts[1].interrupt))
        AddWarning("Capture1 : You have to enable Ext.interrupt 1", false);
      break;
    case 2: {
      Comment(h, Fmt("10bit PWM, period = %lfmS ( %lfHz )", x.periodMs, 1000 / x.periodMs));
      Comment(h, Fmt("    PWM duty = %lf%%", x.pwmDuty));
      if (!t1Pin) dev.RequirePinFunction("T1", "PWM1");
      Line(h, Fmt("T1CR = 0x%02X;", cr | (x.pwmHighFirst ? 0x80 : 0) | 0x20), "PWM setting");
      const int high = ((((x.periodCount >> 8) << 2) & 0x0F) | ((x.dutyCount >> 8) & 0x03) | o) & 0xFF;
      Line(h, Fmt("PWM1HR = 0x%02X;", high), "period & duty High");
      Line(h, Fmt("PWM1PR = 0x%02X;", x.periodCount & 0xFF), "period Low");
      Line(h, Fmt("PWM1DR = 0x%02X;", x.dutyCount & 0xFF), "duty Low");
      break;
    }
    default:
      break;
  }
  CloseTimerInit(dev, h, x, 1, "IE2 |= 0x01;", 12);
}

std::string SixteenBitSource(int n, const TimerSetting& x, const char* kind) {
  if (x.inputSource == 1) return Fmt("16bit %s, use external input EC%d", kind, n);
  if (x.inputSource == 2) return Fmt("16bit %s, use Carrier", kind);
  return Fmt("16bit %s, period = %lfmS", kind, x.periodMs);
}

void EmitTimer2Init(CDev_Parent& dev, const RemoteSettings& s) {
  const TimerSetting& x = s.timers[2];
  if (!x.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  int d = (x.prescalerIndex & 7) * 4 + 2;
  if (Selected(dev, "T2")) d |= 0x40;
  const int cr = x.inputSource == 1 ? (d | 0x80) : d;
  if (x.function == 1) {
    Comment(h, SixteenBitSource(2, x, "capture"));
    Line(h, Fmt("T2CR = 0x%02X;", (cr | 0x20) & 0xFF), "capture setting");
    if (!s.ircUse && !(s.extInts[2].use && s.extInts[2].interrupt))
      AddWarning("Capture2 : You have to enable Ext.interrupt 2", false);
  } else {
    Comment(h, SixteenBitSource(2, x, "timer"));
    Line(h, Fmt("T2CR = 0x%02X;", cr & 0xFF), "timer setting");
  }
  Line(h, Fmt("T2DRL = 0x%02X;", x.periodCount & 0xFF), "period count Low");
  Line(h, Fmt("T2DRH = 0x%02X;", (x.periodCount >> 8) & 0xFF), "period count High");
  CloseTimerInit(dev, h, x, 2, "IE2 |= 0x02;", 13);
}

void EmitTimer3Init(CDev_Parent& dev, const RemoteSettings& s) {
  const TimerSetting& x = s.timers[3];
  if (!x.use) return;
  const FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  const int a = (x.prescalerIndex & 7) * 4 + 2;
  const int cr = x.inputSource == 1 ? (a | 0x80) : a;
  int cr2 = Selected(dev, "T3") ? 2 : 0;
  switch (x.function) {
    case 0:
    case 1: {
      const bool capture = x.function == 1;
      Comment(h, SixteenBitSource(3, x, capture ? "capture" : "timer"));
      Line(h, Fmt("T3CR = 0x%02X;", (capture ? cr | 0x20 : cr) & 0xFF), capture ? "capture setting" : "timer setting");
      Line(h, Fmt("T3DRL = 0x%02X;", x.periodCount & 0xFF), "period count Low");
      Line(h, Fmt("T3DRH = 0x%02X;", (x.periodCount >> 8) & 0xFF), "period count High");
      if (capture && !s.ircUse && !(s.extInts[3].use && s.extInts[3].interrupt))
        AddWarning("Capture3 : You have to enable Ext.interrupt 3", false);
      break;
    }
    case 2:
      Comment(h, Fmt("16bit PWM, period = %lfmS ( %lfHz )", x.periodMs, 1000 / x.periodMs));
      Comment(h, Fmt("    PWM duty = %lf%%", x.pwmDuty));
      Line(h, Fmt("T3CR = 0x%02X;", (a | 0x40) & 0xFF), "PWM setting");
      if (x.pwmHighFirst) cr2 |= 1;
      Line(h, Fmt("PWM3PRL = 0x%02X;", x.periodCount & 0xFF), "period count Low");
      Line(h, Fmt("PWM3PRH = 0x%02X;", (x.periodCount >> 8) & 0xFF), "period count High");
      Line(h, Fmt("PWM3DRL = 0x%02X;", x.dutyCount & 0xFF), "duty count Low");
      Line(h, Fmt("PWM3DRH = 0x%02X;", (x.dutyCount >> 8) & 0xFF), "duty count High");
      break;
    default:
      break;
  }
  Line(h, Fmt("T3CR2 = 0x%02X;", cr2), "port setting");
  CloseTimerInit(dev, h, x, 3, "IE2 |= 0x04;", 14);
}

void EmitRemoteUARTInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  if (dev.FindPinByName("MiSo") < 1 || !s.uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  Comment(h, Fmt("UART : %s %dbps %c %d %d", s.uart.sync ? "Sync." : "ASync.", static_cast<int>(s.uart.baud),
                 common::UartParityLetter(s.uart.parity), s.uart.dataBits, s.uart.stopBits));
  if (!Selected(dev, "MiSo")) AddWarning("UART : Select pin function as MiSo", false);
  if (!Selected(dev, "MoSi")) AddWarning("UART : Select pin function as MoSi", false);
  Line(h, "UCTRL02 = 0x02;", "activate UART");
  const int cr1 = (s.uart.sync ? 0x40 : 0) | common::UartFrameBits(s.uart.parity, s.uart.dataBits);
  Line(h, Fmt("UCTRL01 = 0x%02X;", cr1), "Async/Sync, bit count, parity");
  int cr2 = (s.uart.rxInterrupt || s.uart.txInterrupt) ? 0x8C : 0x0C;
  if (s.uart.txInterrupt) cr2 |= 0x40;
  if (s.uart.rxInterrupt) cr2 |= 0x20;
  if (t.uartSampling ? s.uartSampling == 1 : s.uart.doubleSpeed != 0) cr2 |= 0x01;
  Line(h, Fmt("UCTRL02 |= 0x%02X;", cr2), "interrupt, speed");
  Line(h, "//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode");
  Line(h, Fmt("UCTRL03 = 0x%02X;", s.uart.stopBits == 2 ? 4 : 0), "stop bit");
  if (s.uart.dataBits == 9) {
    Line(h, "//UCTRL03 |= 0x02;", "enable line when you want to set Tx 9th bit");
    Line(h, "//UCTRL03 |= 0x01;", "enable line when you want to set Rx 9th bit");
  }
  if (t.uartSampling)
    Line(h, Fmt("UCTRL04 = 0x%02X;", s.uartSampling == 3 ? 3 : s.uartSampling == 2 ? 1 : 0),
         "change sampling rates if not 0");
  else
    Line(h, "//UCTRL04 |= 0x??;", "Change sampling rate, 0x01=X13, 0x03=X6");
  Line(h, Fmt("UBAUD0 = 0x%02X;", s.uart.baudValue & 0xFF), "baud rate");
  if (s.uart.rxInterrupt) {
    Line(h, "IE1 |= 0x04;", "enable UART Rx interrupt");
    dev.EmitInterruptRoutine(8);
  }
  if (s.uart.txInterrupt) {
    Line(h, "IE1 |= 0x08;", "enable UART Tx interrupt");
    dev.EmitInterruptRoutine(9);
  }
  common::EmitUartReadWrite(-1, "UDATA0", "USTAT0");
}

void EmitWDTInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  if (!s.wdt.wdtUse) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  Line(h, Fmt("WDTR = 0x%02X;", s.wdt.wdtCount & 0xFF), "period");
  if (t.wdtClockChoice) {
    Line(h, Fmt("WDTCR = 0x%02X;", s.wdt.wdtResetAction ? 0xC0 : 0x80), "setting");
    if ((dev.sp_SFR0.values[0] & 0xFF) != 0) Line(h, "WDTCR |= 0x02;", "Use WDTRC / 16384");
  } else {
    Line(h, Fmt("WDTMR = 0x%02X;", s.wdt.wdtResetAction ? 0xC0 : 0x80), "setting");
  }
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (!s.wdt.wdtResetAction) {
    Line(h, "IE2 |= 0x20;", "Enable WDT interrupt");
    dev.EmitInterruptRoutine(17);
  }
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  Line(clear, "WDTMR |= 0x20;", "Clear Watch-dog timer");
}

void EmitWTInit(CDev_Parent& dev, const RemoteSettings& s) {
  if (!s.wtUse) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  int m, l;
  if (s.ircUse) {
    Comment(h, Fmt("IR capture : %.6lf(ms), %.6lf(Hz)", s.irPeriodMs, 1000 / s.irPeriodMs));
    Line(h, Fmt("WTDR1 = 0x%02X;", (s.irCount >> 8) & 0x3F), "upper 6bit");
    m = s.irMultiplierSelect;
    l = s.irCount & 0xFF;
  } else {
    Comment(h, Fmt("Watch timer : %.6lf(ms), %.6lf(Hz)", s.wtPeriodMs, 1000 / s.wtPeriodMs));
    Line(h, Fmt("WTDRH = 0x%02X;", (s.wtCount >> 14) & 0x7F), "upper 7bit");
    Line(h, Fmt("WTDR1 = 0x%02X;", (s.wtCount >> 8) & 0x3F), "middle 6bit");
    m = s.wtDividerSelect;
    l = s.wtCount & 0xFF;
  }
  Line(h, Fmt("WTDR0 = 0x%02X;", l), "lower 8bit");
  Line(h, Fmt("WTMR = 0x%02X;", m & 0xFF), "setting");
  Line(h, "WTMR |= 0xA0;", "enable & clear WT");
  if (s.wtInterrupt) {
    Line(h, "IE2 |= 0x10;", "Enable WT interrupt");
    dev.EmitInterruptRoutine(16);
  }
}

}  // namespace

void Generate(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  EmitPortInit(dev, s, t);
  EmitClockInit(dev);
  EmitRemoteBITInit(dev, s);
  EmitBODInit(dev, s);
  EmitExINTInit(dev, s, t);
  EmitRemoteI2CInit(dev, s, t);
  EmitIRInit(dev, s, t);
  EmitKeyScanInit(dev, s, t);
  EmitRemoconInit(dev, s);
  EmitTimer0Init(dev, s);
  EmitTimer1Init(dev, s);
  EmitTimer2Init(dev, s);
  EmitTimer3Init(dev, s);
  EmitRemoteUARTInit(dev, s, t);
  EmitWDTInit(dev, s, t);
  EmitWTInit(dev, s);
}

// ---- The device frame ------------------------------------------------------------------

void RemoteDevice::InitDefaults() {
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  settings = RemoteSettings{};
}

bool RemoteDevice::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    lumbra::NormaliseClock(*this);
    return lumbra::ReadRecords(settings, in, traits_);
  });
}

bool RemoteDevice::SaveProject() {
  return SaveWith([this](CDataWriter* out) { return lumbra::WriteRecords(settings, out, traits_); });
}

double RemoteDevice::GetSystemClock() { return lumbra::SystemClock(*this); }

bool RemoteDevice::PinHasFeature(int, int feature) { return feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN; }

bool RemoteDevice::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  lumbra::BuildClockGroup(*this, grid);
  return true;
}

bool RemoteDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  lumbra::BuildPeripheralGroups(*this, settings, grid, traits_);
  return true;
}

void RemoteDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  lumbra::AddPinChangeItem(*this, settings, pinGroup, pin);
}

bool RemoteDevice::OnPropertyChanged(CGridProperty* prop) {
  lumbra::StoreItem(*this, settings, prop, traits_);
  RefreshAll();
  return true;
}

bool RemoteDevice::UpdatePropertyValues(CPropertyGrid* grid) {
  lumbra::Compute(*this, settings, traits_);
  lumbra::Show(*this, settings, grid, traits_);
  return true;
}

void RemoteDevice::InitVectorTable() { lumbra::InitVectors(*this); }

bool RemoteDevice::GenerateCode() {
  lumbra::Generate(*this, settings, traits_);
  return true;
}

}  // namespace lumbra
