// What the Morvel and Nistra parts share: the level/edge external interrupts (record, items,
// the EIEDGE/EIPOLA/EIBOTH bytes), the 16-bit timers that work as timer, capture or PWM, the
// UART channels with their "UCTRL<n>x" registers and the channel-selecting UART_write/UART_read,
// the I2C pin check, the low-voltage indicator and the one-byte blocks (basic interval timer,
// free-run counter). Each device owns the settings and passes in what differs (enable
// registers, vectors, texts).
//
// The I2C interface itself is the shared block of devices/blocks/i2c/I2cBlock.h (record "I2C", the
// group "I2C interface", the I2CSAR/I2CSCLxR/I2CMR lines with 0x48/0x58 | 0x04 for a master);
// its SCL search is common::FitSclQuad, the (4h + 3) / 4(k + 1) duty form, which maps a duty it
// wrote back to the same counts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/blocks/serial/SerialChannelItems.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"

namespace common {
struct I2cSettings;
}

namespace morvel {

// ---- External interrupts ---------------------------------------------------------------------
// The inputs are the common level/edge detection inputs (devices/blocks/extint/DetectionInputs.h): their
// "EXTINT<n>" records, the "Ext. interrupt" group and its edits are the common ones.
// "void ExINT_init()" is common::EmitExtIntInit with the part's own enable lines.

// ---- I2C --------------------------------------------------------------------------------------
// The pin check of a part with one SDA/SCL pair: "I2C : Select one pair of SDA/SCL".
void RequireSdaScl(CDev_Parent& dev);
// "void I2C_init()" with the master or slave lines, the pin check above and `irq`.
void EmitI2cLines(CDev_Parent& dev, const common::I2cSettings& s, IrqEnable irq);

// ---- 16-bit timers ----------------------------------------------------------------------------
// Prescalers of the timers' clock-select field (index 0..7).
inline constexpr int kTimerPrescalers[] = {1, 4, 8, 16, 64, 256, 1024, 2048};

struct Timer16 {
  bool use = false;
  bool interrupt = false;
  int function = 0;  // 0 timer, 1 capture, 2 PWM
  double periodMs = 1.0;  // requested, then achieved
  bool pwmHighFirst = false;
  double pwmDuty = 50.0;  // per cent; requested, then achieved
  // Found by the search at every refresh.
  int prescalerIndex = 0;
  int periodCount = 0;  // counts - 1
  int dutyCount = 0;    // duty counts - 1
};
// "TMR%d %d %d %d %lf %d %lf": every line, the number selects the timer (outside: skipped).
// A function outside 0..2 reads as 0, the duty is kept within 0..100.
void ReadTimerRecords(const CDataReader* in, std::span<Timer16> timers);
void WriteTimerRecords(CDataWriter* out, std::span<const Timer16> timers);
// The items of one "Timer<n>" sub-group (positions 0..6). A part that keeps a TDR value passes
// it: its "TDR (CDR)" item follows the frequency (it is shown hidden) and the later items move on.
void AddTimerItems(CDev_Parent& dev, CGridProperty* group, const Timer16& t, const int* tdr = nullptr);
void StoreTimerEdit(Timer16& t, const CGridProperty* prop);
// Achieved period, frequency and duty; the PWM items show for the PWM function only.
void ShowTimerItems(CGridProperty* group, const Timer16& t, const int* tdr = nullptr);
// Prescaler and count nearest the period (ascending prescalers, descending for PWM; 4..65536
// counts), then for PWM the duty count.
void FitTimer16(Timer16& t, double fx);
// Brute-force twin of FitTimer16 (every count tried), for the equivalence tests.
void FitTimer16Brute(Timer16& t, double fx);
// "void Timer<n>_init()": timer, capture or PWM lines, the port and clear lines, and the
// interrupt "IE2 |= 1 << n" with vector 12 + n.
void EmitTimer16Init(CDev_Parent& dev, int n, const Timer16& t);
// The same lines for a part whose timer output needs no port bit: T<n>CR1 starts at 0 whatever
// the pins select (only the PWM polarity sets bit 0), and the interrupt goes through `irq`.
void EmitTimer16InitNoPortBits(CDev_Parent& dev, int n, const Timer16& t, IrqEnable irq);

// ---- UART channels ----------------------------------------------------------------------------
// The channels are the common serial UART settings (devices/blocks/serial/SerialChannelItems.h): their
// "UART<n>" records, their made-safe frame and their item edits are the common ones.
using UartSetting = common::SerialUartSettings;
// The items of one UART (positions 0..7).
void AddUartItems(CDev_Parent& dev, CGridProperty* group, const UartSetting& u);

// Where the interrupt enables of the UARTs go: one line per register, in the order given, for
// the registers that received a bit.
struct UartEnableLine {
  const char* reg;
  const char* comment;
};
// "void UART_init()" over the channels (channel n's registers carry the digit n), and the
// functions UART_write(ch, dat) and UART_read(ch) that pick the channel. A part with a single
// UART passes `singlePinCheck`: its names carry no digit, the check warns of its pins, and
// UART_write(dat) and UART_read() serve it.
void EmitUartChannels(CDev_Parent& dev, std::span<const UartSetting> uarts, std::span<const IrqEnable> rx,
                      std::span<const IrqEnable> tx, std::span<const UartEnableLine> enables,
                      void (*singlePinCheck)(CDev_Parent&) = nullptr);

// ---- Low-voltage indicator and brown-out detector ------------------------------------------------
// The BODR image: bit 0 BOD on, bits 2..1 LVI voltage (0 none), bit 3 action interrupt.
inline constexpr int kBodrBits = 0x0F;
// The group "LVI": "BOD", "LVI action", "LVI Volt".
void BuildLviGroup(CDev_Parent& dev, CPropertyGrid* grid, int bodr);
void StoreLviEdit(int& bodr, const CGridProperty* prop);
// "void LVI_init()" (always): BODR, and the interrupt when a voltage is chosen with action
// interrupt.
void EmitLviInit(CDev_Parent& dev, int bodr, IrqEnable irq);

// ---- Basic interval timer and free-run counter --------------------------------------------------
// The group "Basic interval timer": "Use or not", "Interrupt", "Period (ms)" (index 0..7).
void BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int period);
void StoreBitEdit(bool& use, bool& interrupt, int& period, const CGridProperty* prop);
// "void BIT_init()" with "BCCR = period;" and the interrupt IE2 0x10, vector 16.
void EmitBitInit(CDev_Parent& dev, bool use, bool interrupt, int period);
// "void FreeRunCnt_init()" with "FCMR = 0xC0;" and the interrupt IE1 0x04, vector 8.
void EmitFreeRunCntInit(CDev_Parent& dev, bool use, bool interrupt);

