/*
 * Keeps the touch registers as one byte block, shows them as property rows and writes edited rows
 * back into the same bits. BuildTouchProperties decodes the block and StoreOwnEdit finds the row
 * again by its caption, so captions, masks and shifts must agree between the two. The eight plain
 * hexadecimal registers share one table for both directions. The rest gives the shared code its
 * settings and vector names, and emits the setup of two UART channels whose interrupt enables lie
 * in different registers.
 */
#include "devices/touch/Dravik05.h"

#include <cctype>

#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The touch block's bytes (see the record).
enum : int {
  // Offsets into touch; bytes 0 to 2 hold the use flag and the two interrupt flags. The gaps are
  // arrays: TSSR takes 3 bytes from 4, RAW 24 values of 4 bytes from 8 to 103, RXT 24 bytes from
  // 112 to 135. The block travels with the working data file, so moving an offset changes the
  // meaning of saved data.
  kTstr = 3,
  kTssr = 4,
  kRaw = 8,
  kTcr = 104,
  kSrm = 105,
  kGap = 106,
  kDap = 107,
  kDrv = 108,
  kFhc01 = 109,
  kFhc23 = 110,
  kTrim = 111,
  kRxt = 112,
  kTsig = 136,
  kScv = 137,
  kCavg = 138,
  kToff = 139,
  kSum = 140,
  kTmem = 141,
};

// In these tables the position is the value of the register field, so entries can't be reordered:
// "24KEY" at position 7 stores 7 in the low three bits of TCR.
const char* const kTouchBias[] = {"controlled by GPIO", "Floating"};
const char* const kTxLines[] = {"3KEY", "6KEY", "9KEY", "12KEY", "15KEY", "18KEY", "21KEY", "24KEY"};
const char* const kTrimSource[] = {"MCU", "TRIMHS[3..0]"};
const char* const kHopping[] = {"2", "4", "8", "16"};
// Serves both the SCV average count and CAVG; position n stands for 2 to the power n, so 5 shows
// "32".
const char* const kAverage[] = {"1", "2", "4", "8", "16", "32", "64"};
const char* const kMoving[] = {"No", "2", "4", "Disable"};
const char* const kDivider[] = {"25MHz (1/1)", "12.5MHz (1/2)", "6.25MHz (1/4)", "3.12MHz (1/8)"};

// The registers shown as one hexadecimal byte directly in the touch group.
struct HexByte {
  // Both the caption of the row and the key by which StoreOwnEdit recognises it.
  const char* name;
  int byte;
  // Applied when showing and when storing, so bits outside it are never displayed and are cleared
  // by an edit.
  int mask;
  const char* format;
  const char* help;
};
// The order matters: BuildTouchProperties shows entries 0 to 4 in a loop and fetches 5, 6 and 7 by
// number to place them between the subgroups. A new entry in the middle would shift those.
const HexByte kHexBytes[] = {
    {"GAP/AP", kGap, 0xFF, "0x%02X", "Specifies the value for GM-AMP & CDS/RX block Control Reg."},
    {"DAP/HSAP", kDap, 0xFF, "0x%02X", "Specifies the value for DAP & HSAP Control Reg."},
    {"DRVCTL/VINTCTL", kDrv, 0xFF, "0x%02X", "Specifies the value for Driver AMP & VINT Control Reg."},
    {"FHC0/FHC1", kFhc01, 0xFF, "0x%02X", "Specifies the value for Freq. Hopping Control Reg. 0, 1"},
    {"FHC2/FHC3", kFhc23, 0xFF, "0x%02X", "Specifies the value for Freq. Hopping Control Reg. 2, 3"},
    {"TSIG/TPP", kTsig, 0x0F, "0x%01X", "Specifies the value for TX Signal & PP Signal Control Reg."},
    {"TOFF", kToff, 0xFF, "0x%02X", "Specifies the value for TX Line Control Reg."},
    {"TMEM/TPGEN", kTmem, 0x1F, "0x%02X", "Specifies the value for Touch Mem. & Data Control Reg."},
};

