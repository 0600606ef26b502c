/*
 * Holds the blocks of the parts that choose between two pins for some functions through PSR0, and
 * the PortSelectBlocks composition that runs them all. Settings come from a file through Read or
 * from grid edits through StoreEdit; Compute then fits them to the system frequency fx, Show puts
 * the fitted values in the grid and the emitters turn them into C source. The part description
 * decides whether I2C takes part and how many pin pairs count. Vector numbers tie the blocks
 * together: the table set up here, the interrupt enable bits and the emitted routines must agree
 * on them.
 */
#include "devices/remote/CumbarPortSelect.h"

#include "devices/families/FadpcmPartSerial.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "devices/blocks/uart/UartChannelGroup.h"
#include "devices/remote/CumbarGroups.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace cumbar {

namespace {

const char* const kDivider[] = {"1/1", "1/2", "1/4", "1/8"};

bool ParentIs(const CGridProperty* prop, const char* name) {
  return prop && prop->GetParent() && EqualsNoCase(prop->GetParent()->GetName(), name);
}

}  // namespace

void AddPortSelectVectors(CDev_Parent& dev, bool seventeenFree) {
  // The row number is the vector number, so rows 0 and 6 stay as empty entries to keep the later
  // ones in place. INT0 to INT3 are vectors 1 to 4, which EmitEdgePolarityExtInts relies on when
  // it uses n + 1.
  static const char* const kVectors[][2] = {
      {"", ""},
      {"INT_Ext0()", "External interrupt 0"},
      {"INT_Ext1()", "External interrupt 1"},
      {"INT_Ext2()", "External interrupt 2"},
      {"INT_Ext3()", "External interrupt 3"},
      {"INT_PCI0()", "Pin change interrupt (P0)"},
      {"", ""},
      {"INT_IRI()", "IRI interrupt"},
      {"INT_BOD()", "BOD interrupt"},
      {"INT_USART0_Rx()", "USART0 Rx interrupt"},
      {"INT_USART0_Tx()", "USART0 Tx interrupt"},
      {"INT_USART1_Rx()", "USART1 Rx interrupt"},
      {"INT_USART1_Tx()", "USART1 Tx interrupt"},
      {"INT_Timer0()", "Timer0 interrupt"},
      {"INT_Timer1()", "Timer1 interrupt"},
      {"INT_Timer2()", "Timer2 interrupt"},
      {"INT_Timer3()", "Timer3 interrupt"},
      {"INT_I2C()", "I2C interrupt"},
      {"INT_Remocon()", "REMOCON interrupt"},
      {"INT_KeyScan()", "KEYSCAN interrupt"},
      {"INT_WT()", "Watch timer interrupt"},
      {"INT_WDT()", "Watch-dog timer interrupt"},
      {"INT_BIT()", "BIT interrupt"},
      {"INT_EEPROM()", "EEPROM interrupt"},
  };
  dev.vectors.clear();
  for (int n = 0; n < 24; ++n) {
    // A part that leaves vector 17 free gets an empty entry instead of the I2C one; leaving the
    // entry out would shift vectors 18 to 23 down by one.
    if (n == 17 && seventeenFree) dev.AddVector("", "");
    else dev.AddVector(kVectors[n][0], kVectors[n][1]);
  }
}

void AddBodStatusLines(const CDev_Parent& dev) {
  const std::string header = dev.GetInterruptRoutineHeader(kPsVectorBod);
  // Without a BOD routine header there is no function to attach the lines to, so nothing is added.
  if (header.empty()) return;
  const FuncHeader h(header);
  AddSectionFunctionLine("", SECTION_INTERRUPTS, h);
  // The lines are comments in the generated source: they show which BODSR bit belongs to which
  // voltage and leave the test to the user of the code.
  for (const char* line : {"\t//if (BODSR & 0x01) BOD @1.8V", "\t//if (BODSR & 0x02) BOD @2.0V",
                           "\t//if (BODSR & 0x04) BOD @2.2V", "\t//if (BODSR & 0x08) BOD @2.4V"})
    AddSectionFunctionLine(line, SECTION_INTERRUPTS, h);
}

