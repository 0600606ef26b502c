/*
 * Turns a register header name into a ready device object by way of one constant table. Each row
 * pairs a header with a function that makes a class and says when the part variant is set, so
 * several part numbers can share a class. CreateDevice looks up the row and runs the
 * initialisation steps in the order the row asks for. FreshDeviceLike builds on it to make a
 * second device at its defaults, then copies over the identity and pin names of an existing one.
 * The row functions at the end expose the table by index.
 */
#include "app/DeviceFactory.h"

#include "framework/Device.h"
#include "platform/Host.h"
#include "platform/Text.h"

// Device classes: one include per class.
#include "devices/tavel1/Tavel01.h"
#include "devices/tavel1/Tavel02.h"
#include "devices/tavel1/Tavel03.h"
#include "devices/tavel1/Tavel05.h"
#include "devices/tavel1/Tavel07.h"
#include "devices/tavel1/Tavel08.h"
#include "devices/tavel2/Tavel09.h"
#include "devices/tavel2/Tavel10.h"
#include "devices/tavel2/Tavel13.h"
#include "devices/tavel2/Tavel11.h"
#include "devices/tavel2/Tavel12.h"
#include "devices/folvin1/Folvin02.h"
#include "devices/folvin1/Folvin03.h"
#include "devices/folvin1/Folvin04.h"
#include "devices/folvin1/Folvin05.h"
#include "devices/folvin2/Folvin08.h"
#include "devices/folvin1/Folvin06.h"
#include "devices/tavel3/Vaskel01.h"
#include "devices/tavel3/Wiskel01.h"
#include "devices/tavel3/Zelbo01.h"
#include "devices/tavel3/Zelbo02.h"
#include "devices/early/Quist01.h"
#include "devices/early/Quist02.h"
#include "devices/early/Rusko01.h"
#include "devices/kestan_lumbra/Kestan02.h"
#include "devices/kestan_lumbra/Kestan03.h"
#include "devices/kestan_lumbra/Lumbra01.h"
#include "devices/kestan_lumbra/Lumbra02.h"
#include "devices/kestan_lumbra/Lumbra03.h"
#include "devices/kestan_lumbra/Lumbra04.h"
#include "devices/kestan_lumbra/Lumbra05.h"
#include "devices/remote/Cumbar01.h"
#include "devices/remote/Cumbar02.h"
#include "devices/remote/Cumbar03.h"
#include "devices/remote/Cumbar04.h"
#include "devices/remote/Cumbar05.h"
#include "devices/touch/Dravik01.h"
#include "devices/touch/Dravik02.h"
#include "devices/touch/Dravik03.h"
#include "devices/touch/Dravik04.h"
#include "devices/folvin2/Folvin07.h"
#include "devices/folvin2/Grenal01.h"
#include "devices/folvin2/Folvin09.h"
#include "devices/touch/Dravik05.h"
#include "devices/touch/Ebrel01.h"
#include "devices/touch/Ebrel02.h"
#include "devices/touch/Ebrel03.h"
#include "devices/touch/Dravik06.h"
#include "devices/hastel_jorval/Hastel01.h"
#include "devices/hastel_jorval/Jorval01.h"
#include "devices/tavel3/Tavel14.h"
#include "devices/tavel3/Tavel15.h"
#include "devices/tavel3/Tavel17.h"
#include "devices/tavel3/Ulvar01.h"
#include "devices/early/Selmo01.h"
#include "devices/hastel_jorval/Jorval02.h"
#include "devices/hastel_jorval/Jorval03.h"
#include "devices/hastel_jorval/Jorval04.h"
#include "devices/early/Orvan01.h"
#include "devices/morvel_nistra/Morvel06.h"
#include "devices/early/Pelda01.h"
#include "devices/morvel_nistra/Morvel01.h"
#include "devices/morvel_nistra/Morvel02.h"
#include "devices/morvel_nistra/Morvel03.h"
#include "devices/morvel_nistra/Morvel04.h"
#include "devices/morvel_nistra/Morvel05.h"
#include "devices/morvel_nistra/Nistra01.h"

