/*
 * Keeps the settings of one microcontroller, moves them between project records and a property
 * grid, and generates C initialization code from them. An edit enters through StoreEdit;
 * ComputeSettings then replaces requested periods and duty with achievable ones and stores the
 * matching register values, which ShowGroup and GenerateCode use. The timers' register values are
 * not in their records, so ComputeSettings has to run after a load or an edit and before code is
 * generated. The timing searches all start from the clock that clkMode selects. The two SPI ports
 * share one set of functions, driven by tables that describe their differences.
 */
#include "devices/early/Orvan01.h"

#include <cmath>
#include <cstring>

#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/early/TimerItems.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// Both frequency tables are indexed by clkMode & 3, so they need four entries in the same order.
// Index 3 is 20 MHz / 128 = 156250 Hz. The same index goes into the low bits of SCCR, which fixes
// the order.
const char* const kIntFreq[] = {"20MHz", "10MHz", "5MHz", "156.25KHz"};
const double kIntFreqHz[] = {20000000.0, 20000000.0 / 2, 20000000.0 / 4, 20000000.0 / 128};
constexpr int kDefaultClkMode = 2;
// The index of the chosen text is stored and written unchanged to the low bits of ADC_MODE, so the
// order is the register's encoding.
const char* const kSamplingFreq[] = {"fx/4", "fx/8", "fx/16", "fx/32", "fx/64"};
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
const char* const kTimer0Function[] = {"Timer", "Capture"};
// The list position is not the stored value here: PWM is the second choice but is stored as
// function 2, because 1 means capture on Timer0. Code that shows or stores Timer1's function has
// to convert.
const char* const kTimer1Function[] = {"Timer", "PWM"};
const char* const kTrigger[] = {"XINT4", "XINT5"};

// Both timers and the watchdog divide fx by 2^0 .. 2^15 and count 4 .. `maxCount`: the period
// becomes the one achieved, with the exponent and the count - 1.
const int kPowerPrescalers[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
// The prescaler table holds powers of two in order, so the index found is also the exponent that
// goes into the mode register. For example, a result of 156 counts at divider 32 and 5 MHz gives
// exponent 5, countReg 155 and a period of 156 * 32 / 5 MHz = 0.9984 ms.
void FitPowerPeriod(double fx, int maxCount, double& periodMs, int& exponent, int& countReg) {
  const common::ClockFit r =
      common::FitClock(fx, periodMs, kPowerPrescalers, false, 4, maxCount, common::CandidateOrder::QuotientFirst);
  exponent = r.index;
  countReg = r.counts - 1;
  periodMs = r.periodMs;
}

// These numbers are positions in the name list of InitVectorTable and must change with it. They
// also follow the enable bits used below: vectors 0 to 5 are bits 0 to 5 of IE, and vectors from 6
// up start again at bit 0 of IE1, so Timer1 (8) is bit 2, 0x04.
constexpr int kVecSpiSlave = 0, kVecSpiMaster = 1, kVecAdc = 5, kVecI2c = 6, kVecTimer0 = 7, kVecTimer1 = 8,
              kVecWdt = 9, kVecXint = 10;

// Used twice: BestFitScl takes the rule for the achieved duty from it, and GenerateCode passes it
// whole for the register names and the interrupt.
constexpr common::SingleAddressI2cPart kI2c{"I2C_SAR", "I2C_SCLLR", "I2C_SCLHR", "I2C_CR", {"IE1", 0x01, kVecI2c},
                                           common::AchievedDuty::NearWholeCount};

// Replaces a timer period of zero or less before the searches, in milliseconds. It is the float
// value widened to double, which differs slightly from the double 1e-4.
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

// ---- The SPI groups: one item per register bit ------------------------------------------

enum SpiImage { kCon, kCon2, kConf };
// Combo items take their two texts and help from the table; Enable and YesNo items get fixed
// choices from their own property functions, so their texts stay null.
enum class BitKind { Combo, Enable, YesNo };
// Ties one grid item to one bit of a register image. BuildSpiPort reads the bit to show the item
// and StoreSpiPortEdit finds the item by name to change the bit, so a name must be unique within a
// port and must not repeat one of the items that those functions handle separately.
struct SpiBitItem {
  const char* name;
  BitKind kind;
  SpiImage image;
  int bit;
  const char* option0;
  const char* option1;
  const char* help;
};

// Each of these macros supplies the last three fields of an item: the text for bit value 0, the
// text for 1, and the help.
#define EDGE "Leading(R), Trailing(F)", "Leading(F), Trailing(R)", "Select (R)ising or (F)alling"
#define PHASE "Sampling(L), Setup(T)", "Setup(L), Sampling(T)", "Setup & Sampling : (L)eading or (T)railing"
#define ORDER "MSB first", "LSB first", "One of: MSB or LSB first"
#define SPIMODE "DMA mode", "User mode", "One of: DMA or User mode"
#define CONNECTION "Close", "Keep", "One of: Close or Keep"
#define TARGET "XDATA", "PROG", "One of: XDATA or PROG"
#define CHECKSUM "XOR", "ADD", "Select XOR or ADD"
#define NONE nullptr, nullptr, nullptr

// The items in group order, as runs: both ports share the frame and packing runs.
const SpiBitItem kFrameBits[] = {
    {"Clock edge", BitKind::Combo, kCon, 6, EDGE},
    {"Clock phase", BitKind::Combo, kCon, 5, PHASE},
    {"Bit order", BitKind::Combo, kCon, 4, ORDER},
    {"SPI mode", BitKind::Combo, kCon, 3, SPIMODE},
};
const SpiBitItem kConnectionBit[] = {{"Connection", BitKind::Combo, kCon, 1, CONNECTION}};
const SpiBitItem kPackingBits[] = {
    {"P12 packing", BitKind::Enable, kCon2, 2, NONE},
    {"P10 packing", BitKind::Enable, kCon2, 1, NONE},
    {"P8 packing", BitKind::Enable, kCon2, 0, NONE},
    {"Checksum type", BitKind::Combo, kConf, 7, CHECKSUM},
};
const SpiBitItem kSlaveCsbInvert[] = {{"Invert CSB pol.", BitKind::YesNo, kCon, 7, NONE}};
// Bit 2 of the CON image means the CSB port on the slave but the byte order on the master, so
// these single items cannot join the shared runs.
const SpiBitItem kSlaveCsbPort[] = {
    {"CSB port", BitKind::Combo, kCon, 2, "P02(SPI_SL_CSB)", "P01(VSYNC_I)", "One of: SPI_SL_CSB or VSYNC_I"}};
const SpiBitItem kMasterEndian[] = {{"Endian", BitKind::Combo, kCon, 2, "Little", "Big", "One of: Little or Big endian"}};
const SpiBitItem kMasterMemory[] = {
    {"Indirect addressing", BitKind::YesNo, kCon2, 7, NONE},
    {"IADR LUT target", BitKind::Combo, kCon2, 6, TARGET},
    {"Body mem. target", BitKind::Combo, kCon2, 5, TARGET},
    {"Head mem. target", BitKind::Combo, kCon2, 4, TARGET},
    {"Header data", BitKind::Combo, kCon2, 3, "byte", "bits", "One of: byte or 8~16bits"},
};
using SpiBitRun = std::span<const SpiBitItem>;
// The order of the runs is the order of the items in the grid. Edits are matched by name, so
// moving a run changes the display but not what is stored.
const SpiBitRun kSlaveBits[] = {kSlaveCsbInvert, kFrameBits, kSlaveCsbPort, kConnectionBit, kPackingBits};
const SpiBitRun kMasterBits[] = {kFrameBits, kMasterEndian, kConnectionBit, kMasterMemory, kPackingBits};

#undef EDGE
#undef PHASE
#undef ORDER
#undef SPIMODE
#undef CONNECTION
#undef TARGET
#undef CHECKSUM
#undef NONE

// The CONF image keeps the header byte count - 1 in bits 5..4 and the bit length in bits 3..0:
// bit 3 set means 16 bits, otherwise bits 2..0 + 8.
int HeaderByteCount(uint8_t conf) { return ((conf >> 4) & 3) + 1; }
// An image of 0x25 reads as 3 header bytes (2 + 1) and 13 bits (5 + 8).
int BitLength(uint8_t conf) { return (conf & 0x08) ? 16 : (conf & 0x0F) + 8; }

}  // namespace