int PortSelection(const CDev_Parent& dev, int pairs) {
  // Each row is a function name, its first pin and its alternative pin, and the row number is the
  // bit in the result. Reordering rows would change the PSR0 value, and a part with fewer pairs
  // uses only the leading rows.
  static const char* const kPairs[][3] = {{"INT0", "P36", "P12"}, {"INT1", "P37", "P13"}, {"INT2", "P21", "P14"},
                                          {"INT3", "P22", "P15"}, {"XCK0", "P31", "P36"}, {"SS0", "P30", "P37"},
                                          {"SCL", "P21", "P36"},  {"SDA", "P22", "P37"}};
  int bits = 0;
  for (int k = 0; k < pairs && k < 8; ++k) {
    auto selectedOn = [&](const char* pinName) {
      return EqualsNoCase(dev.GetSelectedFunctionName(dev.FindPinByName(pinName)), kPairs[k][0]);
    };
    const bool first = selectedOn(kPairs[k][1]);
    const bool alternative = selectedOn(kPairs[k][2]);
    // A bit is set only when the alternative pin alone carries the function. INT1 on P13 and XCK0
    // on P36 give 0x02 | 0x10 = 0x12. With both pins selected the user is warned and the bit stays
    // 0, as it does when neither is selected.
    if (first && alternative)
      AddWarning(Fmt("port selection error : %s (%s and %s)", kPairs[k][0], kPairs[k][1], kPairs[k][2]), false);
    else if (alternative)
      bits |= 1 << k;
  }
  return bits;
}

// ---- Clock -----------------------------------------------------------------------------------

void ReadDividedClock(const CDataReader* in, DividedClock& c, double maxHz) {
  if (auto rest = in->FindFirst("CLK")) {
    ScanRecord(*rest, "%d %lf", {c.divider, c.extHz});
    // A divider outside the list counts as 1/1 everywhere (the grid, the clock and SCCR).
    c.divider = ClampIndex(c.divider, 4, 0);
    // The file holds the frequency in Hz, so the limits here are 1 MHz and maxHz, whereas
    // StoreDividedClockEdit takes its upper limit in MHz.
    c.extHz = ClampReal(c.extHz, 1000000.0, maxHz);
  }
}

void WriteDividedClock(CDataWriter* out, const DividedClock& c) { out->Printf("CLK %d %lf\n", c.divider, c.extHz); }

// The divider is an exponent: 16 MHz with divider 2 gives 16 / 4 = 4 MHz. It is limited again here
// because an edit stores the combo index unchecked, and the shift needs 0 to 3.
double DividedClockHz(const DividedClock& c) { return c.extHz / (1 << ClampIndex(c.divider, 4, 0)); }

void BuildDividedClockGroup(CDev_Parent& dev, CPropertyGrid* grid, const DividedClock& c, const char* extHelp) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return;
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", c.extHz / 1000000), extHelp);
  dev.AddComboProperty(g, ClampIndex(c.divider, 4, 0), kDivider, "Divider", "One of: 1/1, 1/2, 1/4, 1/8");
  // The value shown here is only a starting text; ShowDividedClockGroup replaces item 2 with the
  // computed frequency. That refresh relies on the order external frequency, divider, system
  // frequency.
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
}

bool StoreDividedClockEdit(DividedClock& c, const CGridProperty* prop, double maxMHz) {
  if (!ParentIs(prop, "System clock")) return false;
  double v = 0;
  // Text that does not parse as a number leaves the frequency as it was, yet the edit still counts
  // as handled because the group matched.
  if (IsNamed(prop, "Ext. Freq. (MHz)") && ParseLeadingDouble(prop->GetValue(), v))
    c.extHz = TypedMHzAsSaved(v, 1.0, maxMHz);
  else if (IsNamed(prop, "Divider"))
    c.divider = CDev_Parent::GetComboIndex(prop);
  return true;
}

void ShowDividedClockGroup(CPropertyGrid* grid, const DividedClock& c) {
  CGridProperty* g = grid ? grid->FindProperty("System clock") : nullptr;
  if (!g) return;
  SetItemText(g, 0, Fmt("%.6lf", c.extHz / 1000000));
  SetItemText(g, 2, Fmt("%.6lf", DividedClockHz(c) / 1000000));
}

void EmitDividedClock(const DividedClock& c) {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const int divider = ClampIndex(c.divider, 4, 0);
  // The divider goes into SCCR from bit 5 up, so 1/4, index 2, is written as 0x40. For 1/1 no
  // register is written and the function gets only a remark.
  if (divider == 0) AddCodeLine("Nothing to do for the default clock", h, nullptr);
  else AddCodeLine("set clock divider", h, Fmt("SCCR = 0x%02X;", divider << 5));
  // This line reaches the generated source commented out, so it has no effect until the user
  // enables it.
  AddCodeLine("set CBYS", h, "//SCCR |= 0x10;");
}

