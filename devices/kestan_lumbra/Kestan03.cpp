/*
 * Adds a UART and a siren to the KestanDevice behaviour through the base's hooks for records, grid
 * groups, edits, refresh and code output. Records and edits fill uart and siren, the refresh fits
 * the baud settings in uart, and code output reads the result, so the fit has to come first. Hooks
 * that receive a Place act at the places they test for, which fixes where records, groups and
 * functions land among the base's.
 */
#include "devices/kestan_lumbra/Kestan03.h"

#include "devices/families/FadpcmPartSerial.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/blocks/serial/UsiSerialLines.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The siren's fixed register lines.
struct SirenLine {
  const char* statement;
  const char* comment;
};
// Table order is output order, as EmitSirenInit walks it from top to bottom. The last entry begins
// with a comment mark, so it stands in the generated source as a comment and does not write
// SIRENCR.
const SirenLine kSirenLines[] = {
    {"MAXDRH = 0xFF;", "Max. Data High"},   {"MAXDRL = 0xFF;", "Max. Data Low"},
    {"MINDRH = 0x00;", "Min. Data High"},   {"MINDRL = 0x00;", "Min. Data Low"},
    {"DWMAT = 0x00;", "down match times"},  {"DWBNDL = 0x00;", "down bundle times"},
    {"DWDECD = 0x00;", "down decrement data"}, {"DWINCM = 0x00;", "down increment match times"},
    {"UPMAT = 0x00;", "up match times"},    {"UPBNDL = 0x00;", "up bundle times"},
    {"UPINCD = 0x00;", "up increment data"}, {"UPDECM = 0x00;", "up decrement match times"},
    {"//SIRENCR |= 0x01;", "Control"},
};

