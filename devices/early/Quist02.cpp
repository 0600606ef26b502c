#include "devices/early/Quist02.h"

#include <cmath>

#include "devices/common/AdcBlocks.h"
#include "devices/common/I2cBlock.h"
#include "devices/common/PortPinChange.h"
#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/SpiControl.h"
#include "devices/common/SystemBlocks.h"
#include "devices/common/TypedPeriod.h"
#include "devices/early/EarlyBlocks.h"
#include "devices/early/WatchCountGroups.h"
#include "devices/early/ExtInts.h"
#include "devices/early/TwoAddressI2c.h"
#include "devices/early/UsartChannels.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kIntFreq[] = {"1.0", "2.0", "4.0", "8.0"};
const double kIntFreqHz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0};
const int kIntSccr[] = {0xE0, 0xC0, 0xA0, 0x80};
constexpr int kDefaultClkMode = 3;  // 8 MHz, the clock the part starts on
const char* const kAcompInput[] = {"AC-", "Band gap Ref. V"};
const char* const kAcompEvent[] = {"reserved", "ACOUT falling edge", "ACOUT rising edge", "ACOUT both edge"};
const char* const kAdcTrigger[] = {"Not use",
                                   "Ext. INT0",
                                   "Analog Comparator Low to High Transition",
                                   "Analog Comparator High to Low Transition",
                                   "Timer1PWM overflow event",
                                   "Timer1PWM A-ch event compare match",
                                   "Timer1PWM B-ch event compare match",
                                   "Timer1PWM C-ch event compare match",
                                   "Timer3(PWM) interrupt"};
const char* const kAdcAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kAdcSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
const char* const kBitPeriod[] = {"0.512", "1.024", "2.048", "4.096", "8.192", "16.384", "32.768", "65.536"};
constexpr int kDefaultBitPeriod = 5;
const char* const kDetection[] = {"level HIGH", "level LOW", "level BOTH", "edge RISING", "edge FALLING", "edge BOTH"};
const char* const kMode[] = {"Slave", "Master"};
const char* const kBitOrder[] = {"LSB first", "MSB first"};
const char* const kSpiEdge[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                                "Setup(F), Sample(R)"};
const char* const kSpiSpeed[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128"};
const char* const kFunction2[] = {"Timer", "Capture"};
const char* const kFunction3[] = {"Timer", "Capture", "PWM"};
const char* const kBitCount[] = {"8bit", "16bit"};
const char* const kInputExternal[] = {"Clock", "External"};
const char* const kInputTimer0[] = {"Clock", "Timer0 input"};
const char* const kInputTimer2[] = {"Clock", "Timer2 input"};
const char* const kPolarity[] = {"Low first", "High first"};

// Prescalers by clock-select code.
const int kTimer0Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer1Prescalers[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
const int kTimer2Prescalers[] = {2, 4, 16, 64, 256, 1024, 4096};
const int kTimer3Prescalers[] = {1, 2, 16};
const int kTimer4Prescalers[] = {2, 4, 8, 16, 64, 256, 1024, 2048};
// Clock-select codes that stand for an input instead of a prescaler.
constexpr int kTimer02ExternalSelect = 7;
constexpr int kTimer1LowerSelect = 15;
constexpr int kTimer3LowerSelect = 3;

// Interrupt vectors (positions in the vector table).
constexpr int kVecPci = 4;
constexpr int kVecUsart0Rx = 6, kVecUsart0Tx = 7, kVecSpi = 8, kVecI2c = 9, kVecUsart1Rx = 10, kVecUsart1Tx = 11;
constexpr int kVecTimer0 = 12;
constexpr int kVecAdc = 18, kVecComp = 19, kVecWt = 20, kVecWdt = 21, kVecBit = 22;

// USART registers: channel 1's carry a "1" before their number; both enable in IEN1.
const early::UsartChannelRegs kUsartChannels[] = {{"", 0, 0x01, 0x02, kVecUsart0Rx, kVecUsart0Tx},
                                                  {"1", 0, 0x10, 0x20, kVecUsart1Rx, kVecUsart1Tx}};
const early::UsartEnable kUsartEnables[] = {{"IEN1", "enable UART interrupt"}};
const early::UsartPart kUsart = {kUsartChannels, kUsartEnables};

// The stand-ins for a period of 0 or below: the grid's edit takes 1e-8 ms, the refresh 1e-4 ms,
// both as the single-precision constants that stored projects carry.
const double kEditPeriodFloor = static_cast<double>(1e-8f);
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

// Highest "Function" index each timer offers: Timer0, Timer2 and Timer4 have no PWM.
int MaxFunction(int n) { return (n == 1 || n == 3) ? 2 : 1; }

double FrequencyOf(double periodMs) { return periodMs == 0 ? 1.0 : 1000 / periodMs; }

int PinOfGroup(std::string_view name) {
  int pin = 0;
  if (name.size() < 2 || ScanRecord(name.substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}

}  // namespace

CDev_Quist02::CDev_Quist02() {
  InitDefaults();
  InitVectorTable();
}

CDev_Quist02::~CDev_Quist02() = default;

// ---- Settings, records, clock -----------------------------------------------------------

void CDev_Quist02::InitDefaults() {
  clkFlag = false;
  clkMode = kDefaultClkMode;
  clkFreq = 8000000.0;
  acompUse = acompInterrupt = acompBandGap = acompOutputPort = false;
  acompEvent = 0;
  adcUse = adcInterrupt = adcAlign = false;
  adcTrigger = adcSamplingFreq = 0;
  bitUse = bitInterrupt = false;
  bitPeriodSelect = kDefaultBitPeriod;
  buzUse = false;
  buzFrequencyHz = 0.0;
  buzCount = buzDivider = 0;
  for (auto& e : extInt) e = extIntSetting{};
  i2c = early::TwoAddressI2c{};
  spi = spiSetting{};
  for (int n = 0; n < 5; ++n) {
    timer[n] = timerSetting{};
    timer[n].bit16 = n == 4;
  }
  for (auto& u : uart) u = uartSetting{};
  wdtUse = wdtReset = false;
  wdtCount = 0;
  wtUse = wtInterrupt = false;
  wtPeriod = wtClockSource = wtCount = 0;
  pciEnableP0 = 0;
}

void CDev_Quist02::InitVectorTable() {
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("INT_Ext2()", "External interrupt 2");
  AddVector("INT_Ext3()", "External interrupt 3");
  AddVector("INT_PCI()", "Pin change interrupt");
  AddVector("", "");
  AddVector("INT_USART0_Rx()", "USART0 Rx interrupt");
  AddVector("INT_USART0_Tx()", "USART0 Tx interrupt");
  AddVector("INT_SPI()", "SPI interrupt");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART1_Rx()", "USART1 Rx interrupt");
  AddVector("INT_USART1_Tx()", "USART1 Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_Timer2()", "Timer2 interrupt");
  AddVector("INT_Timer3()", "Timer3 interrupt");
  AddVector("INT_Timer4()", "Timer4 interrupt");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("INT_COMP()", "Comparator interrupt");
  AddVector("INT_WT()", "Watch timer interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  for (int i = 23; i <= 27; ++i) AddVector("", "");
  AddVector("INT_Ext4()", "External interrupt 4");
  AddVector("INT_Ext5()", "External interrupt 5");
  AddVector("INT_Ext6()", "External interrupt 6");
  AddVector("INT_Ext7()", "External interrupt 7");
}

double CDev_Quist02::GetSystemClock() {
  if (clkFlag) return clkFreq;
  if (clkMode >= 0 && clkMode <= 2) return kIntFreqHz[clkMode];
  return 8000000.0;
}

bool CDev_Quist02::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    // An RC index beyond the four choices is the 8 MHz the part runs on (what the clock
    // count, the grid and the SCCR value all take it for); the external clock stays within
    // what the grid accepts.
    clkMode = ClampIndex(clkMode, 4, kDefaultClkMode);
    clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
    ReadACOMP(in);
    ReadADC(in);
    ReadBIT(in);
    ReadBUZ(in);
    ReadEXTINT(in);
    ReadI2C(in);
    ReadSPI(in);
    ReadTMR(in);
    ReadUART(in);
    ReadWDT(in);
    ReadWT(in);
    return ReadPCI(in);
  });
}

bool CDev_Quist02::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteACOMP(out);
    WriteADC(out);
    WriteBIT(out);
    WriteBUZ(out);
    WriteEXTINT(out);
    WriteI2C(out);
    WriteSPI(out);
    WriteTMR(out);
    WriteUART(out);
    WriteWDT(out);
    WriteWT(out);
    return WritePCI(out);
  });
}