CDev_Orvan01::CDev_Orvan01() {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records, clock -----------------------------------------------------------

void CDev_Orvan01::InitDefaults() {
  clkFlag = false;
  // Index 2 selects 5 MHz.
  clkMode = kDefaultClkMode;
  clkFreq = 8000000.0;
  adcUse = adcInterrupt = false;
  adcSamplingFreq = 0;
  adcSamplingCount = 3;
  for (auto& e : extInt) e = extIntSetting{};
  i2c = common::SingleAddressI2c{};
  spiSlave = spiMaster = SpiPort{};
  for (auto& t : timers) t = timerSetting{};
  wdt = early::WdtPeriodSettings{};
}

void CDev_Orvan01::InitVectorTable() {
  // The position in this list is the vector number that the kVec constants above refer to;
  // inserting a name shifts all those after it.
  common::SetVectorsByName(*this, {"SPI_slave", "SPI_master", "external_VSync|Ext. VSync interrupt",
                                   "internal_VSync|Int. VSync interrupt", "CNT_PWM", "ADC", "I2C", "Timer0", "Timer1",
                                   "WDT", "XINT"});
}

// The clock comes from the table alone and clkFreq is not consulted. The mask keeps the index
// inside the four entries whatever clkMode holds.
double CDev_Orvan01::GetSystemClock() { return kIntFreqHz[clkMode & 3]; }

// Debounce depends on the pin's name being in the list below: all of P00 to P07, then P10, P11 and
// P20.
bool CDev_Orvan01::PinHasFeature(int pin, int feature) {
  // Pull-up on every pin, no open drain (the list of ports with it is empty).
  static const char* const kDebounced[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P01", "P00", "P11", "P10", "P20"};
  return common::PinFeatureWithPortOpenDrain(*this, pin, feature, "", kDebounced);
}

namespace {

// What sets the SPI slave and the SPI master apart.
struct SpiPortPart {
  const char* tag;  // record
  const char* group;
  std::span<const SpiBitRun> bits;
  const char* function;
  const char* comment;
  const char* prefix;  // of the registers
  const char* con2Comment;
  // Lines left for the engineer to complete (code, comment): they depend on the buffers the
  // application sets up.
  std::span<const char* const[2]> later;
  IrqEnable irq;
  const char* irqComment;
};

// Each pair is the code and then its comment, the reverse of AddCodeLine's argument order. The
// code starts with comment signs, so the generated program still compiles while the values are
// open.
const char* const kSlaveLater[][2] = {
    {"//SPI_SL_CONF2 = 0xXX;", "debounce time"},         {"//SPI_SL_DPTR_HEAD_L = 0xXX;", "DPTR head low"},
    {"//SPI_SL_DPTR_HEAD_H = 0xXX;", "DPTR head high"},  {"//SPI_SL_DPTR_BODY_L = 0xXX;", "DPTR body low"},
    {"//SPI_SL_DPTR_BODY_H = 0xXX;", "DPTR body high"},  {"//SPI_SL_BODY_N = 0xXX;", "slave body number"},
};
const char* const kMasterLater[][2] = {
    {"//SPI_MA_CONF2 = 0xXX;", "inversion(bit4), debounce time"},
    {"//SPI_MA_CLK_CON = 0xXX;", "clock control"},
    {"//SPI_MA_DPTR_HEAD_L = 0xXX;", "DPTR head low"},
    {"//SPI_MA_DPTR_HEAD_H = 0xXX;", "DPTR head high"},
    {"//SPI_MA_DPTR_BODY_L = 0xXX;", "DPTR body low"},
    {"//SPI_MA_DPTR_BODY_H = 0xXX;", "DPTR body high"},
    {"//SPI_MA_DPTR_IADR_L = 0xXX;", "DPTR indirect address low"},
    {"//SPI_MA_DPTR_IADR_H = 0xXX;", "DPTR indirect address high"},
    {"//SPI_MA_BODY_N = 0xXX;", "master body number"},
};

const SpiPortPart kSlave = {"SPIs", "SPI slave", kSlaveBits, "void SPI_slave_init()", "initialize SPI slave interface",
                            "SPI_SL", "packing mode", kSlaveLater, {"IE", 0x01, kVecSpiSlave},
                            "Enable SPI slave interrupt"};
const SpiPortPart kMaster = {"SPIm", "SPI master", kMasterBits, "void SPI_master_init()",
                             "initialize SPI master interface", "SPI_MA", "memory, packing mode", kMasterLater,
                             {"IE", 0x02, kVecSpiMaster}, "Enable SPI master interrupt"};

using SpiPort = CDev_Orvan01::SpiPort;

// Returns a reference, so that the same lookup serves for showing a bit and for changing it.
uint8_t& Image(SpiPort& p, SpiImage image) { return image == kCon ? p.con : image == kCon2 ? p.con2 : p.conf; }

void ReadSpiPort(const CDataReader* in, SpiPort& p, const SpiPortPart& part) {
  in->ForEach(part.tag, [&](std::string_view rest, std::string_view) {
    // The scan needs int targets, while the images are bytes. Starting from the present images
    // means that a field the scan does not set keeps its value.
    int c = p.con, c2 = p.con2, cf = p.conf;
    ScanRecord(rest, "%d %d %d %d %d", {p.use, p.interrupt, c, c2, cf});
    p.con = static_cast<uint8_t>(c & 0xFF);
    p.con2 = static_cast<uint8_t>(c2 & 0xFF);
    p.conf = static_cast<uint8_t>(cf & 0xFF);
  });
}

void WriteSpiPort(CDataWriter* out, const SpiPort& p, const SpiPortPart& part) {
  out->Printf("%s %d %d %d %d %d\n", part.tag, p.use, p.interrupt, p.con, p.con2, p.conf);
}

// Adds use and interrupt, then one item for each table bit, then the two numbers kept in CONF.
// Nothing is changed here; the port is not const because Image returns a writable reference.
void BuildSpiPort(CDev_Parent& dev, CGridProperty* parent, SpiPort& p, const SpiPortPart& part) {
  CGridProperty* g = AddCollapsedSubGroup(parent, part.group);
  dev.AddUseProperty(g, p.use);
  dev.AddEnableProperty("Interrupt", g, p.interrupt);
  for (SpiBitRun run : part.bits) {
    for (const SpiBitItem& it : run) {
      // A set bit selects the second choice, which is also how StoreSpiPortEdit turns an edit back
      // into a bit.
      const bool on = (Image(p, it.image) >> it.bit) & 1;
      if (it.kind == BitKind::Enable) {
        dev.AddEnableProperty(it.name, g, on);
      } else if (it.kind == BitKind::YesNo) {
        dev.AddYesNoProperty(it.name, g, on);
      } else {
        const char* const options[] = {it.option0, it.option1};
        dev.AddComboProperty(g, on ? 1 : 0, options, it.name, it.help);
      }
    }
  }
  AddSpinProperty(g, "Header byte count", HeaderByteCount(p.conf), 1, 4, "Specifies the header byte count");
  AddSpinProperty(g, "Bit length", BitLength(p.conf), 8, 16, "Specifies the bit length");
}

// Tries the use and interrupt items first, then the two numeric items, then the bit table. An item
// with none of these names changes nothing, and neither does a number that cannot be parsed.
void StoreSpiPortEdit(SpiPort& p, const SpiPortPart& part, const CGridProperty* prop) {
  const bool on = IsSecondChoice(prop);
  int n = 0;
  if (StoreUseOrInterrupt(prop, p.use, p.interrupt)) return;
  if (IsNamed(prop, "Header byte count")) {
    if (!ParseLeadingInt(prop->GetValue(), n)) return;
    // An out-of-range count falls back to 1 instead of the nearest limit, so 7 becomes 1. The
    // store then replaces bits 5 and 4 and keeps the rest of CONF.
    if (n < 1 || n > 4) n = 1;
    p.conf = static_cast<uint8_t>((p.conf & ~0x30) | ((n - 1) << 4));
  } else if (IsNamed(prop, "Bit length")) {
    if (!ParseLeadingInt(prop->GetValue(), n)) return;
    if (n < 8 || n > 16) n = 8;
    // Subtracting 8 produces the encoding that BitLength reads: 12 is stored as 4, and 16 as 8,
    // which is bit 3 alone. The mask keeps the checksum choice and the header byte count.
    p.conf = static_cast<uint8_t>((p.conf & 0xF0) | (n - 8));
  } else {
    for (SpiBitRun run : part.bits) {
      for (const SpiBitItem& it : run) {
        if (!IsNamed(prop, it.name)) continue;
        uint8_t& image = Image(p, it.image);
        // Only the item's own bit changes, because the other bits of the image belong to other
        // items.
        image = static_cast<uint8_t>(on ? (image | (1 << it.bit)) : (image & ~(1 << it.bit)));
        return;
      }
    }
  }
}

void EmitSpiPort(CDev_Parent& dev, const SpiPort& p, const SpiPortPart& part) {
  if (!p.use) return;
  const FuncHeader h(part.function);
  OpenInitFunction(h, part.comment);
  // No item of the two tables covers bit 0 of CON, so it is added here and not kept as a setting.
  AddCodeLine("control", h, Fmt("%s_CON = 0x%02X;", part.prefix, p.con | 0x01));
  AddCodeLine(part.con2Comment, h, Fmt("%s_CON2 = 0x%02X;", part.prefix, p.con2));
  AddCodeLine("configuration", h, Fmt("%s_CONF = 0x%02X;", part.prefix, p.conf));
  for (const auto& line : part.later) AddCodeLine(line[1], h, line[0]);
  // The interrupt is enabled after the port's registers have been written, so that it cannot
  // arrive before they are set. The other init functions keep the same order.
  if (p.interrupt) EmitIrqEnable(dev, h, part.irq, part.irqComment);
}

}  // namespace

// Loads the records and brings stored values into range, because later code uses several of them
// as list indexes or register fields. Achieved values and register fields are left to
// ComputeSettings.
bool CDev_Orvan01::ReadRecords(const CDataReader* in) {
  // Only the low two bits choose the oscillator; the clock, the grid and SCCR all read them.
  clkMode &= 3;
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d", {adcUse, adcInterrupt, adcSamplingFreq, adcSamplingCount});
    adcSamplingFreq = ClampIndex(adcSamplingFreq, 5, 0);
    adcSamplingCount = ClampInt(adcSamplingCount, 3, 15);
  }
  common::ReadDetectionInputs(in, "EXTINT", extInt, 3);
  bool found = false;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    found = true;
    ScanRecord(rest, "%d %d %d %d %lf %lf", {i2c.use, i2c.interrupt, i2c.master, i2c.address, i2c.highDuty, i2c.sclHz});
  });
  // Bit 0 is not part of the 7-bit slave address, which sits in bits 7 to 1; a stored 0x51 becomes
  // 0x50.
  i2c.address &= 0xFE;
  i2c.highDuty = ClampReal(i2c.highDuty, 0.0, 100.0);
  // A stored duty is one the search wrote back.
  if (found) i2c.dutyTyped = false;
  ReadSpiPort(in, spiSlave, kSlave);
  ReadSpiPort(in, spiMaster, kMaster);
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The channel number follows the tag directly, as in "TMR1". It is scanned alone first, so
    // that a record without a number or for another channel is dropped before it can index the
    // array.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    timerSetting& t = timers[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %lf", {n, t.use, t.interrupt, t.function, t.trigger, t.periodMs,
                                               t.dutyPercent});
    // Timer0 offers timer and capture, Timer1 timer and PWM; anything else is a plain timer.
    if (n == 0) {
      t.function = ClampIndex(t.function, 2, 0);
      t.trigger = ClampIndex(t.trigger, 2, 0);
    } else if (t.function != 2) {
      t.function = 0;
    }
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
  });
  return early::ReadWdtPeriodRecord(wdt, in);
}

