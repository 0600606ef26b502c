/*
 * Implements the peripheral blocks of the remote-control parts: reading and writing their records,
 * building and refreshing their grid groups, taking edits and generating their init code.
 * PinExtIntBlocks strings the single blocks together for one kind of part. Settings flow from
 * records or edits into the structs, Compute replaces requested periods and rates with reachable
 * ones, and the show and emit steps then use the fitted values. A block's variant decides its
 * record fields and item positions, so reading, writing, building, showing and emitting must be
 * given the same one.
 */
#include "devices/remote/CumbarBlocks.h"

#include <string>
#include <vector>

#include "devices/families/FadpcmPartSerial.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "devices/blocks/uart/UartChannelGroup.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace cumbar {

namespace {

// The position is the edge code that EmitIrCapture writes to IRCC1, with 0 meaning no interrupt.
const char* const kIrInterrupt[] = {"Disable", "Falling edge", "Risiing edge", "Both edge"};
const char* const kSensorPolarity[] = {"inverted", " Not inverted"};
const char* const kCaptureMode[] = {"continue", " single"};
const char* const kPhase[] = {"Fall->Rise->Fall", " Rise->Fall->Rise"};
const char* const kTimerEdge[] = {"No capture", "Falling edge", "Risiing edge", "Both edge"};
const char* const kVrefSource[] = {"internal", "external"};
const char* const kBitSource[] = {"fSystem", "Ring OSC 1MHz"};
// Runs from strong to weak: code 0 is x4 and code 3 is x1.
const char* const kOdStrength[] = {"x4", "x3", "x2", "x1"};
// Code 0 switches the pull-up off; code n from 1 to 7 stands for 25 + 5n Kohm, so 1 is 30 and 7 is
// 60.
const char* const kPullStrength[] = {"Disable", "30Kohm", "35Kohm", "40Kohm", "45Kohm", "50Kohm", "55Kohm", "60Kohm"};

// Accepts a null item or one without a parent and answers false, so the store functions below can
// use it as their first test.
bool ParentIs(const CGridProperty* prop, const char* name) {
  return prop && prop->GetParent() && EqualsNoCase(prop->GetParent()->GetName(), name);
}

}  // namespace

// ---- IR capture ------------------------------------------------------------------------------

void ReadIrCaptureRecord(const CDataReader* in, IrCaptureSettings& irc, const IrCaptureVariant& v) {
  auto rest = in->FindFirst("IRC");
  if (!rest) return;
  // The four layouts share their first nine fields and differ after them. The filter and
  // amplifier-output layouts both have thirteen, so the record itself cannot tell them apart; only
  // the variant does. The order of these tests must match WriteIrCaptureRecord.
  if (v.filter)
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d",
               {irc.use, irc.interruptEdge, irc.sensorPolarity, irc.captureMode, irc.phase, irc.timer2IrInput,
                irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge, irc.irAmp, irc.intVref, irc.filterCount,
                irc.pullupLatency});
  else if (v.ampOut)
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d",
               {irc.use, irc.interruptEdge, irc.sensorPolarity, irc.captureMode, irc.phase, irc.timer2IrInput,
                irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge, irc.irAmp, irc.irAmpOut, irc.vrefSource,
                irc.intVref});
  else if (v.amp)
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d",
               {irc.use, irc.interruptEdge, irc.sensorPolarity, irc.captureMode, irc.phase, irc.timer2IrInput,
                irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge, irc.irAmp, irc.intVref});
  else
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d",
               {irc.use, irc.interruptEdge, irc.sensorPolarity, irc.captureMode, irc.phase, irc.timer2IrInput,
                irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge});
  // These values later select list entries and register bits, so one outside 0..3 falls back to 0.
  irc.interruptEdge = ClampIndex(irc.interruptEdge, 4, 0);
  irc.timer2Edge = ClampIndex(irc.timer2Edge, 4, 0);
  irc.timer3Edge = ClampIndex(irc.timer3Edge, 4, 0);
  // Parts without the amplifier have no reference field in their record, so there is nothing to
  // limit.
  if (v.amp) irc.intVref = ClampIndex(irc.intVref, 8, 0);
  if (v.filter) {
    // Keeps the low five bits instead of limiting to the maximum: 0x25 becomes 0x05, not 0x1F.
    irc.filterCount &= 0x1F;
    irc.pullupLatency &= 0x1F;
  }
}