// ---- Ports and the A/D converter ------------------------------------------------------------------
// The direction, pull-up, open-drain, debounce (P<n>DB) and initial value lines of ports
// 0 .. masks.size() - 1, each port followed by a blank line.
void EmitPortRegisterLines(FuncHeader header, std::span<const PortMasks> masks);
// Opens "void port_init()" with the pin comments and writes those lines for ports 0..ports-1 as
// they are selected.
void EmitPortInitLines(CDev_Parent& dev, int ports);
struct AdcSettings;
// "void ADC_init()" of the converter with trigger, alignment and sampling in ADCM2 when it is
// used: ADCM `adcm`, the ADCM2 line, the interrupt `irq`; then ADC_start and ADC_read.
void EmitAdcInit(CDev_Parent& dev, const AdcSettings& a, int adcm, IrqEnable irq);

// ---- Records of the one-line blocks -------------------------------------------------------------
// "BIT %d %d %d", first line; a period index outside 0..7 becomes 5.
void ReadBitRecord(const CDataReader* in, bool& use, bool& interrupt, int& period);
void WriteBitRecord(CDataWriter* out, bool use, bool interrupt, int period);
// "FRC %d %d", every line in turn.
void ReadFrcRecord(const CDataReader* in, bool& use, bool& interrupt);
void WriteFrcRecord(CDataWriter* out, bool use, bool interrupt);
// The A/D converter with trigger (0..8, else 0) and sampling (0..5, else 2) choices:
// "ADC %d %d %d %d %d", first line.
struct AdcSettings {
  bool use = false;
  bool interrupt = false;
  bool rightAlign = false;
  int trigger = 0;   // 0 none, 1..8
  int sampling = 2;  // fx/2 .. fx/64

  void MakeSafe();
};
void ReadAdcRecord(const CDataReader* in, AdcSettings& a);
void WriteAdcRecord(CDataWriter* out, const AdcSettings& a);

// ---- Whole groups ---------------------------------------------------------------------------------
// Each adds nothing without a grid. An edit function returns false when the group is not its.
// "Timer/Capture/PWM" with a sub-group "Timer<n>" per timer, and its edits and achieved values.
void BuildTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const Timer16> timers);
bool StoreTimerGroupEdit(std::span<Timer16> timers, std::string_view group, const CGridProperty* prop);
void ShowTimerGroup(CGridProperty* group, std::span<const Timer16> timers);
// "UART interface" with a sub-group "UART<n>" for every channel whose "RxD<n>" pin the package
// has, its edits and the achieved rates.
void BuildUartChannelsGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const UartSetting> uarts);
bool StoreUartChannelEdit(std::span<UartSetting> uarts, std::string_view group, const CGridProperty* prop);
void ShowUartChannels(CGridProperty* group, std::span<const UartSetting> uarts);
// "Free run counter": "Use or not", "Interrupt".
void BuildFrcGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt);
bool StoreFrcEdit(bool& use, bool& interrupt, std::string_view group, const CGridProperty* prop);
// "A/D convertor": "Use or not", "Interrupt", "External trigger" (the nine `triggers`), "Data
// align (12bit)", "Sampling Freq." (fx/2 .. fx/64, help text `samplingHelp`).
void BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, const AdcSettings& a, std::span<const char* const> triggers,
                   const char* samplingHelp);
bool StoreAdcEdit(AdcSettings& a, std::string_view group, const CGridProperty* prop);

// ---- Small helpers --------------------------------------------------------------------------------
// The stand-in the grid stores for a typed period or frequency of 0 or below.
inline constexpr double kTimeFloor = 9.99999993922529e-9;

}  // namespace morvel
