#include "devices/kestan_lumbra/Kestan03.h"

#include "devices/common/FadpcmPartSerial.h"
#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/UartReadWrite.h"
#include "devices/common/UsiSerialLines.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kLifInterrupt[] = {"Not use", "Rx only", "Tx only", "Rx & Tx", ""};
const char* const kLifFreq[] = {"fx/1", "fx/2", "fx/4", "fx/8", ""};
const char* const kLifRxType[] = {"0:Counter clear/restart @valid edge", "1:Counter free running",
                                  "2:Receive bit by H/W", ""};
const char* const kLifRxMode[] = {"0:1bit every edge", "1:2bit every edge", "2:every rising edge",
                                  "3:every falling edge", ""};
const char* const kLifTxMode[] = {"0:1bit time length", "1:2bit time length", "2:1bit level",
                                  "3:1bit time & check sync.", "4:1bit level & every sync.", ""};

// The ten timing registers of the line interface: record and group order.
struct LifTime {
  int CDev_Kestan03::*field;
  const char* item;
  const char* help;
  const char* reg;
  const char* comment;
};
const LifTime kLifTimes[] = {
    {&CDev_Kestan03::lifDelayTime, "Delay time (16bit)", "Specifies Delay time 16bit value", "TDLYR", "Delay time data"},
    {&CDev_Kestan03::lifTxTimeA, "Tx time A (16bit)", "Specifies Tx time A 16bit value", "TTXAR", "Transmit time A"},
    {&CDev_Kestan03::lifTxTimeB, "Tx time B (16bit)", "Specifies Tx time B 16bit value", "TTXBR", "Transmit time B"},
    {&CDev_Kestan03::lifTxTimeC, "Tx time C (16bit)", "Specifies Tx time C 16bit value", "TTXCR", "Transmit time C"},
    {&CDev_Kestan03::lifTxTimeD, "Tx time D (16bit)", "Specifies Tx time D 16bit value", "TTXDR", "Transmit time D"},
    {&CDev_Kestan03::lifRxTime, "Rx time (16bit)", "Specifies Transmit time Rx 16bit value", "TTXRR",
     "Transmit time Rx"},
    {&CDev_Kestan03::lifRcvTimeA, "RCV time A (16bit)", "Specifies Receive time A 16bit value", "TRXAR",
     "Receive time A"},
    {&CDev_Kestan03::lifMinTime, "MIN. time (16bit)", "Specifies Minimum time 16bit value", "TMINR", "MIN. time"},
    {&CDev_Kestan03::lifMaxTime, "MAX. time (16bit)", "Specifies Maximum time 16bit value", "TMAXR", "MAX. time"},
    {&CDev_Kestan03::lifEndTime, "End time (16bit)", "Specifies End time 16bit value", "TENDR", "End time"},
};
constexpr int kLifTimeCount = static_cast<int>(sizeof kLifTimes / sizeof kLifTimes[0]);
// Position of the first time item in "Line I/F".
constexpr int kFirstLifTimeItem = 6;

// The siren's fixed register lines.
struct SirenLine {
  const char* statement;
  const char* comment;
};
const SirenLine kSirenLines[] = {
    {"MAXDRH = 0xFF;", "Max. Data High"},   {"MAXDRL = 0xFF;", "Max. Data Low"},
    {"MINDRH = 0x00;", "Min. Data High"},   {"MINDRL = 0x00;", "Min. Data Low"},
    {"DWMAT = 0x00;", "down match times"},  {"DWBNDL = 0x00;", "down bundle times"},
    {"DWDECD = 0x00;", "down decrement data"}, {"DWINCM = 0x00;", "down increment match times"},
    {"UPMAT = 0x00;", "up match times"},    {"UPBNDL = 0x00;", "up bundle times"},
    {"UPINCD = 0x00;", "up increment data"}, {"UPDECM = 0x00;", "up decrement match times"},
    {"//SIRENCR |= 0x01;", "Control"},
};

const char* const kP0hNames[] = {"ICS1", "AN7", "RxD", "MiSo", "ICS0", "AN6", "TxD", "MoSi", "AN5", "OP0P", "AN4", "OP0N"};
const int kP0hValues[] = {0xC0, 0x80, 0x40, 0x40, 0x30, 0x20, 0x10, 0x10, 0x08, 0x04, 0x02, 0x01};
const char* const kP0lNames[] = {"(T1o)", "(PWM1o)", "AN3", "OP0out", "(T0o)", "(PWM0o)",
                                 "AN2",   "OP1P",    "AN1", "OP1N",   "AN0",   "OP1out"};
