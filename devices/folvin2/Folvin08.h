// The Folvin08 device: internal RC, external or PLL clock, A/D convertor, basic interval timer,
// low-voltage reset and indicator, buzzer, DAC, 20 external interrupts, FADPCM voice decoder,
// two USI blocks (each UART, SPI or I2C), SPI2/3, UART2..4, LCD driver, PWM output unit,
// stack-pointer overflow watch, nine timers, watch-dog timer and watch timer.
#pragma once

#include <cstdint>

#include "devices/common/FadpcmPartTimers.h"
#include "devices/common/SerialBlocks.h"
#include "framework/Device.h"

class CDev_Folvin08 : public CDev_Parent {
 public:
  struct extIntStruct {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // edge RISING, edge FALLING, edge BOTH
  };
  struct spiStruct {
    bool use = false;
    int interrupt = 0;  // SPI0/1: 1 Rx, 2 Tx, 3 both; SPI2: bit 0 SPI, bit 1 Tx FIFO, bit 2 Rx FIFO; SPI3: 0/1
    bool master = false;
    bool msbFirst = false;
    int edgeMode = 0;
    double speedHz = 0.0;  // SPI0/1
    int speedIndex = 0;    // SPI2/3
    bool reserved1 = false;
    bool ssPin = false;
    bool reserved2 = false;
    bool reserved3 = false;
    int baudValue = 0;  // computed
  };
  struct timerStruct {
    bool use = false;
    bool interrupt = false;
    bool bit16 = false;
    bool externalInput = false;
    int function = 0;  // Timer, Capture, PWM
    double periodMs = 1.0;
    int tdr = 0;
    bool polarityHigh = true;
    double pwmDutyPercent[3] = {50.0, 50.0, 50.0};
    int prescalerIndex = 0;         // computed; 7 is the external input
    int periodCount = 0;            // computed
    int dutyCount[3] = {0, 0, 0};   // computed
  };