// Field order and types must match the scans in ReadRecords. The periods and duties written are
// the values held now, which after ComputeSettings are the achieved ones.
bool CDev_Orvan01::WriteRecords(CDataWriter* out) {
  out->Printf("ADC %d %d %d %d\n", adcUse, adcInterrupt, adcSamplingFreq, adcSamplingCount);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  out->Printf("I2C %d %d %d %d %lf %lf\n", i2c.use, i2c.interrupt, i2c.master, i2c.address, i2c.highDuty, i2c.sclHz);
  WriteSpiPort(out, spiSlave, kSlave);
  WriteSpiPort(out, spiMaster, kMaster);
  for (int n = 0; n < 2; ++n) {
    const timerSetting& t = timers[n];
    out->Printf("TMR%d %d %d %d %d %lf %lf\n", n, t.use, t.interrupt, t.function, t.trigger, t.periodMs,
                t.dutyPercent);
  }
  return early::WriteWdtPeriodRecord(wdt, out);
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Orvan01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, clkMode & 3, kIntFreq, "Int. Frequency", "One of clock list");
  return true;
}

bool CDev_Orvan01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, ClampIndex(adcSamplingFreq, 5, 0), kSamplingFreq, "Sampling Freq.", "One of: fx/4 ~ fx/64");
  AddSpinProperty(g, "Sampling count", adcSamplingCount, 3, 15, "Specifies the sampling ADC clock count");

  common::BuildExtIntGroup(*this, grid, extInt, "EXT", kDetection, "One of: each edges");

  common::BuildSingleAddressI2cGroup(*this, grid, i2c);

  g = AddCollapsedGroup(grid, "SPI interface");
  BuildSpiPort(*this, g, spiSlave, kSlave);
  BuildSpiPort(*this, g, spiMaster, kMaster);

  g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  BuildTimer0Properties(AddCollapsedSubGroup(g, "Timer0"));
  BuildTimer1Properties(AddCollapsedSubGroup(g, "Timer1"));

  early::BuildWdtPeriodGroup(*this, grid, wdt);
  return true;
}

