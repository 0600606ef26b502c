// The Cumbar04 device: infrared remote-control part on a 12 MHz ring oscillator or an external
// clock, with ports P0..P3, the REMOCON carrier, IR capture with noise filter and dynamic
// pull-up, a 16-line key scan, four timers, one UART, I2C, watch-dog and watch timer, basic
// interval timer, brown-out detector, six external interrupts each on one of sixteen pins and a
// pin-change interrupt on port 0. Its clock lives in the base clock record.
#pragma once

#include "devices/remote/CumbarCommon.h"
#include "devices/remote/CumbarGroups.h"
#include "framework/Device.h"

class CDev_Cumbar04 : public CDev_Parent {
 public:
  struct BitSettings {
    bool use = false;
    bool interrupt = false;
    double period = 0.0;  // ms
  };
  struct ExtIntSettings {
    bool use = false;
    bool interrupt = false;
    int detection = 0;    // 0 level HIGH, 1 level LOW, 2 edge RISING, 3 edge FALLING
    int triggerPort = 0;  // 0..7 P00..P07, 8..15 P10..P17
  };
  struct IrcSettings {
    bool use = false;
    int interruptEdge = 0;
    bool sensorPolarity = false;
    bool captureMode = false;
    bool phase = false;
    bool timer2IrInput = false;
    bool timer3IrInput = false;
    int timer2Edge = 0;
    int timer3Edge = 0;
    bool irAmp = false;
    int intVref = 0;
    int filterCount = 0;    // 5 bits
    int pullupLatency = 0;  // 5 bits
  };

  CDev_Cumbar04();
  ~CDev_Cumbar04() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadBIT(const CDataReader* in);
  virtual bool WriteBIT(CDataWriter* out);
  virtual bool ReadBod(const CDataReader* in);
  virtual bool WriteBod(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadI2C(const CDataReader* in);
  virtual bool WriteI2C(CDataWriter* out);
  virtual bool ReadIRC(const CDataReader* in);
  virtual bool WriteIRC(CDataWriter* out);
  virtual bool ReadKEY(const CDataReader* in);
  virtual bool WriteKEY(CDataWriter* out);
  virtual bool ReadREM(const CDataReader* in);
  virtual bool WriteREM(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadUART(const CDataReader* in);
  virtual bool WriteUART(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);
  virtual bool ReadWT(const CDataReader* in);
  virtual bool WriteWT(CDataWriter* out);
  virtual bool ReadPCI(const CDataReader* in);
  virtual bool WritePCI(CDataWriter* out);

  // Property groups.
  virtual bool BuildBITProperties(CPropertyGrid* grid);
  virtual bool BuildBODProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildI2CProperties(CPropertyGrid* grid);
  virtual bool BuildIRCaptureProperties(CPropertyGrid* grid);
  virtual bool BuildKeyScanProperties(CPropertyGrid* grid);
  virtual bool BuildRemoconProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildWTProperties(CPropertyGrid* grid);

  // Searches (run at every refresh, in this order).
  void BestFitBit(double fx);
  void BestFitScl(double fx);
  void BestFitCarrier(double fx);
  void BestFitTimers(double fx);
  void BestFitBaud(double fx);
  void BestFitWt(double fx);

  // ---- Settings ----
  BitSettings bit;
  int bitPrescaler = 7;
  int bitInterval = 7;
  cumbar::BodSettings bod;
  ExtIntSettings extInt[6];
  IrcSettings irc;
  cumbar::I2cSettings i2c;
  cumbar::KeySettings key;
  cumbar::RemSettings rem;
  cumbar::TimerSettings timer[4];
  cumbar::UartSettings uart;
  cumbar::WdtSettings wdt;
  cumbar::WtSettings wt;
  int pinChangeMask = 0;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitBODInit();
  void EmitExINTInit();
  void EmitIRInit();
  void EmitUARTInit();

 private:
  void ComputeSettings();
  bool HasUart() const { return FindPinByName("MiSo") > 0; }
};