bool CDev_Quist02::ReadACOMP(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("ACOMP")) {
    ScanRecord(*rest, "%d %d %d %d %d", {acompUse, acompInterrupt, acompBandGap, acompOutputPort, acompEvent});
    acompEvent = ClampIndex(acompEvent, 4, 0);
  }
  return true;
}

bool CDev_Quist02::WriteACOMP(CDataWriter* out) {
  if (!out) return false;
  out->Printf("ACOMP %d %d %d %d %d\n", acompUse, acompInterrupt, acompBandGap, acompOutputPort, acompEvent);
  return true;
}

bool CDev_Quist02::ReadADC(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d %d", {adcUse, adcInterrupt, adcAlign, adcTrigger, adcSamplingFreq});
    adcTrigger = ClampIndex(adcTrigger, 9, 0);
    adcSamplingFreq = ClampIndex(adcSamplingFreq, 4, 0);
  }
  return true;
}

bool CDev_Quist02::WriteADC(CDataWriter* out) {
  if (!out) return false;
  out->Printf("ADC %d %d %d %d %d\n", adcUse, adcInterrupt, adcAlign, adcTrigger, adcSamplingFreq);
  return true;
}

bool CDev_Quist02::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d", {bitUse, bitInterrupt, bitPeriodSelect});
    // BCCR takes the index as it stands.
    bitPeriodSelect = ClampIndex(bitPeriodSelect, 8, kDefaultBitPeriod);
  }
  return true;
}

bool CDev_Quist02::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BIT %d %d %d\n", bitUse, bitInterrupt, bitPeriodSelect);
  return true;
}

bool CDev_Quist02::ReadBUZ(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %lf", {buzUse, buzFrequencyHz});
  return true;
}

bool CDev_Quist02::WriteBUZ(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BUZ %d %lf\n", buzUse, buzFrequencyHz);
  return true;
}

bool CDev_Quist02::ReadEXTINT(const CDataReader* in) {
  if (!in) return false;
  early::ReadExtIntRecords(extInt, 6, in);
  return true;
}

bool CDev_Quist02::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  early::WriteExtIntRecords(extInt, out);
  return true;
}

bool CDev_Quist02::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  early::ReadTwoAddressI2cRecord(i2c, in);
  return true;
}

bool CDev_Quist02::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  early::WriteTwoAddressI2cRecord(i2c, out);
  return true;
}

bool CDev_Quist02::ReadSPI(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d",
               {spi.use, spi.interrupt, spi.master, spi.msbFirst, spi.edge, spi.speed, spi.twoPin, spi.ssPin, spi.tx,
                spi.rx});
  });
  spi.edge = ClampIndex(spi.edge, 4, 0);
  spi.speed = ClampIndex(spi.speed, 7, 0);
  return true;
}

bool CDev_Quist02::WriteSPI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("SPI %d %d %d %d %d %d %d %d %d %d\n", spi.use, spi.interrupt, spi.master, spi.msbFirst, spi.edge,
              spi.speed, spi.twoPin, spi.ssPin, spi.tx, spi.rx);
  return true;
}

bool CDev_Quist02::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 4) return;
    timerSetting& t = timer[n];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf %lf %lf",
               {n, t.use, t.interrupt, t.bit16, t.externalInput, t.function, t.periodMs, t.captureCount, t.highFirst,
                t.dutyPercent[0], t.dutyPercent[1], t.dutyPercent[2]});
    // A function the timer does not offer is a plain timer.
    t.function = ClampIndex(t.function, MaxFunction(n) + 1, 0);
    t.captureCount &= 0xFFFF;
    for (double& d : t.dutyPercent) d = ClampReal(d, 0.0, 100.0);
    if (n == 4) t.bit16 = true;
  });
  return true;
}

bool CDev_Quist02::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 5; ++n) {
    const timerSetting& t = timer[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf %lf %lf\n", n, t.use, t.interrupt, t.bit16, t.externalInput,
                t.function, t.periodMs, t.captureCount, t.highFirst, t.dutyPercent[0], t.dutyPercent[1],
                t.dutyPercent[2]);
  }
  return true;
}

bool CDev_Quist02::ReadUART(const CDataReader* in) {
  if (!in) return false;
  early::ReadUsartRecords(uart, in);
  return true;
}

