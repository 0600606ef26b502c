// The Grenal01 device: internal RC (2..16 MHz) or external clock, analog comparator, 12-bit A/D
// converter with hardware triggers, basic interval timer, buzzer, eight external interrupts,
// I2C, SPI, five timers (Timer0/Timer2 able to join Timer1/Timer3 for 16 bits, Timer1 with a
// three-channel and Timer3 with a one-channel 10-bit PWM, Timer4 of 16 bits), two UARTs, a
// watch-dog timer with a window, a watch timer and pin change interrupts on port 0.
#pragma once

#include "devices/common/Adcm2Converter.h"
#include "devices/common/AnalogComparator.h"
#include "devices/common/BuzzerPairBlock.h"
#include "devices/common/DetectionInputs.h"
#include "devices/common/I2cBlock.h"
#include "devices/common/JoinedTimers.h"
#include "devices/common/PinEnableSpi.h"
#include "devices/common/PortPinChange.h"
#include "devices/common/RcClockBlock.h"
#include "devices/common/UctrlUart.h"
#include "devices/common/WatchCountTimer.h"
#include "devices/common/WindowWdt.h"
#include "framework/Device.h"

class CDev_Grenal01 : public CDev_Parent {
 public:
  CDev_Grenal01();
  ~CDev_Grenal01() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Searches (every one runs at every refresh) ----
  void BestFitBuzzer(double fx);
  void BestFitScl(double fx);
  void BestFitBaud(double fx, int n);

  // ---- Settings ----
  common::AnalogComparator acomp;

  common::Adcm2Converter adc;

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitSource = 0;       // IRC 1 MHz, IRC 16 MHz
  int bitPeriodIndex = 5;  // 0.512 .. 65.536 ms

  common::BuzzerPairBlock buzzer;

  common::DetectionInput extInt[8];
  common::I2cSettings i2c;

  common::PinEnableSpi spi;

  common::JoinedTimer timer[5];
  common::UctrlUart uart[2];

  common::WindowWdt wdt;

  common::WatchCountTimer wt;

  int pciMask = 0;  // bit n: pin change interrupt of P0n

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  void EmitPortInit();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitUARTInit();

 private:
  // Every "UART%d" line names its channel; a line for a channel beyond the two is passed over.
  void ReadUarts(const CDataReader* in);
  // Normalises the settings and runs every search; needs no grid.
  void ComputeSettings();
};