void WriteIrCaptureRecord(CDataWriter* out, const IrCaptureSettings& irc, const IrCaptureVariant& v) {
  // The nine fields common to the four layouts, in the order ReadIrCaptureRecord scans them.
  const std::string base = Fmt("IRC %d %d %d %d %d %d %d %d %d", irc.use, irc.interruptEdge, irc.sensorPolarity,
                               irc.captureMode, irc.phase, irc.timer2IrInput, irc.timer3IrInput, irc.timer2Edge,
                               irc.timer3Edge);
  if (v.filter)
    out->Printf("%s %d %d %d %d\n", base.c_str(), irc.irAmp, irc.intVref, irc.filterCount, irc.pullupLatency);
  else if (v.ampOut)
    out->Printf("%s %d %d %d %d\n", base.c_str(), irc.irAmp, irc.irAmpOut, irc.vrefSource, irc.intVref);
  else if (v.amp)
    out->Printf("%s %d %d\n", base.c_str(), irc.irAmp, irc.intVref);
  else
    out->Printf("%s\n", base.c_str());
}

void BuildIrCaptureGroup(CDev_Parent& dev, CPropertyGrid* grid, IrCaptureSettings& irc, const IrCaptureVariant& v) {
  CGridProperty* g = AddCollapsedGroup(grid, "IR capture");
  if (!g) return;
  if (v.filter) {
    // Masked in the settings themselves, so that the texts built below agree with what
    // EmitIrCapture writes.
    irc.filterCount &= 0x1F;
    irc.pullupLatency &= 0x1F;
  }
  // The order of the items is fixed, because ShowIrCaptureGroup finds them by position: use is 0,
  // the two timers fill 5 to 8 and IR AMP is 9.
  dev.AddUseProperty(g, irc.use);
  dev.AddComboProperty(g, ClampIndex(irc.interruptEdge, 4, 0), kIrInterrupt, "Interrupt", "One of: each edge");
  dev.AddComboProperty(g, irc.sensorPolarity ? 1 : 0, kSensorPolarity, "SENSOR polarity", "One of: inverted or not");
  dev.AddComboProperty(g, irc.captureMode ? 1 : 0, kCaptureMode, "Capture mode", "One of: coutinue or single");
  dev.AddComboProperty(g, irc.phase ? 1 : 0, kPhase, "Phase (edge)", "One of: sequences");
  for (int n = 2; n <= 3; ++n) {
    dev.AddEnableProperty(Fmt("Timer%d IR input", n), g, n == 2 ? irc.timer2IrInput : irc.timer3IrInput);
    dev.AddComboProperty(g, ClampIndex(n == 2 ? irc.timer2Edge : irc.timer3Edge, 4, 0), kTimerEdge,
                         Fmt("Timer%d edge", n), "One of: each edge");
  }
  if (!v.amp) return;
  dev.AddEnableProperty("IR AMP", g, irc.irAmp);
  if (v.ampOut) {
    dev.AddEnableProperty("IR AMP out", g, irc.irAmpOut);
    dev.AddComboProperty(g, irc.vrefSource ? 1 : 0, kVrefSource, "VRef. source", "One of: internal or external");
  }
  // Lands at position 10 on parts without the amplifier output and at 12 on parts with it.
  dev.AddComboProperty(g, ClampIndex(irc.intVref, 8, 0), v.vrefs, "int. VRef.", "One of: each voltages");
  if (v.filter) {
    AddTextProperty(g, "Filter count", Fmt("0x%02X", irc.filterCount), "Specifies noise filter count : 5bit");
    AddTextProperty(g, "Pullup latency", Fmt("0x%02X", irc.pullupLatency), "Specifies Pullup latency : 5bit");
  }
}