// ShowGroup addresses these items by position: function 2, period 3, frequency 4, trigger 5. An
// item added or moved here has to be followed there.
void CDev_Orvan01::BuildTimer0Properties(CGridProperty* g) {
  const timerSetting& t = timers[0];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, ClampIndex(t.function, 2, 0), kTimer0Function, "Function", "One of: Timer or Capture");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or capture period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)),
                  "Specifies the timer or capture frequency");
  AddComboProperty(g, ClampIndex(t.trigger, 2, 0), kTrigger, "Trigger", "One of: XINT4 or XINT5");
}

void CDev_Orvan01::BuildTimer1Properties(CGridProperty* g) {
  const timerSetting& t = timers[1];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  // Any nonzero function shows as PWM, which turns the stored 2 into list index 1.
  AddComboProperty(g, t.function != 0 ? 1 : 0, kTimer1Function, "Function", "One of: Timer or PWM");
  common::AddTimerPeriodItems(g, t.periodMs);
  common::AddTimerDutyItem(g, t.dutyPercent);
}

// ---- Edits -------------------------------------------------------------------------------

void CDev_Orvan01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const int k = GetComboIndex(prop);
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Int. Frequency")) clkMode = k & 3;
  }
  // Groups whose name starts with '#' go to the I/O port handler.
  if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(group, "A/D convertor")) {
    int count = 0;
    if (is("Use or not")) adcUse = on;
    else if (is("Interrupt")) adcInterrupt = on;
    else if (is("Sampling Freq.")) adcSamplingFreq = k;
    else if (is("Sampling count") && ParseLeadingInt(prop->GetValue(), count)) adcSamplingCount = ClampInt(count, 3, 15);
  }
  common::StoreExtIntEdit(extInt, prop, "EXT");
  common::StoreSingleAddressI2cEdit(i2c, prop);
  if (EqualsNoCase(group, "SPI slave")) StoreSpiPortEdit(spiSlave, kSlave, prop);
  if (EqualsNoCase(group, "SPI master")) StoreSpiPortEdit(spiMaster, kMaster, prop);
  if (StartsWithNoCase(group, "Timer")) {
    // Takes the digit after the five letters of "Timer" and accepts only 0 and 1. The parent group
    // "Timer/Capture/PWM" has no digit there, so it is passed over.
    const int n = ChannelDigit(group, 5, 2);
    if (n >= 0) {
      timerSetting& t = timers[n];
      if (is("Function")) {
        // By the option text; a text the timer does not offer is a plain timer.
        const std::string& text = prop->GetValue();
        t.function = 0;
        if (n == 0 && EqualsNoCase(text, "Capture")) t.function = 1;
        if (n == 1 && EqualsNoCase(text, "PWM")) t.function = 2;
      } else if (is("Trigger")) {
        t.trigger = k;
      } else {
        early::StoreTimerItem(t, prop, early::kTypedPeriodFloor);
      }
    }
  }
  if (EqualsNoCase(group, "Watch-dog timer")) early::StoreWdtPeriodEdit(wdt, prop);
}

