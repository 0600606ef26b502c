// The RC-clocked part with an ADCM converter, a divided basic interval timer, a brown-out
// detector, three external interrupts, a UART, the BIT-clocked watch-dog and pin change
// interrupts: their records, groups, edits, searches and emitters, with the part's own blocks
// coming in through the hooks.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/adc/AdcmConverter.h"
#include "devices/blocks/bit/BitDivider.h"
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/bod/BodBlock.h"
#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/kit/HookedDevice.h"
#include "devices/families/RcCoreGroups.h"
#include "devices/blocks/uart/UctrlUart.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CGridProperty;
class CPropertyGrid;

namespace common {

// What differs between the parts built on RcCorePart: the BOD levels, the watch-dog RC behind the
// BIT's "fWDTRC" clock, the clock choice a new project starts on, the SCCR notes, the converter's
// "External trigger" options with ADCM1's trigger field by option, the interrupt enables, the
// port whose pins have the pin change interrupt, and the clock choice a stored index beyond the
// four RC frequencies reads as.
struct RcCorePartDescription {
  const BodPart& bod;
  double wdtrcHz;
  int defaultClockMode;
  std::span<const char* const> clockNotes;
  std::span<const char* const> adcTriggers;
  std::span<const int> adcTriggerBits;
  IrqEnable adcIrq;
  IrqEnable bitIrq;
  IrqEnable bodIrq;
  IrqEnable wdtIrq;
  int pinChangePort;
  int fallbackClockMode = 2;
};

class RcCorePart : public HookedDevice, public BodSettings {
 public:
  explicit RcCorePart(const RcCorePartDescription& part) : part_(part) {}

  double GetSystemClock() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;

  // Searches, run at every refresh.
  void SplitBitDivider();
  void BestFitBaud(double fx);

  AdcmConverter adc;
  BitDivider bit;
  DetectionInput extInts[3];
  UctrlUart uart;
  BitWdt wdt;
  int pciMask = 0;  // bit n enables the pin change interrupt of pin n of the part's port

 protected:
  // The records in the order the files hold them: converter, BIT, BOD and external interrupts,
  // then the part's own (Read/WriteOwnRecords, `last` false), UART and watch-dog, then the part's
  // last ones (`last` true). Edits and shown values: the shared groups and the UART here, the
  // rest by the part.
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  // The "External trigger" options of the converter: the description's unless the part's
  // variant has fewer.
  virtual std::span<const char* const> AdcTriggers() const { return part_.adcTriggers; }
  // The "Pin change INT." item of the pins of the description's port.
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
  virtual void ReadOwnRecords(const CDataReader* in, bool last) = 0;
  virtual void WriteOwnRecords(CDataWriter* out, bool last) = 0;
  // An edit of a group neither shared nor the UART's.
  virtual void StoreOwnEdit(const std::string& group, CGridProperty* prop) = 0;
  // Shows a group neither shared nor the UART's.
  virtual void ShowOwnGroup(CGridProperty* group) = 0;
  // The searches of the part's own blocks, between the BIT's and the UART's.
  virtual void FitOwn(double fx) = 0;

  // The shared settings back to a new project's.
  void ResetRcPart();
  // The UART's "Use or not" switches off `partner` (the block sharing its pins) with `warning`.
  void StoreUartEdit(const CGridProperty* prop, bool& partner, const char* warning);
  // A block sharing the UART's pins switched on: the UART goes off with a warning.
  void TakeUartPins(bool on);
  // "UART" when a pin carries `rxPin`.
  bool BuildUartGroup(CPropertyGrid* grid, const char* rxPin);
  // "System clock", "A/D convertor", "Basic interval timer" and "BOD control" init functions.
  void EmitRcCore();
  void EmitWatchdog();

 private:
  RcCoreGroups CoreGroups();

  const RcCorePartDescription& part_;
};

}  // namespace common