bool CDev_Quist02::WriteUART(CDataWriter* out) {
  if (!out) return false;
  early::WriteUsartRecords(uart, out);
  return true;
}

bool CDev_Quist02::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  early::ReadWdtCountRecord(in, wdtUse, wdtReset, wdtCount);
  return true;
}

bool CDev_Quist02::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  early::WriteWdtCountRecord(out, wdtUse, wdtReset, wdtCount);
  return true;
}

bool CDev_Quist02::ReadWT(const CDataReader* in) {
  if (!in) return false;
  early::ReadWatchTimerRecord(in, {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
  return true;
}

bool CDev_Quist02::WriteWT(CDataWriter* out) {
  if (!out) return false;
  early::WriteWatchTimerRecord(out, wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount);
  return true;
}

bool CDev_Quist02::ReadPCI(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {pciEnableP0});
    pciEnableP0 &= 0xFF;
  }
  return true;
}

bool CDev_Quist02::WritePCI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d\n", pciEnableP0);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Quist02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), kIntFreq, "Int. Freq. (MHz)", "One of: 1MHz, 2MHz, 4MHz, 8MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  return true;
}

void CDev_Quist02::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  // Only port 0 has pin change interrupts.
  int portBit = GetPortBit(pin);
  if (portBit < 0 || (portBit >> 4) != 0) return;
  AddEnableProperty("Pin change INT.", pinGroup, (pciEnableP0 >> (portBit & 7)) & 1);
}

bool CDev_Quist02::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildComparatorProperties(grid);
  BuildADCProperties(grid);
  BuildBITProperties(grid);
  BuildBuzzerProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildI2CProperties(grid);
  BuildSPIProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  BuildWTProperties(grid);
  return true;
}

bool CDev_Quist02::BuildComparatorProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Analog comparator");
  AddUseProperty(g, acompUse);
  AddEnableProperty("Interrupt", g, acompInterrupt);
  AddComboProperty(g, acompBandGap ? 1 : 0, kAcompInput, "(-) input source",
                   "One of: AC- or Band gap reference voltage");
  AddEnableProperty("Comp. output port", g, acompOutputPort);
  AddComboProperty(g, ClampIndex(acompEvent, 4, 0), kAcompEvent, "Interrupt event", "Select interrupt event");
  return true;
}

bool CDev_Quist02::BuildADCProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, ClampIndex(adcTrigger, 9, 0), kAdcTrigger, "External trigger",
                   "One of: Not use or trigger source");
  AddComboProperty(g, adcAlign ? 1 : 0, kAdcAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  AddComboProperty(g, ClampIndex(adcSamplingFreq, 4, 0), kAdcSampling, "Sampling Freq.",
                   "One of: fx/2, fx/4, fx/8, fx/32");
  return true;
}

bool CDev_Quist02::BuildBITProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  AddUseProperty(g, bitUse);
  AddEnableProperty("Interrupt", g, bitInterrupt);
  AddComboProperty(g, ClampIndex(bitPeriodSelect, 8, 0), kBitPeriod, "Period (ms)", "One of: 0.512ms ~ 65.536ms");
  return true;
}

bool CDev_Quist02::BuildBuzzerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  AddUseProperty(g, buzUse);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", buzFrequencyHz), "Specifies the buzzer clock frequency");
  return true;
}

bool CDev_Quist02::BuildExtInterruptProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildExtIntGroup(*this, grid, extInt, kDetection);
  return true;
}

bool CDev_Quist02::BuildI2CProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildTwoAddressI2cGroup(*this, grid, i2c);
  return true;
}

bool CDev_Quist02::BuildSPIProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  AddUseProperty(g, spi.use);
  AddEnableProperty("Interrupt", g, spi.interrupt);
  AddComboProperty(g, spi.master ? 1 : 0, kMode, "Mode", "One of: Slave or Master");
  AddComboProperty(g, spi.msbFirst ? 1 : 0, kBitOrder, "Bit order", "One of: MSB or LSB first");
  AddComboProperty(g, ClampIndex(spi.edge, 4, 0), kSpiEdge, "Leading/Trailing edge", "Select (R)ising or (F)alling");
  AddComboProperty(g, ClampIndex(spi.speed, 7, 0), kSpiSpeed, "Speed", "Select interface speed, fx is system clock");
  AddEnableProperty("2pin in master mode", g, spi.twoPin);
  AddEnableProperty("SS pin", g, spi.ssPin);
  AddEnableProperty("Tx) transmission", g, spi.tx);
  AddEnableProperty("Rx) reception", g, spi.rx);
  return true;
}

bool CDev_Quist02::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  BuildTimer02Properties(0, AddCollapsedSubGroup(g, "Timer0"));
  BuildTimer1Properties(AddCollapsedSubGroup(g, "Timer1"));
  BuildTimer02Properties(2, AddCollapsedSubGroup(g, "Timer2"));
  BuildTimer3Properties(AddCollapsedSubGroup(g, "Timer3"));
  BuildTimer4Properties(AddCollapsedSubGroup(g, "Timer4"));
  return true;
}

void CDev_Quist02::BuildTimer02Properties(int n, CGridProperty* g) {
  const timerSetting& t = timer[n];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, t.function, kFunction2, "Function", "One of: Timer or Capture");
  AddComboProperty(g, t.bit16 ? 1 : 0, kBitCount, "bit count", "One of: 8bit or 16bit");
  AddComboProperty(g, t.externalInput ? 1 : 0, kInputExternal, "input source", "One of: clock or external input");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", Fmt(t.bit16 ? "0x%04X" : "0x%02X", t.captureCount),
                  "Specifies the TDR (CDR) register value");
}

void CDev_Quist02::BuildTimer1Properties(CGridProperty* g) {
  const timerSetting& t = timer[1];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, t.function, kFunction3, "Function", "One of: Timer, Capture, PWM");
  AddComboProperty(g, t.externalInput ? 1 : 0, kInputTimer0, "input source", "One of: clock or Timer0 input");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%02X", t.captureCount), "Specifies the TDR (CDR) register value");
  AddComboProperty(g, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  const char* const names[] = {"PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"};
  for (int d = 0; d < 3; ++d)
    AddTextProperty(g, names[d], Fmt("%.6lf", t.dutyPercent[d]), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

void CDev_Quist02::BuildTimer3Properties(CGridProperty* g) {
  const timerSetting& t = timer[3];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, t.function, kFunction3, "Function", "One of: Timer, Capture, PWM");
  AddComboProperty(g, t.externalInput ? 1 : 0, kInputTimer2, "input source", "One of: clock or Timer2 input");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%02X", t.captureCount), "Specifies the TDR (CDR) register value");
  AddComboProperty(g, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent[0]), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

void CDev_Quist02::BuildTimer4Properties(CGridProperty* g) {
  timerSetting& t = timer[4];
  t.bit16 = true;
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, t.function, kFunction2, "Function", "One of: Timer or Capture");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
}

bool CDev_Quist02::BuildUARTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildUsartGroup(*this, grid, uart);
  return true;
}

