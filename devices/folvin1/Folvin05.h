// The Folvin05 device: internal RC, external or PLL clock, A/D convertor, basic interval timer,
// low-voltage reset and indicator, buzzer, DAC, 29 external interrupts, FADPCM voice decoder,
// two USI blocks (each UART, SPI or I2C), SPI2/3, UART2..4, LCD driver, PWM output unit,
// stack-pointer overflow watch, nine timers, watch-dog timer and watch timer.
#pragma once

#include "devices/common/FadpcmPartTimers.h"
#include "devices/common/LcdPwmFadpcmBlocks.h"
#include "devices/common/SerialBlocks.h"
#include "framework/Device.h"

class CDev_Folvin05 : public CDev_Parent {
 public:
  struct AdcSetting {
    bool use = false;
    bool interrupt = false;
    bool dataAlign = false;
    int trigger = 0;
    int sampling = 0;
  };
  struct BitSetting {
    bool use = false;
    bool interrupt = false;
    double periodMs = 0.0;
    int countSelect = 1;     // computed
    int prescalerIndex = 0;  // computed
  };
  struct BodSetting {
    bool lvrenEnable = false;
    int resetLevel = 1;
    int indicatorLevel = 0;
  };
  struct BuzzerSetting {
    bool use = false;
    double frequencyHz = 0.0;
    int count = 0;       // computed
    int clockIndex = 0;  // computed
    int countHigh = 0;   // computed
  };
  struct DacSetting {
    bool use = false;
    bool interrupt = false;
  };
  struct ExtIntSetting {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // edge RISING, edge FALLING, edge BOTH
  };
  using FadpcmSetting = common::FadpcmSettings;
  using LcdSetting = common::LcdDriverSettings;
  using PwmOutSetting = common::PwmOutSettings;
  struct SpOverflowSetting {
    bool interrupt = false;
    bool watch16 = false;
    int watchValue = 0;
  };
  struct SpiSetting {
    bool use = false;
    int interruptMode = 0;
    bool master = false;
    bool msbFirst = false;
    int edge = 0;
    int speedIndex = 0;
    bool flags[4] = {false, false, false, false};  // flags[1]: SS pin used
    double speedHz = 0.0;
    int baudDivider = 0;  // computed
  };
  using TimerSetting = common::FadpcmPartTimer;
  struct WdtSetting {
    bool use = false;
    bool reset = false;
    int count = 0;
  };
  struct WatchTimerSetting {
    bool use = false;
    bool interrupt = false;
    int period = 0;
    int clock = 0;
    int count = 0;
  };

  CDev_Folvin05();
  ~CDev_Folvin05() override;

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
  void BestFitScl(int n, double fx);
  void UpdateLCDValues(double fx);
  void BestFitSpi(int n, double fx);
  void BestFitTimer012(int n, double fx);
  void BestFitTimer3456(int n, double fx);
  void BestFitTimer7(double fx);
  void BestFitTimer8(double fx);
  void BestFitBaud(int n, double fx);
  void BestFitBuzzer(double fx);

  bool WdtOnWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }

  // ---- Settings ----
  int clockSource = 0;  // Internal RC, External, PLL
  int internalClockIndex = 1;
  int pllClockIndex = 0;
  double externalClockHz = 8000000.0;
  AdcSetting adc;
  BitSetting bit;
  BodSetting bod;
  BuzzerSetting buzzer;
  DacSetting dac;
  ExtIntSetting extInt[29];  // EINT0..EINT18, then EINTA..EINTJ
  FadpcmSetting fadpcm;
  common::I2cChannel i2c[2];
  LcdSetting lcd;
  PwmOutSetting pwm;
  SpOverflowSetting spOverflow;
  SpiSetting spi[4];
  TimerSetting timer[9];
  common::UartChannel uart[5];
  WdtSetting wdt;
  WatchTimerSetting watchTimer;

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
  void EmitSP_ovfInit();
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
  void CaptureInputsOn(bool (&on)[9]) const;
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
