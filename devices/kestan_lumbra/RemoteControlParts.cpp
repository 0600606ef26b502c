/*
 * Takes a remote-control part's settings from the project file to generated C code.
 * ReadBodyRecords fills RemoteSettings, BuildPeripheralGroups puts the values in the property
 * grid, and StoreItem writes an edit back by group and item name. Compute then replaces wished
 * rates and periods with reachable ones and stores the register fields that Generate writes out,
 * so it has to run after a change and before Show or Generate. RemoteTraits picks the differences
 * between the twins and has to be the same in every call, since it decides the record layout too.
 */
#include "devices/kestan_lumbra/RemoteControlParts.h"

#include <cmath>

#include "devices/families/FadpcmPartSerial.h"
#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/families/RemotePartBlocks.h"
#include "devices/kit/Searches.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/kestan_lumbra/KestanBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace lumbra {

namespace rp = common::remote_part;

namespace {

const char* const kTwelvePins[] = {"P00", "P01", "P02", "P03", "P04", "P05",
                                   "P10", "P11", "P12", "P13", "P14", "P15"};
// The position of a text is the number kept in the record and written to IRCC1 bits 5 and 4, so
// reordering the list would change the meaning of saved projects and of the generated code.
const char* const kIrInterrupt[] = {"Disable", "Falling edge", "Risiing edge", "Both edge", ""};
const char* const kIrPolarity[] = {"inverted", " Not inverted", ""};
const char* const kIrCapture[] = {"continue", " single", ""};
// In the two-way lists the second text stands for true: picking it sets ircRiseFirst here,
// ircNotInverted and ircSingle in the lists above.
const char* const kIrPhase[] = {"Fall->Rise->Fall", " Rise->Fall->Rise", ""};
const char* const kIrEdge[] = {"No capture", "Falling edge", "Risiing edge", "Both edge", ""};

// Typed numbers read only when the text is a number alone; a typed period of 0 or below stands
// as 1e-8 ms (the refresh then puts in rp::kRefreshPeriodFloor); Timer1's TDR has eight bits.
constexpr rp::EditRules kEditRules{false, 1e-8, 0xFF};

// Function and input-source choices and the TDR width per timer.
constexpr int kFunctions[4] = {2, 3, 2, 3};
constexpr int kInputs[4] = {2, 2, 3, 3};
// Indexed by timer number like the two tables above; applied when a record is read.
constexpr int kTdrMask[4] = {0xFFFF, 0xFF, 0xFFFF, 0xFFFF};

using common::Line;
using common::Comment;
using common::Empty;

// The search answers -1 when no pin has the function selected.
bool Selected(const CDev_Parent& dev, std::string_view function) { return dev.FindPinBySelectedFunction(function) != -1; }

// The external interrupts sit on twelve trigger ports, or on all sixteen of ports 0 and 1.
constexpr rp::PinExtIntVariant kExtInt12 = [] {
  // Starting from the sixteen-port variant and swapping just the pin list keeps all other fields
  // of the two variants equal.
  rp::PinExtIntVariant v = rp::kTriggerPortExtInts;
  v.pins = kTwelvePins;
  return v;
}();
// Reading, grid building, storing and code generation all ask here, so that a trigger pin is
// looked up in the same list everywhere.
const rp::PinExtIntVariant& ExtIntVariant(const RemoteTraits& t) {
  return t.triggerPorts > 12 ? rp::kTriggerPortExtInts : kExtInt12;
}

// The T-key lines of the key scan: the strobe registers only, or with the STOP-mode matrix.
constexpr rp::InitLine kStrobeLines[] = {{"//P0STR = 0x??;", "P0 T-key enable SFR"},
                                         {"//P1STR = 0x??;", "P1 T-key enable SFR"}};
constexpr rp::InitLine kTKeyLines[] = {{nullptr, nullptr},
                                       {"//TK_CTRL = 0x??;", "Enable T-Key matrix in STOP mode"},
                                       {"//P0STR = 0x??;", "Enable T-Key strobe @P0"},
                                       {"//P1STR = 0x??;", "Enable T-Key strobe @P1"}};
// The span views one of the static tables above, so it stays valid after the return.
std::span<const rp::InitLine> TKeyLines(const RemoteTraits& t) {
  if (t.keyStrobeOnly) return kStrobeLines;
  return kTKeyLines;
}

}  // namespace