// ---- External interrupts ---------------------------------------------------------------------

void ReadExtIntRecords(const CDataReader* in, ExtIntSettings* ext) {
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The writer joins the number to the key, as in "EXTINT2 1 0 3", so the channel is the first
    // value after the key. It is checked on its own before it indexes the array of four.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    ExtIntSettings& e = ext[n];
    ScanRecord(rest, "%d %d %d %d", {n, e.use, e.interrupt, e.detection});
    e.detection = ClampIndex(e.detection, 4, 0);
  });
}

void WriteExtIntRecords(CDataWriter* out, const ExtIntSettings* ext) {
  // All four records are written, used or not, so settings of an interrupt that is switched off
  // survive saving and loading.
  for (int n = 0; n < 4; ++n) out->Printf("EXTINT%d %d %d %d\n", n, ext[n].use, ext[n].interrupt, ext[n].detection);
}

void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, const ExtIntSettings* ext) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  if (!g) return;
  for (int n = 0; n < 4; ++n) {
    // An interrupt whose pin the package lacks gets no subgroup. Subgroup positions therefore need
    // not equal interrupt numbers, and StoreExtIntEdit takes the number from the group's name.
    if (dev.FindPinByName(Fmt("INT%d", n)) < 1) continue;
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("INT%d", n));
    dev.AddUseProperty(s, ext[n].use);
    dev.AddEnableProperty("Interrupt", s, ext[n].interrupt);
    dev.AddComboProperty(s, ClampIndex(ext[n].detection, 4, 0), kExtIntDetection, "Detection", "One of: level or edge");
  }
}

bool StoreExtIntEdit(ExtIntSettings* ext, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  // The digit is expected at position 3, after "INT", and must be below 4; a negative result means
  // the group is not one of these and the edit is left to other blocks.
  const int n = ChannelDigit(group, 3, 4);
  if (!StartsWithNoCase(group, "INT") || n < 0) return false;
  if (StoreUseOrInterrupt(prop, ext[n].use, ext[n].interrupt)) return true;
  if (IsNamed(prop, "Detection")) ext[n].detection = CDev_Parent::GetComboIndex(prop);
  return true;
}

void EmitEdgePolarityExtInts(CDev_Parent& dev, const ExtIntSettings* ext) {
  bool any = false;
  for (int n = 0; n < 4; ++n) any = any || ext[n].use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int enable = 0, edge = 0, polarity = 0, ie = 0;
  for (int n = 0; n < 4; ++n) {
    const ExtIntSettings& e = ext[n];
    if (!e.use) continue;
    const std::string name = Fmt("INT%d", n);
    // A missing pin selection only produces a warning; the register values are still built for
    // this interrupt.
    if (dev.FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("%s : Select pin function as %s", "Ext. interrupt", name.c_str()), false);
    enable |= 1 << n;
    // EIEDGE has two bits for each interrupt, EIPOLA and EIENAB one. INT1 with detection 3 sets
    // edge 0x0C, polarity 0x02 and enable 0x02; with detection 1 the edge bits stay 0 and polarity
    // is still 0x02.
    if (e.detection > 1) edge |= 3 << (2 * n);
    if (e.detection & 1) polarity |= 1 << n;
    // INTn has vector n + 1, and vectors below 6 are enabled in IE at the bit of the same number,
    // so INT1 sets 0x04.
    if (e.interrupt) ie |= 1 << (n + 1);
  }
  AddCodeLine("level / edge", h, Fmt("EIEDGE = 0x%02X;", edge & 0xFF));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", polarity));
  // The flags are cleared after the detection mode is set and before anything is enabled, so that
  // a flag raised earlier or by the mode change does not cause an interrupt at once.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine("INT. 3,2,1,0", h, Fmt("IE |= 0x%02X;", ie));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", enable));
  // Routines are emitted only for interrupts that are both used and enabled, since ie was built
  // from those alone.
  for (int n = 0; n < 4; ++n)
    if (ie & (1 << (n + 1))) dev.EmitInterruptRoutine(n + 1);
}

