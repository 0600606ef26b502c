// Blocks the Jorval devices share letter for letter: the clock settings with their record, group
// and init function, the A/D converter block, the basic interval timer block, the record types of
// the external interrupts, timers and serial channels, the serial channel groups, the low-speed
// BIT and USART SPI searches, the SPI pin check and the USART register lines. Every block is a
// member struct the device owns or a free function taking what it needs; none reaches into a
// device.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/bod/BodLevelsBlock.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/serial/SerialChannelItems.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WindowWdt.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace jorval {

// ---- Record types ------------------------------------------------------------------------------

struct extIntStruct {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 rising, 1 falling, 2 both
};

using spiStruct = common::SerialSpiSettings;

using uartStruct = common::SerialUartSettings;

// The timer record of the parts with an 8-bit Timer0 and 16-bit Timer1/Timer2.
struct tmrStruct {
  bool use = false;
  bool interrupt = false;
  int inputSource = 0;  // 0 clock, 1 external pin, 2 HFO (Timer1) or Timer1's match (Timer2)
  int function = 0;     // 0 timer, 1 capture, 2 PWM, 3 complementary PWM (Timer1)
  double periodMs = 1.0;
  int tdr = 0;
  bool polarityHigh = true;
  double pwmDutyPercent = 50.0;
  double matchMs[2] = {};  // C and D match times (Timer1)
  bool polarityBHigh = false;
  bool recordFlag = false;  // kept in the record only, where the record has it
  // Whether the polarity came from a record or a first grid build (see polarityLowAtFirstBuild).
  bool polarityChosen = false;
  // Computed by the searches at every refresh.
  int prescalerIndex = 0;
  int periodCount = 0;
  int dutyCount = 0;
  int matchCount[2] = {};
};

// "EXTINT<n> use int detection" of inputs 0 .. size - 1: every line is read, the last line of an
// input wins, a number outside the inputs is skipped.
void ReadExtIntRecords(std::span<extIntStruct> inputs, const CDataReader* in);
void WriteExtIntRecords(std::span<const extIntStruct> inputs, CDataWriter* out);
// "EINT<n>", input 13 "EINTA".
std::string ExtIntName(int n);
// The "Ext. interrupt" group: a sub-group per input in `order` whose pin the part has ("EINT<n>",
// input 13 "EINTA"), with "Detection" helped by `detectionHelp`.
void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const extIntStruct> inputs,
                      std::span<const int> order, const char* detectionHelp);
// An edit in an "EINT<n>" sub-group ("EINTA" is input 13 where there is one).
void StoreExtIntEdit(std::span<extIntStruct> inputs, const std::string& group, const CGridProperty* prop);

// ---- Clock ---------------------------------------------------------------------------------

struct ClockBlock {
  int clockSource = 0;   // 0 internal RC, 1 Xin/Xout, 2 sub crystal, 3 low-speed RC
  int ircFreqIndex = 5;  // 0.5 .. 16 MHz
  double extFreqHz = 8000000.0;

  double SystemClock() const;
  // The external clock is kept within [floorMHz, 12 MHz].
  void MakeSafe(double floorMHz = 0.4);
  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop, double floorMHz = 0.4);
  void Show(CGridProperty* group) const;
  // "void clock_init()": `xtalFilters` the XTFLSR values suggested for a crystal below 4, 8 and
  // 12 MHz and above; the part may also note the sub crystal's drive current.
  void Emit(CDev_Parent& dev, const int (&xtalFilters)[4], bool subCurrentHint) const;
};

// ---- A/D converter ---------------------------------------------------------------------------

// The ADCCRL/ADCCRH converter block, shared with parts of other families.
using AdcBlock = common::AdccrlAdcBlock;

// ---- CRC unit ---------------------------------------------------------------------------------