// Each interrupt starts on the trigger port with its own number, timers 2 and 3 start sixteen bits
// wide, and both interval timer selects start at 7, the top of their three-bit fields.
RemoteSettings::RemoteSettings() {
  for (int n = 0; n < 6; ++n) extInts[n].pin = n;
  for (int n = 0; n < 4; ++n) timers[n].sixteenBit = n >= 2;
  bit.bitPrescalerSelect = bit.bitIntervalSelect = 7;
}

// ---- Records ----------------------------------------------------------------------------------

bool ReadBodyRecords(RemoteSettings& s, const CDataReader* in, const RemoteTraits& t) {
  // Without a reader the settings stay as they were.
  if (!in) return false;
  s.bit.Read(in);
  rp::ReadBodRecord(in, s.bod);
  rp::ReadPinExtIntRecords(in, s.extInts, ExtIntVariant(t));
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    common::I2cSettings& c = s.i2c;
    int read;
    // Both layouts have eight fields of the same types, but the fourth is the first address in one
    // and the hold flag in the other. A record read under the wrong trait would therefore scan
    // without complaint and land in the wrong fields.
    if (t.sdaHoldRegister)
      read = ScanRecord(rest, "%d %d %d %d %d %d %lf %lf",
                        {c.i2cUse, c.i2cInterrupt, c.i2cMaster, c.i2cAddress0, c.i2cAddress1, s.i2cControl1,
                         c.i2cHighDuty, c.i2cSclFrequency});
    else
      read = ScanRecord(rest, "%d %d %d %d %d %d %lf %lf",
                        {c.i2cUse, c.i2cInterrupt, c.i2cMaster, s.i2cSdaHold, c.i2cAddress0, c.i2cAddress1,
                         c.i2cHighDuty, c.i2cSclFrequency});
    // The high duty is the seventh field in both layouts, so seven fields read means that it came
    // from the file and no longer counts as typed by hand.
    if (read >= 7) c.i2cDutyTyped = false;
    // Bit 0 is not part of the address value kept here: 0xA1 becomes 0xA0. StoreItem applies the
    // same mask to typed addresses.
    c.i2cAddress0 &= 0xFE;
    c.i2cAddress1 &= 0xFE;
    s.i2cControl1 &= 0x01;
    c.i2cHighDuty = ClampReal(c.i2cHighDuty, 0.0, 100.0);
  });
  if (auto rest = in->FindFirst("IRC")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d",
               {s.ircUse, s.ircInterrupt, s.ircNotInverted, s.ircSingle, s.ircRiseFirst, s.ircTimer2Input,
                s.ircTimer3Input, s.ircTimer2Edge, s.ircTimer3Edge, s.ircAmp, s.ircRxInput, s.ircFilterCount});
    // These limits run after the scan whatever number of fields it filled, because the values
    // index the four-entry choice lists and fill two-bit register fields.
    s.ircInterrupt = ClampIndex(s.ircInterrupt, 4, 0);
    s.ircTimer2Edge = ClampIndex(s.ircTimer2Edge, 4, 0);
    s.ircTimer3Edge = ClampIndex(s.ircTimer3Edge, 4, 0);
    s.ircFilterCount &= 0x1F;
  }
  rp::ReadKeyRecord(in, s.key);
  rp::ReadRemRecord(in, s.rem);
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The timer number is scanned alone first, because it decides which slot the other fields go
    // to. A missing number or one outside 0 to 3 drops the record, which keeps the index inside
    // the four timers; the second scan then reads the number again along with the rest.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    TimerSetting& x = s.timers[n];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
               {n, x.use, x.interrupt, x.sixteenBit, x.inputSource, x.function, x.period, x.tdr, x.pwmPolarity,
                x.pwmDuty});
    // The limits differ by timer: timers 0 and 1 have two input sources, timers 2 and 3 have
    // three, and just timers 1 and 3 have a third function.
    x.inputSource = ClampIndex(x.inputSource, kInputs[n], 0);
    x.function = ClampIndex(x.function, kFunctions[n], 0);
    x.period = StoredPeriodMs(x.period);
    // Cuts the value to the timer's register width: a stored 300 for Timer1 becomes 300 & 0xFF =
    // 44, while the other timers keep it.
    x.tdr &= kTdrMask[n];
    x.pwmDuty = ClampReal(x.pwmDuty, 0.0, 100.0);
  });
  if (auto rest = in->FindFirst("UART")) kestan::ReadUartRecord(s.uart, *rest);
  s.wdt.Read(in);
  rp::ReadWtRecord(in, s.wt);
  rp::ReadPinChangeRecord(in, s.pciMask);
  return true;
}

