// The touch-key parts as one composition. A part names the shared blocks it has (pointing at its
// own settings) and a constant form of the few real differences; records, groups, edits, the
// refresh and the init functions then run block by block in one order, and what is a part's own
// comes in through the hooks at its place in that order.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "devices/kit/HookedDevice.h"
#include "devices/touch/DravikCommon.h"
#include "devices/touch/DravikTouch.h"

namespace dravik {

// Which pin a timer channel drives in its init function (the pin bit of T<n>CR1).
enum class TimerPin {
  None,         // the register carries only the PWM polarity
  Own,          // "T<n>" selected on some pin
  PwmWhenPwm,   // the channel runs as PWM and "PWM<n>" is selected
  OwnOrPwm,     // "T<n>" or "PWM<n>" selected
};

// What differs between the parts, as constants.
struct PartForm {
  // Records: the single UART takes every "UART" line in turn (the last wins) instead of the
  // first; the single timer's record is "TMR" instead of "TMR0".
  bool uartEveryLine = false;
  bool unnumberedTimer = false;
  // Groups: the UART group only on packages with this pin (every package when nullptr), showing
  // the requested rate with decimals before the first refresh.
  const char* uartGroupPin = nullptr;
  bool baudDecimals = false;
  // The touch image's own "Touch sensor" group, where the part has one.
  const TouchLayout* touchGroup = nullptr;
  const TimerForm* timer = &kTimerWithTdr;
  const AdcForm* adc = &kAdcForm;
  // Code: vectors, the bits clock_init keeps of SCCR and the ring oscillator's value.
  int adcVector = 7;
  int bitVector = 16;
  int wdtVector = 15;
  int sccrKeep = 0x9e;
  int ringValue = 0x01;
  int ports = 4;  // port_init() writes the registers of ports 0..ports-1
  bool adcAvref = false;  // ADCM takes 0x20 when "AVref" is selected
  TimerPin timerPin = TimerPin::Own;
  void (*i2cPinCheck)(CDev_Parent&) = RequireSdaScl;
  UartPins uartPins{};
  bool uartNeedsRxD = false;  // no UART_init on packages without a pin named "RxD"
};

// The shared blocks a part has, as pointers into its settings; nullptr or empty where it has none.
struct Blocks {
  int* clockSource = nullptr;  // the divided RC / ring oscillator clock
  int* clockDivider = nullptr;
  bool* stop1Reduce = nullptr;
  AdcSettings* adc = nullptr;
  BitSettings* bit = nullptr;
  std::span<common::DetectionInput> extInt{};
  common::I2cSettings* i2c = nullptr;
  std::span<TimerSettings> timers{};
  std::span<uint8_t> touch{};
  std::span<common::UctrlUart> uarts{};
  WdtSettings* wdt = nullptr;
  PinChangeMasks* pinChange = nullptr;
};

// Where a part's own records, groups and init functions stand among the shared ones.
enum class Slot { AfterBit, AfterExtInt, AfterI2c };

}  // namespace dravik

class CDravikDevice : public common::HookedDevice {
 public:
  explicit CDravikDevice(const dravik::PartForm& form) : form_(form) {}

  DECLARE_DEVICE_INTERFACE;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // The touch image's "Touch sensor" group; never part of the grid.
  virtual bool BuildTouchProperties(CPropertyGrid* grid);

  // Searches (every refresh, on the settings alone).
  void BestFitScl(double fx);
  void BestFitTimer(int n, double fx);
  void BestFitBaud(double fx);

  // ---- Settings every part has ----
  dravik::BitSettings bit;
  common::I2cSettings i2c;
  dravik::WdtSettings wdt;

 protected:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  // The blocks: the part's own (OwnParts) with the BIT, I2C and watchdog every part has.
  dravik::Blocks Parts();
  virtual dravik::Blocks OwnParts() = 0;
  const dravik::PartForm& Form() const { return form_; }

  // What is a part's own. Records are read in any order; they are written, and groups and init
  // functions added, at their slot. An edit goes first to the part's own groups, and so does
  // showing a top-level group (true when it was the part's).
  virtual void ReadOwnRecords(const CDataReader* in) {}
  virtual void WriteOwnRecords(CDataWriter* out, dravik::Slot slot) {}
  virtual void BuildOwnGroups(CPropertyGrid* grid, dravik::Slot slot) {}
  virtual void EmitOwnInit(dravik::Slot slot) {}
  virtual bool StoreOwnEdit(const std::string& group, CGridProperty* prop) { return false; }
  virtual bool ShowOwnGroup(CGridProperty* group, double fx) { return false; }
  virtual void FitOwn(double fx) {}

  // The init functions in their order; the shared ones from the blocks and the form.
  // "void port_init()": the base writes the form's port registers, the part its port function
  // selection into `h`.
  virtual void EmitPortFunctions(const FuncHeader& h) = 0;
  virtual void EmitClockInit();
  virtual void EmitUARTInit();
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

 private:
  void EmitPortInit();

  const dravik::PartForm& form_;
};