TimerContext PortSelectTimerContext(const ExtIntSettings* ext, bool irCaptureUsed) {
  TimerContext c;
  for (int n = 0; n < 4; ++n) {
    c.vectors[n] = kPsVectorTimer0 + n;
    // Timer n is paired with external interrupt n, and capture counts as ready only when that
    // interrupt is in use and also has its interrupt enabled.
    c.captureReady[n] = ext[n].use && ext[n].interrupt;
  }
  c.irCaptureUsed = irCaptureUsed;
  return c;
}

// ---- UART channels -------------------------------------------------------------------------

void ReadUartChannels(const CDataReader* in, UartSettings* uart) {
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    UartSettings& u = uart[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %d",
               {n, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity, u.dataBits, u.stopBits});
    // Limits apply after the whole record is scanned: parity to its three choices, data bits to 5
    // to 9 and stop bits to 1 or 2.
    MakeUartSafe(u);
  });
}

void WriteUartChannels(CDataWriter* out, const UartSettings* uart) {
  for (int n = 0; n < 2; ++n) {
    const UartSettings& u = uart[n];
    out->Printf("UART%d %d %d %d %d %lf %d %d %d\n", n, u.use, u.rxInterrupt, u.txInterrupt, u.sync,
                u.baud, u.parity, u.dataBits, u.stopBits);
  }
}

void BuildUartChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, const UartSettings* uart) {
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  if (!g) return;
  // A channel appears only when the package has its MiSo pin, so UART1 can be the first subgroup.
  // The refresh and the edit go by the digit in the name for that reason.
  for (int n = 0; n < 2; ++n)
    if (dev.FindPinByName(Fmt("MiSo%d", n)) > 0) common::AddUartItems(dev, AddCollapsedSubGroup(g, Fmt("UART%d", n)), uart[n]);
}

bool StoreUartChannelEdit(UartSettings* uart, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  if (!StartsWithNoCase(group, "UART")) return false;
  // The fifth character picks the channel: "UART0" goes to channel 0, any other name starting with
  // "UART" to channel 1.
  StoreUartItem(uart[group.size() > 4 && group[4] == '0' ? 0 : 1], prop);
  return true;
}

void ShowUartChannelGroup(CPropertyGrid* grid, const UartSettings* uart) {
  CGridProperty* g = grid ? grid->FindProperty("UART interface") : nullptr;
  if (!g) return;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) {
    CGridProperty* s = g->GetSubItem(i);
    // The channel comes from the subgroup's name, not from i, because a missing channel 0 would
    // otherwise put the wrong baud rate in the grid. Names without a valid digit are skipped.
    const int n = ChannelDigit(s->GetName(), 4, 2);
    if (n >= 0) SetItemText(s, 4, Fmt("%.6lf", uart[n].baud));
  }
}