bool StoreIrCaptureEdit(IrCaptureSettings& irc, const CGridProperty* prop) {
  if (!ParentIs(prop, "IR capture")) return false;
  // The item is decoded both as a two-way choice and as a list index; the branch that matches its
  // name picks the one it needs.
  const bool second = IsSecondChoice(prop);
  const int index = CDev_Parent::GetComboIndex(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  int hex = 0;
  // Names must match the texts in BuildIrCaptureGroup. When the hex text cannot be read, the old
  // value stays; a typed 0x3F is kept as 0x1F.
  if (is("Use or not")) irc.use = second;
  else if (is("Interrupt")) irc.interruptEdge = index;
  else if (is("Timer2 edge")) irc.timer2Edge = index;
  else if (is("Timer3 edge")) irc.timer3Edge = index;
  else if (is("int. VRef.")) irc.intVref = index;
  else if (is("SENSOR polarity")) irc.sensorPolarity = second;
  else if (is("Capture mode")) irc.captureMode = second;
  else if (is("Phase (edge)")) irc.phase = second;
  else if (is("Timer2 IR input")) irc.timer2IrInput = second;
  else if (is("Timer3 IR input")) irc.timer3IrInput = second;
  else if (is("IR AMP")) irc.irAmp = second;
  else if (is("IR AMP out")) irc.irAmpOut = second;
  else if (is("VRef. source")) irc.vrefSource = second;
  else if (is("Filter count") && ReadHexItem(prop, hex)) irc.filterCount = hex & 0x1F;
  else if (is("Pullup latency") && ReadHexItem(prop, hex)) irc.pullupLatency = hex & 0x1F;
  // True even if no branch matched: the group belongs to this block, and no other block should be
  // tried.
  return true;
}

void ShowIrCaptureGroup(CPropertyGrid* grid, const IrCaptureSettings& irc, const IrCaptureVariant& v) {
  // Without the amplifier the group has no items that depend on others, so there is nothing to
  // refresh.
  CGridProperty* g = grid && v.amp ? grid->FindProperty("IR capture") : nullptr;
  if (!g) return;
  // Position 10 is the amplifier output on parts that have one, otherwise the internal reference;
  // both matter only with the amplifier on.
  ShowItem(g, 10, irc.irAmp);
  if (v.ampOut) {
    ShowItem(g, 11, irc.irAmp);
    // The internal reference counts only while it is the chosen source, as in the IRCC0 value.
    ShowItem(g, 12, irc.irAmp && !irc.vrefSource);
  }
  // Positions 11 and 12 hold the filter items here and the reference items above, which works as
  // long as a variant sets only one of filter and ampOut.
  if (v.filter) {
    SetItemText(g, 11, Fmt("0x%02X", irc.filterCount & 0x1F));
    SetItemText(g, 12, Fmt("0x%02X", irc.pullupLatency & 0x1F));
  }
}

void EmitIrCapture(CDev_Parent& dev, const IrCaptureSettings& irc, const IrCaptureVariant& v) {
  if (!irc.use) return;
  const FuncHeader h("void IR_init()");
  OpenInitFunction(h, "initialize IR capture");
  const int edge = ClampIndex(irc.interruptEdge, 4, 0);
  if (v.amp) {
    int cc0 = 0;
    // With the amplifier off the register is written as 0x00. With amplifier and output on and
    // internal reference 5 it is 0x80 | 0x40 | 5 = 0xC5; an external reference puts 0x08 in place
    // of the reference code.
    if (irc.irAmp)
      cc0 = 0x80 | (v.ampOut && irc.irAmpOut ? 0x40 : 0) | (v.ampOut && irc.vrefSource ? 0x08 : (irc.intVref & 7));
    AddCodeLine("IR AMP", h, Fmt("IRCC0 = 0x%02X;", cc0));
  }
  // The 8 sets bit 7 whenever the block is used, and the edge goes to bits 5..4. Falling edge with
  // sensorPolarity set gives 0x90 | 0x04 = 0x94.
  int cc1 = (edge | 8) << 4;
  if (irc.sensorPolarity) cc1 |= 4;
  if (irc.captureMode) cc1 |= 2;
  if (irc.phase) cc1 |= 1;
  AddCodeLine("setting", h, Fmt("IRCC1 = 0x%02X;", cc1));
  // Timer 3 takes bits 7 and 3..2, timer 2 bits 6 and 1..0. Timer 2 input on with edge 1 and timer
  // 3 edge 2 gives 0x40 | 0x08 | 0x01 = 0x49.
  const int cc2 = (irc.timer3IrInput ? 0x80 : 0) | (irc.timer2IrInput ? 0x40 : 0) | ((irc.timer3Edge & 3) << 2) |
                  (irc.timer2Edge & 3);
  AddCodeLine("Timer2 & 3", h, Fmt("IRCC2 = 0x%02X;", cc2));
  if (v.filter) {
    AddCodeLine("noise filter", h, Fmt("IRCC3 = 0x%02X;", irc.filterCount & 0x1F));
    AddCodeLine("dynamic pullup latency", h, Fmt("IRCC4 = 0x%02X;", irc.pullupLatency & 0x1F));
  }
  // Comes after the register setup, so the interrupt is enabled only once the capture is
  // configured.
  if (edge > 0) EmitEnable(dev, h, v.vector, "Enable IR interrupt");
}

// ---- Basic interval timer ------------------------------------------------------------------

void ReadBitRecord(const CDataReader* in, BitSettings& bit, const BitVariant& v) {
  auto rest = in->FindFirst("BIT");
  if (!rest) return;
  // The ring-oscillator choice sits before the period, so the variant must be right or the period
  // is taken from the wrong field. Without the choice ringOsc keeps its current value.
  if (v.ringOscChoice) ScanRecord(*rest, "%d %d %d %lf", {bit.use, bit.interrupt, bit.ringOsc, bit.period});
  else ScanRecord(*rest, "%d %d %lf", {bit.use, bit.interrupt, bit.period});
}

void WriteBitRecord(CDataWriter* out, const BitSettings& bit, const BitVariant& v) {
  if (v.ringOscChoice) out->Printf("BIT %d %d %d %lf\n", bit.use, bit.interrupt, bit.ringOsc, bit.period);
  else out->Printf("BIT %d %d %lf\n", bit.use, bit.interrupt, bit.period);
}

void BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, const BitSettings& bit, const BitVariant& v) {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  if (!g) return;
  dev.AddUseProperty(g, bit.use);
  dev.AddEnableProperty("Interrupt", g, bit.interrupt);
  if (v.ringOscChoice)
    dev.AddComboProperty(g, bit.ringOsc ? 1 : 0, kBitSource, "input source", "One of: fSystem or internal Ring OSC");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bit.period), "Specifies the timer period");
}