bool CDev_Quist02::BuildWDTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildWdtCountGroup(*this, grid, wdtUse, wdtReset, wdtCount);
  return true;
}

bool CDev_Quist02::BuildWTProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  early::BuildWatchTimerGroup(*this, grid, {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
  return true;
}

// ---- Edits -------------------------------------------------------------------------------

bool CDev_Quist02::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const std::string& text = prop->GetValue();
  const int k = GetComboIndex(prop);
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double v = 0;
  auto readReal = [&]() { return ReadItemLeadingDouble(prop, v); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clkFlag = EqualsNoCase(text, "External");
    else if (is("Int. Freq. (MHz)")) clkMode = k;
    else if (is("Ext. Freq. (MHz)") && readReal()) clkFreq = ClampReal(v, 1.0, 12.0) * 1000000;
  }
  if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop) && is("Pin change INT.")) {
      int portBit = GetPortBit(PinOfGroup(group));
      if (portBit >= 0) {
        int bit = 1 << (portBit & 7);
        pciEnableP0 = on ? (pciEnableP0 | bit) : (pciEnableP0 & ~bit);
      }
    }
  }
  if (EqualsNoCase(group, "Analog comparator")) {
    if (is("Use or not")) acompUse = on;
    else if (is("Interrupt")) acompInterrupt = on;
    else if (is("(-) input source")) acompBandGap = on;
    else if (is("Comp. output port")) acompOutputPort = on;
    else if (is("Interrupt event")) acompEvent = k;
  }
  if (EqualsNoCase(group, "A/D convertor")) {
    if (is("Use or not")) adcUse = on;
    else if (is("Interrupt")) adcInterrupt = on;
    else if (is("Data align (12bit)")) adcAlign = on;
    else if (is("External trigger")) adcTrigger = k;
    else if (is("Sampling Freq.")) adcSamplingFreq = k;
  }
  if (EqualsNoCase(group, "Basic interval timer")) {
    if (is("Use or not")) bitUse = on;
    else if (is("Interrupt")) bitInterrupt = on;
    else if (is("Period (ms)")) bitPeriodSelect = k;
  }
  if (EqualsNoCase(group, "Buzzer")) {
    if (is("Use or not")) buzUse = on;
    else if (is("Frequency (Hz)") && readReal()) buzFrequencyHz = v;
  }
  early::StoreExtIntEdit(extInt, prop);
  early::StoreTwoAddressI2cEdit(i2c, prop);
  if (EqualsNoCase(group, "SPI interface")) {
    if (is("Use or not")) {
      spi.use = on;
      if (on && uart[0].use) {
        uart[0].use = false;
        AddWarning("UART0 is disabled !", true);
      }
    } else if (is("Interrupt")) {
      spi.interrupt = on;
    } else if (is("Mode")) {
      spi.master = on;
    } else if (is("Bit order")) {
      spi.msbFirst = on;
    } else if (is("Leading/Trailing edge")) {
      spi.edge = k;
    } else if (is("Speed")) {
      spi.speed = k;
    } else if (is("2pin in master mode")) {
      spi.twoPin = on;
    } else if (is("SS pin")) {
      spi.ssPin = on;
    } else if (is("Tx) transmission")) {
      spi.tx = on;
    } else if (is("Rx) reception")) {
      spi.rx = on;
    }
  }
  if (StartsWithNoCase(group, "Timer")) {
    int n = ChannelDigit(group, 5, 5);
    if (n >= 0) StoreTimerEdit(n, prop);
  }
  // Channel 0 shares its pins with the SPI: switching one on switches the other off.
  if (early::StoreUsartEdit(uart, prop) == 0 && is("Use or not") && on && spi.use) {
    spi.use = false;
    AddWarning("SPI is disabled !", true);
  }
  early::StoreWdtCountEdit(prop, wdtUse, wdtReset, wdtCount);
  early::StoreWatchTimerEdit(prop, {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
  RefreshAll();
  return true;
}

void CDev_Quist02::StoreTimerEdit(int n, const CGridProperty* prop) {
  timerSetting& t = timer[n];
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const bool on = IsSecondChoice(prop);
  double v = 0;
  int hex = 0;
  if (is("Use or not")) {
    t.use = on;
  } else if (is("Interrupt")) {
    t.interrupt = on;
  } else if (is("bit count")) {
    t.bit16 = on;
  } else if (is("input source")) {
    t.externalInput = on;
  } else if (is("PWM polarity")) {
    t.highFirst = on;
  } else if (is("Function")) {
    t.function = ClampInt(GetComboIndex(prop), 0, MaxFunction(n));
    if (t.function == 2) t.externalInput = false;
  } else if (is("Period (ms)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = common::TypedPeriodMs(v, kEditPeriodFloor);
  } else if (is("Frequency (Hz)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = common::TypedFrequencyPeriodMs(v, kEditPeriodFloor);
  } else if (is("TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.captureCount = hex & 0xFFFF;
  } else if (is("PWM duty (%)") || is("PWM duty A (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent[0] = ClampReal(v, 0.0, 100.0);
  } else if (is("PWM duty B (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent[1] = ClampReal(v, 0.0, 100.0);
  } else if (is("PWM duty C (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent[2] = ClampReal(v, 0.0, 100.0);
  }
}

// ---- Refresh -----------------------------------------------------------------------------

void CDev_Quist02::ComputeSettings() {
  clkMode = ClampIndex(clkMode, 4, kDefaultClkMode);
  if (wdtCount < 1) wdtCount = 1;
  if (wtCount < 1) wtCount = 1;
  timer[4].bit16 = true;
  const double fx = GetSystemClock();
  BestFitBuzzer(fx);
  BestFitScl(fx);
  for (int n = 0; n < 5; ++n) {
    timerSetting& t = timer[n];
    // Below the stand-in a period kept for a counted input would not survive the file's six
    // decimals; every search's lower bound lies above it.
    if (!(t.periodMs >= kRefreshPeriodFloor)) t.periodMs = kRefreshPeriodFloor;
    // PWM runs from the clock only.
    if (t.function == 2) t.externalInput = false;
    switch (n) {
      case 0: BestFitTimer0(fx); break;
      case 1: BestFitTimer1(fx); break;
      case 2: BestFitTimer2(fx); break;
      case 3: BestFitTimer3(fx); break;
      default: BestFitTimer4(fx); break;
    }
    // A 16-bit Timer0 (Timer2) takes Timer1 (Timer3) as its high byte.
    if ((n == 1 || n == 3) && timer[n - 1].use && timer[n - 1].bit16) t.use = false;
  }
  BestFitBaud(fx, 0);
  BestFitBaud(fx, 1);
}

bool CDev_Quist02::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      ShowItem(g, 1, !clkFlag);
      ShowItem(g, 2, clkFlag);
      ShowOption(SubItem(g, 1), clkMode);
      SetItemText(g, 2, Fmt("%.6lf", clkFreq / 1000000));
    } else if (EqualsNoCase(name, "I/O ports")) {
      RefreshIoPortProperties(grid);
      for (int p = 0; p < g->GetSubItemsCount(); ++p) {
        CGridProperty* port = g->GetSubItem(p);
        for (int s = 0; s < port->GetSubItemsCount(); ++s) {
          CGridProperty* pinGroup = port->GetSubItem(s);
          CGridProperty* item = pinGroup->FindSubItem("Pin change INT.");
          int portBit = GetPortBit(PinOfGroup(pinGroup->GetName()));
          if (item && portBit >= 0) ShowOption(item, (pciEnableP0 >> (portBit & 7)) & 1);
        }
      }
    } else if (EqualsNoCase(name, "Buzzer")) {
      SetItemText(g, 1, Fmt("%.6lf", buzFrequencyHz));
    } else if (EqualsNoCase(name, "I2C interface")) {
      early::ShowTwoAddressI2cGroup(g, i2c, true);
    } else if (StartsWithNoCase(name, "SPI")) {
      ShowOption(SubItem(g, 0), spi.use ? 1 : 0);
      ShowItem(g, 5, spi.master);
    } else if (StartsWithNoCase(name, "Timer")) {
      for (int s = 0; s < g->GetSubItemsCount(); ++s) {
        CGridProperty* sub = g->GetSubItem(s);
        int n = ChannelDigit(sub->GetName(), 5, 5);
        if (sub->IsGroup() && n >= 0) ShowTimerGroup(sub, n);
      }
    } else if (StartsWithNoCase(name, "UART")) {
      early::ShowUsartGroup(g, uart);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      early::ShowWdtCountGroup(g, wdtCount);
    } else if (EqualsNoCase(name, "Watch timer")) {
      early::ShowWatchTimerGroup(g, wtCount);
    }
  }
  return true;
}

void CDev_Quist02::ShowTimerGroup(CGridProperty* g, int n) {
  const timerSetting& t = timer[n];
  const std::string period = Fmt("%.6lf", t.periodMs);
  const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  if (n == 0 || n == 2) {
    ShowItem(g, 5, !t.externalInput);
    ShowItem(g, 6, !t.externalInput);
    ShowItem(g, 7, t.externalInput);
    SetItemText(g, 5, period);
    SetItemText(g, 6, freq);
    SetItemText(g, 7, t.bit16 ? Fmt("0x%04X", t.captureCount & 0xFFFF) : Fmt("0x%02X", t.captureCount & 0xFF));
    return;
  }
  if (n == 4) {
    SetItemText(g, 3, period);
    SetItemText(g, 4, freq);
    return;
  }
  // Timer1 and Timer3: taken whole by a 16-bit lower timer.
  const timerSetting& lower = timer[n - 1];
  const bool taken = lower.use && lower.bit16;
  g->Enable(true);
  for (int i = 0; i < g->GetSubItemsCount(); ++i) EnableItem(g, i, !taken);
  ShowOption(SubItem(g, 0), t.use ? 1 : 0);
  const bool pwm = t.function == 2;
  if (pwm) {
    ShowOption(SubItem(g, 3), 0);
    EnableItem(g, 3, false);
  }
  const int lastDuty = n == 1 ? 10 : 8;
  for (int i = 7; i <= lastDuty; ++i) ShowItem(g, i, pwm);
  if (n == 1)
    for (int d = 0; d < 3; ++d) SetItemText(g, 8 + d, Fmt("%.6lf", t.dutyPercent[d]));
  else
    SetItemText(g, 8, Fmt("%.6lf", t.dutyPercent[0]));
  const bool periodShown = !(t.externalInput && lower.externalInput);
  ShowItem(g, 4, periodShown);
  ShowItem(g, 5, periodShown);
  ShowItem(g, 6, !periodShown);
  SetItemText(g, 4, period);
  SetItemText(g, 5, freq);
  SetItemText(g, 6, Fmt("0x%02X", t.captureCount & 0xFF));
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Quist02::BestFitBuzzer(double fx) {
  common::BuzzerFit r = common::FitBuzzer(fx, buzFrequencyHz);
  buzDivider = r.prescaler;
  buzCount = r.count;
  buzFrequencyHz = r.frequency;
}

void CDev_Quist02::BestFitScl(double fx) {
  early::BestFitTwoAddressI2c(i2c, fx);
}

namespace {

// One timer on the clock: prescaler x (count + 1) / fx, counts 3..maxCount.
void FitOnClock(CDev_Quist02::timerSetting& t, double fx, std::span<const int> prescalers, bool descending,
                int maxCount) {
  common::ClockFit r = common::FitClock(fx, t.periodMs, prescalers, descending, 4, maxCount + 1);
  t.prescalerSelect = r.index;
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
}

// Timer1/Timer3 counting the lower timer's prescaled clock: that one prescaler, 8-bit counts.
void FitOnLowerClock(CDev_Quist02::timerSetting& t, double fx, int prescaler) {
  const int one[] = {prescaler};
  common::ClockFit r = common::FitClock(fx, t.periodMs, one, false, 4, 256);
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
}

}  // namespace

void CDev_Quist02::BestFitTimer0(double fx) {
  timerSetting& t = timer[0];
  if (t.externalInput) {
    t.prescalerSelect = kTimer02ExternalSelect;
    t.periodCount = t.captureCount;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  FitOnClock(t, fx, kTimer0Prescalers, false, t.bit16 ? 65535 : 255);
}

void CDev_Quist02::BestFitTimer2(double fx) {
  timerSetting& t = timer[2];
  if (t.externalInput) {
    t.prescalerSelect = kTimer02ExternalSelect;
    t.periodCount = t.captureCount;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  FitOnClock(t, fx, kTimer2Prescalers, false, t.bit16 ? 65535 : 255);
}

void CDev_Quist02::BestFitTimer4(double fx) { FitOnClock(timer[4], fx, kTimer4Prescalers, false, 65535); }

void CDev_Quist02::BestFitTimer1(double fx) {
  timerSetting& t = timer[1];
  if (t.function == 2) {
    // PWM: the largest prescaler first, so on equal error the smaller one wins.
    FitOnClock(t, fx, kTimer1Prescalers, true, 1023);
    for (int d = 0; d < 3; ++d) {
      common::DutyFit r = common::FitDuty(t.periodCount + 1, t.dutyPercent[d]);
      t.dutyCount[d] = r.dutyCount;
      t.dutyPercent[d] = r.dutyPercent;
    }
    return;
  }
  if (t.externalInput) {
    t.prescalerSelect = kTimer1LowerSelect;
    const timerSetting& lower = timer[0];
    if (lower.externalInput) {
      t.periodCount = t.captureCount;
      t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
      return;
    }
    FitOnLowerClock(t, fx, kTimer0Prescalers[ClampIndex(lower.prescalerSelect, 7, 0)]);
    return;
  }
  FitOnClock(t, fx, kTimer1Prescalers, false, 255);
}

void CDev_Quist02::BestFitTimer3(double fx) {
  timerSetting& t = timer[3];
  if (t.function == 2) {
    FitOnClock(t, fx, kTimer3Prescalers, true, 1023);
    common::DutyFit r = common::FitDuty(t.periodCount + 1, t.dutyPercent[0]);
    t.dutyCount[0] = r.dutyCount;
    t.dutyPercent[0] = r.dutyPercent;
    return;
  }
  if (t.externalInput) {
    t.prescalerSelect = kTimer3LowerSelect;
    const timerSetting& lower = timer[2];
    if (lower.externalInput) {
      t.periodCount = t.captureCount;
      t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
      return;
    }
    FitOnLowerClock(t, fx, kTimer2Prescalers[ClampIndex(lower.prescalerSelect, 7, 0)]);
    return;
  }
  FitOnClock(t, fx, kTimer3Prescalers, false, 255);
}

void CDev_Quist02::BestFitBaud(double fx, int channel) {
  if (channel < 0 || channel > 1) return;
  early::BestFitUsart(uart[channel], fx);
}

// ---- Code generation ------------------------------------------------------------------

bool CDev_Quist02::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitCOMPInit();
  EmitADCInit();
  EmitBITInit();
  EmitBUZInit();
  EmitExINTInit();
  EmitI2CInit();
  EmitSPIInit();
  EmitTimer0Init();
  EmitTimer1Init();
  EmitTimer2Init();
  EmitTimer3Init();
  EmitTimer4Init();
  EmitUARTInit();
  EmitWDTInit();
  EmitWTInit();
  return true;
}

bool CDev_Quist02::EmitInterruptRoutine(int vector) {
  bool wrote = CDev_Parent::EmitInterruptRoutine(vector);
  if (!wrote || vector != kVecTimer0 + 1) return wrote;
  // Timer1 raises one vector for six events; the routine clears every flag it finds.
  const std::string header = GetInterruptRoutineHeader(vector);
  const char* const lines[] = {
      "\tif (T1ISR & 0x80) T1ISR = 0x80;\t// clear IOVR", "\tif (T1ISR & 0x40) T1ISR = 0x40;\t// clear IBTM",
      "\tif (T1ISR & 0x20) T1ISR = 0x20;\t// clear ICMA", "\tif (T1ISR & 0x10) T1ISR = 0x10;\t// clear ICMB",
      "\tif (T1ISR & 0x08) T1ISR = 0x08;\t// clear ICMC", "\tif (T1ISR & 0x04) T1ISR = 0x04;\t// clear ICAP"};
  for (const char* line : lines) AddSectionFunctionLine(line, SECTION_INTERRUPTS, FuncHeader(header));
  return wrote;
}

void CDev_Quist02::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  static constexpr int kPorts[] = {0, 1, 2, 3};
  common::EmitPortRegisters(*this, kPorts);

  AddCodeLine("Set port function", h, nullptr);
  int m = 0;
  for (int i = 0; i <= 14; ++i)
    if (FindPinBySelectedFunction(Fmt("AN%d", i)) > 0) m |= 1 << i;
  auto selected = [&](const char* f) { return FindPinBySelectedFunction(f) > 0; };
  // The second I2C pin pair is chosen only when the first is unused.
  if (selected("(SDA)") && selected("(SCL)") && !selected("SDA") && !selected("SCL")) m |= 0x8000;
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", m & 0xFF));
  AddCodeLine("I2C, AN14 ~ AN8", h, Fmt("PSR1 = 0x%02X;", m >> 8));
  if (pciEnableP0 != 0) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("Set pin change interrupt 0", h, nullptr);
    AddCodeLine("enable PCI port", h, Fmt("PCI0 = 0x%02X;", pciEnableP0 & 0xFF));
    AddCodeLine("enable PCI interrupt 0", h, "IEN0 |= 0x10;");
    EmitInterruptRoutine(kVecPci);
  }
}

void CDev_Quist02::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  const int mode = ClampIndex(clkMode, 4, kDefaultClkMode);
  if (clkFlag) {
    AddCodeLine("external clock", h, nullptr);
    RequirePinFunction("Xin", "OSC");
    RequirePinFunction("Xout", "OSC");
  } else {
    AddCodeLine(Fmt("internal RC clock (%lfMHz)", kIntFreqHz[mode] / 1000000), h, nullptr);
    ForbidPinFunction("Xin");
    ForbidPinFunction("Xout");
    if (mode == kDefaultClkMode) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
  }
  const early::CodeLine sccr[] = {clkFlag ? early::CodeLine{"SCCR = 0x81;", "External clock"}
                                          : early::CodeLine{Fmt("SCCR = 0x%02X;", kIntSccr[mode]), "Internal clock"}};
  early::EmitStop1Switch(*this, early::Stop1Order::EnableFirst, IrqEnable{"IEN3", 0x10, kVecBit}, sccr);
}

void CDev_Quist02::EmitCOMPInit() {
  if (!acompUse) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize analog comparator");
  int a = 0xC0;
  if (!acompBandGap) {
    a = 0x80;
    if (FindPinBySelectedFunction("AC-") < 1) AddWarning("Comparator : You have to use AC- port", false);
  }
  if (acompInterrupt) a |= 0x08;
  if (acompOutputPort) a |= 0x04;
  a |= acompEvent & 3;
  AddCodeLine("setting", h, Fmt("ACCSR = 0x%02X;", a));
  if (acompInterrupt) {
    AddCodeLine("enable comparator interrupt", h, "IEN3 |= 0x02;");
    EmitInterruptRoutine(kVecComp);
  }
}

void CDev_Quist02::EmitADCInit() {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", FindPinBySelectedFunction("AVref") > 0 ? 0x20 : 0x00));
  const int trigger = ClampIndex(adcTrigger, 9, 0);
  int v = trigger == 0 ? 0 : (((trigger - 1) << 4) | 0x80);
  if (adcAlign) v |= 0x04;
  v |= adcSamplingFreq & 3;
  AddCodeLine("trigger source, alignment, frequency", h, Fmt("ADCM2 = 0x%02X;", v));
  if (adcInterrupt) {
    AddCodeLine("enable ADC interrupt", h, "IEN3 |= 0x01;");
    EmitInterruptRoutine(kVecAdc);
  }
  common::EmitAdcmStartRead(adcAlign);
}

void CDev_Quist02::EmitBITInit() {
  if (!bitUse) return;
  early::EmitBitInit(*this, ClampIndex(bitPeriodSelect, 8, kDefaultBitPeriod), bitInterrupt,
                     IrqEnable{"IEN3", 0x10, kVecBit});
}

void CDev_Quist02::EmitBUZInit() { common::EmitBUZInit(buzUse, buzFrequencyHz, buzDivider, buzCount); }

void CDev_Quist02::EmitExINTInit() { early::EmitEightExtIntInit(*this, extInt, true, {"IEN0", "IEN4", "IEN5"}); }

void CDev_Quist02::EmitI2CInit() {
  early::EmitTwoAddressI2cInit(*this, i2c, IrqEnable{"IEN1", 0x08, kVecI2c}, common::RequireI2cSdaSclPair);
}

void CDev_Quist02::EmitSPIInit() {
  if (!spi.use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  AddCodeLine("setting", h,
              Fmt("SPICR = 0x%02X;", common::SpiControlValue(spi.msbFirst, spi.edge, spi.master, spi.speed)));
  int s = spi.twoPin ? 0x08 : 0;
  if (spi.ssPin) {
    s |= 0x04;
    RequirePinFunction("SS0", "SPI");
  }
  if (spi.tx) {
    s |= 0x02;
    RequirePinFunction("MiSo0", "SPI");
  }
  if (spi.rx) {
    s |= 0x01;
    RequirePinFunction("MoSi0", "SPI");
  }
  RequirePinFunction("SCK0", "SPI");
  AddCodeLine("pin enable", h, Fmt("SPISR = 0x%02X;", s));
  if (spi.interrupt) {
    AddCodeLine("Enable SPI interrupt", h, "IEN1 |= 0x04;");
    EmitInterruptRoutine(kVecSpi);
  }
}

void CDev_Quist02::EmitTimer0Init() { EmitTimer02(0); }
void CDev_Quist02::EmitTimer2Init() { EmitTimer02(2); }
void CDev_Quist02::EmitTimer1Init() { EmitTimer13(1); }
void CDev_Quist02::EmitTimer3Init() { EmitTimer13(3); }

void CDev_Quist02::EmitTimer02(int n) {
  const timerSetting& t = timer[n];
  if (!t.use) return;
  const bool t0 = n == 0;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const int partner = n + 1;
  const char* ec = t0 ? "EC0" : "EC2";
  int k;
  if (t.externalInput) {
    k = 0x1C;
    RequirePinFunction(ec, Fmt("Timer%d", n));
  } else {
    k = ClampIndex(t.prescalerSelect, 8, 0) * 4;
  }
  if (FindPinBySelectedFunction(t0 ? "T0O" : "T2O") > 0) k |= 0x40;
  const int cr = k | 0x82;
  const int w = t.bit16 ? 16 : 8;
  auto countLines = [&](int partnerValue) {
    if (t.bit16) {
      AddCodeLine("16bit", h, Fmt("T%dCR = 0x%02X;", partner, partnerValue));
      AddCodeLine("period count High", h, Fmt("T%dDR = 0x%02X;", partner, (t.periodCount >> 8) & 0xFF));
      AddCodeLine("period count Low", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
    } else {
      AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
    }
  };
  if (t.function == 0) {
    AddCodeLine(t.externalInput ? Fmt("%dbit timer, use external input %s", w, ec)
                                : Fmt("%dbit timer, period = %lfmS", w, t.periodMs),
                h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, cr));
    countLines(t0 ? 0xBF : 0x4F);
  } else if (t.function == 1) {
    AddCodeLine(t.externalInput ? Fmt("%dbit capture, use external input %s", w, ec)
                                : Fmt("%dbit capture, period = %lfmS", w, t.periodMs),
                h, nullptr);
    AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, cr | 0x20));
    countLines(t0 ? 0xFF : 0x5F);
    if (!(extInt[n].use && extInt[n].interrupt))
      AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n), false);
  }
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  if (t.interrupt) {
    AddCodeLine(Fmt("Enable Timer%d interrupt", n), h, t0 ? "IEN2 |= 0x01;" : "IEN2 |= 0x04;");
    EmitInterruptRoutine(kVecTimer0 + n);
  }
}

