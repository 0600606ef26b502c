// The Dravik01 touch-key device: internal RC or external clock, A/D converter, basic interval
// timer, seven external interrupts, external low-voltage detector, I2C, SPI, four 16-bit
// timers, UART and watchdog. The touch sensor's settings travel with the working data file
// only: no group shows them and no code is generated for them.
#pragma once

#include <cstdint>

#include "devices/common/PinEnableSpi.h"
#include "devices/touch/DravikCommon.h"
#include "framework/Device.h"

class CDev_Dravik01 : public CDev_Parent {
 public:
  struct extLvdStruct {
    bool use = false;
    bool interrupt = false;
    bool output = false;
    int detection = 0;
  };
  using adcStruct = dravik::AdcSettings;
  using bitStruct = dravik::BitSettings;
  using extIntStruct = dravik::ExtIntSettings;
  using i2cStruct = dravik::I2cSettings;
  using timerStruct = dravik::TimerSettings;
  using uartStruct = dravik::UartSettings;
  using wdtStruct = dravik::WdtSettings;

  CDev_Dravik01();
  ~CDev_Dravik01() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records of its own.
  virtual bool ReadEXTLVD(const CDataReader* in);
  virtual bool WriteEXTLVD(CDataWriter* out);
  virtual bool ReadSPI(const CDataReader* in);
  virtual bool WriteSPI(CDataWriter* out);

  // Property groups of its own. The touch group is never part of the grid.
  virtual bool BuildExtLVDProperties(CPropertyGrid* grid);
  virtual bool BuildSPIProperties(CPropertyGrid* grid);
  virtual bool BuildTouchProperties(CPropertyGrid* grid);

  // Searches (every refresh, in this order).
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  adcStruct adc;
  bitStruct bit;
  extIntStruct extInt[7];
  extLvdStruct extLvd;
  i2cStruct i2c;
  common::PinEnableSpi spi;
  timerStruct timer[4];
  uint8_t touch[6] = {};  // used, three interrupt flags, TSCRH and TSRXER images
  uartStruct uart;
  wdtStruct wdt;

 protected:
  void EmitPortInit();
  void EmitClockInit();
  void EmitADCInit();
  void EmitBITInit();
  void EmitExINTInit();
  void EmitExtLVDInit();
  void EmitI2CInit();
  void EmitSPIInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();
  void EmitWDTInit();

 private:
  // Searches and the settings they depend on; needs no grid.
  void ComputeSettings();
  bool StoreTouchEdit(const std::string& group, const CGridProperty* prop);
};
