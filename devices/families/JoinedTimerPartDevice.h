// The device shape of the parts built around the five joined timers: an internal RC of four
// frequencies or an external clock (switched in STOP1), the analog comparator, the ADCM2 A/D
// converter, the eight-period basic interval timer, the pin-enabled SPI, Timer0..Timer4, two
// UCTRL UART channels, the 7-bit watch timer and the pin change interrupt of port 0. This shape
// reads, writes, builds, stores, computes, shows and emits those blocks, and keeps the records,
// group and edits of the eight external interrupts and the UARTs' records, group and rate
// search (the code of both, and the UARTs' edits and refresh, are the part's); the part adds
// its buzzer, I2C and watchdog (each part has its own kind of these) at three places of every
// pass, and keeps its vectors and port function lines.
#pragma once

#include "devices/blocks/adc/Adcm2Converter.h"
#include "devices/blocks/comparator/AnalogComparator.h"
#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/timer/JoinedTimers.h"
#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/blocks/clock/RcOrExternalClock.h"
#include "devices/blocks/uart/UctrlUart.h"
#include "devices/blocks/watch/WatchCountTimer.h"
#include "framework/Device.h"

namespace common {

struct JoinedTimerPartDesc {
  RcOrExternalClockPart clock;
  AnalogComparatorPart comparator;
  Adcm2ConverterPart adc;
  PinEnableSpiPart spi;
  JoinedTimersPart timers;
  // The basic interval timer (which also wakes the clock switch) and the watch timer.
  IrqEnable bit;
  IrqEnable wt;
  // The pin change interrupt of port 0, written at the end of "void port_init()".
  IrqEnable pci;
  // The BIT has a "Source" item (IRC 1 MHz or 16 MHz), a field of its record.
  bool bitWithSource;
  // "void clock_init()" opens with its comment line.
  bool clockInitComment;
  // The refresh shows the pin change items of port 0 again from the mask.
  bool reshowPinChange;
};

class JoinedTimerPartDevice : public HookedDevice {
 public:
  DECLARE_DEVICE_INTERFACE;
  bool EmitInterruptRoutine(int vector) override;

  // The rate search of UART channel 0 or 1 (runs at every refresh, shown or not).
  void BestFitBaud(double fx, int channel);

  // ---- Settings ----
  AnalogComparator acomp;
  Adcm2Converter adc;

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitSource = 0;        // IRC 1 MHz, IRC 16 MHz (where the part has the item)
  int bitPeriodSelect = 5;  // 0.512 .. 65.536 ms

  DetectionInput extInt[8];
  PinEnableSpi spi;
  JoinedTimer timer[5];
  UctrlUart uart[2];
  WatchCountTimer wt;

  int pciMask = 0;  // bit n: pin change interrupt of P0n

 protected:
  explicit JoinedTimerPartDevice(const JoinedTimerPartDesc& desc) : desc_(desc) {}
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  // Where the part's own blocks stand in the record, group and code order: after the basic
  // interval timer (the buzzer), after the external interrupts (the I2C; in the code the
  // external interrupts' init before it), and after the timers and the UARTs' records and group
  // (the watchdog; in the code the UARTs' init before it).
  enum class Slot { AfterBit, AfterExtInts, AfterTimers };
  virtual void InitOwnDefaults() = 0;
  virtual void ReadOwn(const CDataReader* in, Slot slot) = 0;
  virtual void WriteOwn(CDataWriter* out, Slot slot) = 0;
  virtual void BuildOwn(CPropertyGrid* grid, Slot slot) = 0;
  // An edit of any group; runs after the shared blocks (the SPI among them) have stored theirs.
  virtual void StoreOwn(CGridProperty* prop) = 0;
  // Normalises the part's settings and runs its searches; runs first in the compute step.
  virtual void ComputeOwn() = 0;
  // Shows a top-level group the shared blocks do not show.
  virtual void ShowOwn(CGridProperty* group) = 0;
  virtual void EmitOwn(Slot slot) = 0;
  // The lines of "void port_init()" after "Set port function"; `analog` has bit n for ANn.
  virtual void EmitPortFunctions(const FuncHeader& h, int analog) = 0;

  // The compute step runs the part's own settings and searches first, then the shared blocks'
  // searches.
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;

 private:
  void EmitPortInit();
  void EmitClockInit();
  int* BitSource() { return desc_.bitWithSource ? &bitSource : nullptr; }

  const JoinedTimerPartDesc& desc_;
};

}  // namespace common