// Joins four bytes, lowest first; k = 1 reads touch[12] to touch[15]. The casts come before the
// shifts because a byte promotes to signed int, where a top byte of 0x80 or more shifted by 24
// would not fit.
uint32_t RawOf(const uint8_t* touch, int k) {
  const uint8_t* p = touch + kRaw + 4 * k;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The inverse of RawOf: 0x123 is stored as 23 01 00 00. All four bytes are replaced.
void SetRaw(uint8_t* touch, int k, uint32_t v) {
  for (int i = 0; i < 4; ++i) touch[kRaw + 4 * k + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Replaces one field and keeps the other bits. With byte 0x2A, shift 4, width 2 and value 1 the
// mask is 0x30, 0x0A remains and the result is 0x1A. A value too wide for the field loses its
// upper bits.
uint8_t WithBits(uint8_t byte, int shift, int width, int value) {
  const int mask = ((1 << width) - 1) << shift;
  return static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

constexpr dravik::PartForm kForm{.baudDecimals = true};

}  // namespace

// The calls stand here and not in the base constructor because a virtual call made there would not
// reach this class's InitDefaults and InitVectorTable.
CDev_Dravik05::CDev_Dravik05() : CDravikDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

dravik::Blocks CDev_Dravik05::OwnParts() {
  return {.clockSource = &clockSource, .clockDivider = &clockDivider, .adc = &adc, .extInt = extInt, .timers = timer,
          .touch = touch, .uarts = uart};
}

// The base runs first so that the touch values set here have the last word.
void CDev_Dravik05::InitDefaults() {
  CDravikDevice::InitDefaults();
  // Selects 24KEY with touch sensing off; bit 0x20 is clear, which the grid shows as calibration
  // enabled.
  touch[kTcr] = 0x07;
  touch[kSrm] = 0x07;
  touch[kGap] = 0x33;
  touch[kDap] = 0x13;
  touch[kDrv] = 0x03;
  touch[kFhc01] = 0x23;
  touch[kFhc23] = 0x45;
  // Reads as hopping count 8 (field value 2), averaging on (0x08) and average count 4 (field value
  // 2).
  touch[kScv] = 0x2A;
  touch[kCavg] = 0x02;
}

// Only reads the block. Each caption given here is looked up again in StoreOwnEdit, and each
// subgroup title must begin with one of the prefixes listed there, or edits to its rows are not
// taken.
bool CDev_Dravik05::BuildTouchProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Touch sensor");
  AddUseProperty(g, touch[0] != 0);
  AddEnableProperty("INT.(Cal Done)", g, touch[1] != 0);
  AddEnableProperty("INT.(Data Sync)", g, touch[2] != 0);

  CGridProperty* s = AddCollapsedSubGroup(g, "TSTR : Touch Sensing Test Reg.");
  AddEnableProperty("Test out : P11~10", s, (touch[kTstr] & 0x80) != 0);
  AddEnableProperty("Touch switch 23", s, (touch[kTstr] & 0x40) != 0);
  AddComboProperty(s, (touch[kTstr] >> 5) & 1, kTouchBias, "Touch bias", "One of: controlled or floating");

  s = AddCollapsedSubGroup(g, "TSSR : Touch Switch Select Reg.");
  for (int k = 0; k < 3; ++k)
    AddTextProperty(s, Fmt("TSSR%d", k), Fmt("0x%02X", touch[kTssr + k]), "Specifies the switch selection");

  s = AddCollapsedSubGroup(g, "RAW : 11bit RAW High/Low Reg.");
  for (int k = 0; k < 24; ++k)
    AddTextProperty(s, Fmt("RAW%d H/L", k), Fmt("0x%03X", RawOf(touch, k) & 0x7FF), "Specifies the RAW data");

  s = AddCollapsedSubGroup(g, "TCR/TXNUM : Touch Control / TX selection Reg.");
  AddEnableProperty("Touch Sensing", s, (touch[kTcr] & 0x40) != 0);
  AddEnableProperty("Calibration", s, (touch[kTcr] & 0x20) == 0);
  AddComboProperty(s, touch[kTcr] & 7, kTxLines, "Select TX lines", "One of: 3 ~ 24KEY");

  s = AddCollapsedSubGroup(g, "SRM/EBTH : SRM & EBTH Control Reg.");
  AddOnOffProperty("Manual test mode", s, (touch[kSrm] & 0x10) != 0);
  AddOnOffProperty("Bias", s, (touch[kSrm] & 0x04) != 0);
  AddOnOffProperty("Touch Sense On/Off", s, (touch[kSrm] & 0x02) != 0);
  AddOnOffProperty("int. OSC", s, (touch[kSrm] & 0x01) != 0);

  // Only the first five table entries belong here; the other three follow further down, in the
  // order of the register block.
  for (int i = 0; i < 5; ++i) {
    const HexByte& h = kHexBytes[i];
    AddTextProperty(g, h.name, Fmt(h.format, touch[h.byte] & h.mask), h.help);
  }

  s = AddCollapsedSubGroup(g, "TRIMHS : OSC. Trimming Control Reg.");
  AddComboProperty(s, (touch[kTrim] >> 4) & 1, kTrimSource, "Trim Source", "One of: MCU or TRIMHS[3..0]");
  // The limits 0 to 15 match the four-bit field that StoreOwnEdit writes.
  CGridProperty* trim = AddSpinProperty(s, "Trim data", touch[kTrim] & 0x0F, 0, 15, "Specifies the stop bit length");
  if (trim) trim->AllowEdit(false);

  s = AddCollapsedSubGroup(g, "RXT : CS Tunning Ref. Reg.");
  for (int k = 0; k < 24; ++k)
    AddTextProperty(s, Fmt("RXT%d", k), Fmt("0x%02X", touch[kRxt + k] & 0x1F), "Specifies the RXT data");

  const HexByte& tsig = kHexBytes[5];
  AddTextProperty(g, tsig.name, Fmt(tsig.format, touch[tsig.byte] & tsig.mask), tsig.help);

  s = AddCollapsedSubGroup(g, "SCV/ACMU/NAVG : Average & Hopping Control Reg.");
  AddComboProperty(s, (touch[kScv] >> 4) & 3, kHopping, "Hopping count", "Select a Frequency Hopping count");
  AddOnOffProperty("Average On/Off", s, (touch[kScv] & 0x08) != 0);
  AddComboProperty(s, touch[kScv] & 7, kAverage, "Average count", "Select a Average count");

  AddComboProperty(g, touch[kCavg] & 7, kAverage, "CAVG", "Select a Average count");
  const HexByte& toff = kHexBytes[6];
  AddTextProperty(g, toff.name, Fmt(toff.format, touch[toff.byte] & toff.mask), toff.help);

  s = AddCollapsedSubGroup(g, "SUM/DIVSEL : Average & Division Control Reg.");
  AddComboProperty(s, (touch[kSum] >> 4) & 3, kMoving, "Moving average", "Select a Moving average");
  AddComboProperty(s, touch[kSum] & 3, kDivider, "Divider", "Select Operation Freq. control");

  const HexByte& tmem = kHexBytes[7];
  AddTextProperty(g, tmem.name, Fmt(tmem.format, touch[tmem.byte] & tmem.mask), tmem.help);
  return true;
}

// Returns true for every group of the touch sensor, even when no row matched or the text could not
// be read, and false for groups that belong elsewhere. Rows are told apart by caption alone, not
// by subgroup, so a caption must be unique within the whole touch sensor.
bool CDev_Dravik05::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  static const char* const kPrefixes[] = {"TSTR", "TSSR", "RAW", "TCR/TXNUM", "SRM/EBTH",
                                          "TRIMHS", "RXT", "SCV/ACMU/NAVG", "SUM/DIVSEL"};
  bool ours = EqualsNoCase(group, "Touch sensor");
  // The titles go on after the register name, as in "TSTR : Touch Sensing Test Reg.", so only
  // their beginning is compared.
  for (const char* p : kPrefixes) ours = ours || StartsWithNoCase(group, p);
  if (!ours) return false;
  const int index = GetComboIndex(prop);
  // The second choice sets the bit, for on/off rows as well as for two-entry tables: "Floating" at
  // position 1 sets 0x20 in TSTR.
  const bool flag = index == 1;
  // Changes just the masked bits, since several rows share one register byte.
  auto bit = [&](int byte, int mask, bool on) {
    touch[byte] = static_cast<uint8_t>(on ? (touch[byte] | mask) : (touch[byte] & ~mask));
  };
  int hex = 0;
  // Read ahead of the chain because its last branch depends on it: unreadable text leaves the
  // stored register as it was.
  const bool hexRead = ReadHexItem(prop, hex);

  if (IsNamed(prop, "Use or not")) touch[0] = flag;
  else if (IsNamed(prop, "INT.(Cal Done)")) touch[1] = flag;
  else if (IsNamed(prop, "INT.(Data Sync)")) touch[2] = flag;
  else if (IsNamed(prop, "Test out : P11~10")) bit(kTstr, 0x80, flag);
  else if (IsNamed(prop, "Touch switch 23")) bit(kTstr, 0x40, flag);
  else if (IsNamed(prop, "Touch bias")) bit(kTstr, 0x20, flag);
  else if (IsNamed(prop, "Touch Sensing")) bit(kTcr, 0x40, flag);
  // The group shows "Enable" while the bit is clear; the edit keeps that reading.
  else if (IsNamed(prop, "Calibration")) bit(kTcr, 0x20, !flag);
  else if (IsNamed(prop, "Select TX lines")) touch[kTcr] = WithBits(touch[kTcr], 0, 3, index);
  else if (IsNamed(prop, "Manual test mode")) bit(kSrm, 0x10, flag);
  else if (IsNamed(prop, "Bias")) bit(kSrm, 0x04, flag);
  else if (IsNamed(prop, "Touch Sense On/Off")) bit(kSrm, 0x02, flag);
  else if (IsNamed(prop, "int. OSC")) bit(kSrm, 0x01, flag);
  else if (IsNamed(prop, "Trim Source")) bit(kTrim, 0x10, flag);
  else if (IsNamed(prop, "Trim data")) {
    int v = 0;
    // Text without a number keeps the old trim value, and a number above 15 is cut to four bits,
    // so 17 becomes 1.
    if (ParseLeadingInt(prop->GetValue(), v)) touch[kTrim] = WithBits(touch[kTrim], 0, 4, v);
  } else if (IsNamed(prop, "Hopping count")) touch[kScv] = WithBits(touch[kScv], 4, 2, index);
  else if (IsNamed(prop, "Average On/Off")) bit(kScv, 0x08, flag);
  else if (IsNamed(prop, "Average count")) touch[kScv] = WithBits(touch[kScv], 0, 3, index);
  else if (IsNamed(prop, "CAVG")) touch[kCavg] = WithBits(touch[kCavg], 0, 3, index);
  else if (IsNamed(prop, "Moving average")) touch[kSum] = WithBits(touch[kSum], 4, 2, index);
  else if (IsNamed(prop, "Divider")) touch[kSum] = WithBits(touch[kSum], 0, 2, index);
  else if (hexRead) {
    // The mask drops excess digits: 3F typed for TMEM/TPGEN stores 0x1F.
    for (const HexByte& h : kHexBytes)
      if (IsNamed(prop, h.name)) touch[h.byte] = static_cast<uint8_t>(hex & h.mask);
    for (int k = 0; k < 3; ++k)
      if (IsNamed(prop, Fmt("TSSR%d", k))) touch[kTssr + k] = static_cast<uint8_t>(hex);
    // One loop serves both families because each has 24 rows. RAW is cut to 11 bits, so FFF
    // becomes 0x7FF, and RXT to five bits.
    for (int k = 0; k < 24; ++k) {
      if (IsNamed(prop, Fmt("RAW%d H/L", k))) SetRaw(touch, k, static_cast<uint32_t>(hex) & 0x7FF);
      if (IsNamed(prop, Fmt("RXT%d", k))) touch[kRxt + k] = static_cast<uint8_t>(hex & 0x1F);
    }
  }
  return true;
}

void CDev_Dravik05::InitVectorTable() {
  // The position is the vector number. EmitUARTInit relies on 2 and 3 for channel 0 and on 10 and
  // 11 for channel 1, so the empty entries must stay.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "USART0_Rx", "USART0_Tx",
                                   "TouchCal|Touch calibration done interrupt",
                                   "TouchSync|Touch Raw data Sync. interrupt", "", "ADC", "", "I2C", "USART1_Rx",
                                   "USART1_Tx", "Timer0", "Timer1", "", "WDT", "BIT", "EEPROM"});
}