bool StoreBitEdit(BitSettings& bit, const CGridProperty* prop) {
  if (!ParentIs(prop, "Basic interval timer")) return false;
  double v = 0;
  // Use and interrupt are tried first; false here means the item is one of the two below.
  if (StoreUseOrInterrupt(prop, bit.use, bit.interrupt)) return true;
  if (IsNamed(prop, "input source")) bit.ringOsc = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period (ms)") && ParseLeadingDouble(prop->GetValue(), v)) bit.period = v;
  // A period that cannot be parsed leaves the old one. A parsed one is stored without a range
  // check and is replaced by a reachable period in FitBitInto.
  return true;
}

void FitBitInto(double fx, BitSettings& bit) {
  // The ring oscillator has its own fixed rate, so fx plays no part in that case and the fit does
  // not change with the system clock.
  const BitFit r = bit.ringOsc ? FitBitRing(bit.period) : FitBitSystem(fx, bit.period);
  bit.prescaler = r.prescaler;
  bit.interval = r.countSelect;
  // The reachable period overwrites the requested one, so the grid and the generated comment show
  // the real value and the next fit starts from it.
  bit.period = r.periodMs;
}

void ShowBitGroup(CPropertyGrid* grid, const BitSettings& bit, const BitVariant& v) {
  CGridProperty* g = grid ? grid->FindProperty("Basic interval timer") : nullptr;
  // The source choice, where present, takes position 2 and pushes the period to 3.
  if (g) SetItemText(g, v.ringOscChoice ? 3 : 2, Fmt("%.6lf", bit.period));
}

