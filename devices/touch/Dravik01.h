// The Dravik01 touch-key device: internal RC or external clock, A/D converter, basic interval
// timer, seven external interrupts, external low-voltage detector, I2C, SPI, four 16-bit
// timers, UART and watchdog. The touch sensor's settings travel with the working data file
// only: no group shows them and no code is generated for them.
#pragma once

#include <cstdint>

#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/touch/DravikDevice.h"

class CDev_Dravik01 : public CDravikDevice {
 public:
  struct extLvdStruct {
    bool use = false;
    bool interrupt = false;
    bool output = false;
    int detection = 0;
  };

  CDev_Dravik01();
  double GetSystemClock() override;
  void InitVectorTable() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildTouchProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  dravik::AdcSettings adc;
  common::DetectionInput extInt[7];
  extLvdStruct extLvd;
  common::PinEnableSpi spi;
  dravik::TimerSettings timer[4];
  uint8_t touch[6] = {};  // used, three interrupt flags, TSCRH and TSRXER images
  common::UctrlUart uart;

 protected:
  dravik::Blocks OwnParts() override;
  // The external low-voltage detector follows the external interrupts, the SPI the I2C.
  void ReadOwnRecords(const CDataReader* in) override;
  void WriteOwnRecords(CDataWriter* out, dravik::Slot slot) override;
  void BuildOwnGroups(CPropertyGrid* grid, dravik::Slot slot) override;
  void EmitOwnInit(dravik::Slot slot) override;
  bool StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  bool ShowOwnGroup(CGridProperty* group, double fx) override;
  void EmitPortFunctions(const FuncHeader& h) override;
  void EmitClockInit() override;

 private:
  void EmitExINTInit();
  void EmitExtLVDInit();
  bool StoreTouchEdit(const std::string& group, const CGridProperty* prop);
};
