/*
 * Describes one part as a constant table handed to JoinedTimerPartDevice, and adds hooks for the
 * three blocks the part owns itself: buzzer, I2C and watch-dog. The Slot argument tells a hook
 * which of these blocks is due, and reading, writing, building and emitting split the slots the
 * same way. Edits and refreshes are routed by the name of the property group instead. The clock
 * searches run from ComputeOwn with the system clock, and EmitOwn turns the resulting settings
 * into generated code along with the external interrupts and the UARTs.
 */
#include "devices/folvin2/Grenal01.h"

#include "devices/blocks/uart/UctrlUartChannels.h"
#include "devices/blocks/clock/RcClockBlock.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

const double kRcHz[] = {2000000.0, 4000000.0, 8000000.0, 16000000.0};
const char* const kAcompEvent[] = {"ACOUT falling edge", "ACOUT rising edge", "ACOUT both edge"};
const char* const kSampling[] = {"fx/4", "fx/8", "fx/16", "fx/32"};

// One row per UART: receive and transmit enable masks in IE1, then the receive and transmit
// vectors. Mask bit n belongs to vector 6 + n, so 0x10 (bit 4) goes with vector 10.
const common::UctrlChannelIrqs kUartIrqs[] = {{0x01, 0x02, 6, 7}, {0x10, 0x20, 10, 11}};
const common::UctrlChannelsPart kUarts = {"IE1", "enable UART interrupt", kUartIrqs, false};

// Each interrupt is given as register, mask and vector, and the three must agree with the order in
// InitVectorTable. Bit n of IE1 is vector 6 + n, of IE2 12 + n and of IE3 18 + n; the basic
// interval timer's 0x10 in IE3 is bit 4, hence vector 22.
const common::JoinedTimerPartDesc kDesc = {
    .clock = {common::kRcFrequencies, "One of: 2MHz, 4MHz, 8MHz, 16MHz", 16.0, false, false, kRcHz, 16000000.0},
    .comparator = {kAcompEvent, {"IE3", 0x02, 19}},
    .adc = {.samplings = kSampling,
            .samplingHelp = "One of: fx/4, fx/8, fx/16, fx/32",
            .withMuxOut = true,
            .irq = {"IE3", 0x01, 18}},
    // Registers, pins (SS, MISO, MOSI, clock), interrupt enable, slave speed hidden.
    .spi = {"SPICR", "SPISR", "SS0", "MiSo0", "MoSi0", "SCK0", {"IE1", 0x04, 8}, true},
    .timers = {.interruptEnable = "IE2",
               .timer0Vector = 12,
               .timer1SplitRegisters = true,
               .bitCountHelp = "One of:8bit or 16bit",
               .capTypedPeriod = false,
               .raisePeriodToFloor = false,
               .timer4ClearsInput = true,
               .reshowUpperUse = false},
    .bit = {"IE3", 0x10, 22},
    .wt = {"IE3", 0x04, 20},
    .pci = {"IE3", 0x20, 23},
    .bitWithSource = true,
    .clockInitComment = false,
    .reshowPinChange = false};

}  // namespace

// Both calls are made here and not left to the base constructor, because a virtual call made while
// the base is being constructed would not reach this class's overrides.
CDev_Grenal01::CDev_Grenal01() : JoinedTimerPartDevice(kDesc) {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings and records -----------------------------------------------------------------

void CDev_Grenal01::InitOwnDefaults() {
  // Whole blocks are replaced by fresh ones, so a field added to a block takes its own default
  // without a further line here.
  buzzer = common::BuzzerPairBlock{};
  i2c = common::I2cSettings{};
  wdt = common::WindowWdt{};
}

// The slots must map to the same blocks as in WriteOwn, or a saved project would be read back into
// the wrong one. Any slot other than the two named goes to the watch-dog, so a new Slot value
// needs its own branch.
void CDev_Grenal01::ReadOwn(const CDataReader* in, Slot slot) {
  if (slot == Slot::AfterBit) buzzer.Read(in);
  else if (slot == Slot::AfterExtInts) common::ReadI2cRecord(i2c, in);
  else wdt.Read(in);
}

void CDev_Grenal01::WriteOwn(CDataWriter* out, Slot slot) {
  if (slot == Slot::AfterBit) buzzer.Write(out);
  else if (slot == Slot::AfterExtInts) common::WriteI2cRecord(i2c, out);
  else wdt.Write(out);
}

// ---- Property groups ----------------------------------------------------------------------

void CDev_Grenal01::BuildOwn(CPropertyGrid* grid, Slot slot) {
  if (slot == Slot::AfterBit) buzzer.Build(*this, grid);
  else if (slot == Slot::AfterExtInts) common::BuildI2cGroup(*this, grid, i2c);
  else wdt.Build(*this, grid);
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Grenal01::StoreOwn(CGridProperty* prop) {
  // The item must sit in a group, since the parent is used without a check.
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "Buzzer")) buzzer.Store(prop);
  if (EqualsNoCase(group, "I2C interface")) common::StoreI2cEdit(i2c, prop);
  if (StartsWithNoCase(group, "UART")) {
    // The character after "UART" picks the channel: '0' is channel 0, anything else, or a name
    // that ends there, is channel 1.
    common::UctrlUart& u = uart[group.size() > 4 && group[4] == '0' ? 0 : 1];
    if (IsNamed(prop, "Use or not")) u.use = GetComboIndex(prop) == 1;
    else u.StoreEdit(prop);
  }
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(prop);
}