  CDev_Folvin08();
  ~CDev_Folvin08() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool ReadPorts(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadADC(const CDataReader* in);
  virtual bool WriteADC(CDataWriter* out);
  virtual bool ReadBIT(const CDataReader* in);
  virtual bool WriteBIT(CDataWriter* out);
  virtual bool ReadBod(const CDataReader* in);
  virtual bool WriteBod(CDataWriter* out);
  virtual bool ReadBUZ(const CDataReader* in);
  virtual bool WriteBUZ(CDataWriter* out);
  virtual bool ReadDAC(const CDataReader* in);
  virtual bool WriteDAC(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadFADPCM(const CDataReader* in);
  virtual bool WriteFADPCM(CDataWriter* out);
  virtual bool ReadI2C(const CDataReader* in);
  virtual bool WriteI2C(CDataWriter* out);
  virtual bool ReadLCD(const CDataReader* in);
  virtual bool WriteLCD(CDataWriter* out);
  virtual bool ReadPWMout(const CDataReader* in);
  virtual bool WritePWMout(CDataWriter* out);
  virtual bool ReadSPovf(const CDataReader* in);
  virtual bool WriteSPovf(CDataWriter* out);
  virtual bool ReadSPI(const CDataReader* in);
  virtual bool WriteSPI(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadUART(const CDataReader* in);
  virtual bool WriteUART(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);
  virtual bool ReadWT(const CDataReader* in);
  virtual bool WriteWT(CDataWriter* out);

  // Property groups.
  virtual bool BuildADCProperties(CPropertyGrid* grid);
  virtual bool BuildBITProperties(CPropertyGrid* grid);
  virtual bool BuildBODProperties(CPropertyGrid* grid);
  virtual bool BuildBuzzerProperties(CPropertyGrid* grid);
  virtual bool BuildDACProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildFADPCMProperties(CPropertyGrid* grid);
  virtual bool BuildI2CProperties(CPropertyGrid* grid);
  virtual bool BuildLCDProperties(CPropertyGrid* grid);
  virtual bool BuildPWMoutProperties(CPropertyGrid* grid);
  virtual bool BuildSPOverflowProperties(CPropertyGrid* grid);
  virtual bool BuildSPIProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildWTProperties(CPropertyGrid* grid);

  // Searches, run at every refresh.
  void BestFitBit(double fx);
  void BestFitScl(double fx, int n);
  void ComputeLcdFrameFrequency(double fx);
  void BestFitSpi(double fx, int n);
  void BestFitTimer012(double fx, int n);
  void BestFitTimer3456(double fx, int n);
  void BestFitTimer7(double fx);
  void BestFitTimer8(double fx);
  void BestFitBaud(double fx, int n);
  void BestFitBuzzer(double fx);

  bool WdtOnWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }

  // ---- Settings ----
  int clockSource = 0;  // Internal RC, External, PLL
  int intRcIndex = 1;
  int pllIndex = 0;
  double extClockHz = 8000000.0;

  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcAlign = false;
  int adcTrigger = 0;
  int adcSampling = 0;

  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitCounterSelect = 1;    // computed
  int bitPrescalerSelect = 0;  // computed

  bool bodLvrenEnable = false;
  int bodResetLevel = 1;
  int bodIndicatorLevel = 0;

  bool buzzerUse = false;
  double buzzerFreqHz = 0.0;
  int buzzerCount = 0;      // computed
  int buzzerPrescaler = 0;  // computed
  int buzzerDivider = 0;    // computed

  bool dacUse = false;
  bool dacInterrupt = false;

  extIntStruct extInt[20];  // EINT0..EINT18, then EINTA

  bool fadpcmUse = false;
  uint8_t fadpcmDecoderCtrl = 0;  // bit 7 FIFO empty INT, bit 6 match INT, bits 1..0 decoder clock
  uint8_t fadpcmVoiceCtrl = 0;    // bit 7 prompt end INT, bit 6 receive end INT

  common::I2cChannel i2c[2];

  bool lcdDisplay = false;
  bool lcdExtBias = false;
  int lcdIntBiasResistor = 0;
  int lcdDutyBias = 0;
  int lcdClockDivider = 0;
  bool lcdContrast = false;
  int lcdVlcd0 = 0;
  bool lcdAutoBias = false;
  int lcdBiasTimeRate = 0;
  int lcdBiasAResistor = 0;
  int lcdBiasBResistor = 0;
  double lcdFrameHz = 0.0;  // computed

  bool pwmOutUse = false;
  bool pwmOutIntOverflow = false;
  bool pwmOutIntEmergencyStop = false;
  bool pwmOutIntShotStop = false;
  bool pwmOutIntTrig = false;
  int pwmOutDataA = 0;
  int pwmOutDataB = 0;
  int pwmOutDelay = 0;
  int pwmOutFilter = 0;
  int pwmOutExtsp[3] = {0, 0, 0};
  int pwmOutClock = 0;
  bool pwmOutLowFirst = false;
  int pwmOutMode = 0;
  int pwmOutTrig = 0;

  bool spOvfInterrupt = false;
  bool spOvfWatch16 = false;
  int spOvfWatchValue = 0;

  spiStruct spi[4];
  timerStruct timer[9];
  common::UartChannel uart[5];

  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;
  int wtClockSource = 0;
  int wtCount = 0;

 protected:
  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitBODInit();
  void EmitBUZInit();
  void EmitDACInit();
  void EmitExINTInit();
  void EmitFADPCMInit();
  void EmitI2CInit();
  void EmitLCDInit();
  void EmitPWMoutInit();
  void EmitSPOvfInit();
  void EmitSPIInit();
  void EmitTimer012Init();
  void EmitTimer3456Init();
  void EmitTimer7Init();
  void EmitTimer8Init();
  void EmitUARTInit();
  void EmitWDTInit();
  void EmitWTInit();

 private:
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void ShowTimerGroup(CGridProperty* group, int n);
  void SharedTimerLines(common::FadpcmPartTimer (&lines)[9], bool (&capturesOn)[9]) const;
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
