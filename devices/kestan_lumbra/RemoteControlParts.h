// The body that the two infrared remote-control parts (Lumbra01 and its larger twin Lumbra02)
// share: their settings, records, property groups, edits, searches and generated code. The
// twin's differences (a fourth port, sixteen trigger ports, the SDA-hold register bit, the UART
// sampling rates, a watch-dog without clock choice) are the fields of `RemoteTraits`; the devices
// own a `RemoteSettings` and call these free functions with their traits.
#pragma once

#include <string_view>

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/families/RemotePartBlocks.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/kestan_lumbra/BodyFrame.h"
#include "devices/kestan_lumbra/KestanBlocks.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace lumbra {

struct RemoteTraits {
  int ports = 3;              // ports 0..ports-1 in "void port_init()"
  int triggerPorts = 12;      // entries of the external interrupts' "Trigger port" list
  bool sdaHoldRegister = false;  // I2CCR1 kept as a register value, "SDA hold (Slave)"
  bool uartSampling = false;     // UART rate with four sampling rates instead of double speed
  bool wdtClockChoice = true;    // "Clock" item and WDTRC line
  bool irAmpRegister = false;    // IRCC0 carries the IR AMP and IRRX input bits
  bool keyStrobeOnly = false;    // key scan without the T-key matrix line
};
inline constexpr RemoteTraits kLumbra01Traits{3, 12, false, false, true, false, false};
inline constexpr RemoteTraits kLumbra02Traits{4, 16, true, true, false, true, true};

using ExtIntSetting = common::remote_part::PinExtIntSettings;  // `pin` indexes the trigger ports

// The four timers, the carrier, the key scan and the watch timer are the blocks these parts
// share with the other remote-control family.
using TimerSetting = common::remote_part::TimerSettings;

struct RemoteSettings {
  kestan::BitBlock bit;  // its own search; both selections start at 7

  common::remote_part::BodSettings bod;

  ExtIntSetting extInts[6];

  common::I2cSettings i2c;
  bool i2cSdaHold = true;  // Lumbra01
  int i2cControl1 = 0;     // Lumbra02: I2CCR1, bit 0 set = SDA hold disabled

  bool ircUse = false;
  int ircInterrupt = 0;
  bool ircNotInverted = false;
  bool ircSingle = false;
  bool ircRiseFirst = false;
  bool ircTimer2Input = false;
  bool ircTimer3Input = false;
  int ircTimer2Edge = 0;
  int ircTimer3Edge = 0;
  bool ircAmp = false;
  bool ircRxInput = false;
  int ircFilterCount = 0;

  common::remote_part::KeySettings key;
  common::remote_part::RemSettings rem;

  TimerSetting timers[4];

  common::UartChannel uart;  // its double speed computed on Lumbra01
  int uartSampling = 0;     // computed (Lumbra02): 16, 8, 13, 6 clocks a bit

  common::WdtBlock wdt = kestan::kWdt;  // its clock choice (Lumbra01) set with the defaults

  common::remote_part::WtSettings wt;

  int pciMask = 0;

  RemoteSettings();
};

// ---- Records ----------------------------------------------------------------------------------
bool ReadBodyRecords(RemoteSettings& s, const CDataReader* in, const RemoteTraits& t);
bool WriteBodyRecords(const RemoteSettings& s, CDataWriter* out, const RemoteTraits& t);

// ---- Property groups, edits and refresh -------------------------------------------------------
void BuildPeripheralGroups(CDev_Parent& dev, RemoteSettings& s, CPropertyGrid* grid, const RemoteTraits& t);
void StoreItem(CDev_Parent& dev, RemoteSettings& s, const CGridProperty* prop, const RemoteTraits& t);
// Runs every search on the settings alone.
void Compute(CDev_Parent& dev, RemoteSettings& s, const RemoteTraits& t);
void Show(CDev_Parent& dev, RemoteSettings& s, CPropertyGrid* grid, const RemoteTraits& t);

// ---- Clock, pin features and vectors --------------------------------------------------------
bool ReadClockRecord(CDev_Parent& dev, RemoteSettings& s, const CDataReader* in);
bool WriteClockRecord(CDev_Parent& dev, const RemoteSettings& s, CDataWriter* out);
void ResetSettings(CDev_Parent& dev, RemoteSettings& s, const RemoteTraits& t);
double SystemClock(CDev_Parent& dev, const RemoteSettings& s);
bool HasPinFeature(const CDev_Parent& dev, int pin, int feature, const RemoteTraits& t);
void BuildClockGroup(CDev_Parent& dev, const RemoteSettings& s, CPropertyGrid* grid);
void InitVectors(CDev_Parent& dev, const RemoteTraits& t);

// ---- Code -------------------------------------------------------------------------------------
void Generate(CDev_Parent& dev, const RemoteSettings& s, const RemoteTraits& t);

// ---- Searches on their own, for tests and benchmarks ------------------------------------------
struct SamplingFit {
  int sampling = 0;  // 16, 8, 13, 6 clocks a bit
  int count = 0;
  double baud = 0.0;
};
SamplingFit FitSamplingBaud(double fsys, double baud);

// The device frame of the two remote-control parts (Lumbra01, Lumbra02), with the part's traits.
class RemoteDevice : public kestan::BodyFrame<RemoteSettings, RemoteTraits> {
 public:
  using BodyFrame::BodyFrame;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
  void BeforeRead() override;
};

}  // namespace lumbra