// Fields must go out in the order in which ReadBodyRecords scans them, as the records carry no
// field names. A new field belongs in both places.
bool WriteBodyRecords(const RemoteSettings& s, CDataWriter* out, const RemoteTraits& t) {
  if (!out) return false;
  s.bit.Write(out);
  rp::WriteBodRecord(out, s.bod);
  rp::WritePinExtIntRecords(out, s.extInts);
  const common::I2cSettings& c = s.i2c;
  // Has to branch on the same trait as the reader, since the fourth to sixth fields differ between
  // the two forms.
  if (t.sdaHoldRegister)
    out->Printf("I2C %d %d %d %d %d %d %lf %lf\n", c.i2cUse, c.i2cInterrupt, c.i2cMaster, c.i2cAddress0, c.i2cAddress1,
                s.i2cControl1, c.i2cHighDuty, c.i2cSclFrequency);
  else
    out->Printf("I2C %d %d %d %d %d %d %lf %lf\n", c.i2cUse, c.i2cInterrupt, c.i2cMaster, s.i2cSdaHold, c.i2cAddress0,
                c.i2cAddress1, c.i2cHighDuty, c.i2cSclFrequency);
  // All twelve fields of the capture block go out even when it is unused, so its choices survive a
  // save with the block switched off.
  out->Printf("IRC %d %d %d %d %d %d %d %d %d %d %d %d\n", s.ircUse, s.ircInterrupt, s.ircNotInverted, s.ircSingle,
              s.ircRiseFirst, s.ircTimer2Input, s.ircTimer3Input, s.ircTimer2Edge, s.ircTimer3Edge, s.ircAmp,
              s.ircRxInput, s.ircFilterCount);
  rp::WriteKeyRecord(out, s.key);
  rp::WriteRemRecord(out, s.rem);
  rp::WriteTimerRecords(out, s.timers);
  kestan::WriteUartRecord(s.uart, out);
  s.wdt.Write(out);
  rp::WriteWtRecord(out, s.wt);
  rp::WritePinChangeRecord(out, s.pciMask);
  return true;
}

// ---- Property groups --------------------------------------------------------------------------

void BuildPeripheralGroups(CDev_Parent& dev, RemoteSettings& s, CPropertyGrid* grid, const RemoteTraits& t) {
  // Item names and their order are both relied on elsewhere: StoreItem finds an item by its text,
  // while Show reaches some of them by position.
  if (!grid) return;
  s.bit.Build(dev, grid, "Specifies the timer period");

  rp::BuildBodGroup(dev, grid, s.bod);
  rp::BuildPinExtIntGroup(dev, grid, s.extInts, ExtIntVariant(t));

  CGridProperty* g = common::BuildI2cGroup(dev, grid, s.i2c);
  // Bit 0 of i2cControl1 has the register's sense, where 0 enables the hold time, so the item
  // shows the bit inverted. StoreItem inverts it back.
  if (t.sdaHoldRegister) dev.AddEnableProperty("SDA hold (Slave)", g, (s.i2cControl1 & 1) == 0);
  else dev.AddEnableProperty("SDA hold time", g, s.i2cSdaHold);

  // Show rewrites the filter count as item 11, counting from 0 at the use item. Inserting an item
  // before it means changing that number as well.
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
  // Masked before formatting so that the text shows the five bits IRCC3 will get.
  s.ircFilterCount &= 0x1F;
  AddTextProperty(g, "Filter count", Fmt("0x%02X", s.ircFilterCount), "Specifies noise filter count : 5bit");

  rp::BuildKeyScanGroup(dev, grid, s.key);
  rp::BuildRemoconGroup(dev, grid, s.rem);
  rp::BuildTimerGroup(dev, grid, s.timers);
  // A part without a MiSo pin gets no UART group; EmitRemoteUARTInit makes the same test before it
  // writes code.
  if (dev.FindPinByName("MiSo") >= 1) common::BuildUartInterfaceGroup(dev, grid, s.uart);

  s.wdt.Build(dev, grid);
  rp::BuildWtGroup(dev, grid, s.wt);
}

// ---- Edits ------------------------------------------------------------------------------------

