/*
 * Follows values between a device and its property grid in both directions. DeviceFixture loads a
 * device, which builds its items; an edit then reaches OnPropertyChanged, which stores it in the
 * pins or registers, and the refresh writes the stored state back into the items. Tests that use
 * the fixture call Load before they look up an item. The others build items on a bare grid and
 * check the helpers that read choices, switches and typed numbers, and the grid's two version
 * counters, which tell changed rows from changed contents.
 */
#include <gtest/gtest.h>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// A device that stores the "I/O ports" edits and refreshes them, as every device does, and
// shows one pin-change item per port pin through the per-pin hook.
class PortDevice : public CDev_Parent {
 public:
  // Each edit is offered to all three stores, and the refresh comes last so that the items show
  // what was stored rather than what was typed. The indices 2 and 1 must match those given to the
  // same items in BuildPeripheralProperties, or an edit would land in another slot than the one
  // displayed.
  bool OnPropertyChanged(CGridProperty* prop) override {
    StoreIoPortProperty(prop);
    StoreOneShotProperty(prop->GetName(), 2, prop);
    StoreClockEdgeProperty(prop->GetName(), 1, prop);
    RefreshAll();
    return true;
  }
  bool UpdatePropertyValues(CPropertyGrid* grid) override {
    RefreshIoPortProperties(grid);
    return true;
  }
  // Pin 2 alone has debounce, so the structure test can see the item both present and absent; all
  // other features are on for each pin.
  bool PinHasFeature(int pin, int feature) override { return feature != PIN_DEBOUNCE || pin == 2; }
  bool BuildPeripheralProperties(CPropertyGrid* grid) override {
    CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("Timer 1"));
    AddOneShotProperty(g, 2);
    AddClockEdgeProperty(g, 1);
    return true;
  }
};

// Names of the direct children in display order, without going deeper.
Lines Names(const CGridProperty* g) {
  Lines n;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
  return n;
}