void CDev_Quist02::EmitTimer13(int n) {
  const timerSetting& t = timer[n];
  if (!t.use) return;
  const bool t1 = n == 1;
  const timerSetting& lower = timer[n - 1];
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const int s = t.externalInput ? (t1 ? kTimer1LowerSelect : kTimer3LowerSelect) : t.prescalerSelect;
  const int b = t1 ? (s & 0x0F) : ((s & 3) << 2);
  const bool output = FindPinBySelectedFunction(t1 ? "T1O" : "T3O") > 0;
  const int o = output ? 0x80 : 0;
  auto outputLine = [&]() {
    if (output)
      AddCodeLine(t1 ? "enable T1 output" : "enable T3 output", h, Fmt(t1 ? "T1PCR3 = 0x%02X;" : "T3PWHR = 0x%02X;", o));
  };
  auto comment = [&](const char* kind) {
    if (!t.externalInput) return Fmt("8bit %s, period = %lfmS", kind, t.periodMs);
    if (lower.externalInput) return Fmt("8bit %s, using Timer%d clock", kind, n - 1);
    return Fmt("8bit %s, period = %lfmS, using Timer%d clock", kind, t.periodMs, n - 1);
  };
  if (t.function == 0) {
    AddCodeLine(comment("timer"), h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, b | (t1 ? 0x20 : 0x02)));
    outputLine();
    AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
  } else if (t.function == 1) {
    AddCodeLine(comment("capture"), h, nullptr);
    outputLine();
    AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, b | (t1 ? 0x60 : 0x12)));
    AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
    if (!(extInt[n].use && extInt[n].interrupt))
      AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n), false);
  } else if (t.function == 2 && t1) {
    AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    for (int d = 0; d < 3; ++d) AddCodeLine(Fmt("    PWM %c duty = %lf%%", 'A' + d, t.dutyPercent[d]), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T1CR = 0x%02X;", b | 0x20));
    AddCodeLine("enable PWM", h, "T1PCR = 0x80;");
    AddCodeLine("period Low", h, Fmt("T1PPR = 0x%02X;", t.periodCount & 0xFF));
    for (int d = 0; d < 3; ++d) AddCodeLine("duty Low", h, Fmt("T1%cDR = 0x%02X;", 'A' + d, t.dutyCount[d] & 0xFF));
    const int high = ((t.periodCount >> 8) & 3) | ((t.dutyCount[0] & 0x300) >> 2) | ((t.dutyCount[1] & 0x300) >> 4) |
                     ((t.dutyCount[2] & 0x300) >> 6);
    AddCodeLine("period & duty High", h, Fmt("T1PHR = 0x%02X;", high));
    int q = 0xC0;
    const char* const outputs[] = {"PWM1AA", "PWM1AB", "PWM1BA", "PWM1BB", "PWM1CA", "PWM1CB"};
    for (int i = 0; i < 6; ++i)
      if (FindPinBySelectedFunction(outputs[i]) > 0) q |= 0x20 >> i;
    AddCodeLine("enable PWM output", h, Fmt("T1PCR2 = 0x%02X;", q));
    int r = o;
    if (t.highFirst) r |= 0x70;
    if (q & 0x3F) r |= 0x08;
    AddCodeLine("set PWM output", h, Fmt("T1PCR3 = 0x%02X;", r));
    AddCodeLine("TODO: do yourself, PWM dalay AA & AB", h, "T1DLYA = 0x00;");
    AddCodeLine("TODO: do yourself, PWM dalay BA & BB", h, "T1DLYB = 0x00;");
    AddCodeLine("TODO: do yourself, PWM dalay CA & CB", h, "T1DLYC = 0x00;");
  } else if (t.function == 2) {
    AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent[0]), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T3CR = 0x%02X;", b | 0x22 | (t.highFirst ? 0x80 : 0)));
    AddCodeLine("set period High, PWM duty High", h,
                Fmt("T3PWHR = 0x%02X;", (((t.periodCount >> 8) & 3) << 2) | ((t.dutyCount[0] >> 8) & 3) | o));
    AddCodeLine("period Low", h, Fmt("T3PPR = 0x%02X;", t.periodCount & 0xFF));
    AddCodeLine("PWM duty Low", h, Fmt("T3PDR = 0x%02X;", t.dutyCount[0] & 0xFF));
  }
  AddCodeLine("clear counter", h, t1 ? "T1CR |= 0x10;" : "T3CR |= 0x01;");
  if (t.interrupt) {
    if (t1) {
      AddCodeLine(nullptr, h, nullptr);
      const char* const mask[] = {"set Timer1 INT. mask",
                                  "- T1IMSK.7 : OVRMSK, Overflow INT.",
                                  "- T1IMSK.6 : BTMMSK, Bottom INT.",
                                  "- T1IMSK.5 : CMAMSK, Compare / PWM-A Match INT.",
                                  "- T1IMSK.4 : CMBMSK, PWM-B Match INT.",
                                  "- T1IMSK.3 : CMCMSK, PWM-C Match INT.",
                                  "- T1IMSK.2 : CAPMSK, Capture INT."};
      for (const char* line : mask) AddCodeLine(line, h, nullptr);
      AddCodeLine("TODO: do yourself, interrupt masking", h, "T1IMSK = 0xFC;");
      AddCodeLine(nullptr, h, nullptr);
    }
    AddCodeLine(Fmt("Enable Timer%d interrupt", n), h, t1 ? "IEN2 |= 0x02;" : "IEN2 |= 0x08;");
    EmitInterruptRoutine(kVecTimer0 + n);
  }
}