// ---- Refresh -----------------------------------------------------------------------------

void CDev_Orvan01::ComputeSettings() {
  clkMode &= 3;
  const double fx = GetSystemClock();
  BestFitScl(fx);
  for (timerSetting& t : timers)
    if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
  BestFitTimer0(fx);
  BestFitTimer1(fx);
  BestFitWdt(fx);
}

// Copies settings back to the items after a refresh, found by position in the order in which the
// build functions added them. Only groups with values shown here have a branch; other names are
// left alone.
void CDev_Orvan01::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    ShowOption(SubItem(g, 0), clkMode & 3);
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (EqualsNoCase(name, "I2C interface")) {
    common::ShowSingleAddressI2cGroup(g, i2c);
  } else if (StartsWithNoCase(name, "Timer")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 5, 2);
      if (!sub->IsGroup() || n < 0) continue;
      const timerSetting& t = timers[n];
      // Shows the achieved period, which may differ from the one typed.
      SetItemText(sub, 3, Fmt("%.6lf", t.periodMs));
      SetItemText(sub, 4, Fmt("%.6lf", FrequencyOf(t.periodMs)));
      if (n == 0) {
        ShowOption(SubItem(sub, 2), t.function);
        ShowOption(SubItem(sub, 5), t.trigger);
        // Item 5 is the trigger on Timer0 and the duty on Timer1. It is visible only in the mode
        // that uses it: capture (1) on Timer0, PWM (2) on Timer1.
        ShowItem(sub, 5, t.function == 1);
      } else {
        ShowOption(SubItem(sub, 2), t.function != 0 ? 1 : 0);
        SetItemText(sub, 5, Fmt("%.6lf", t.dutyPercent));
        ShowItem(sub, 5, t.function == 2);
      }
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    early::ShowWdtPeriodGroup(g, wdt);
  }
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Orvan01::BestFitScl(double fx) { common::FitSingleAddressI2c(i2c, fx, kI2c.achieved); }

