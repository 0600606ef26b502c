/*
 * Checks the device factory from the row table to generated text. The tests walk rows by index,
 * turn each into a header name and pass it to CreateDevice, then look at the object's dynamic
 * type, its variant or its vectors. A ScopedScriptedHost stands in while devices are built and
 * collects the messages that the tests count. The last test goes further: it gives each device a
 * part name, package and pin list, from the sample library where that has the header and made up
 * otherwise, then loads and refreshes it.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/DeviceFactory.h"
#include "framework/Device.h"
#include "platform/ScriptedHost.h"

namespace {

// Header names in the order the factory tests them.
const char* const kOrder[] = {
    "Orvan01.h",  "Pelda01.h",  "Quist01.h",  "Quist02.h",  "Rusko01.h",  "Selmo01.h",  "Ebrel01.h",  "Ebrel02.h",
    "Ebrel03.h",  "Tavel01.h",  "Tavel02.h",  "Tavel03.h",  "Tavel04.h",  "Tavel05.h",  "Tavel07.h",  "Tavel08.h",
    "Tavel09.h",  "Tavel10.h",  "Tavel14.h",  "Tavel13.h",  "Tavel15.h",  "Ulvar01.h",  "Vaskel01.h", "Wiskel01.h",
    "Zelbo01.h",  "Zelbo02.h",  "Cumbar01.h", "Cumbar02.h", "Cumbar03.h", "Cumbar04.h", "Cumbar05.h", "Dravik01.h",
    "Dravik02.h", "Dravik05.h", "Dravik06.h", "Dravik03.h", "Dravik04.h", "Tavel12.h",  "Tavel11.h",  "Tavel17.h",
    "Tavel16.h",  "Folvin03.h", "Folvin04.h", "Folvin05.h", "Folvin06.h", "Folvin08.h", "Folvin09.h", "Grenal01.h",
    "Folvin07.h", "Folvin02.h", "Folvin01.h", "Hastel01.h", "Jorval01.h", "Jorval02.h", "Jorval03.h", "Jorval04.h",
    "Kestan01.h", "Kestan02.h", "Kestan03.h", "Kestan04.h", "Lumbra01.h", "Lumbra02.h", "Lumbra03.h", "Lumbra04.h",
    "Lumbra05.h", "Morvel01.h", "Morvel02.h", "Morvel03.h", "Morvel04.h", "Morvel05.h", "Morvel06.h", "Nistra01.h",
    "Yarro01.h",  "Imbra01.h"};

TEST(Factory, HoldsThe74NamesInOrder) {
  // The count is asserted first, so the loop below runs only when the factory's table and kOrder
  // have the same length.
  ASSERT_EQ(FactoryRowCount(), 74);
  for (int i = 0; i < 74; ++i) EXPECT_STREQ(FactoryHeaderName(i), kOrder[i]) << "row " << i;
  // An index just past either end gives an empty string, not a null pointer.
  EXPECT_STREQ(FactoryHeaderName(74), "");
  EXPECT_STREQ(FactoryHeaderName(-1), "");
}

TEST(Factory, EveryRowBuildsADeviceWithoutAMessageInAnyLetterCase) {
  ScopedScriptedHost h;
  for (int i = 0; i < FactoryRowCount(); ++i) {
    std::string name = FactoryHeaderName(i);
    // The upper-case spelling also changes the extension, so "Tavel01.h" is tried as "TAVEL01.H"
    // too.
    for (const std::string& spelled : {name, ToUpper(name), ToLower(name)}) {
      auto d = CreateDevice(spelled);
      ASSERT_NE(d, nullptr) << spelled;
      // The factory leaves the names to the library reader.
      EXPECT_TRUE(d->headerName.empty());
      EXPECT_TRUE(d->deviceName.empty());
    }
  }
  EXPECT_TRUE(h.host.messages.empty());
}

TEST(Factory, UnknownNamesGiveAPlainDeviceAndTheMessage) {
  struct Case {
    // Near misses of a real row: a different extension, no extension, a folder in front, a leading
    // blank. Each must fail, so a name matches only as a whole.
    const char* header;
  } cases[] = {{"Zz01.h"}, {"Tavel01.c"}, {"Tavel01"}, {"dev/Tavel01.h"}, {" Tavel01.h"}, {""}};
  for (const Case& c : cases) {
    // A fresh host for each case keeps the message count at exactly one.
    ScopedScriptedHost h;
    auto d = CreateDevice(c.header);
    ASSERT_NE(d, nullptr);
    const CDev_Parent& made = *d;  // typeid of a plain reference: no call inside its operand
    // typeid compares the exact dynamic type, so an object of a derived class would fail here.
    EXPECT_EQ(typeid(made), typeid(CDev_Parent)) << c.header;
    EXPECT_TRUE(d->vectors.empty());
    ASSERT_EQ(h.host.messages.size(), 1u) << c.header;
    EXPECT_EQ(h.host.messages[0].text, std::string("Unknown header name : ") + c.header);
    EXPECT_EQ(h.host.messages[0].icon, MsgIcon::Error);
  }
}

// Two part numbers served by one class: which one the object stands for.
TEST(Factory, VariantBytesOfTwoPartClasses) {
  struct Case {
    const char* header;
    int variant;
  } cases[] = {{"Tavel03.h", 0}, {"Tavel04.h", 1}, {"Tavel12.h", 1}, {"Tavel11.h", 0},
               {"Tavel17.h", 0}, {"Tavel16.h", 1}, {"Folvin02.h", 1}, {"Folvin01.h", 0}};
  ScopedScriptedHost h;
  for (const Case& c : cases) {
    int row = -1;
    for (int i = 0; i < FactoryRowCount(); ++i)
      if (std::string(FactoryHeaderName(i)) == c.header) row = i;
    ASSERT_GE(row, 0) << c.header;
    // Rows without a class of their own are passed over, leaving their variant unchecked.
    if (!FactoryRowHasClass(row)) continue;  // served by the plain device until its class lands
    EXPECT_EQ(CreateDevice(c.header)->GetPartVariant(), c.variant) << c.header;
  }
}

// Parts that share a class without a variant byte get identical objects.
TEST(Factory, SharedClassPartsAreAlike) {
  const std::pair<const char*, const char*> pairs[] = {{"Wiskel01.h", "Yarro01.h"}, {"Hastel01.h", "Imbra01.h"},
                                                       {"Kestan01.h", "Kestan02.h"}, {"Kestan03.h", "Kestan04.h"},
                                                       {"Tavel03.h", "Tavel04.h"}};
  ScopedScriptedHost h;
  for (const auto& [a, b] : pairs) {
    auto da = CreateDevice(a), db = CreateDevice(b);
    const CDev_Parent &madeA = *da, &madeB = *db;
    EXPECT_EQ(typeid(madeA), typeid(madeB)) << a << " " << b;
    // Equal sizes must hold before the loop, which indexes both lists with one counter.
    ASSERT_EQ(da->vectors.size(), db->vectors.size()) << a;
    for (size_t i = 0; i < da->vectors.size(); ++i)
      EXPECT_STREQ(da->vectors[i].routineName, db->vectors[i].routineName) << a << " vector " << i;
  }
}

}  // namespace

#include <map>

#include "app/Library.h"
#include "framework/DeviceTable.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/LibraryFixture.h"

namespace {

struct PartPins {
  std::string name, package;
  std::vector<std::string> pins;
};

// The first device line of each header in the sample library.
std::map<std::string, PartPins> SampleParts() {
  std::map<std::string, PartPins> parts;
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  for (const auto& d : deviceTable) {
    std::string key = ToLower(d->headerName);
    // The first entry with pins wins; one without pins is passed over and leaves the header open
    // for a later entry.
    if (parts.count(key) || d->pinCount <= 0) continue;
    PartPins p{d->deviceName, d->packageName, {}};
    // Pins are numbered from 1, so pin 1 lands at pins[0].
    for (int i = 1; i <= d->pinCount; ++i) p.pins.push_back(d->GetPin(i)->functionNames);
    parts[key] = p;
  }
  return parts;
}

PartPins GenericPart(const std::string& header) {
  PartPins p{header.substr(0, header.find('.')), "LQFP", {}};
  for (int i = 0; i < 32; ++i)
    p.pins.push_back(i == 8 ? "VDD" : i == 9 ? "VSS" : Fmt("P%d%d/AN%d/INT%d", i / 8, i % 8, i, i % 2));
  return p;
}

// Every row once: build the device, load it into a grid, refresh twice: the same, non-empty text.
TEST(Factory, EveryRowRefreshesIdempotently) {
  std::map<std::string, PartPins> sample = SampleParts();
  for (int row = 0; row < FactoryRowCount(); ++row) {
    std::string header = FactoryHeaderName(row);
    SCOPED_TRACE(header);
    ScopedScriptedHost quiet;
    // The map's keys are lower case, so the row's name is lowered before the lookup.
    auto it = sample.find(ToLower(header));
    PartPins part = it != sample.end() ? it->second : GenericPart(header);
    DeviceFixture f(CreateDevice(header), part.name, part.package, part.pins);
    // The factory leaves headerName empty, so it is filled in before Load.
    f.dev().headerName = header;
    f.Load();
    std::string first = f.AllText();
    f.Refresh();
    // Two empty texts would also compare equal, so the first must hold something for the
    // comparison to mean anything.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(f.AllText(), first);
    EXPECT_NE(f.Text(SECTION_MAIN).find("void main()"), std::string::npos);
  }
}

}  // namespace