void CDev_Grenal01::ComputeOwn() {
  const double fx = GetSystemClock();
  BestFitBuzzer(fx);
  BestFitScl(fx);
}

void CDev_Grenal01::ShowOwn(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "Buzzer")) {
    buzzer.Show(g);
  } else if (EqualsNoCase(name, "I2C interface")) {
    common::ShowI2cGroup(g, i2c);
  } else if (StartsWithNoCase(name, "UART")) {
    // The channels are subgroups one level down. Plain items, and subgroups whose name gives no
    // channel number, are passed over.
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 4, 2);
      if (sub->IsGroup() && n >= 0) uart[n].Show(sub);
    }
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Grenal01::BestFitBuzzer(double fx) { buzzer.BestFit(fx); }

void CDev_Grenal01::BestFitScl(double fx) { common::BestFitScl(i2c, fx); }

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Grenal01::InitVectorTable() {
  // The position in the list is the vector number used in kUartIrqs, kDesc and the emitters: SPI
  // is 8 and the comparator 19. An entry inserted in the middle would shift those behind it.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "Ext3", "Ext4", "Ext5", "USART0_Rx", "USART0_Tx",
                                   "SPI|SPI0 interrupt", "I2C", "USART1_Rx", "USART1_Tx", "Timer0", "Timer1", "Timer2",
                                   "Timer3", "Timer4", "EEPROM", "ADC", "Ext7_COMP|Ext.7/Comp interrupt", "WT", "WDT",
                                   "BIT", "PCI|Pin change interrupt"});
}

bool CDev_Grenal01::EmitInterruptRoutine(int vector) {
  // Vector 19 is both the comparator's in kDesc and the one EmitExINTInit asks for on INT7. The
  // hint lines are added only when the base reports success for this request.
  if (!JoinedTimerPartDevice::EmitInterruptRoutine(vector)) return false;
  if (vector != 19) return true;
  // External interrupt 7 and the comparator share this routine; the flags tell them apart.
  static const char* const kShared[] = {"\t//if (EIFLAG & 0x80) then Ext. #7 INT.",
                                        "\t//if (ACCSR & 0x10) then Comparator INT."};
  const std::string header = GetInterruptRoutineHeader(vector);
  for (const char* line : kShared) AddSectionFunctionLine(line, SECTION_INTERRUPTS, FuncHeader(header));
  return true;
}

void CDev_Grenal01::EmitOwn(Slot slot) {
  if (slot == Slot::AfterBit) {
    buzzer.Emit(*this);
  } else if (slot == Slot::AfterExtInts) {
    EmitExINTInit();
    common::EmitI2cInit(*this, i2c, {"IE1", 0x08, 9}, common::RequireI2cSdaSclPair);
  } else {
    // The channels stand in the order of the rows of kUartIrqs.
    const common::UartChannel channels[] = {uart[0], uart[1]};
    common::EmitUctrlUartChannels(*this, channels, kUarts);
    wdt.Emit(*this, {"IE3", 0x08, 21});
  }
}

void CDev_Grenal01::EmitPortFunctions(const FuncHeader& h, int analog) {
  // Bit n of analog stands for ANn: 0x0105 (AN8, AN2, AN0) gives PSR0 = 0x05 and PSR1 = 0x01. Bit
  // 15 must stay clear, as it would land on 0x80, the bit that the commented-out I2C line below
  // leaves to the user.
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog & 0xFF));
  AddCodeLine("AN14 ~ AN8, use I2C = P07~6", h, Fmt("PSR1 = 0x%02X;", analog >> 8));
  AddCodeLine("move I2C = P26~5", h, "//PSR1 |= 0x80;");
  AddCodeLine("move I2C, UART0, EC0, T0o", h, "//PSR2 = 0xXX;");
}

void CDev_Grenal01::EmitExINTInit() {
  // Bit n of the mask is INT n. A mask of 0x45 (INT0, INT2, INT6) emits routines 0, 2 and 17, then
  // IE |= 0x05 and IE2 |= 0x20.
  common::EmitExtIntInit(*this, extInt, "INT", [this](FuncHeader h, int mask) {
    // INT6 rides on the EEPROM vector's enable bit; INT7 shares the comparator's.
    for (int n = 0; n < 8; ++n)
      if (mask & (1 << n)) EmitInterruptRoutine(n < 6 ? n : n == 6 ? 17 : 19);
    if (mask & 0x3F) AddCodeLine("INT. 5~0", h, Fmt("IE |= 0x%02X;", mask & 0x3F));
    if (mask & 0x40) AddCodeLine("INT. 6", h, "IE2 |= 0x20;");
    if (mask & 0x80) AddCodeLine("INT. 7", h, "IE3 |= 0x02;");
  });
}