// The CRC unit's settings live in a "CRC" setting record: flags[0] its use, values[0] CRC_CON
// (bit 6 the interrupt, bit 5 the reset).
void BuildCrcGroup(CDev_Parent& dev, CPropertyGrid* grid, const settingStruct& crc, bool resetItem);
void StoreCrcEdit(settingStruct& crc, const CGridProperty* prop);
// "void CRC_init()" when used; `enable` is the interrupt's enable statement.
void EmitCrcInit(CDev_Parent& dev, const settingStruct& crc, const char* enable, int vector);

// ---- Watch-dog timer with a window ---------------------------------------------------------------

// The Jorval parts' "Overflow (sec)" texts.
extern const char* const kWdtOverflows[8];
// Choices outside their lists become the first.
void MakeWindowWdtSafe(common::WindowWdt& w);
// Without the WDT RC running in Stop/Idle the window is always fully open.
void OpenWindowUnlessWdtRcRuns(common::WindowWdt& w);

// ---- Basic interval timer -----------------------------------------------------------------------

// The BIT on the low-speed RC: 0.5 ms x 2^k, k 0..7 (0.5 .. 64 ms).
struct BitLsircFit {
  int dividerIndex = 0;
  double periodMs = 0.5;
};
BitLsircFit FitBitLsirc(double periodMs);
// The BIT search on the low-speed RC or on fx: the achieved period is written back with the
// divider and prescaler indexes (prescaler 4 for the low-speed RC).
void FitBitPeriod(double fx, bool lsirc, double& periodMs, int& dividerIndex, int& prescalerIndex);

struct BitBlock {
  bool bitUse = false;
  bool bitInterrupt = false;
  bool bitUseLsirc = false;
  double bitPeriodMs = 0.0;
  int bitDividerIndex = 5;    // computed
  int bitPrescalerIndex = 0;  // computed; 4 for the low-speed RC

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  // "void BIT_init()"; the full-clock parts enable the interrupt in IE3 (vector 22).
  void Emit(CDev_Parent& dev, IrqEnable irq = {"IE3", 0x10, 22}) const;
};

// ---- The device shape ---------------------------------------------------------------------------

// What sets one full-clock part apart within the shared blocks.
struct ClockPartDescription {
  int xtalFilters[4];  // XTFLSR suggested for a crystal below 4, 8 and 12 MHz and above
  bool subCurrentHint;  // clock_init() notes the sub crystal's drive current
  double extFloorMHz;   // the lowest external clock
  common::AdccrlAdcForm adc;  // its trigger list and sampling help
  common::BuzzerPart buzzer;
};

// A Jorval part with the full clock block: the clock, A/D converter, basic interval timer,
// brown-out detector, buzzer and watch timer are run here, around the part's own blocks.
class ClockPartDevice : public common::HookedDevice {
 public:
  explicit ClockPartDevice(const ClockPartDescription& part) : part_(part) {}

  double GetSystemClock() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  // Converter, BIT, BOD and buzzer, then the part's own groups, then the watch timer.
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;
  // port_init(), clock, converter, BIT, BOD and buzzer, the part's own, the watch timer, the
  // part's last.
  bool GenerateCode() override;

  ClockBlock clock;
  AdcBlock adc;
  BitBlock bit;
  common::BodLevelsBlock bod;
  common::BuzzerBlock buzzer;
  common::WtBlock wt;

 protected:
  // The shared blocks back to a new project's.
  void ResetClockPart();

  // The records in the order the files hold them: converter, BIT, BOD, buzzer, the part's own
  // (`last` false), the watch timer, the part's last (`last` true, whose result is the load's).
  bool ReadRecords(const CDataReader* in) final;
  bool WriteRecords(CDataWriter* out) final;
  void MakeSettingsSafe() final;
  void StoreEdit(const std::string& group, CGridProperty* prop) final;
  // Safe values, the BIT and buzzer searches, then the part's.
  void ComputeSettings() final;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) final;

  virtual bool ReadOwnRecords(const CDataReader* in, bool last) = 0;
  virtual bool WriteOwnRecords(CDataWriter* out, bool last) = 0;
  virtual void MakeOwnSettingsSafe() = 0;
  virtual void BuildOwnGroups(CPropertyGrid* grid) = 0;
  virtual void StoreOwnEdit(const std::string& group, CGridProperty* prop) = 0;
  virtual void FitOwn(double fx) = 0;
  virtual void ShowOwnGroup(CGridProperty* group) = 0;
  virtual void EmitPortInit() = 0;
  virtual void EmitOwn(bool last) = 0;

 private:
  const ClockPartDescription& part_;
};

