// The Cumbar05 device: infrared remote-control part on an external clock divided by 1, 2, 4 or
// 8, with ports P0..P5 and their port-selection register, the REMOCON carrier, IR capture with
// its amplifier output and reference choice, a 16-line key scan, four timers, two UARTs,
// watch-dog and watch timer, basic interval timer, brown-out detector, four external interrupts,
// a pin-change interrupt on port 0 and the BPC state of ports 0..3. It has no I2C block.
#pragma once

#include "devices/remote/CumbarCommon.h"
#include "devices/remote/CumbarGroups.h"
#include "devices/remote/CumbarPortSelect.h"
#include "framework/Device.h"

class CDev_Cumbar05 : public CDev_Parent {
 public:
  struct IrcSettings {
    bool use = false;
    int interruptEdge = 0;  // 0 disabled, 1 falling, 2 rising, 3 both
    bool sensorPolarity = false;
    bool captureMode = false;
    bool phase = false;
    bool timer2IrInput = false;
    bool timer3IrInput = false;
    int timer2Edge = 0;
    int timer3Edge = 0;
    bool irAmp = false;
    bool irAmpOut = false;
    bool vrefSource = false;  // false internal, true external
    int intVref = 0;          // 1/8 .. 7/8, 15/16 Vdd
  };

  CDev_Cumbar05();
  ~CDev_Cumbar05() override;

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
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadBIT(const CDataReader* in);
  virtual bool WriteBIT(CDataWriter* out);
  virtual bool ReadBod(const CDataReader* in);
  virtual bool WriteBod(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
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

  // Property groups.
  virtual bool BuildBITProperties(CPropertyGrid* grid);
  virtual bool BuildBODProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildIRCaptureProperties(CPropertyGrid* grid);
  virtual bool BuildKeyScanProperties(CPropertyGrid* grid);
  virtual bool BuildRemoconProperties(CPropertyGrid* grid);
  virtual bool BuildTimerProperties(CPropertyGrid* grid);
  virtual bool BuildUARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);
  virtual bool BuildWTProperties(CPropertyGrid* grid);

  int GetPortSelection() const;

  // ---- Settings ----
  cumbar::DividedClock clock;  // clockDivider and extClockFreq
  cumbar::BitSettings bit;     // prescaler and interval are the searched bitPrescaler, bitInterval
  cumbar::BodSettings bod;
  cumbar::ExtIntSettings extInt[4];
  IrcSettings irc;
  cumbar::KeySettings key;
  cumbar::RemSettings rem;
  cumbar::TimerSettings timer[4];
  cumbar::UartSettings uart[2];
  cumbar::WdtSettings wdt;
  cumbar::WtSettings wt;
  int pinChangeMask = 0;
  int bpc[4] = {0, 0, 0, 0};

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitIRInit();

 private:
  void ComputeSettings();
};