// Names and masks pair by position. In P0FSRH, AN6 is 0x20, TxD and MoSi are 0x10, and ICS0 takes
// both bits, 0x30. A bracketed name is the same signal on another pin, as RxD in P0FSRH and (RxD)
// in P1FSRL; EmitUartInit looks both up by these texts.
const common::PortFunctionSelect kPinSelect[] = {
    {"P0FSRH = 0x%02X;", "P0 selection High",
     {"ICS1", "AN7", "RxD", "MiSo", "ICS0", "AN6", "TxD", "MoSi", "AN5", "OP0P", "AN4", "OP0N"},
     {0xC0, 0x80, 0x40, 0x40, 0x30, 0x20, 0x10, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P0FSRL = 0x%02X;", "P0 selection Low",
     {"(T1o)", "(PWM1o)", "AN3", "OP0out", "(T0o)", "(PWM0o)", "AN2", "OP1P", "AN1", "OP1N", "AN0", "OP1out"},
     {0xC0, 0xC0, 0x80, 0x40, 0x30, 0x30, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P1FSRH = 0x%02X;", "P1 selection High", {"AN8", "AVRef", "TXi", "T1o", "PWM1o"},
     {0x08, 0x04, 0x02, 0x01, 0x01}},
    {"P1FSRL = 0x%02X;", "P1 selection Low",
     {"(RxD)", "(MiSo)", "(TxD)", "(MoSi)", "T0o", "PWM0o", "(T1o_)", "(PWM1o_)", "SCK"},
     {0x40, 0x40, 0x10, 0x10, 0x04, 0x04, 0x02, 0x02, 0x01}},
};

// The siren and the UART.
const common::VectorSlot kOwnVectors[] = {{14, "INT_Siren()", "Siren interrupt"},
                                          {16, "INT_USART_Rx()", "USART Rx interrupt"},
                                          {17, "INT_USART_Tx()", "USART Tx interrupt"}};

}  // namespace

CDev_Kestan03::CDev_Kestan03() : KestanDevice(true) {
  // The virtual calls made here reach this class's overrides, since the base is already built, so
  // uart and siren are reset too.
  InitDefaults();
  InitVectorTable();
}

CDev_Kestan03::~CDev_Kestan03() = default;

void CDev_Kestan03::InitDefaults() {
  KestanDevice::InitDefaults();
  uart = common::UartChannel{};
  siren = settingStruct{};
}

void CDev_Kestan03::InitVectorTable() { AddVectors(kOwnVectors); }

std::span<const common::PortFunctionSelect> CDev_Kestan03::PinSelectLines() const { return kPinSelect; }

// ---- Records: the line interface, the UART and the siren --------------------------------

void CDev_Kestan03::ReadOwn(const CDataReader* in) {
  in->ForEach("UART", [&](std::string_view rest, std::string_view) { kestan::ReadUartRecord(uart, rest); });
  ReadSettingRecord(siren, in, "Siren");
}

// The place decides where a record stands in the file: the UART's after the timers, the siren's at
// the end. ReadOwn finds both by name, not by position.
void CDev_Kestan03::WriteOwn(CDataWriter* out, Place place) {
  if (place == Place::AfterTimers) kestan::WriteUartRecord(uart, out);
  if (place == Place::Last) WriteSettingRecord(siren, out, "Siren");
}

// ---- Property groups --------------------------------------------------------------------

void CDev_Kestan03::BuildOwn(CPropertyGrid* grid, Place place) {
  if (place == Place::AfterTimers) {
    common::BuildUartInterfaceGroup(*this, grid, uart);
    return;
  }
  if (place != Place::AfterLineIf) return;
  CGridProperty* s = AddCollapsedGroup(grid, "Siren");
  AddUseProperty(s, siren.flags[0]);
  AddEnableProperty("Interrupt", s, siren.flags[1]);
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Kestan03::StoreOwn(const CGridProperty* prop) {
  // The parent group is checked first, because item names such as "Use or not" and "Interrupt"
  // occur in more than one group.
  const std::string& group = prop->GetParent()->GetName();
  const int index = GetComboIndex(prop);
  const bool second = index == 1;
  if (EqualsNoCase(group, "Siren")) {
    if (IsNamed(prop, "Use or not")) siren.flags[0] = second;
    else if (IsNamed(prop, "Interrupt")) siren.flags[1] = second;
  }
  if (StartsWithNoCase(group, "UART")) kestan::StoreUartItem(uart, prop);
}

void CDev_Kestan03::ComputeOwn(double fx) { BestFitBaud(fx); }

void CDev_Kestan03::ShowOwn(CGridProperty* g) {
  if (g->GetName() == "UART interface") {
    // Items are addressed by position, so the indexes 4 and 3 must follow the order in which the
    // UART group is built.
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
  if (place != Place::AfterLineIf) return;
  EmitSirenInit();
}

void CDev_Kestan03::EmitSirenInit() {
  if (!siren.flags[0]) return;
  const FuncHeader h("void Siren_init()");
  OpenInitFunction(h, "initialize Siren");
  AddCodeLine("TODO : do your self!", h, nullptr);
  for (const SirenLine& l : kSirenLines) AddCodeLine(l.comment, h, l.statement);
  // Vector 14 is the siren's entry in kOwnVectors; a changed number has to reach both.
  if (siren.flags[1]) EmitIrqEnable(*this, h, {"IE2", 0x04, 14}, "Enable Siren interrupt");
}

void CDev_Kestan03::EmitUartInit() {
  if (!uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // The cast cuts the fraction: a rate of 9615.38 is noted as 9615 bps.
  AddCodeLine(Fmt("%s %dbps %c %d %d", uart.sync ? "Sync." : "ASync.", static_cast<int>(uart.baud),
                  common::UartParityLetter(uart.parity), uart.dataBits, uart.stopBits),
              h, nullptr);
  // Each signal has two pins; exactly one of them must carry it.
  auto selected = [&](const char* name) { return FindPinBySelectedFunction(name) != -1 ? 1 : 0; };
  // The sum is 0 when neither pin carries the signal and 2 when both do; either way a warning is
  // added and the function is still written.
  if (selected("RxD") + selected("(RxD)") != 1) AddWarning("UART : Use RxD or (RxD)", false);
  if (selected("TxD") + selected("(TxD)") != 1) AddWarning("UART : Use TxD or (TxD)", false);
  const common::UartFrameValues v{.parity = uart.parity, .dataBits = uart.dataBits, .stopBits = uart.stopBits,
                                  .rxInterrupt = uart.rxInterrupt, .txInterrupt = uart.txInterrupt,
                                  .doubleSpeed = uart.doubleSpeed, .baudCount = uart.baudValue,
                                  .frameComment = "bit count, parity"};
  common::EmitUartControlLines(h, "USTCR", "activate UART", "USTBD", v);
  // Collects the enable bits so that one statement covers both directions: Rx alone gives IE2 |=
  // 0x10, Rx and Tx give IE2 |= 0x30. The numbers 16 and 17 are the vectors listed in kOwnVectors.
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