namespace {

using Maker = std::unique_ptr<CDev_Parent> (*)();

// Gives every class a maker with the same signature, so its address fits the Maker column. The
// return converts to the parent pointer, so a class that does not derive from CDev_Parent or has
// no default constructor fails to compile.
template <class T>
std::unique_ptr<CDev_Parent> Make() {
  return std::make_unique<T>();
}

// None sets no variant, and Before and After place the SetPartVariant call on either side of the
// two Init calls. SelfBuilt makes CreateDevice skip both Init calls and the variant.
enum class Variant { None, Before, After, SelfBuilt };

// One part number. Two rows may name the same class and differ only in the variant: Tavel03.h and
// Tavel04.h both make CDev_Tavel03, with 0 and 1.
struct FactoryRow {
  const char* header;
  Maker make;       // nullptr: the class is not built yet, a plain device serves the part
  Variant when;     // when the variant byte is set, relative to InitDefaults/InitVectorTable
  // Read only for Before and After, and narrowed to uint8_t there, so it must stay within 0 to
  // 255. The 0 in other rows has no effect.
  int variant;
};

// In the order the names are tested. A row per part number; `make` names the class.
const FactoryRow kFactory[] = {
    {"Orvan01.h", &Make<CDev_Orvan01>, Variant::None, 0},
    {"Pelda01.h", &Make<CDev_Pelda01>, Variant::None, 0},
    {"Quist01.h", &Make<CDev_Quist01>, Variant::None, 0},
    {"Quist02.h", &Make<CDev_Quist02>, Variant::None, 0},
    {"Rusko01.h", &Make<CDev_Rusko01>, Variant::None, 0},
    {"Selmo01.h", &Make<CDev_Selmo01>, Variant::None, 0},
    {"Ebrel01.h", &Make<CDev_Ebrel01>, Variant::None, 0},
    {"Ebrel02.h", &Make<CDev_Ebrel02>, Variant::None, 0},
    {"Ebrel03.h", &Make<CDev_Ebrel03>, Variant::None, 0},
    {"Tavel01.h", &Make<CDev_Tavel01>, Variant::None, 0},
    {"Tavel02.h", &Make<CDev_Tavel02>, Variant::None, 0},
    {"Tavel03.h", &Make<CDev_Tavel03>, Variant::After, 0},
    {"Tavel04.h", &Make<CDev_Tavel03>, Variant::After, 1},
    {"Tavel05.h", &Make<CDev_Tavel05>, Variant::None, 0},
    {"Tavel07.h", &Make<CDev_Tavel07>, Variant::None, 0},
    {"Tavel08.h", &Make<CDev_Tavel08>, Variant::None, 0},
    {"Tavel09.h", &Make<CDev_Tavel09>, Variant::None, 0},
    {"Tavel10.h", &Make<CDev_Tavel10>, Variant::None, 0},
    {"Tavel14.h", &Make<CDev_Tavel14>, Variant::None, 0},
    {"Tavel13.h", &Make<CDev_Tavel13>, Variant::None, 0},
    {"Tavel15.h", &Make<CDev_Tavel15>, Variant::None, 0},
    {"Ulvar01.h", &Make<CDev_Ulvar01>, Variant::None, 0},
    {"Vaskel01.h", &Make<CDev_Vaskel01>, Variant::None, 0},
    {"Wiskel01.h", &Make<CDev_Wiskel01>, Variant::None, 0},
    {"Zelbo01.h", &Make<CDev_Zelbo01>, Variant::None, 0},
    {"Zelbo02.h", &Make<CDev_Zelbo02>, Variant::None, 0},
    {"Cumbar01.h", &Make<CDev_Cumbar01>, Variant::None, 0},
    {"Cumbar02.h", &Make<CDev_Cumbar02>, Variant::None, 0},
    {"Cumbar03.h", &Make<CDev_Cumbar03>, Variant::None, 0},
    {"Cumbar04.h", &Make<CDev_Cumbar04>, Variant::None, 0},
    {"Cumbar05.h", &Make<CDev_Cumbar05>, Variant::None, 0},
    {"Dravik01.h", &Make<CDev_Dravik01>, Variant::None, 0},
    {"Dravik02.h", &Make<CDev_Dravik02>, Variant::None, 0},
    {"Dravik05.h", &Make<CDev_Dravik05>, Variant::None, 0},
    {"Dravik06.h", &Make<CDev_Dravik06>, Variant::None, 0},
    {"Dravik03.h", &Make<CDev_Dravik03>, Variant::None, 0},
    {"Dravik04.h", &Make<CDev_Dravik04>, Variant::None, 0},
    {"Tavel12.h", &Make<CDev_Tavel12>, Variant::After, 1},
    {"Tavel11.h", &Make<CDev_Tavel11>, Variant::SelfBuilt, 0},
    {"Tavel17.h", &Make<CDev_Tavel17>, Variant::Before, 0},
    {"Tavel16.h", &Make<CDev_Tavel17>, Variant::Before, 1},
    {"Folvin03.h", &Make<CDev_Folvin03>, Variant::None, 0},
    {"Folvin04.h", &Make<CDev_Folvin04>, Variant::None, 0},
    {"Folvin05.h", &Make<CDev_Folvin05>, Variant::None, 0},
    {"Folvin06.h", &Make<CDev_Folvin06>, Variant::None, 0},
    {"Folvin08.h", &Make<CDev_Folvin08>, Variant::None, 0},
    {"Folvin09.h", &Make<CDev_Folvin09>, Variant::None, 0},
    {"Grenal01.h", &Make<CDev_Grenal01>, Variant::None, 0},
    {"Folvin07.h", &Make<CDev_Folvin07>, Variant::None, 0},
    {"Folvin02.h", &Make<CDev_Folvin02>, Variant::After, 1},
    {"Folvin01.h", &Make<CDev_Folvin02>, Variant::After, 0},
    {"Hastel01.h", &Make<CDev_Hastel01>, Variant::None, 0},
    {"Jorval01.h", &Make<CDev_Jorval01>, Variant::None, 0},
    {"Jorval02.h", &Make<CDev_Jorval02>, Variant::None, 0},
    {"Jorval03.h", &Make<CDev_Jorval03>, Variant::None, 0},
    {"Jorval04.h", &Make<CDev_Jorval04>, Variant::None, 0},
    {"Kestan01.h", &Make<CDev_Kestan02>, Variant::None, 0},
    {"Kestan02.h", &Make<CDev_Kestan02>, Variant::None, 0},
    {"Kestan03.h", &Make<CDev_Kestan03>, Variant::None, 0},
    {"Kestan04.h", &Make<CDev_Kestan03>, Variant::None, 0},
    {"Lumbra01.h", &Make<CDev_Lumbra01>, Variant::None, 0},
    {"Lumbra02.h", &Make<CDev_Lumbra02>, Variant::None, 0},
    {"Lumbra03.h", &Make<CDev_Lumbra03>, Variant::None, 0},
    {"Lumbra04.h", &Make<CDev_Lumbra04>, Variant::None, 0},
    {"Lumbra05.h", &Make<CDev_Lumbra05>, Variant::None, 0},
    {"Morvel01.h", &Make<CDev_Morvel01>, Variant::None, 0},
    {"Morvel02.h", &Make<CDev_Morvel02>, Variant::None, 0},
    {"Morvel03.h", &Make<CDev_Morvel03>, Variant::None, 0},
    {"Morvel04.h", &Make<CDev_Morvel04>, Variant::None, 0},
    {"Morvel05.h", &Make<CDev_Morvel05>, Variant::None, 0},
    {"Morvel06.h", &Make<CDev_Morvel06>, Variant::None, 0},
    {"Nistra01.h", &Make<CDev_Nistra01>, Variant::None, 0},
    {"Yarro01.h", &Make<CDev_Wiskel01>, Variant::None, 0},
    {"Imbra01.h", &Make<CDev_Hastel01>, Variant::None, 0},
};

// Kept as int so it compares directly with the signed row arguments below.
constexpr int kRows = static_cast<int>(sizeof kFactory / sizeof kFactory[0]);
// Adding or removing a row stops the build until this number is changed to match.
static_assert(kRows == 74, "one row per part number");

}  // namespace

