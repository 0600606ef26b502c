// The Hastel01 device (the Imbra01 part is the same chip): internal RC or Xin clock, three
// ports, A/D converter, basic interval timer, external interrupts, I2C, an 8-bit and two 16-bit
// timers, UART, comparator with LDO, LVI/LVR, CRC unit and watchdog timer.
#pragma once

#include <initializer_list>

#include "devices/blocks/adc/AdcmConverter.h"
#include "devices/families/FadpcmPartBlocks.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/i2c/SdaHoldI2c.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "framework/Device.h"

class CDev_Hastel01 : public common::HookedDevice {
 public:
  CDev_Hastel01();
  ~CDev_Hastel01() override;

  DECLARE_DEVICE_INTERFACE;
  void InitVectorTable() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // The watchdog search (every refresh, after the BIT's, since it may count BIT overflows).
  void BestFitWdt();

  // ---- Settings ----
  int clockSource = 0;    // 0 internal RC, 1 Xin
  int ircFreqIndex = 7;   // 16 kHz .. 16 MHz
  double extFreqHz = 8000000.0;

  common::AdcmConverter adc{.sampling = 1};  // sampling fx/4 .. fx/32
  int adcReference = 0;                       // VDD or LDO

  common::fadpcm_part::BitBlock bit;  // prescaler 4096/1024/128/16 times 2..256

  jorval::extIntStruct extInt[13];

  common::SdaHoldI2cSettings i2c;

  jorval::tmrStruct timer[3];

  jorval::uartStruct uart;

  settingStruct compSetting;  // comparator and LDO
  settingStruct lviSetting;   // LVI and LVR
  settingStruct crcSetting;
  settingStruct wdtSetting;

 protected:
  DECLARE_HOOKED_STEPS;
  // Brings every value into the range its register and its grid item take; values from a file
  // pass through here when they are read and again at every refresh.
  void MakeSettingsSafe() override;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;

 private:
  void BuildComparatorGroup(CPropertyGrid* grid);
  void BuildLviGroup(CPropertyGrid* grid);
  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitCOMPInit();
  void EmitLVIInit();
  void EmitWDTInit();
  void StoreComparatorEdit(const CGridProperty* prop);
  void StoreLviEdit(const CGridProperty* prop);
  // True when the pin that carries `pinName` has one of the functions selected.
  bool PinSelects(const char* pinName, std::initializer_list<const char*> functions) const;
  bool AnySelected(std::initializer_list<const char*> functions) const;
};
