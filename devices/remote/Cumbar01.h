// The Cumbar01 device: infrared remote-control part with ports P0 and P1, the REMOCON carrier
// and its REMout stage, IR capture, a 16-line key scan, four timers, UART, I2C, watch-dog and
// watch timer, basic interval timer, brown-out detector, six movable external interrupts, a
// pin-change interrupt on port 0 and the BPC state of ports 0 and 1.
#pragma once

#include "devices/remote/CumbarCommon.h"
#include "devices/remote/CumbarGroups.h"
#include "framework/Device.h"

class CDev_Cumbar01 : public CDev_Parent {
 public:
  struct ClockSettings {
    bool external = false;  // false: internal RC 12 MHz
    int divider = 3;        // 0..3: 1/1, 1/1.5, 1/2, 1/3
    double extFreq = 8000000.0;
  };
  struct BitSettings {
    bool use = false;
    bool interrupt = false;
    bool ringOsc = false;  // input: false fSystem, true the 1 MHz ring oscillator
    double period = 0.0;   // ms
    int prescaler = 5;
    int countSelect = 7;
  };
  struct ExtIntSettings {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // 0 level HIGH, 1 level LOW, 2 edge RISING, 3 edge FALLING
    int moveTo = 0;     // port x 8 + bit of the pin the interrupt is moved to
  };
  struct IrcSettings {
    bool use = false;
    int interruptEdge = 0;  // 0 disable, 1 falling, 2 rising, 3 both
    bool sensorPolarity = false;
    bool captureMode = false;
    bool phase = false;
    bool timer2IrInput = false;
    bool timer3IrInput = false;
    int timer2Edge = 0;
    int timer3Edge = 0;
    bool irAmp = false;
    int intVref = 0;  // 0..7: 56/64 .. 63/64 Vdd
  };
  struct RemoutSettings {
    bool pushPull = false;
    bool openDrain = false;
    int openDrainStrength = 0;  // x4, x3, x2, x1
    int pullUpStrength = 0;     // Disable, 30K .. 60K
  };

  CDev_Cumbar01();
  ~CDev_Cumbar01() override;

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
  bool WriteClock(CDataWriter* out) override;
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
  virtual bool ReadBPC(const CDataReader* in);
  virtual bool WriteBPC(CDataWriter* out);
  virtual bool ReadREMout(const CDataReader* in);
  virtual bool WriteREMout(CDataWriter* out);

  // Property groups.
  virtual bool BuildBITProperties(CPropertyGrid* grid);
  virtual bool BuildBODProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildI2CProperties(CPropertyGrid* grid);
  virtual bool BuildIRCaptureProperties(CPropertyGrid* grid);
  virtual bool BuildKeyScanProperties(CPropertyGrid* grid);
  virtual bool BuildRemoconProperties(CPropertyGrid* grid);
  virtual bool BuildREMoutPortProperties(CPropertyGrid* grid);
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
  ClockSettings clk;
  BitSettings bit;
  cumbar::BodSettings bod;
  ExtIntSettings extInt[6];
  cumbar::I2cSettings i2c;
  IrcSettings irc;
  cumbar::KeySettings key;
  cumbar::RemSettings rem;
  RemoutSettings remout;
  cumbar::TimerSettings timer[4];
  cumbar::UartSettings uart;
  cumbar::WdtSettings wdt;
  cumbar::WtSettings wt;
  int pci = 0;          // pin-change interrupt mask of port 0
  int bpc[2] = {0, 0};  // BPC masks of ports 0 and 1

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitBITInit();
  void EmitBODInit();
  void EmitExINTInit();
  void EmitIRInit();
  void EmitREMoutPortInit();
  void EmitUARTInit();

 private:
  bool StorePinExtraItem(const CGridProperty* prop);
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
  cumbar::TimerContext TimerContextOf() const;
};
