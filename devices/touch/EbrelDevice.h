// The Ebrel parts as one composition: the basic interval timer with the family's period search,
// the external interrupt entries, the PWM generator (where a part has it) and the watch-dog
// timer are shared; a part adds its clock, ports and own peripherals through the hooks, at their
// place among the shared ones. Records, groups and init functions keep that one order.
#pragma once

#include <span>
#include <string>

#include "devices/kit/HookedDevice.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/touch/EbrelCommon.h"

namespace ebrel {

// What differs between the parts, as constants.
struct PartForm {
  int extEntries;        // external interrupt (and key) entries
  const char* wdtClock;  // the watch-dog timer's clock choice; nullptr for none
  int bitDivider;        // BITCR until the first refresh
  bool keys;             // the key inputs' "KEY" group after the external interrupts
  bool timer1OneShot;    // Timer1's "One Shot/Repeat" item of the general record
  // The two-channel PWM generator's output pins (either name of a channel sets its bit); none
  // on the parts without the generator, which follows the external interrupts where it is.
  std::span<const char* const> pwm0Names = {};
  std::span<const char* const> pwm1Names = {};
};

// Where a part's own records, groups and init functions stand among the shared ones.
enum class Slot { AfterBit, AfterExtInt, AfterWdt };

}  // namespace ebrel

class CEbrelDevice : public common::HookedDevice {
 public:
  explicit CEbrelDevice(const ebrel::PartForm& form) : form_(form) {}

  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadGeneral(const CDataReader* in) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Every search on the settings alone, in the grid's order.
  virtual void Compute() = 0;
  void BestFitBit(double fx);

  // ---- Settings ----
  common::BitBlock bit;
  int bitDivider = 3;  // computed: BITCR
  common::ExtIntBlock ext;
  ebrel::PwmGenerator pwm;
  common::WdtBlock wdt;

 protected:
  bool ReadRecords(const CDataReader* in) override;
  bool WriteRecords(CDataWriter* out) override;
  void StoreEdit(const std::string& group, CGridProperty* prop) override;
  void ComputeSettings() override { Compute(); }
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  // What is a part's own. Records are read in any order; they are written, and groups and init
  // functions added, at their slot. An edit, and showing a top-level group, go first to the
  // part's own groups (true when it was the part's).
  virtual void ReadOwnRecords(const CDataReader* in) = 0;
  virtual void WriteOwnRecords(CDataWriter* out, ebrel::Slot slot) = 0;
  virtual void BuildOwnGroups(CPropertyGrid* grid, ebrel::Slot slot) = 0;
  virtual void EmitOwnInit(ebrel::Slot slot) = 0;
  virtual bool StoreOwnEdit(const std::string& group, CGridProperty* prop) = 0;
  virtual bool ShowOwnGroup(CGridProperty* group) = 0;

  virtual void EmitPortInit() = 0;
  virtual void EmitClockInit() = 0;
  virtual void EmitExINTInit() = 0;
  // Warns for every used entry 0..count-1 whose "EINT<n>" pin is not selected and gives their
  // edge choices, two bits each (detection + 1).
  int EintPolarities(int count);

 private:
  bool HasPwm() const { return !form_.pwm0Names.empty(); }

  const ebrel::PartForm& form_;
};