void EmitUartChannels(CDev_Parent& dev, const UartSettings* uart) {
  if (!uart[0].use && !uart[1].use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // Enable bits of both channels are collected here and written after the channel loop, so each IE
  // register gets one line.
  int ie1 = 0, ie2 = 0;
  bool first = true;
  for (int x = 0; x < 2; ++x) {
    const UartSettings& u = uart[x];
    if (!u.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    // This goes into the generated source as a remark only; the baud rate is cut to whole bps
    // there.
    AddCodeLine(Fmt("UART%d : %s %dbps %c %d %d", x, u.sync ? "Sync." : "ASync.", static_cast<int>(u.baud),
                    common::UartParityLetter(u.parity), u.dataBits, u.stopBits),
                h, nullptr);
    for (const char* pin : {"MiSo", "MoSi"})
      if (dev.FindPinBySelectedFunction(Fmt("%s%d", pin, x)) < 1)
        AddWarning(Fmt("UART%d : Select pin function as %s%d", x, pin, x), false);
    common::EmitUctrlRegisterLines(h, u, Fmt("UART%d", x), Fmt("%d", x).c_str());
    const int rx = kPsVectorUart0Rx + 2 * x, tx = rx + 1;
    for (int v : {rx, tx}) {
      if (!(v == rx ? u.rxInterrupt : u.txInterrupt)) continue;
      // By the table above the four vectors are 9 to 12. With six vectors to a register, 9, 10 and
      // 11 fall on bits 3 to 5 of IE1 and 12 on bit 0 of IE2, so all four enabled give IE1 |= 0x38
      // and IE2 |= 0x01.
      const IrqEnable e = IeOfVector(v);
      (EqualsNoCase(e.reg, "IE1") ? ie1 : ie2) |= e.bit;
      dev.EmitInterruptRoutine(v);
    }
  }
  if (ie1 || ie2) {
    AddCodeLine(nullptr, h, nullptr);
    if (ie1) AddCodeLine("UART0(Rx,Tx)~1(Rx) interrupt", h, Fmt("IE1 |= 0x%02X;", ie1));
    if (ie2) AddCodeLine("UART1(Tx) interrupt", h, Fmt("IE2 |= 0x%02X;", ie2));
  }
  const FuncHeader write("void UART_write(unsigned char ch, unsigned char dat)");
  const FuncHeader read("unsigned char UART_read(unsigned char ch)");
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  // Only channels in use get a branch in the two access functions, each selected by the ch
  // argument.
  for (int x = 0; x < 2; ++x) {
    if (!uart[x].use) continue;
    const std::string open = Fmt("if (ch == (unsigned char)%d) {", x);
    const std::string channel = Fmt("UART%d", x);
    // Each channel closes its own block: equal "}" lines are all kept.
    AddCodeLine(channel, write, open);
    // The wait has to come before the data access: UDATA is written once bit 0x80 of USTAT is set,
    // and in UART_read it is read once bit 0x20 is set.
    AddCodeLine("wait", write, Fmt("\twhile(!(USTAT%d & 0x80));", x));
    AddCodeLine("write", write, Fmt("\tUDATA%d = dat;", x));
    AddCodeLine(nullptr, write, "}");
    AddCodeLine(channel, read, open);
    AddCodeLine("wait", read, Fmt("\twhile(!(USTAT%d & 0x20));", x));
    AddCodeLine("read", read, Fmt("\tdat = UDATA%d;", x));
    AddCodeLine(nullptr, read, "}");
  }
  AddCodeLine(nullptr, read, "return\tdat;");
}

// ---- The shared composition ----------------------------------------------------------------------

void PortSelectBlocks::Read(const CDataReader* in, const PortSelectPart& p) {
  ReadBitRecord(in, bit, p.bit);
  ReadBodRecord(in, bod);
  ReadExtIntRecords(in, extInt);
  // On a part without I2C the record is neither read nor written and i2c keeps its defaults.
  if (p.i2c) common::ReadI2cRecord(i2c, in);
  ReadIrCaptureRecord(in, irc, p.irc);
  ReadKeyRecord(in, key);
  ReadRemRecord(in, rem);
  ReadTimerRecords(in, timer);
  ReadUartChannels(in, uart);
  ReadWdtRecord(in, wdt);
  ReadWtRecord(in, wt);
  ReadPinChangeRecord(in, pinChangeMask);
  ReadBpcRecords(in, bpc, kBpcPorts);
}

void PortSelectBlocks::Write(CDataWriter* out, const PortSelectPart& p) const {
  WriteBitRecord(out, bit, p.bit);
  WriteBodRecord(out, bod);
  WriteExtIntRecords(out, extInt);
  if (p.i2c) common::WriteI2cRecord(i2c, out);
  WriteIrCaptureRecord(out, irc, p.irc);
  WriteKeyRecord(out, key);
  WriteRemRecord(out, rem);
  WriteTimerRecords(out, timer);
  WriteUartChannels(out, uart);
  WriteWdtRecord(out, wdt);
  WriteWtRecord(out, wt);
  WritePinChangeRecord(out, pinChangeMask);
  WriteBpcRecords(out, bpc, kBpcPorts);
}

void PortSelectBlocks::AddPinItems(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const PortSelectPart&) const {
  AddPortPinItems(dev, pinGroup, pin, bpc, kBpcPorts, pinChangeMask);
}

// Not const, because building the IR capture and watch-dog groups also corrects out-of-range
// counts in the settings.
void PortSelectBlocks::Build(CDev_Parent& dev, CPropertyGrid* grid, const PortSelectPart& p) {
  BuildBitGroup(dev, grid, bit, p.bit);
  BuildBodGroup(dev, grid, bod);
  BuildExtIntGroup(dev, grid, extInt);
  if (p.i2c) common::BuildI2cGroup(dev, grid, i2c);
  BuildIrCaptureGroup(dev, grid, irc, p.irc);
  BuildKeyScanGroup(dev, grid, key);
  BuildRemoconGroup(dev, grid, rem);
  BuildTimerGroup(dev, grid, timer);
  BuildUartChannelGroup(dev, grid, uart);
  BuildWdtGroup(dev, grid, wdt);
  BuildWtGroup(dev, grid, wt);
}

bool PortSelectBlocks::StoreEdit(const CDev_Parent& dev, const CGridProperty* prop, const PortSelectPart&) {
  const std::string& group = prop->GetParent()->GetName();
  // Pin groups have names starting with "#" and carry the BPC and pin-change items, so they are
  // handled before the named blocks. The caller must pass a property that has a parent.
  if (!group.empty() && group[0] == '#') {
    StorePortPinItem(dev, prop, bpc, kBpcPorts, pinChangeMask);
    return true;
  }
  // The first block that recognises the group stores the edit and ends the chain. I2C needs no
  // check of the part here, as Build adds no I2C group when p.i2c is false.
  return StoreBitEdit(bit, prop) || StoreBodEdit(bod, prop) || StoreExtIntEdit(extInt, prop) ||
         StoreI2cInterfaceEdit(i2c, prop) || StoreIrCaptureEdit(irc, prop) || StoreKeyScanEdit(key, prop) ||
         StoreRemoconEdit(rem, prop) || StoreTimerEdit(timer, prop) || StoreUartChannelEdit(uart, prop) ||
         StoreWdtEdit(wdt, prop) || StoreWtEdit(wt, prop);
}

// Has to run before Show and the emitters whenever fx or an edited setting changes, since they use
// the values fitted here.
void PortSelectBlocks::Compute(double fx, const PortSelectPart& p) {
  FitBitInto(fx, bit);
  if (p.i2c) FitSclInto(fx, i2c);
  FitCarrierInto(fx, rem);
  FitTimers(fx, timer);
  for (UartSettings& u : uart) common::fadpcm_part::FitBaud(u, 0, fx);
  FitWatchPeriods(fx, wt);
}

void PortSelectBlocks::Show(const CDev_Parent& dev, CPropertyGrid* grid, const PortSelectPart& p) const {
  ShowBitGroup(grid, bit, p.bit);
  ShowRemoconGroup(grid, rem);
  // The grid is used directly here, so it must not be null on a part with I2C. BOD and the
  // external interrupts have no refresh, as Compute changes nothing in them.
  if (p.i2c) common::ShowI2cGroup(grid->FindProperty("I2C interface"), i2c, false);
  ShowIrCaptureGroup(grid, irc, p.irc);
  ShowKeyScanGroup(dev, grid);
  ShowTimerGroup(grid, timer);
  ShowUartChannelGroup(grid, uart);
  ShowWdtGroup(grid, wdt);
  ShowWtGroup(grid, wt, irc.use);
}

void PortSelectBlocks::EmitPortInit(CDev_Parent& dev, const PortSelectPart& p) const {
  const FuncHeader h = EmitBpcPortRegisters(dev, p.ports, 1, bpc, kBpcPorts);
  AddCodeLine(nullptr, h, nullptr);
  // PSR0 is worked out from the current pin selection at the moment of emission and is not stored
  // in the record; conflicts between two pins are reported here.
  AddCodeLine("port selection", h, Fmt("PSR0 = 0x%02X;", PortSelection(dev, p.psrPairs)));
  EmitPort0PinChange(dev, pinChangeMask, kPsVectorPci);
}

void PortSelectBlocks::EmitPeripherals(CDev_Parent& dev, const PortSelectPart& p) const {
  EmitBitOnBccr(dev, bit, p.bit);
  EmitBod(dev, bod, kPsVectorBod);
  EmitEdgePolarityExtInts(dev, extInt);
  if (p.i2c) common::EmitI2cInit(dev, i2c, IeOfVector(kPsVectorI2c), nullptr);
  EmitIrCapture(dev, irc, p.irc);
  EmitKeyScan(dev, key, kPsVectorKeyScan);
  EmitRemocon(dev, rem, kPsVectorRemocon, "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
  // The timers need to know which external interrupts can serve capture and whether IR capture is
  // in use; the watch timer below is given irc.use as well.
  EmitTimers(dev, timer, PortSelectTimerContext(extInt, irc.use));
  EmitUartChannels(dev, uart);
  common::EmitWdtInit(dev, wdt.use, wdt.reset, false, wdt.count, IeOfVector(kPsVectorWdt));
  EmitWtOrIrCapture(dev, wt, irc.use, kPsVectorWt);
}

}  // namespace cumbar