const int kP0lValues[] = {0xC0, 0xC0, 0x80, 0x40, 0x30, 0x30, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const char* const kP1hNames[] = {"AN8", "AVRef", "TXi", "T1o", "PWM1o"};
const int kP1hValues[] = {0x08, 0x04, 0x02, 0x01, 0x01};
const char* const kP1lNames[] = {"(RxD)", "(MiSo)", "(TxD)", "(MoSi)", "T0o", "PWM0o", "(T1o_)", "(PWM1o_)", "SCK"};
const int kP1lValues[] = {0x40, 0x40, 0x10, 0x10, 0x04, 0x04, 0x02, 0x02, 0x01};
const kestan::PinSelectLine kPinSelect[] = {
    {"P0 selection High", "P0FSRH", kP0hNames, kP0hValues},
    {"P0 selection Low", "P0FSRL", kP0lNames, kP0lValues},
    {"P1 selection High", "P1FSRH", kP1hNames, kP1hValues},
    {"P1 selection Low", "P1FSRL", kP1lNames, kP1lValues},
};

// Vectors 14..17: the siren and the UART.
const kestan::VectorEntry kOwnVectors[] = {{"INT_Siren()", "Siren interrupt"},
                                           {"", ""},
                                           {"INT_USART_Rx()", "USART Rx interrupt"},
                                           {"INT_USART_Tx()", "USART Tx interrupt"}};

}  // namespace

CDev_Kestan03::CDev_Kestan03() {
  InitDefaults();
  InitVectorTable();
}

CDev_Kestan03::~CDev_Kestan03() = default;

void CDev_Kestan03::InitDefaults() {
  KestanDevice::InitDefaults();
  lifUse = false;
  lifInterrupt = lifFreq = lifRxMode = lifRxType = lifTxMode = 0;
  for (const LifTime& t : kLifTimes) this->*t.field = 0;
  uart = common::UartChannel{};
  siren = settingStruct{};
}

void CDev_Kestan03::InitVectorTable() { AddVectors(kOwnVectors); }

std::span<const kestan::PinSelectLine> CDev_Kestan03::PinSelectLines() const { return kPinSelect; }

// ---- Records: the line interface, the UART and the siren --------------------------------

void CDev_Kestan03::ReadOwn(const CDataReader* in) {
  in->ForEach("LIF", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
               {lifUse, lifInterrupt, lifFreq, lifRxMode, lifRxType, lifTxMode, lifDelayTime, lifTxTimeA, lifTxTimeB,
                lifTxTimeC, lifTxTimeD, lifRxTime, lifRcvTimeA, lifMinTime, lifMaxTime, lifEndTime});
    // The choices go unmasked into LICR0/LICR1's bit fields, the times into 16-bit register pairs.
    lifInterrupt = ClampIndex(lifInterrupt, 4, 0);
    lifFreq = ClampIndex(lifFreq, 4, 0);
    lifRxMode = ClampIndex(lifRxMode, 4, 0);
    lifRxType = ClampIndex(lifRxType, 3, 0);
    lifTxMode = ClampIndex(lifTxMode, 5, 0);
    for (const LifTime& t : kLifTimes) this->*t.field &= 0xFFFF;
  });
  in->ForEach("UART", [&](std::string_view rest, std::string_view) { kestan::ReadUartRecord(uart, rest); });
  ReadSettingRecord(siren, in, "Siren");
}

void CDev_Kestan03::WriteOwn(CDataWriter* out, Place place) {
  if (place == Place::AfterExtInts)
    out->Printf("LIF %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", lifUse, lifInterrupt, lifFreq, lifRxMode,
                lifRxType, lifTxMode, lifDelayTime, lifTxTimeA, lifTxTimeB, lifTxTimeC, lifTxTimeD, lifRxTime,
                lifRcvTimeA, lifMinTime, lifMaxTime, lifEndTime);
  else if (place == Place::AfterTimers)
    kestan::WriteUartRecord(uart, out);
  else
    WriteSettingRecord(siren, out, "Siren");
}

// ---- Property groups --------------------------------------------------------------------