TEST(Properties, IoPortsGroupStructure) {
  DeviceFixture f(std::make_unique<PortDevice>(), "Dev", "DIP", {"P00/AN0/T0O", "P17", "VDD", "P01"});
  f.Load();
  CGridProperty* io = f.grid().FindProperty("I/O ports");
  // Fatal on failure, since the checks below dereference the group.
  ASSERT_NE(io, nullptr);
  EXPECT_FALSE(io->IsExpanded());
  // VDD is no port pin, so it gets neither a port group nor a pin group.
  EXPECT_EQ(Names(io), (Lines{"P0 :", "P1 :"}));
  // Pins are gathered by port, not by neighbourhood, and keep their package numbers: P01 is pin 4
  // and stands beside pin 1.
  EXPECT_EQ(Names(io->GetSubItem(0)), (Lines{"#1   : P00/AN0/T0O", "#4   : P01"}));
  CGridProperty* pin1 = io->GetSubItem(0)->GetSubItem(0);
  EXPECT_EQ(Names(pin1), (Lines{"Function", "Direction", "Pullup", "Open drain", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#2   : P17"})),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Comment"}));
  CGridProperty* fn = pin1->GetSubItem(0);
  EXPECT_EQ(fn->GetOptions(), (Lines{"P00", "AN0", "T0O"}));
  // Three alternatives and no selection yet, so the field is empty instead of showing the first
  // option.
  EXPECT_EQ(fn->GetValue(), "");
  EXPECT_FALSE(fn->IsAllowEdit());
  EXPECT_EQ(fn->GetDescription(), "Select one of pin functions");
  EXPECT_EQ(pin1->GetSubItem(1)->GetValue(), "output");
  EXPECT_EQ(pin1->GetSubItem(1)->GetDescription(), "Select pin direction IN or OUT");
  EXPECT_EQ(pin1->GetSubItem(2)->GetOptions(), (Lines{"Disable", "Enable"}));
  EXPECT_EQ(pin1->GetSubItem(2)->GetDescription(), "One of: disable or enable");
  EXPECT_EQ(pin1->GetSubItem(4)->GetDescription(), "User comment for this port");
  // The single-name pin shows its only name.
  EXPECT_EQ(f.Item({"I/O ports", "P1 :", "#2   : P17", "Function"})->GetValue(), "P17");
}

TEST(Properties, IoPortsEditsStoreAndRefresh) {
  DeviceFixture f(std::make_unique<PortDevice>(), "Dev", "DIP", {"P00/AN0/T0O", "P17", "VDD", "P01"});
  f.Load();
  // Typed in lower case on purpose: it matches option AN0 at index 1, and the refresh replaces the
  // text with the option's spelling.
  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Function"}, "an0");
  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Direction"}, "input");
  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Pullup"}, "Enable");
  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Comment"}, "sensor");
  // Kept across the later edits, so the checks below rely on the pin record staying where it is.
  const pinStruct* p = f.dev().GetPin(1);
  EXPECT_EQ(p->selectedFunction, 1);
  EXPECT_EQ(p->direction, 0);
  EXPECT_EQ(p->pullUp, 1);
  EXPECT_STREQ(p->comment, "sensor");
  // The refresh wrote the stored values back in the options' own spelling.
  EXPECT_EQ(f.Item({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Function"})->GetValue(), "AN0");
  // Clearing the comment in the grid keeps the old one.
  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Comment"}, "");
  EXPECT_STREQ(p->comment, "sensor");
  EXPECT_EQ(f.Item({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Comment"})->GetValue(), "sensor");
  // A value that is no option stores option 0.
  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Function"}, "bogus");
  // Option 0 is P00, which is also the selection the held lookups below begin with.
  EXPECT_EQ(p->selectedFunction, 0);
  // A selection stored while the selections are held is seen at once, also after a refresh that
  // held and released them inside.
  f.dev().HoldPinSelections();
  EXPECT_EQ(f.dev().FindPinBySelectedFunction("t0o"), -1);
  EXPECT_EQ(f.dev().FindPinBySelectedFunction("P00"), 1);
  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0/T0O", "Function"}, "T0O");
  // T0O is option 2, so the index must gain the new name and drop P00 without waiting for the
  // release.
  EXPECT_EQ(f.dev().FindPinBySelectedFunction("t0o"), 1);
  EXPECT_EQ(f.dev().FindPinBySelectedFunction("P00"), -1);
  f.dev().ReleasePinSelections();
  f.dev().ReleasePinSelections();  // one release too many changes nothing
  EXPECT_EQ(f.dev().FindPinBySelectedFunction("T0O"), 1);
}

TEST(Properties, ComboAndTwoChoiceForms) {
  CPropertyGrid grid;
  CGridProperty* g = grid.AddProperty(CGridProperty::MakeGroup("G"));
  CDev_Parent d;
  // The empty string ends the list, so 4MHz is not offered even though the limit of 1000 leaves
  // room for it.
  const char* const opts[] = {"1MHz", "2MHz", "", "4MHz"};
  CGridProperty* c = d.AddComboProperty(g, 1, opts, "Clock", "One of: clocks", 1000);
  EXPECT_EQ(c->GetOptions(), (Lines{"1MHz", "2MHz"}));
  EXPECT_EQ(c->GetValue(), "2MHz");
  EXPECT_FALSE(c->IsAllowEdit());
  EXPECT_EQ(d.AddComboProperty(g, 7, opts, "Out", "h", 1000)->GetValue(), "1MHz");  // outside: option 0
  // A limit of 0 still keeps the first option.
  EXPECT_EQ(d.AddComboProperty(g, 0, opts, "Cut", "h", 0)->GetOptions(), (Lines{"1MHz"}));

  // The two-choice items list the "off" choice first, so false selects option 0 and true option 1.
  // The last two forms take a slot number instead of a flag and show what the device holds there.
  struct Form {
    CGridProperty* item;
    Lines options;
    const char* name;
    const char* help;
  } forms[] = {
      {d.AddEnableProperty("E", g, true), {"Disable", "Enable"}, "E", "One of: disable or enable"},
      {d.AddYesNoProperty("Y", g, false), {"No", "Yes"}, "Y", "One of: Yes or No"},
      {d.AddOnOffProperty("O", g, true), {"OFF", "ON"}, "O", "One of: ON or OFF"},
      {d.AddUseProperty(g, true), {"Not use", "Use"}, "Use or not", "One of: use or not use"},
      {d.AddOneShotProperty(g, 0), {"One shot", "Repeat"}, "One Shot/Repeat", "One of: One shot or Repeat"},
      {d.AddClockEdgeProperty(g, 0), {"Falling edge", "Rising edge"}, "Ext. clock edge", "Select Ext. clock edge"},
  };
  for (const Form& fm : forms) {
    SCOPED_TRACE(fm.name);
    EXPECT_EQ(fm.item->GetOptions(), fm.options);
    EXPECT_EQ(fm.item->GetName(), fm.name);
    EXPECT_EQ(fm.item->GetDescription(), fm.help);
  }
  EXPECT_EQ(forms[0].item->GetValue(), "Enable");
  EXPECT_EQ(forms[1].item->GetValue(), "No");

  forms[0].item->SetValue("enable");
  EXPECT_EQ(CDev_Parent::GetComboIndex(forms[0].item), 1);
  forms[0].item->SetValue("maybe");
  // A text that matches no option reads as 0, the same as the first choice.
  EXPECT_EQ(CDev_Parent::GetComboIndex(forms[0].item), 0);
}

// A choice is read back by its exact text first: options that differ in letter case alone are both
// read as themselves; a text in another case reads as the one option it folds to, and as none where
// it folds to several.
TEST(Properties, AChoiceIsReadBackByItsExactTextFirst) {
  // TxD0 and TXD0 differ in case alone, so "txd0" folds to both and finds none, while "sda0" folds
  // to SDA0 alone and gives 3.
  const Lines pin = {"P00", "TxD0", "TXD0", "SDA0"};
  const struct {
    const char* value;
    int index;
  } cases[] = {{"TxD0", 1}, {"TXD0", 2}, {"sda0", 3}, {"P00", 0}, {"txd0", -1}, {"RXD0", -1}, {"", -1}};
  CPropertyGrid grid;
  CGridProperty* item = grid.AddProperty(CGridProperty::MakeGroup("G"))->AddSubItem(CGridProperty::MakeItem("Function", "", ""));
  item->SetOptions(pin);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(OptionIndex(pin, c.value), c.index);
    item->SetValue(c.value);
    EXPECT_EQ(item->FindOption(c.value), c.index);
    // GetComboIndex turns "no option" into 0; callers that must tell the two apart need
    // FindOption.
    EXPECT_EQ(CDev_Parent::GetComboIndex(item), c.index < 0 ? 0 : c.index);
  }
}

TEST(Properties, UseAndInterruptSwitchesStoreOnlyTheirOwnFlag) {
  CPropertyGrid grid;
  CGridProperty* g = grid.AddProperty(CGridProperty::MakeGroup("Timer 0"));
  CDev_Parent d;
  CGridProperty* use = d.AddUseProperty(g, false);
  CGridProperty* interrupt = d.AddEnableProperty("Interrupt", g, false);
  // Neither of the two switches: its edit must return false and leave both flags as they were.
  CGridProperty* other = d.AddEnableProperty("Capture", g, true);
  // The flags are the values expected after the store, and stored is the expected return value.
  struct Case {
    CGridProperty* item;
    const char* value;
    bool stored, use, interrupt;
  } cases[] = {
      {use, "Use", true, true, false},     {interrupt, "Enable", true, false, true},
      {use, "Not use", true, false, true}, {interrupt, "Disable", true, true, false},
      {other, "Disable", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item->GetName()) + " = " + c.value);
    // The edited switch starts at the other value, the other flag at what it must keep.
    bool u = c.item == use ? !c.use : c.use;
    bool i = c.item == interrupt ? !c.interrupt : c.interrupt;
    c.item->SetValue(c.value);
    EXPECT_EQ(StoreUseOrInterrupt(c.item, u, i), c.stored);
    EXPECT_EQ(u, c.use);
    EXPECT_EQ(i, c.interrupt);
  }
}

TEST(Properties, OneShotAndClockEdgeStores) {
  DeviceFixture f(std::make_unique<PortDevice>(), "Dev", "DIP", {"P00", "P01"});
  // Bits 8 and 9 are the only ones that start clear, so a store that cleared another bit would
  // show. It is set before Load, which builds the items from the device.
  f.dev().sp_SFR0.values[0] = static_cast<int>(0xFFFFFCFFu | 0x0F);
  f.Load();
  f.Edit({"Timer 1", "Ext. clock edge"}, "Rising edge");
  EXPECT_EQ(static_cast<unsigned>(f.dev().sp_SFR0.values[0]), 0xFFFFFEFFu);  // bit 9 set, others kept
  f.Edit({"Timer 1", "One Shot/Repeat"}, "Repeat");
  // Repeat is option 1 of the list, and the option index is what gets stored.
  EXPECT_EQ(f.dev().pwmMode[2], 1);
  f.dev().StoreOneShotProperty("Other", 2, f.Item({"Timer 1", "Ext. clock edge"}));
  EXPECT_EQ(f.dev().pwmMode[2], 1);
  f.dev().StoreOneShotProperty("One Shot/Repeat", 16, f.Item({"Timer 1", "One Shot/Repeat"}));  // ignored
  // Fills the grid again from the device, so the two texts below must come from the stored
  // register and mode. The items are looked up anew afterwards instead of being kept across the
  // load.
  f.dev().LoadDeviceIntoGrid(&f.grid());
  EXPECT_EQ(f.Item({"Timer 1", "Ext. clock edge"})->GetValue(), "Rising edge");
  EXPECT_EQ(f.Item({"Timer 1", "One Shot/Repeat"})->GetValue(), "Repeat");
}

TEST(Properties, TypedNumbersThatDoNotReadKeepTheValue) {
  auto item = CGridProperty::MakeItem("F", "12", "");
  // Start values that a failed read must leave untouched.
  int v = 5;
  double r = 1.5;
  // The whole text has to be a number that fits: "12x" has a tail, and 99999999999 is above the
  // largest 32-bit int, 2147483647.
  for (const char* bad : {"", "abc", "1e999", "nan", "inf", "12x", "99999999999"}) {
    item->SetValue(bad);
    EXPECT_FALSE(ReadItemInt(item.get(), v)) << bad;
    EXPECT_EQ(v, 5);
  }
  // 1e999 and 0x1p2000 lie beyond the range of a double, so they are refused here, whereas the
  // next test shows finite values such as 1e300 being limited instead.
  for (const char* bad : {"", "abc", "1e999", "nan", "-nan", "inf", "-inf", "infinity", "0x1p2000", "12x"}) {
    item->SetValue(bad);
    EXPECT_FALSE(ReadItemDouble(item.get(), r)) << bad;
    EXPECT_EQ(r, 1.5);
  }
  // Blanks around the number are accepted.
  item->SetValue(" 42 ");
  EXPECT_TRUE(ReadItemInt(item.get(), v));
  EXPECT_EQ(v, 42);
  // Only the leading form allows a unit after the number.
  item->SetValue("8.5 MHz");
  EXPECT_TRUE(ReadItemLeadingDouble(item.get(), r));
  EXPECT_EQ(r, 8.5);
}

// A number larger than any quantity reads as the largest real, so the item clamps it to its own
// maximum as it clamps any number above its range.
TEST(Properties, TypedNumbersTooLargeReadAsTheLargestReal) {
  struct Case {
    const char* text;
    double expect;
  };
  // Results are limited to this size in both directions. It is far below the largest double, so
  // 1e300 is still readable and comes back as 1e18.
  constexpr double kLargestReal = 1e18;
  // Must outlive the cases, which keep a pointer to its characters. 300 nines are just under 1e300
  // and so still finite.
  const std::string longDigits(300, '9');
  // Small numbers are not refused: 5e-324, the smallest positive double, is kept, and 1e-999
  // becomes 0.
  const Case cases[] = {
      {"99999999999999999999999", kLargestReal}, {"1e18", 1e18},           {"1000000000000000001", kLargestReal},
      {"-1e30", -kLargestReal},                 {"1e300", kLargestReal},  {"-1.7e308", -kLargestReal},
      {"0x1p200", kLargestReal},                {"5e-324", 5e-324},       {"1e-999", 0.0},
      {longDigits.c_str(), kLargestReal},
  };
  for (const Case& c : cases) {
    // 1.5 is the expected result of no case, so a reader that left its output alone would be
    // noticed.
    double whole = 1.5, leading = 1.5, scanned = 1.5;
    EXPECT_TRUE(ParseDouble(c.text, whole)) << c.text;
    EXPECT_EQ(whole, c.expect) << c.text;
    EXPECT_TRUE(ParseLeadingDouble(std::string(c.text) + " Hz", leading)) << c.text;
    EXPECT_EQ(leading, c.expect) << c.text;
    int before = 7, after = 7;
    EXPECT_EQ(ScanRecord(std::string("1 ") + c.text + " 2", "%d %lf %d", {before, scanned, after}), 3) << c.text;
    EXPECT_EQ(scanned, c.expect) << c.text;
    // Shows that the scan consumed the long number completely; leftover digits would have been
    // read as the last field.
    EXPECT_EQ(after, 2) << c.text;
  }
}

TEST(Properties, GridVersionsTrackStructureAndValues) {
  CPropertyGrid grid;
  CGridProperty* g = grid.AddProperty(CGridProperty::MakeGroup("G"));
  CGridProperty* item = g->AddSubItem(CGridProperty::MakeItem("I", "a", ""));
  // Both counters are compared with saved readings and never with fixed numbers, as only their
  // movement matters.
  uint64_t s = grid.StructureVersion(), c = grid.ContentVersion();
  item->SetValue("a");
  // Setting the value an item already has is not a change.
  EXPECT_EQ(grid.ContentVersion(), c);
  item->SetValue("b");
  EXPECT_GT(grid.ContentVersion(), c);
  EXPECT_EQ(grid.StructureVersion(), s);
  EXPECT_TRUE(item->IsModified());
  // Hiding must not count as a structure change either: s is still the first reading when it is
  // compared below.
  item->Show(false);
  EXPECT_EQ(g->GetSubItem(0), item);  // hidden items keep their place
  // What only an editor shows is content: the rows stay, so a refresh that replaces option
  // lists does not rebuild the grid.
  c = grid.ContentVersion();
  item->SetOptions({"x", "y"});
  item->AddOption("z");
  item->AllowEdit(true);
  item->EnableSpinControl(true, 0, 9);
  EXPECT_EQ(grid.StructureVersion(), s);
  EXPECT_GT(grid.ContentVersion(), c);
  item->RemoveAllOptions();
  EXPECT_EQ(grid.StructureVersion(), s);
  // The name is part of the row itself, so a rename counts as structure, unlike the edits above.
  item->SetName("J");
  EXPECT_GT(grid.StructureVersion(), s);
  s = grid.StructureVersion();
  g->AddSubItem(CGridProperty::MakeItem("K", "", ""));
  EXPECT_GT(grid.StructureVersion(), s);
  // The path ignores letter case and uses the new name. The item pointer also has to survive the
  // adding of a sibling.
  EXPECT_EQ(grid.FindPath({"g", "j"}), item);
  EXPECT_EQ(item->GetGrid(), &grid);
}

}  // namespace

namespace {
// A device that puts one item of its own into every pin group through the per-pin hook.
class ExtraItemDevice : public CDev_Parent {
 protected:
  // Ignores the pin number, so each pin group gets the item.
  void AddPinExtraItems(CGridProperty* pinGroup, int) override { AddEnableProperty("Pin change INT.", pinGroup, false); }
};
}  // namespace

// The base device offers Debounce on this pin because PinHasFeature is not overridden here. The
// hook's item must follow the built-in ones, with Comment kept last.
TEST(Properties, PinExtraItemStandsBeforeComment) {
  DeviceFixture f(std::make_unique<ExtraItemDevice>(), "Dev", "DIP", {"P00", "VDD"});
  f.Load();
  std::vector<std::string> names;
  CGridProperty* pin = f.Item({"I/O ports", "P0 :", "#1   : P00"});
  for (int i = 0; i < pin->GetSubItemsCount(); ++i) names.push_back(pin->GetSubItem(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Function", "Direction", "Pullup", "Open drain", "Debounce",
                                             "Pin change INT.", "Comment"}));
}