// Timer0 has a 16-bit period register, hence up to 65536 counts; Timer1 and the watchdog have 8
// bits and stop at 256.
void CDev_Orvan01::BestFitTimer0(double fx) {
  timerSetting& t = timers[0];
  FitPowerPeriod(fx, 65536, t.periodMs, t.prescalerExp, t.countReg);
}

// Finds the period by trying all counts of each useful prescaler, and returns the exponent and the
// count itself, not the count - 1 that the register takes. It changes no settings.
CDev_Orvan01::PeriodChoice CDev_Orvan01::Timer0PeriodBrute(double fx, double periodMs) {
  // The limits are the shortest period, 4 counts undivided, and the longest, 65536 counts at
  // divider 32768 (2147483648 clocks).
  const double t = ClampReal(periodMs / 1000, 4 / fx, 2147483648.0 / fx);
  NearestFit fit;
  fit.bestError = t;
  PeriodChoice best;
  for (int i = 0; i <= 15; ++i) {
    const double tick = static_cast<double>(1 << i) / fx;
    // Skips prescalers whose longest period is still too short. At 5 MHz a request of 20 ms is
    // 100000 clocks, so divider 1 with at most 65536 is passed over, and divider 2 reaches it with
    // 50000 counts.
    if (tick * 65536 < t) continue;
    // Past the request, the shortest candidate of a larger prescaler can still tie the best
    // error; the search ends only once it cannot.
    if (t < 4 * tick && 4 * tick - t > fit.bestError) break;
    for (int c = 4; c <= 65536; ++c)
      if (fit.Offer(std::fabs(t - tick * c))) best = {i, c};
  }
  return best;
}

// Timer1 has a single data register, so in PWM mode it holds the duty and the period can be chosen
// only through the prescaler. In timer mode the register holds the period count and the common fit
// applies.
void CDev_Orvan01::BestFitTimer1(double fx) {
  timerSetting& t = timers[1];
  if (t.function == 2) {
    // A PWM period is always 256 ticks.
    const double e = ClampReal(t.periodMs / 1000, 256 / fx, 8388608.0 / fx);
    NearestFit fit;
    // Starts with an error as large as the request. After the clamp, divider 1 already does
    // better, so a prescaler is always accepted.
    fit.bestError = e;
    int best = 0;
    for (int i = 0; i <= 15; ++i)
      if (fit.Offer(std::fabs(e - static_cast<double>(1 << i) * 256 / fx))) best = i;
    // At 5 MHz a request of 1 ms lies between 0.8192 ms (exponent 4) and 1.6384 ms (exponent 5).
    // The first is nearer, so the exponent is 4 and the period becomes 0.8192 ms.
    t.prescalerExp = best;
    t.periodMs = static_cast<double>(1 << best) / fx * 256 * 1000;
    // The duty is counted out of the same 256 ticks, so 25 % asks for 64 of them. The percentage
    // is then replaced by the one achieved.
    const common::DutyFit d = common::FitDuty(256, t.dutyPercent);
    t.dutyReg = d.dutyCount;
    t.dutyPercent = d.dutyPercent;
    return;
  }
  FitPowerPeriod(fx, 256, t.periodMs, t.prescalerExp, t.countReg);
}

void CDev_Orvan01::BestFitWdt(double fx) { FitPowerPeriod(fx, 256, wdt.periodMs, wdt.clockSelect, wdt.countReg); }

// ---- Code generation ------------------------------------------------------------------

bool CDev_Orvan01::EmitInterruptRoutine(int vector) {
  // The base class adds the routine; the lines below go in only when it did, so they never land in
  // a routine that is not there.
  const bool added = CDev_Parent::EmitInterruptRoutine(vector);
  if (added && vector == kVecXint) {
    const std::string header = GetInterruptRoutineHeader(kVecXint);
    // The six external inputs share one vector, so the routine tests each source flag and clears
    // the one that is set. For XINT3 the mask is 1 << 3 = 0x08.
    for (int n = 5; n >= 0; --n)
      AddSectionFunctionLine(Fmt("\tif (XINT_SRC & 0x%02X) XINT_SRC &= ~0x%02X;\t// clear XINT%d", 1 << n, 1 << n, n),
                             SECTION_INTERRUPTS, FuncHeader(header));
  }
  return added;
}