void CDev_Kestan03::BuildOwn(CPropertyGrid* grid, Place place) {
  if (place == Place::AfterTimers) {
    common::BuildUartInterfaceGroup(*this, grid, uart);
    return;
  }
  if (place != Place::AfterExtInts) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Line I/F");
  AddUseProperty(g, lifUse);
  AddComboProperty(g, lifInterrupt & 3, kLifInterrupt, "Interrupt", "Select interrupt source");
  AddComboProperty(g, lifFreq & 3, kLifFreq, "Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
  AddComboProperty(g, lifRxType & 3, kLifRxType, "Rx type", "Select Rx type");
  AddComboProperty(g, lifRxMode & 3, kLifRxMode, "Rx mode", "Select Rx capturing mode");
  AddComboProperty(g, lifTxMode & 7, kLifTxMode, "Tx mode", "Select Tx mode");
  for (const LifTime& t : kLifTimes) AddTextProperty(g, t.item, "0x000", t.help);
  CGridProperty* s = AddCollapsedGroup(grid, "Siren");
  AddUseProperty(s, siren.flags[0]);
  AddEnableProperty("Interrupt", s, siren.flags[1]);
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Kestan03::StoreOwn(const CGridProperty* prop) {
  const std::string& group = prop->GetParent()->GetName();
  const int index = GetComboIndex(prop);
  const bool second = index == 1;
  if (StartsWithNoCase(group, "Lin")) {
    int v = 0;
    if (IsNamed(prop, "Use or not")) lifUse = second;
    else if (IsNamed(prop, "Interrupt")) lifInterrupt = index;
    else if (IsNamed(prop, "Freq.")) lifFreq = index;
    else if (IsNamed(prop, "Rx type")) lifRxType = index;
    else if (IsNamed(prop, "Rx mode")) lifRxMode = index;
    else if (IsNamed(prop, "Tx mode")) lifTxMode = index;
    for (const LifTime& t : kLifTimes)
      if (IsNamed(prop, t.item) && ReadHexItem(prop, v)) this->*t.field = v & 0xFFFF;
  }
  if (EqualsNoCase(group, "Siren")) {
    if (IsNamed(prop, "Use or not")) siren.flags[0] = second;
    else if (IsNamed(prop, "Interrupt")) siren.flags[1] = second;
  }
  if (StartsWithNoCase(group, "UART")) kestan::StoreUartItem(uart, prop);
}

void CDev_Kestan03::ComputeOwn(double fx) { BestFitBaud(fx); }

void CDev_Kestan03::ShowOwn(CGridProperty* g) {
  if (g->GetName() == "Line I/F") {
    for (int i = 0; i < kLifTimeCount; ++i)
      SetItemText(g, kFirstLifTimeItem + i, Fmt("0x%03X", this->*kLifTimes[i].field));
  }
  if (g->GetName() == "UART interface") {
    SetItemText(g, 4, Fmt("%.6lf", uart.baud));
    // Synchronous operation comes only from a stored file.
    ShowItem(g, 3, false);
  }
}

// The synchronous divider has no double speed; the search clears it, else an earlier
// asynchronous choice would go into USTCR2 until the project is reopened.
void CDev_Kestan03::BestFitBaud(double fx) { common::fadpcm_part::FitBaud(uart, 0, fx); }

// ---- Code generation --------------------------------------------------------------------

void CDev_Kestan03::EmitOwn(Place place) {
  if (place == Place::AfterTimers) {
    EmitUartInit();
    return;
  }
  if (place != Place::AfterExtInts) return;
  if (lifUse) {
    const FuncHeader h("void LineIF_init()");
    OpenInitFunction(h, "initialize Line interface");
    RequirePinFunction("RXI", "Line I/F");
    RequirePinFunction("TXI", "Line I/F");
    const int control = (((lifFreq & 3) | 4) * 32) | ((lifRxType & 3) * 4) | (lifRxMode & 3);
    AddCodeLine("setting", h, Fmt("LICR0 = 0x%02X;", control & 0xFF));
    AddCodeLine("TX mode setting", h, Fmt("LICR1 = 0x%02X;", lifTxMode & 0xFF));
    for (const LifTime& t : kLifTimes) kestan::EmitLineIfTime(this->*t.field, 0xFF, t.comment, t.reg);
    kestan::EmitLineIfInterrupts(*this, lifInterrupt);
  }
  EmitSirenInit();
}

void CDev_Kestan03::EmitSirenInit() {
  if (!siren.flags[0]) return;
  const FuncHeader h("void Siren_init()");
  OpenInitFunction(h, "initialize Siren");
  AddCodeLine("TODO : do your self!", h, nullptr);
  for (const SirenLine& l : kSirenLines) AddCodeLine(l.comment, h, l.statement);
  if (siren.flags[1]) EmitIrqEnable(*this, h, {"IE2", 0x04, 14}, "Enable Siren interrupt");
}

void CDev_Kestan03::EmitUartInit() {
  if (!uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(Fmt("%s %dbps %c %d %d", uart.sync ? "Sync." : "ASync.", static_cast<int>(uart.baud),
                  common::UartParityLetter(uart.parity), uart.dataBits, uart.stopBits),
              h, nullptr);
  // Each signal has two pins; exactly one of them must carry it.
  auto selected = [&](const char* name) { return FindPinBySelectedFunction(name) != -1 ? 1 : 0; };
  if (selected("RxD") + selected("(RxD)") != 1) AddWarning("UART : Use RxD or (RxD)", false);
  if (selected("TxD") + selected("(TxD)") != 1) AddWarning("UART : Use TxD or (TxD)", false);
  const common::UartFrameValues v{.parity = uart.parity, .dataBits = uart.dataBits, .stopBits = uart.stopBits,
                                  .rxInterrupt = uart.rxInterrupt, .txInterrupt = uart.txInterrupt,
                                  .doubleSpeed = uart.doubleSpeed, .baudCount = uart.baudValue,
                                  .frameComment = "bit count, parity"};
  common::EmitUartControlLines(h, "USTCR", "activate UART", "USTBD", v);
  int ie = 0;
  if (uart.rxInterrupt) {
    EmitInterruptRoutine(16);
    ie |= 0x10;
  }
  if (uart.txInterrupt) {
    EmitInterruptRoutine(17);
    ie |= 0x20;
  }
  if (ie) AddCodeLine("enable UART interrupt", h, Fmt("IE2 |= 0x%02X;", ie));

  common::EmitUartWriteFirst(-1, "USTDR", "USTST");
}