// Scans the table from the top and the first matching row wins, so a duplicate header further down
// would never be reached. For Tavel04.h it makes a CDev_Tavel03, runs InitDefaults and
// InitVectorTable, then sets variant 1.
std::unique_ptr<CDev_Parent> CreateDevice(std::string_view headerName, std::string* problem) {
  for (const FactoryRow& row : kFactory) {
    // Compares the whole name, so a header passed with its folder does not match.
    if (!EqualsNoCase(row.header, headerName)) continue;
    // No row has a null maker at present; this serves a part entered in the table ahead of its
    // class.
    if (!row.make) return std::make_unique<CDev_Parent>();
    std::unique_ptr<CDev_Parent> d = row.make();
    if (row.when == Variant::SelfBuilt) return d;  // its constructor runs the whole build
    // The variant is in place before the Init calls, so they can depend on it. Tavel16.h and
    // Tavel17.h use this, with 1 and 0.
    if (row.when == Variant::Before) d->SetPartVariant(static_cast<uint8_t>(row.variant));
    d->InitDefaults();
    d->InitVectorTable();
    // Here the Init calls run without the row's variant, and SetPartVariant works on a device that
    // already has its defaults. A variant of 0 is set explicitly too, as for Tavel03.h.
    if (row.when == Variant::After) d->SetPartVariant(static_cast<uint8_t>(row.variant));
    return d;
  }
  // A string_view need not end in a zero byte, which %s requires, hence the copy.
  std::string name(headerName);
  std::string text = Fmt("Unknown header name : %s", name.c_str());
  // Written only when the name is unknown. A caller that reuses one string over many headers has
  // to clear it between calls, or an old message looks like a new one.
  if (problem)
    *problem = text;
  else
    Host().ShowMessage(text, MsgIcon::Error);
  // The caller gets an object even now, but a plain one on which neither Init call was made.
  return std::make_unique<CDev_Parent>();
}