// Names the blocks left to the engineer in the main section, then emits the init functions. Ports
// and clock are always emitted; each peripheral emitter checks its own settings and adds nothing
// when the peripheral is not used.
bool CDev_Orvan01::GenerateCode() {
  AddSectionLine(SECTION_MAIN, "// This S/W does not generate code for the following!");
  AddSectionLine(SECTION_MAIN, "//    - Counter PWM");
  AddSectionLine(SECTION_MAIN, "//    - Calculator");
  AddSectionLine(SECTION_MAIN, "//    - Sync. processor");
  AddSectionLine(SECTION_MAIN, "");
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  EmitXINTInit();
  common::EmitSingleAddressI2cInit(*this, i2c, kI2c);
  EmitSpiPort(*this, spiSlave, kSlave);
  EmitSpiPort(*this, spiMaster, kMaster);
  EmitTimer0Init();
  EmitTimer1Init();
  EmitWDTInit();
  return true;
}

// Builds one byte per register from the pins of each port, looking them up by name ("P07"). Bits
// without a pin keep the starting value: 1 for direction, 0 for pull-up and debounce. A port with
// no pins at all emits nothing.
void CDev_Orvan01::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this);
  for (int x = 0; x <= 2; ++x) {
    int io = 0xFF, pu = 0, db = 0, present = 0;
    for (int b = 0; b < 8; ++b) {
      const pinStruct* p = GetPin(FindPinByName(Fmt("P%X%X", x, b)));
      if (!p) continue;
      // Direction 0 clears the bit: if pins 0 and 3 alone have it, the byte is 0xFF without 0x01
      // and 0x08, which is 0xF6.
      if (p->direction == 0) io &= ~(1 << b);
      if (p->pullUp) pu |= 1 << b;
      if (p->debounce) db |= 1 << b;
      present |= 1 << b;
    }
    // The part has no open-drain register.
    if (!present) continue;
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", x, io));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", x, pu));
    AddCodeLine("debounce", h, Fmt("P%XDB = 0x%02X;", x, db));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", x, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
  EmitPortFunctionSelect();
}

void CDev_Orvan01::EmitPortFunctionSelect() {
  // Has to be the header that EmitPortInit opened, so that these lines continue the same function.
  const FuncHeader h("void port_init()");
  AddCodeLine("Set port functions", h, nullptr);
  // Names and values are parallel lists: a function's bits stand at the same position in the
  // second list, and both end with a marker, an empty name and -1. Functions can share a value, as
  // EXT2 and SPI_SL_CSB do with 0x10.
  static const char* const kP0H[] = {"SDA", "SCL", "EXT3", "SPI_SL_SDO", "SPI_SL_SDI", ""};
  static const int kP0HValues[] = {0x40, 0x10, 0x08, 0x04, 0x01, -1};
  static const char* const kP0L[] = {"SPI_SL_SCK", "EXT2", "SPI_SL_CSB", "EXT1", "VSYNC_i", "EXT0", "VBRB", ""};
  static const int kP0LValues[] = {0x40, 0x10, 0x10, 0x04, 0x04, 0x01, 0x01, -1};
  static const char* const kP1H[] = {"ADC2", "ADC1", "ADC0", ""};
  static const int kP1HValues[] = {0x10, 0x04, 0x01, -1};
  static const char* const kP1L[] = {"T1o", "T0o", "EXT5", "EXT4", ""};
  static const int kP1LValues[] = {0x40, 0x10, 0x04, 0x01, -1};
  static const char* const kP2H[] = {"VSYNC_o", "PWM5", "HSYNC_o", "PWM4", ""};
  static const int kP2HValues[] = {0x04, 0x08, 0x01, 0x02, -1};
  static const char* const kP2L[] = {"PWM3", "SPI_MA_CSB", "PWM2", "SPI_MA_SCK",
                                     "PWM1", "SPI_MA_SDO", "PWM0", "SPI_MA_SDI", ""};
  AddCodeLine("P07~04", h, Fmt("P0FSRH = 0x%02X;", PinFunctionMask(kP0H, kP0HValues)));
  AddCodeLine("P03~00", h, Fmt("P0FSRL = 0x%02X;", PinFunctionMask(kP0L, kP0LValues)));
  AddCodeLine("P17~14", h, Fmt("P1FSRH = 0x%02X;", PinFunctionMask(kP1H, kP1HValues)));
  AddCodeLine("P13~10", h, Fmt("P1FSRL = 0x%02X;", PinFunctionMask(kP1L, kP1LValues)));
  AddCodeLine("P25~24", h, Fmt("P2FSRH = 0x%02X;", PinFunctionMask(kP2H, kP2HValues)));
  AddCodeLine("P23~20", h, Fmt("P2FSRL = 0x%02X;", PinFunctionMask(kP2L)));
}

void CDev_Orvan01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  AddCodeLine(Fmt("internal OSC (%s)", kIntFreq[clkMode & 3]), h, nullptr);
  // The order matters: SCCR is written between the line that opens access to it and the line that
  // closes it again. With 5 MHz selected the value is 0x10 | 2 = 0x12.
  AddCodeLine("Enable permission to access SCCR", h, Fmt("SYSCON_AR = 0x%02X;", common::kSysconAccessKey & 0xFF));
  AddCodeLine("Internal clock", h, Fmt("SCCR = 0x%02X;", 0x10 | (clkMode & 3)));
  AddCodeLine("Disable permission", h, Fmt("SYSCON_AR = 0x%02X;", common::kSysconRelock & 0xFF));
}