void EmitBitOnBccr(CDev_Parent& dev, const BitSettings& bit, const BitVariant& v) {
  if (!bit.use) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine(Fmt("period = %lfmS", bit.period), h, nullptr);
  if (v.selectFsys) AddCodeLine("use fSys", h, "SCCR &= ~0x10;");
  // 0x90 includes the 0x10 bit that the fSys statement clears, so this line has to come after it.
  if (bit.ringOsc) AddCodeLine("Ring OSC : enable & select", h, "SCCR |= 0x90;");
  // The prescaler goes to bits 6..4 and the interval to 2..0, with bit 3 set in each case:
  // prescaler 5 and interval 7 give 0x50 | 0x07 | 0x08 = 0x5F.
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", ((bit.prescaler & 7) << 4) | (bit.interval & 7) | 0x08));
  if (bit.interrupt) EmitEnable(dev, h, v.vector, "Enable BIT interrupt");
}

// ---- REMout stage -------------------------------------------------------------------------------

void ReadRemoutRecord(const CDataReader* in, RemoutSettings& r) {
  // A missing record leaves the settings as they are.
  if (auto rest = in->FindFirst("REMout")) {
    ScanRecord(*rest, "%d %d %d %d", {r.pushPull, r.openDrain, r.openDrainStrength, r.pullUpStrength});
    r.openDrainStrength = ClampIndex(r.openDrainStrength, 4, 0);
    r.pullUpStrength = ClampIndex(r.pullUpStrength, 8, 0);
  }
}

void WriteRemoutRecord(CDataWriter* out, const RemoutSettings& r) {
  out->Printf("REMout %d %d %d %d\n", r.pushPull, r.openDrain, r.openDrainStrength, r.pullUpStrength);
}

void BuildRemoutGroup(CDev_Parent& dev, CPropertyGrid* grid, const RemoutSettings& r) {
  CGridProperty* g = AddCollapsedGroup(grid, "REMout port");
  if (!g) return;
  dev.AddEnableProperty("PushPull TR", g, r.pushPull);
  dev.AddEnableProperty("OpenDrain TR", g, r.openDrain);
  dev.AddComboProperty(g, ClampIndex(r.openDrainStrength, 4, 0), kOdStrength, "OpenDrain TR strength",
                       "One of: x4 ~ x1");
  dev.AddComboProperty(g, ClampIndex(r.pullUpStrength, 8, 0), kPullStrength, "PullUp IR strength",
                       "One of: disable or 30 ~ 60Kohm");
}

bool StoreRemoutEdit(RemoutSettings& r, const CGridProperty* prop) {
  if (!ParentIs(prop, "REMout port")) return false;
  const int index = CDev_Parent::GetComboIndex(prop);
  // The strengths are stored as the combo returns them; the build and emit functions limit the
  // index before using it.
  if (IsNamed(prop, "PushPull TR")) r.pushPull = index == 1;
  else if (IsNamed(prop, "OpenDrain TR")) r.openDrain = index == 1;
  else if (IsNamed(prop, "OpenDrain TR strength")) r.openDrainStrength = index;
  else if (IsNamed(prop, "PullUp IR strength")) r.pullUpStrength = index;
  return true;
}