void CDev_Dravik05::EmitPortFunctions(const FuncHeader& h) { dravik::EmitAnalogPortFunctions(*this, h); }

// Emits nothing when both channels are unused. Otherwise the setup lines of the used channels come
// first and the interrupt enables last, so no UART interrupt is enabled before both channels are
// set up.
void CDev_Dravik05::EmitUARTInit() {
  if (!uart[0].use && !uart[1].use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // Channel 0 enables in IE (vectors 2, 3), channel 1 in IE1 (vectors 10, 11).
  static const int kRxVector[] = {2, 10};
  static const int kTxVector[] = {3, 11};
  // Bits are gathered per channel so that receive and transmit share a single assignment to IE or
  // IE1.
  int enables[2] = {};
  bool written = false;
  for (int n = 0; n < 2; ++n) {
    const common::UctrlUart& u = uart[n];
    if (!u.use) continue;
    // Separates the two channels; channel 1 on its own gets no leading separator.
    if (written) AddCodeLine(nullptr, h, nullptr);
    written = true;
    common::EmitUctrlChannelLines(*this, n, u);
    if (u.rxInterrupt) {
      enables[n] |= IeOfVector(kRxVector[n]).bit;
      EmitInterruptRoutine(kRxVector[n]);
    }
    if (u.txInterrupt) {
      enables[n] |= IeOfVector(kTxVector[n]).bit;
      EmitInterruptRoutine(kTxVector[n]);
    }
  }
  if (enables[0] || enables[1]) AddCodeLine(nullptr, h, nullptr);
  if (enables[0]) AddCodeLine("enable UART0 interrupt", h, Fmt("IE |= 0x%02X;", enables[0]));
  if (enables[1]) AddCodeLine("enable UART1 interrupt", h, Fmt("IE1 |= 0x%02X;", enables[1]));

  // The first argument is a set of channels, bit 0 for channel 0 and bit 1 for channel 1, so both
  // together pass 3.
  common::EmitChannelUartReadWrite((uart[0].use ? 1 : 0) | (uart[1].use ? 2 : 0), common::kUartNumberInfixes);
}