// Emits three functions when the converter is used: ADC_init() for mode and interrupt, ADC_start()
// to choose a channel and begin, and ADC_read() to wait for the result and return it.
void CDev_Orvan01::EmitADCInit() {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h,
              Fmt("ADC_MODE = 0x%02X;", ((adcSamplingCount & 0x0F) << 4) | (adcSamplingFreq & 7)));
  if (adcInterrupt) EmitIrqEnable(*this, h, IrqEnable{"IE", 0x20, kVecAdc}, "enable ADC interrupt");

  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  // The plain assignment clears the other bits of ADC_CON, including bit 7, before the next line
  // sets bit 7 to start. The mask limits the channel to 0 to 3.
  AddCodeLine("select channel", start, "ADC_CON = ch & 0x3;");
  AddCodeLine("start ADC", start, "ADC_CON |= 0x80;");

  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned int adcVal;");
  AddCodeLine(nullptr, read, "");
  // Waits on the bit that ADC_start() sets, with no timeout, so the generated code is meant to
  // start a conversion first.
  AddCodeLine("wait ADC busy", read, "while(ADC_CON & 0x80);");
  AddCodeLine("read ADC", read, "adcVal = ADC_DATA;");
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

void CDev_Orvan01::EmitXINTInit() {
  if (!early::OpenExtIntInit(*this, extInt, "EXT", "void XINT_init()")) return;
  // Has to match the header passed to OpenExtIntInit above, so that the lines go into the function
  // it opened.
  const FuncHeader h("void XINT_init()");
  bool interrupt = false;
  // The shared interrupt is enabled if at least one input is both used and has its interrupt on;
  // an input that is switched off does not count.
  for (const extIntSetting& e : extInt) interrupt = interrupt || (e.use && e.interrupt);
  const early::EdgeMasks m = early::EdgeDetectionMasks(extInt);
  AddCodeLine("set positive edge", h, Fmt("XINT_EDGE_P = 0x%02X;", m.positive));
  AddCodeLine("set negative edge", h, Fmt("XINT_EDGE_N = 0x%02X;", m.negative));
  if (interrupt) {
    // Clears flags before the enable, so that an edge caught earlier, for instance while the edge
    // registers changed, does not cause an interrupt at once.
    AddCodeLine("clear XINT flags", h, "XINT_SRC = 0x00;");
    EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x10, kVecXint}, "XINT 5~0");
  }
}

void CDev_Orvan01::EmitTimer0Init() {
  const timerSetting& t = timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  // The exponent takes the high four bits and the options are added below it: exponent 3, capture
  // and XINT5 give 0x30 | 0x04 | 0x02 = 0x36.
  int mode = (t.prescalerExp & 0x0F) << 4;
  // The output bit follows the pin assignment and not a timer setting: it is set when some pin has
  // T0o selected.
  if (FindPinBySelectedFunction("T0o") >= 1) mode |= 0x08;
  if (t.function == 1) mode |= 0x04;
  if (t.trigger == 1) mode |= 0x02;
  AddCodeLine("set atrribute", h, Fmt("T0MR = 0x%02X;", mode));
  // The 16-bit count - 1 is split over two registers: 5000 counts are 4999 = 0x1387, so 0x13 goes
  // here and 0x87 into T0RL.
  AddCodeLine("period count High", h, Fmt("T0RH = 0x%02X;", (t.countReg >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T0RL = 0x%02X;", t.countReg & 0xFF));
  // Comes after the count registers, so that counting restarts from zero with the new period. The
  // OR keeps the mode bits just written.
  AddCodeLine("clear counter", h, "T0MR |= 0x01;");
  if (t.interrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x02, kVecTimer0}, "Enable Timer0 interrupt");
}

void CDev_Orvan01::EmitTimer1Init() {
  const timerSetting& t = timers[1];
  if (!t.use) return;
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  const bool pwm = t.function == 2;
  AddCodeLine("set atrribute", h, Fmt("T1MR = 0x%02X;", ((t.prescalerExp & 0x0F) << 4) | (pwm ? 0x08 : 0)));
  // T1R takes the duty in PWM mode and the period count otherwise. BestFitTimer1 fills only the
  // field for the current mode, so this choice has to follow the same test.
  if (pwm) AddCodeLine("set PWM duty count", h, Fmt("T1R = 0x%02X;", t.dutyReg & 0xFF));
  else AddCodeLine("set period count", h, Fmt("T1R = 0x%02X;", t.countReg & 0xFF));
  AddCodeLine("clear counter", h, "T1MR |= 0x01;");
  if (t.interrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x04, kVecTimer1}, "Enable Timer1 interrupt");
}

void CDev_Orvan01::EmitWDTInit() {
  if (!wdt.use) return;
  const FuncHeader h("void WDT_init()");
  // The comment in the generated code shows the period after fitting, the one that the register
  // values really give.
  OpenInitFunction(h, Fmt("initialize WDT %lfms", wdt.periodMs));
  early::EmitWdtPeriodLines(*this, wdt, {"IE1", 0x08, kVecWdt});
}