void EmitRemoutPortInit(const RemoutSettings& r) {
  const FuncHeader h("void REMout_port_init()");
  OpenInitFunction(h, "initialize REMout port");
  // Limited before use because both indexes pick a text from the lists as well as register bits.
  const int od = ClampIndex(r.openDrainStrength, 4, 0);
  const int pull = ClampIndex(r.pullUpStrength, 8, 0);
  AddCodeLine(Fmt("PushPull TR : %s", r.pushPull ? "Enabled" : "Disabled"), h, nullptr);
  AddCodeLine(Fmt("OpenDrain TR : %s", r.openDrain ? "Enabled" : "Disabled"), h, nullptr);
  AddCodeLine(Fmt("OpenDrain TR strength : %s", kOdStrength[od]), h, nullptr);
  AddCodeLine(Fmt("PullUp IR strength : %s", kPullStrength[pull]), h, nullptr);
  // Push-pull is bit 1 and open drain bit 0, so both enabled give 0x03.
  AddCodeLine("set enable/disable", h, Fmt("PMISC0 = 0x%02X;", (r.pushPull ? 2 : 0) | (r.openDrain ? 1 : 0)));
  // Strength x3 (code 1) with a 60 Kohm pull-up (code 7) gives (1 << 3) | 7 = 0x0F.
  AddCodeLine("set strength", h, Fmt("PMISC1 = 0x%02X;", (od << 3) | pull));
}

// ---- Single UART ---------------------------------------------------------------------------------