void StoreItem(CDev_Parent& dev, RemoteSettings& s, const CGridProperty* prop, const RemoteTraits& t) {
  // The group name picks the block and the item name picks the field, so both must match the texts
  // used when the grid was built. Where a branch has an empty body, the call in its condition has
  // already stored the edit, and its true result ends the chain.
  const std::string& group = prop->GetParent()->GetName();
  const int index = CDev_Parent::GetComboIndex(prop);
  // Two-way items keep a flag, and their second choice, index 1, means true.
  const bool second = index == 1;
  double v = 0;
  int hex = 0;

  if (EqualsNoCase(group, "System clock")) {
    if (IsNamed(prop, "Clock source")) dev.clkFlag = second;
    else if (IsNamed(prop, "Ext. Freq. (MHz)") && ReadItemDouble(prop, v)) dev.clkFreq = TypedMHzAsSaved(v, 1.0, 12.0);
    else if (IsNamed(prop, "Divider")) dev.clkMode = index & 3;
  } else if (!group.empty() && group[0] == '#') {
    // Pin groups have names starting with '#'. The pin change item goes to this part's own mask,
    // the other pin items to the base device.
    if (IsNamed(prop, "Pin change INT.")) rp::StorePortPinItem(dev, prop, nullptr, 0, s.pciMask);
    else dev.StoreIoPortProperty(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    s.bit.Store(prop);
  } else if (rp::StoreBodEdit(s.bod, prop) || rp::StorePinExtIntEdit(s.extInts, prop, ExtIntVariant(t))) {
  } else if (EqualsNoCase(group, "I2C interface")) {
    if (IsNamed(prop, "Use or not")) s.i2c.i2cUse = second;
    else if (IsNamed(prop, "Interrupt")) s.i2c.i2cInterrupt = second;
    else if (IsNamed(prop, "Mode")) s.i2c.i2cMaster = second;
    else if (IsNamed(prop, "Address 0 (even only)") && ReadHexItem(prop, hex)) s.i2c.i2cAddress0 = hex & 0xFE;
    else if (IsNamed(prop, "Address 1 (even only)") && ReadHexItem(prop, hex)) s.i2c.i2cAddress1 = hex & 0xFE;
    else if (IsNamed(prop, "SCLK Freq. (Hz)")) ReadItemDouble(prop, s.i2c.i2cSclFrequency);
    else if (IsNamed(prop, "SCLK High duty (%)") && ReadItemDouble(prop, v)) {
      // The flag marks a duty entered by hand; reading a record clears it again.
      s.i2c.i2cHighDuty = ClampReal(v, 0.0, 100.0);
      s.i2c.i2cDutyTyped = true;
    }
    else if (IsNamed(prop, "SDA hold time") && !t.sdaHoldRegister) s.i2cSdaHold = second;
    else if (IsNamed(prop, "SDA hold (Slave)") && t.sdaHoldRegister) s.i2cControl1 = second ? 0 : 1;
  } else if (EqualsNoCase(group, "IR capture")) {
    // The edge choices keep the list position itself, the two-way items just whether the second
    // entry was picked.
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
  } else if (rp::StoreKeyScanEdit(s.key, prop)) {
  } else if (rp::StoreRemoconEdit(s.rem, prop, kEditRules) || rp::StoreTimerEdit(s.timers, prop, kEditRules) ||
             rp::StoreWtEdit(s.wt, prop, kEditRules)) {
  } else if (StartsWithNoCase(group, "UART")) {
    // Tested by prefix, as the group is titled "UART interface".
    kestan::StoreUartItem(s.uart, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    s.wdt.Store(dev, prop);
  }
}

// ---- Searches ---------------------------------------------------------------------------------

SamplingFit FitSamplingBaud(double fsys, double baud) {
  // The position in this table is the sampling number that Compute stores: 1 means 8 samples, 2
  // means 13 and 3 means 6. EmitRemoteUARTInit turns those numbers into register bits, so the
  // order must stay.
  static const int kSampling[] = {16, 8, 13, 6};
  // The limits are what the divider can reach: 16 samples times 256 gives fsys / 4096, 6 samples
  // times 1 gives fsys / 6. At 8 MHz that is 1953.125 to about 1333333 baud.
  const double b = ClampReal(baud, fsys / 4096, fsys / 6);
  NearestFit fit;
  // Wished and offered rates both lie above 0 and at most at fsys / 6, so any candidate misses by
  // less than this starting error.
  fit.bestError = fsys / 6;
  SamplingFit best;
  // Tries all 1024 pairs of sampling and count. For 57600 baud at 8 MHz the ideal product is
  // 138.9; 6 x 23 = 138 comes closest, which gives sampling 3 and count 22.
  for (int i = 0; i < 4; ++i)
    for (int v = 0; v <= 255; ++v)
      if (fit.Offer(std::fabs(b - fsys / (static_cast<double>(kSampling[i]) * (v + 1))))) {
        best.sampling = i;
        best.count = v;
      }
  // Works the real rate out again from the chosen pair, as the loop keeps just the pair. In the
  // example above it is 8000000 / (23 x 6), about 57971 baud.
  best.baud = fsys / ((best.count + 1.0) * kSampling[best.sampling]);
  return best;
}

// Every search works from the system clock, so a change of clock source, frequency or divider
// calls for a new run. Results overwrite the wishes they came from: the grid then shows what the
// part will really do, and a later run starts from the fitted value instead of the one first
// typed.
void Compute(CDev_Parent& dev, RemoteSettings& s, const RemoteTraits& t) {
  const double fsys = rp::RingOrExternalHz(dev);
  const rp::BitFit bit = rp::FitBitSystem(fsys, s.bit.bitPeriodMs);
  // Both selects go into BCCR, and the period becomes the one they really produce.
  s.bit.bitPrescalerSelect = bit.prescaler;
  s.bit.bitIntervalSelect = bit.countSelect;
  s.bit.bitPeriodMs = bit.periodMs;

  // Brings the wish into range before the search; at 8 MHz the range is about 3914 Hz to 2 MHz.
  s.i2c.i2cSclFrequency = ClampReal(s.i2c.i2cSclFrequency, fsys / 2044, fsys / 4);
  common::BestFitScl(s.i2c, fsys);

  rp::FitCarrierInto(fsys, s.rem);

  // Below the stand-in a period would not survive the file's six decimals (a typed 0 stores
  // 1e-8, saved as 0); every search's lower bound lies far above it.
  for (TimerSetting& x : s.timers)
    if (!(x.period >= rp::kRefreshPeriodFloor)) x.period = rp::kRefreshPeriodFloor;
  // Runs after the loop above, so that no timer search starts from a period of zero, a negative
  // one or one that is not a number.
  rp::FitTimers(fsys, s.timers);

  if (t.uartSampling) {
    // Cleared first because the synchronous branch does not set it. A choice left from
    // asynchronous mode would otherwise still reach UCTRL02 and UCTRL04.
    s.uartSampling = 0;
    if (s.uart.sync) {
      common::UartFit r = common::FitUartSync(fsys, s.uart.baud);
      s.uart.baudValue = r.value;
      s.uart.baud = r.baud;
    } else {
      // Count and sampling belong together: the rate is right only when both reach the registers.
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

  // The negated test also catches a value that is not a number, which would pass a plain "<= 0"
  // test.
  if (!(s.wt.period > 0)) s.wt.period = rp::kRefreshPeriodFloor;
  if (!(s.wt.irPeriod > 0)) s.wt.irPeriod = rp::kRefreshPeriodFloor;
  rp::FitWatchPeriods(fsys, s.wt);
}

// ---- Refresh ----------------------------------------------------------------------------------

void Show(CDev_Parent& dev, RemoteSettings& s, CPropertyGrid* grid, const RemoteTraits& t) {
  rp::ShowRingOrExternalGroup(dev, grid);
  dev.RefreshIoPortProperties(grid);
  // A group that the grid does not have is skipped, here and for the other blocks looked up by
  // name.
  if (CGridProperty* g = grid->FindProperty("Basic interval timer")) s.bit.Show(g);
  if (CGridProperty* g = grid->FindProperty("I2C interface")) {
    common::ShowI2cGroup(g, s.i2c, false);
    // Item 7 is the SDA hold line. With its own register bit it applies in either role; otherwise
    // the generator writes it for a slave, so it is hidden for a master.
    ShowItem(g, 7, t.sdaHoldRegister || !s.i2c.i2cMaster);
  }
  // Puts the stored value back in hexadecimal form after whatever was typed, such as 0x05 for a
  // typed 0x25.
  if (CGridProperty* g = grid->FindProperty("IR capture")) SetItemText(g, 11, Fmt("0x%02X", s.ircFilterCount));
  rp::ShowKeyScanGroup(dev, grid);
  rp::ShowRemoconGroup(grid, s.rem);
  rp::ShowTimerGroup(grid, s.timers, true);
  // Item 4 is the baud rate, which Compute has replaced with the reachable one.
  if (CGridProperty* g = grid->FindProperty("UART interface")) SetItemText(g, 4, Fmt("%.6lf", s.uart.baud));
  if (CGridProperty* g = grid->FindProperty("Watch-dog timer")) s.wdt.Show(g);
  // The watch timer's display also depends on whether IR capture is in use; Generate passes the
  // same flag to the emitter.
  rp::ShowWtGroup(grid, s.wt, s.ircUse);
}

// ---- Vectors and code -------------------------------------------------------------------------

namespace {

void EmitPortInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  // The returned header names the function just begun, so the lines that follow join the port
  // setup instead of opening a function of their own.
  const FuncHeader h = rp::EmitBpcPortRegisters(dev, t.ports, 0, nullptr, 0);
  Empty(h);
  Comment(h, "Set port functions");
  Line(h, "//PMISC0   = 0x??;", "USART port, REMOUT TR");
  // PMISC2 and PMISC3 carry different functions on the part with a fourth port, so the two lists
  // cannot be merged.
  if (t.ports > 3) {
    Line(h, "//PMISC1   = 0x??;", "Slew rate, IR pullup R");
    Line(h, "//PMISC2   = 0x??;", "Pre-driver rising/falling time");
    Line(h, "//PMISC3   = 0x??;", "Driver strength");
  } else {
    Line(h, "//PMISC2   = 0x??;", "IR AMP pullup R");
    Line(h, "//PMISC3   = 0x??;", "I2C port drive strength");
  }
  rp::EmitPort0PinChange(dev, s.pciMask, rp::kPeVectorPci);
}

void EmitRemoteBITInit(CDev_Parent& dev, const RemoteSettings& s) {
  if (!s.bit.bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  Comment(h, Fmt("period = %lfmS", s.bit.bitPeriodMs));
  Line(h, "SCCR &= ~0x10;", "use fSys");
  // The prescaler sits in bits 6 to 4 and the interval in bits 2 to 0, with bit 3 set as well.
  // Prescaler 2 and interval 5 give 0x20 | 0x05 | 0x08 = 0x2D.
  Line(h, Fmt("BCCR = 0x%02X;", ((s.bit.bitPrescalerSelect & 7) << 4) | (s.bit.bitIntervalSelect & 7) | 0x08), "setting");
  if (s.bit.bitInterrupt) EmitIrqEnable(dev, h, {"IE3", 0x01, 18}, "Enable BIT interrupt");
}

void EmitRemoteI2CInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  // The SDA hold time is a slave's line after its addresses, or (with its own register) a line
  // after the mode in either role.
  common::I2cInitForm form{.addressMask = 0xFF};
  // The two fields have opposite senses: i2cControl1 already holds the register bit and goes out
  // as it is, while i2cSdaHold is true for "enabled" and so is written as 0.
  if (t.sdaHoldRegister) {
    form.afterMode = Fmt("I2CCR1 = 0x%02X;", s.i2cControl1 & 1);
    form.afterModeComment = "Enable/Disable SDA hold time @slave mode";
  } else {
    form.afterSlave = Fmt("I2CCR1 = 0x%02X;", s.i2cSdaHold ? 0 : 1);
    form.afterSlaveComment = "if 0, enable SDA hold time";
  }
  common::EmitI2cInit(dev, s.i2c, {"IE1", 0x10, 10}, nullptr, form);
}

void EmitIRInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  if (!s.ircUse) return;
  const FuncHeader h("void IR_init()");
  OpenInitFunction(h, "initialize IR capture");
  // Without this register the amplifier and IRRX choices stay in the settings but produce no code.
  if (t.irAmpRegister)
    Line(h, Fmt("IRCC0 = 0x%02X;", (s.ircAmp ? 0x80 : 0) | (s.ircRxInput ? 0x40 : 0)), "IR AMP, IRRX input");
  // Bit 7 is set whenever the block is used, bits 5 and 4 hold the interrupt edge, and bits 2 to 0
  // hold polarity, single capture and phase. Falling edge, not inverted and single give 0x80 |
  // 0x10 | 0x04 | 0x02 = 0x96.
  const int cc1 = 0x80 | ((s.ircInterrupt & 3) << 4) | (s.ircNotInverted ? 0x04 : 0) | (s.ircSingle ? 0x02 : 0) |
                  (s.ircRiseFirst ? 0x01 : 0);
  Line(h, Fmt("IRCC1 = 0x%02X;", cc1), "setting");
  // Each timer has an input bit and a two-bit edge, Timer3 in bits 7 and 3..2, Timer2 in bits 6
  // and 1..0. Both inputs on, with both edges for Timer3 and falling for Timer2, give 0xCD.
  const int cc2 = (s.ircTimer3Input ? 0x80 : 0) | (s.ircTimer2Input ? 0x40 : 0) | ((s.ircTimer3Edge & 3) * 4) |
                  (s.ircTimer2Edge & 3);
  Line(h, Fmt("IRCC2 = 0x%02X;", cc2), "Timer2 & 3");
  Line(h, Fmt("IRCC3 = 0x%02X;", s.ircFilterCount & 0x1F), "noise filter");
  // Choice 0 is "Disable", so it gets no enable line.
  if (s.ircInterrupt > 0) EmitIrqEnable(dev, h, {"IE1", 0x01, 6}, "Enable IR interrupt");
}

// The timers' emitters with this part's vectors and capture triggers. Timer3's PWM counts the
// clock whatever input a stored record still names.
void EmitTimersInit(CDev_Parent& dev, const RemoteSettings& s) {
  rp::TimerContext c{{11, 12, 13, 14}, {}, s.ircUse};
  // Timer n is paired with external interrupt n for capture, and that interrupt must be in use and
  // have its interrupt enabled. The last two of the six have no timer.
  for (int n = 0; n < 4; ++n) c.captureReady[n] = s.extInts[n].use && s.extInts[n].interrupt;
  // Works on a copy, so the input source forced to 0 for PWM stays out of the settings and the
  // stored choice returns when the function is changed back.
  TimerSetting timers[4] = {s.timers[0], s.timers[1], s.timers[2], s.timers[3]};
  if (timers[3].function == 2) timers[3].inputSource = 0;
  rp::EmitTimers(dev, timers, c);
}

void EmitRemoteUARTInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  if (dev.FindPinByName("MiSo") < 1 || !s.uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // The rate is the fitted one cut to a whole number, so 57971.01 is printed as 57971.
  Comment(h, Fmt("UART : %s %dbps %c %d %d", s.uart.sync ? "Sync." : "ASync.", static_cast<int>(s.uart.baud),
                 common::UartParityLetter(s.uart.parity), s.uart.dataBits, s.uart.stopBits));
  // A missing pin selection gives a warning but does not stop the code from being written.
  if (!Selected(dev, "MiSo")) AddWarning("UART : Select pin function as MiSo", false);
  if (!Selected(dev, "MoSi")) AddWarning("UART : Select pin function as MoSi", false);
  // A plain assignment, so it must come before the line that ORs the remaining UCTRL02 bits in.
  Line(h, "UCTRL02 = 0x02;", "activate UART");
  const int cr1 = (s.uart.sync ? 0x40 : 0) | common::UartFrameBits(s.uart.parity, s.uart.dataBits);
  Line(h, Fmt("UCTRL01 = 0x%02X;", cr1), "Async/Sync, bit count, parity");
  // Either interrupt raises the base from 0x0C to 0x8C, then each adds its own bit: receive alone
  // gives 0xAC, both give 0xEC.
  int cr2 = (s.uart.rxInterrupt || s.uart.txInterrupt) ? 0x8C : 0x0C;
  if (s.uart.txInterrupt) cr2 |= 0x40;
  if (s.uart.rxInterrupt) cr2 |= 0x20;
  // Eight samples per bit is sampling number 1 on parts with a sampling choice, and the double
  // speed flag on the others; both end up in bit 0.
  if (t.uartSampling ? s.uartSampling == 1 : s.uart.doubleSpeed != 0) cr2 |= 0x01;
  Line(h, Fmt("UCTRL02 |= 0x%02X;", cr2), "interrupt, speed");
  Line(h, "//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode");
  Line(h, Fmt("UCTRL03 = 0x%02X;", s.uart.stopBits == 2 ? 4 : 0), "stop bit");
  if (s.uart.dataBits == 9) {
    Line(h, "//UCTRL03 |= 0x02;", "enable line when you want to set Tx 9th bit");
    Line(h, "//UCTRL03 |= 0x01;", "enable line when you want to set Rx 9th bit");
  }
  // Only 13 and 6 samples need a value here, 1 and 3. For 16 and 8 samples the register gets 0,
  // because UCTRL02 bit 0 already tells those two apart.
  if (t.uartSampling)
    Line(h, Fmt("UCTRL04 = 0x%02X;", s.uartSampling == 3 ? 3 : s.uartSampling == 2 ? 1 : 0),
         "change sampling rates if not 0");
  else
    Line(h, "//UCTRL04 |= 0x??;", "Change sampling rate, 0x01=X13, 0x03=X6");
  Line(h, Fmt("UBAUD0 = 0x%02X;", s.uart.baudValue & 0xFF), "baud rate");
  if (s.uart.rxInterrupt) EmitIrqEnable(dev, h, {"IE1", 0x04, 8}, "enable UART Rx interrupt");
  if (s.uart.txInterrupt) EmitIrqEnable(dev, h, {"IE1", 0x08, 9}, "enable UART Tx interrupt");
  common::EmitUartReadWrite(-1, "UDATA0", "USTAT0");
}

void EmitWDTInit(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  if (!s.wdt.wdtUse) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  Line(h, Fmt("WDTR = 0x%02X;", s.wdt.wdtCount & 0xFF), "period");
  if (t.wdtClockChoice) {
    // Bit 6 makes the timer reset the part. When it is clear, the interrupt is enabled further
    // down instead.
    Line(h, Fmt("WDTCR = 0x%02X;", s.wdt.wdtReset ? 0xC0 : 0x80), "setting");
    // A nonzero low byte of this value selects the second clock choice, the one named in
    // ResetSettings.
    if ((dev.sp_SFR0.values[0] & 0xFF) != 0) Line(h, "WDTCR |= 0x02;", "Use WDTRC / 16384");
  } else {
    Line(h, Fmt("WDTMR = 0x%02X;", s.wdt.wdtReset ? 0xC0 : 0x80), "setting");
  }
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (!s.wdt.wdtReset) EmitIrqEnable(dev, h, {"IE2", 0x20, 17}, "Enable WDT interrupt");
  // WDT_init calls this function ahead of its body, so the generated C needs the declaration.
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  Line(clear, "WDTMR |= 0x20;", "Clear Watch-dog timer");
}

}  // namespace

// Blocks are written in the order of these calls, and the register values come from the last
// Compute. A block that is switched off is skipped inside its own emitter, as in EmitIRInit, so no
// tests are needed here.
void Generate(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t) {
  EmitPortInit(dev, s, t);
  rp::EmitRingOrExternalInit(dev, true, rp::kPeVectorBit);
  EmitRemoteBITInit(dev, s);
  // These parts comment their BOD interrupt's enable as the BIT's.
  rp::EmitBod(dev, s.bod, rp::kPeVectorBod, "BODR bit2~1 = BODout selection", "Enable BIT interrupt");
  rp::EmitPinExtInts(dev, s.extInts, ExtIntVariant(t));
  EmitRemoteI2CInit(dev, s, t);
  EmitIRInit(dev, s, t);
  rp::EmitKeyScan(dev, s.key, rp::kPeVectorKeyScan, TKeyLines(t));
  rp::EmitRemocon(dev, s.rem, rp::kPeVectorRemocon, "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
  EmitTimersInit(dev, s);
  EmitRemoteUARTInit(dev, s, t);
  EmitWDTInit(dev, s, t);
  rp::EmitWtOrIrCapture(dev, s.wt, s.ircUse, rp::kPeVectorWt);
}

// ---- Clock, pin features and vectors --------------------------------------------------------

// The ring-or-external clock lives in the base clock record, read before these.
bool ReadClockRecord(CDev_Parent& dev, RemoteSettings&, const CDataReader* in) {
  // The qualified name calls the base version directly. A plain call could go to an override that
  // leads back here and never ends.
  return dev.CDev_Parent::ReadClock(in);
}
bool WriteClockRecord(CDev_Parent& dev, const RemoteSettings&, CDataWriter* out) {
  return dev.CDev_Parent::WriteClock(out);
}

// The clock fields belong to the base device, so replacing the settings does not touch them and
// they are reset one by one.
void ResetSettings(CDev_Parent& dev, RemoteSettings& s, const RemoteTraits& t) {
  dev.clkFlag = false;
  dev.clkMode = 0;
  dev.clkFreq = 8000000.0;
  s = RemoteSettings{};
  // Must follow the assignment above, which replaces the whole settings object. Null stands for a
  // part without a clock choice.
  s.wdt.clockChoice = t.wdtClockChoice ? "WDTRC / 16384" : nullptr;
}

// The same source that Compute uses, so the reported clock and the fitted rates agree.
double SystemClock(CDev_Parent& dev, const RemoteSettings&) { return rp::RingOrExternalHz(dev); }

// The answer depends on the feature alone: all pins offer pull-up and open drain, and nothing
// else.
bool HasPinFeature(const CDev_Parent&, int, int feature, const RemoteTraits&) {
  return feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN;
}

void BuildClockGroup(CDev_Parent& dev, const RemoteSettings&, CPropertyGrid* grid) {
  rp::BuildRingOrExternalGroup(dev, grid);
}

void InitVectors(CDev_Parent& dev, const RemoteTraits&) { rp::AddPinExtIntVectors(dev); }

// ---- The device frame ------------------------------------------------------------------

void RemoteDevice::BeforeRead() { rp::MakeRingOrExternalSafe(*this); }

// Hands over the same mask and empty list that StoreItem uses for '#' groups, so an edit of the
// item built here comes back to pciMask.
void RemoteDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  rp::AddPortPinItems(*this, pinGroup, pin, nullptr, 0, settings.pciMask);
}

}  // namespace lumbra