void CDev_Quist02::EmitTimer4Init() {
  const timerSetting& t = timer[4];
  if (!t.use) return;
  const FuncHeader h("void Timer4_init()");
  OpenInitFunction(h, "initialize Timer4");
  const int cr = (ClampIndex(t.prescalerSelect, 8, 0) * 4) | 0x82;
  if (t.function == 0) {
    AddCodeLine(Fmt("16bit timer, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T4CR = 0x%02X;", cr));
  } else if (t.function == 1) {
    AddCodeLine(Fmt("16bit capture, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine("capture setting", h, Fmt("T4CR = 0x%02X;", cr | 0x20));
    if (!(extInt[4].use && extInt[4].interrupt))
      AddWarning("Capture4 : You have to enable Ext.interrupt 4", false);
  }
  AddCodeLine("period count High", h, Fmt("T4HDR = 0x%02X;", (t.periodCount >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T4LDR = 0x%02X;", t.periodCount & 0xFF));
  AddCodeLine("clear counter", h, "T4CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer4 interrupt", h, "IEN2 |= 0x10;");
    EmitInterruptRoutine(kVecTimer0 + 4);
  }
}

void CDev_Quist02::EmitUARTInit() { early::EmitUsartInit(*this, uart, kUsart); }

void CDev_Quist02::EmitWDTInit() {
  if (!wdtUse) return;
  early::EmitWdtInit(*this, wdtCount, wdtReset, IrqEnable{"IEN3", 0x08, kVecWdt});
}

void CDev_Quist02::EmitWTInit() {
  if (!wtUse) return;
  early::EmitWtInit(*this, wtPeriod, wtClockSource, wtCount, wtInterrupt, IrqEnable{"IEN3", 0x04, kVecWt});
}
