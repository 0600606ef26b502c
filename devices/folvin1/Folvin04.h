// The Folvin04 device: internal RC or external clock, A/D convertor, basic interval timer,
// buzzer, 21 external interrupts, two USI blocks (each UART, SPI or I2C), two SPI blocks,
// three UARTs, four 8-bit and six 16-bit timers, watch-dog timer and watch timer.
#pragma once

#include "devices/common/SerialBlocks.h"
#include "framework/Device.h"

class CDev_Folvin04 : public CDev_Parent {
 public:
  struct AdcSetting {
    bool use = false;
    bool interrupt = false;
    bool dataAlign = false;  // false 0xNNN0, true 0x0NNN
    int trigger = 0;         // 0 ADST, 1..6 Timer 4..9 match
    int sampling = 0;        // fx/1, fx/2, fx/4, fx/8
  };
  struct BitSetting {
    bool use = false;
    bool interrupt = false;
    double periodMs = 0.0;
    int countSelect = 1;     // computed
    int prescalerIndex = 0;  // computed: 4096, 1024, 128, 16
  };
  struct BuzzerSetting {
    bool use = false;
    double frequencyHz = 0.0;
    int count = 0;       // computed
    int clockIndex = 0;  // computed
    int countHigh = 0;   // computed
  };
  struct ExtIntSetting {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // edge RISING, edge FALLING, edge BOTH
  };
  struct SpiSetting {
    bool use = false;
    int interruptMode = 0;  // USI: Disable, Rx, Tx, Rx and Tx; SPI2/3: off, on
    bool master = false;
    bool msbFirst = false;
    int edge = 0;
    double speedHz = 0.0;  // USI channels
    int speedIndex = 0;    // SPI2/3: fx/2 .. fx/128
    bool twoPinMaster = false;
    bool ssPin = false;
    bool transmit = false;
    bool receive = false;
    int baudDivider = 0;  // computed for the USI channels
  };
  struct TimerSetting {
    bool use = false;
    bool interrupt = false;
    bool sixteenBit = false;
    bool externalInput = false;
    int function = 0;  // 0 Timer, 1 Capture, 2 PWM
    double periodMs = 1.0;
    int tdr = 0;
    bool highFirst = false;
    double duty = 50.0;
    int prescalerIndex = 0;  // computed; 7 for the external input
    int count = 0;           // computed
    int dutyCount = 0;       // computed
  };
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

  CDev_Folvin04();
  ~CDev_Folvin04() override;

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
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadADC(const CDataReader* in);
  virtual bool WriteADC(CDataWriter* out);
  virtual bool ReadBIT(const CDataReader* in);
  virtual bool WriteBIT(CDataWriter* out);
  virtual bool ReadBUZ(const CDataReader* in);
  virtual bool WriteBUZ(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadI2C(const CDataReader* in);
  virtual bool WriteI2C(CDataWriter* out);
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
  virtual bool BuildBuzzerProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildI2CProperties(CPropertyGrid* grid);
  virtual bool BuildSPIProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildWTProperties(CPropertyGrid* grid);

  // Searches, run at every refresh.
  void BestFitBit(double fx);
  void BestFitBuzzer(double fx);
  void BestFitScl(double fx, int n);
  void BestFitSpi(double fx, int n);
  void BestFitTimer0123(int n, double fx);
  void BestFitTimer456789(int n, double fx);
  void BestFitBaud(double fx, int n);

  // The watch-dog clock travels in the low byte of the general record's first value.
  bool WdtOnWdtrc() const { return (sp_SFR0.values[0] & 0xFF) != 0; }

  // ---- Settings ----
  AdcSetting adc;
  BitSetting bit;
  BuzzerSetting buzzer;
  ExtIntSetting extInt[21];  // EINT0..EINT19, then EINTA
  common::I2cChannel i2c[2];
  SpiSetting spi[4];
  TimerSetting timer[10];
  common::UartChannel uart[5];
  WdtSetting wdt;
  WatchTimerSetting watchTimer;

 protected:
  void AddTimerProperties(CGridProperty* group, int n);

  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitBUZInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitSPIInit();
  void EmitTimer0123Init();
  void EmitTimer456789Init();
  void EmitUARTInit();
  void EmitWDTInit();
  void EmitWTInit();

 private:
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void UseUsiFunction(int function, int n);
  void ShowTimerGroup(CGridProperty* group, int n);
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