void EmitSingleUart(CDev_Parent& dev, const UartSettings& u, const SingleUartVariant& v) {
  if (!u.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(Fmt("UART : %s %dbps %c %d %d", u.sync ? "Sync." : "ASync.", static_cast<int>(u.baud),
                  common::UartParityLetter(u.parity), u.dataBits, u.stopBits),
              h, nullptr);
  dev.RequirePinFunction(v.rxPin, "UART");
  dev.RequirePinFunction(v.txPin, "UART");
  common::EmitUctrlRegisterLines(h, u, "UART", "0");
  // The Tx vector has to follow directly after the Rx vector.
  const int rx = v.rxVector, tx = v.rxVector + 1;
  // The combined form creates the routines first and then enables both interrupts with one OR. It
  // names only the Rx register, so both enable bits must lie in that register.
  if (v.combinedEnable) {
    if (u.rxInterrupt) dev.EmitInterruptRoutine(rx);
    if (u.txInterrupt) dev.EmitInterruptRoutine(tx);
    if (u.rxInterrupt || u.txInterrupt) {
      const int bits = (u.rxInterrupt ? IeOfVector(rx).bit : 0) | (u.txInterrupt ? IeOfVector(tx).bit : 0);
      AddCodeLine(nullptr, h, nullptr);
      AddCodeLine("enable UART interrupt", h, Fmt("%s |= 0x%02X;", IeOfVector(rx).reg, bits));
    }
  } else {
    if (u.rxInterrupt) EmitEnable(dev, h, rx, "enable UART Rx interrupt");
    if (u.txInterrupt) EmitEnable(dev, h, tx, "enable UART Tx interrupt");
  }
  // Emitted whether or not interrupts are on. The two signatures and the last argument depend on
  // the same flag, so they have to change together.
  common::EmitUartAccess(
      v.channelArgument ? "void UART_write(unsigned char ch, unsigned char dat)" : "void UART_write(unsigned char dat)",
      v.channelArgument ? "unsigned char UART_read(unsigned char ch)" : "unsigned char UART_read()", "UART",
      "UDATA0", "USTAT0", v.channelArgument);
}

// ---- The blocks of the parts with six pin-selectable external interrupts ------------------------

void PinExtIntBlocks::Read(const CDataReader* in, const PinExtIntPart& p) {
  // The BIT, IRC and REMout records are looked up by their tag, so a missing one leaves that
  // block's settings untouched.
  ReadBitRecord(in, bit, p.bit);
  ReadBodRecord(in, bod);
  ReadPinExtIntRecords(in, extInt, p.ext);
  common::ReadI2cRecord(i2c, in);
  ReadIrCaptureRecord(in, irc, p.irc);
  ReadKeyRecord(in, key);
  ReadRemRecord(in, rem);
  ReadTimerRecords(in, timer);
  ReadUartRecord(in, uart);
  ReadWdtRecord(in, wdt);
  ReadWtRecord(in, wt);
  ReadPinChangeRecord(in, pinChangeMask);
  // Write uses the same two conditions, so a part saves these records exactly when it reads them.
  if (p.bpcPorts > 0) ReadBpcRecords(in, bpc, p.bpcPorts);
  if (p.remout) ReadRemoutRecord(in, remout);
}

void PinExtIntBlocks::Write(CDataWriter* out, const PinExtIntPart& p) const {
  WriteBitRecord(out, bit, p.bit);
  WriteBodRecord(out, bod);
  WritePinExtIntRecords(out, extInt);
  common::WriteI2cRecord(i2c, out);
  WriteIrCaptureRecord(out, irc, p.irc);
  WriteKeyRecord(out, key);
  WriteRemRecord(out, rem);
  WriteTimerRecords(out, timer);
  WriteUartRecord(out, uart);
  WriteWdtRecord(out, wdt);
  WriteWtRecord(out, wt);
  WritePinChangeRecord(out, pinChangeMask);
  if (p.bpcPorts > 0) WriteBpcRecords(out, bpc, p.bpcPorts);
  if (p.remout) WriteRemoutRecord(out, remout);
}

void PinExtIntBlocks::AddPinItems(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const PinExtIntPart& p) const {
  AddPortPinItems(dev, pinGroup, pin, bpc, p.bpcPorts, pinChangeMask);
}

void PinExtIntBlocks::Build(CDev_Parent& dev, CPropertyGrid* grid, const PinExtIntPart& p) {
  BuildBitGroup(dev, grid, bit, p.bit);
  BuildBodGroup(dev, grid, bod);
  BuildPinExtIntGroup(dev, grid, extInt, p.ext);
  common::BuildI2cGroup(dev, grid, i2c);
  BuildIrCaptureGroup(dev, grid, irc, p.irc);
  BuildKeyScanGroup(dev, grid, key);
  BuildRemoconGroup(dev, grid, rem);
  if (p.remout) BuildRemoutGroup(dev, grid, remout);
  BuildTimerGroup(dev, grid, timer);
  // A pin number above 0 means the package has the pin. EmitPeripherals repeats this test, so a
  // UART without a grid group generates no code.
  if (!p.uartOnMiSo || dev.FindPinByName("MiSo") > 0) common::BuildUartInterfaceGroup(dev, grid, uart);
  BuildWdtGroup(dev, grid, wdt);
  BuildWtGroup(dev, grid, wt);
}

bool PinExtIntBlocks::StoreEdit(const CDev_Parent& dev, const CGridProperty* prop, const PinExtIntPart& p) {
  // The item must have a parent here; ParentIs would accept a missing one, but this line runs
  // first.
  const std::string& group = prop->GetParent()->GetName();
  // Pin groups are recognised by the leading '#' of their name and are settled here, so the blocks
  // below are not asked about them.
  if (!group.empty() && group[0] == '#') {
    StorePortPinItem(dev, prop, bpc, p.bpcPorts, pinChangeMask);
    return true;
  }
  // The first block that owns the item's group ends the chain; false means that none does. The
  // REMout test needs no check of p.remout, since parts without that stage build no such group.
  return StoreBitEdit(bit, prop) || StorePinExtIntEdit(extInt, prop, p.ext) || StoreIrCaptureEdit(irc, prop) ||
         StoreRemoutEdit(remout, prop) || StoreBodEdit(bod, prop) || StoreI2cInterfaceEdit(i2c, prop) || StoreKeyScanEdit(key, prop) ||
         StoreRemoconEdit(rem, prop) || StoreTimerEdit(timer, prop) || StoreUartEdit(uart, prop) ||
         StoreWdtEdit(wdt, prop) || StoreWtEdit(wt, prop);
}

void PinExtIntBlocks::Compute(double fx, const PinExtIntPart&) {
  // fx is the system clock in Hz. The fits overwrite the stored values with reachable ones, so
  // they must run again after an edit or a clock change and before showing or emitting.
  FitBitInto(fx, bit);
  FitSclInto(fx, i2c);
  FitCarrierInto(fx, rem);
  FitTimers(fx, timer);
  common::fadpcm_part::FitBaud(uart, 0, fx);
  FitWatchPeriods(fx, wt);
}

void PinExtIntBlocks::Show(const CDev_Parent& dev, CPropertyGrid* grid, const PinExtIntPart& p) const {
  ShowBitGroup(grid, bit, p.bit);
  // grid must not be null: unlike the IR capture and BIT functions, this call uses it without a
  // test.
  common::ShowI2cGroup(grid->FindProperty("I2C interface"), i2c, false);
  ShowIrCaptureGroup(grid, irc, p.irc);
  ShowKeyScanGroup(dev, grid);
  ShowRemoconGroup(grid, rem);
  ShowTimerGroup(grid, timer);
  ShowUartGroup(grid, uart);
  ShowWdtGroup(grid, wdt);
  ShowWtGroup(grid, wt, irc.use);
}

FuncHeader PinExtIntBlocks::EmitPortInit(CDev_Parent& dev, int ports, const PinExtIntPart& p) const {
  // Hands the header back so that a device can append its own lines to the same generated
  // function.
  return EmitBpcPortRegisters(dev, ports, 0, bpc, p.bpcPorts);
}

void PinExtIntBlocks::EmitPinChange(CDev_Parent& dev) const { cumbar::EmitPort0PinChange(dev, pinChangeMask, kPeVectorPci); }

void PinExtIntBlocks::EmitPeripherals(CDev_Parent& dev, const PinExtIntPart& p) const {
  TimerContext c;
  for (int n = 0; n < 4; ++n) {
    // Relies on the four timer vectors being consecutive, starting at timer 0.
    c.vectors[n] = kPeVectorTimer0 + n;
    // Timer n is paired with external interrupt n, which must be both in use and have its
    // interrupt on; only interrupts 0 to 3 count here.
    c.captureReady[n] = extInt[n].use && extInt[n].interrupt;
  }
  c.irCaptureUsed = irc.use;
  // Writes the prescaler and interval as Compute left them; nothing is fitted during emission.
  EmitBitOnBccr(dev, bit, p.bit);
  EmitBod(dev, bod, kPeVectorBod, p.bodSelection);
  EmitPinExtInts(dev, extInt, p.ext);
  common::EmitI2cInit(dev, i2c, IeOfVector(kPeVectorI2c), nullptr);
  EmitIrCapture(dev, irc, p.irc);
  EmitKeyScan(dev, key, kPeVectorKeyScan);
  EmitRemocon(dev, rem, kPeVectorRemocon, p.remoconSfrs);
  if (p.remout) EmitRemoutPortInit(remout);
  EmitTimers(dev, timer, c);
  // Same condition as in Build; the two must stay alike.
  if (!p.uartOnMiSo || dev.FindPinByName("MiSo") > 0) EmitSingleUart(dev, uart, p.uart);
  common::EmitWdtInit(dev, wdt.use, wdt.reset, false, wdt.count, IeOfVector(kPeVectorWdt));
  EmitWtOrIrCapture(dev, wt, irc.use, kPeVectorWt);
}

}  // namespace cumbar