// ---- Serial helpers ---------------------------------------------------------------------------

// USART SPI clock = fx / (16(k+1)), k 2..255, the request kept within [fx/4096, fx/48].
struct UsartSpiFit {
  int divider = 2;
  double speedHz = 0.0;
};
UsartSpiFit FitUsartSpi(double fx, double speedHz);
// The same written into the channel: its divider and achieved speed.
void FitUsartSpi(spiStruct& s, double fx);

// The SPI channel's pin check: owner "SPI<n>", function "<name><n>" ("SPI" and "<name>" for
// n < 0).
void RequireSpiPinFunction(CDev_Parent& dev, int channel, const char* name);

// ---- Serial channels: a USI or USART used as SPI or UART ----------------------------------------

// "SPI<n> ..." and "UART<n> ..." records of channels 0 .. size - 1.
using common::ReadSpiRecords;
using common::WriteSpiRecords;
using common::ReadUartRecords;
using common::WriteUartRecords;
// Option indexes outside their lists become the first; a frame outside 5..9 data or 1..2 stop
// bits becomes 8N1's.
using common::MakeSpiSafe;
using common::MakeUartSafe;

// The "SPI<n>" and "UART<n>" sub-groups under a channel's group; "SPI" and "UART" for n < 0.
using common::BuildSpiChannel;
using common::BuildUartChannel;
// An edit in a "SPI<n>" or "UART<n>" sub-group; other groups are left alone.
void StoreSerialChannelEdit(std::span<spiStruct> spi, std::span<uartStruct> uart, const std::string& group,
                            const CGridProperty* prop);
// A channel group whose first item "Target" picks which sub-group shows (0 none, k the k-th);
// the SPI and UART sub-groups also show their achieved speeds. With one channel of each the
// sub-groups may go without a number.
void ShowTargetChannels(CGridProperty* group, int target, std::span<const spiStruct> spi,
                        std::span<const uartStruct> uart);

// ---- USART register lines ----------------------------------------------------------------------

// A USART's registers: "UCTRL" or "U0CTRL" (control 1..4), "UBAUD" or "U0BAUD", and the FPCR
// register the UART's baud note names.
struct UsartRegisters {
  std::string ctrl;
  std::string baud;
  const char* ctrl4Op;  // "|=" or "="
  std::string fpcr;
  // The UART's first line's comment, and whether the wake-up in STOP mode is offered as a line.
  const char* activateComment = "activate USART2";
  bool wakeUpLine = false;
};
// The SPI and UART settings lines, from "<ctrl>2 = 0x02;" to the baud register.
void EmitUsartSpiLines(const FuncHeader& h, const UsartRegisters& r, const spiStruct& s);
void EmitUsartUartLines(const FuncHeader& h, const UsartRegisters& r, const uartStruct& u);

// A USART's Rx and Tx interrupt enable statements and vectors.
struct UsartIrqs {
  const char* rxEnable;
  int rxVector;
  const char* txEnable;
  int txVector;
};
// "void SPI<n>_init()" ("void SPI_init()" for n < 0) of a USART working as SPI: the pin checks
// (a clock pin also spelt `xckName`, where the part has that spelling, needs no "SCK"), the
// settings lines and the interrupts.
void EmitUsartSpiInit(CDev_Parent& dev, int n, const UsartRegisters& r, const spiStruct& s, const UsartIrqs& irq,
                      const char* xckName);
// "void UART<n>_init()" ("void UART_init()" for n < 0) of a USART working as UART: the title,
// the pin checks, the settings lines, the interrupts and the read and write functions.
void EmitUsartUartInit(CDev_Parent& dev, int n, const UsartRegisters& r, const uartStruct& u, const UsartIrqs& irq);

}  // namespace jorval