// Reads only identity, folder, package and pin names from the given device, so settings made in it
// do not carry over.
std::unique_ptr<CDev_Parent> FreshDeviceLike(const CDev_Parent& device) {
  // The header the scan met without a table row already had its message then.
  bool known = false;
  // Uses the same comparison as CreateDevice, so a name found here cannot reach the unknown header
  // message there.
  for (const FactoryRow& row : kFactory) known = known || EqualsNoCase(row.header, device.headerName);
  std::unique_ptr<CDev_Parent> d = known ? CreateDevice(device.headerName) : std::make_unique<CDev_Parent>();
  // CreateDevice does not store the name it was given, and the class alone cannot tell it:
  // Kestan01.h and Kestan02.h both make CDev_Kestan02.
  d->headerName = device.headerName;
  d->libraryFolder = device.libraryFolder;
  // Without a pin count only the two names are copied, and the pin loop below does not run either.
  if (device.pinCount > 0) {
    d->SetDeviceInfo(device.deviceName, device.packageName, device.pinCount);
  } else {
    d->deviceName = device.deviceName;
    d->packageName = device.packageName;
  }
  // As the scan names the pins: each named pin in turn, a port pin made an output.
  for (int pin = 1; pin <= device.pinCount; ++pin) {
    // Pins are numbered from 1 to pinCount inclusive. A missing or unnamed pin is skipped and
    // stays as the new device has it.
    const pinStruct* p = device.GetPin(pin);
    if (!p || !p->functionNames[0]) continue;
    d->SetPinNames(pin, p->functionNames);
    // Takes only the pin number, so it comes after the names have been stored.
    d->MarkPortPinOutput(pin);
  }
  return d;
}

int FactoryRowCount() { return kRows; }
// Valid rows are 0 to 73. Outside them the result is an empty string, not null, so it can be used
// without a check.
const char* FactoryHeaderName(int row) { return row >= 0 && row < kRows ? kFactory[row].header : ""; }
// The range test comes first and guards the table access. False means either a row out of range or
// one without a maker.
bool FactoryRowHasClass(int row) { return row >= 0 && row < kRows && kFactory[row].make != nullptr; }
