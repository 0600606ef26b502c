/*
 * Adds the LCD items that several parts share to a property group, stores their edits, refreshes
 * them and writes the LCD init code. The item names tie these steps together: storing and
 * refreshing find an item by the name it was added with. The frame frequency and the two control
 * register values are computed outside these methods.
 */
#include "devices/families/LcdWatchPart.h"

#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {
const char* const kLcdBias[] = {"Internal R", "External R", "Capacitor"};
const char* const kLcdClock[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32"};
}  // namespace

void CDev_LcdWatchPart::AddLcdBiasItems(CGridProperty* g, bool contrastTyped) {
  AddComboProperty(g, ClampIndex(lcdBias, 3, 0), kLcdBias, "Bias", "Select bias condition");
  CGridProperty* contrast = AddSpinProperty(g, "Contrast : VLCD", lcdContrast & 0x0F, 0, 15, "Specifies value 0~15");
  if (contrast && !contrastTyped) contrast->AllowEdit(false);
}

void CDev_LcdWatchPart::AddLcdDutyItems(CGridProperty* g, const char* dutyName, std::span<const char* const> duties,
                                        const char* dutyHelp, bool frameReadOnly) {
  AddComboProperty(g, ClampIndex(lcdDutyBias, static_cast<int>(duties.size()), 0), duties, dutyName, dutyHelp);
  AddComboProperty(g, ClampIndex(lcdClockIndex, 4, 0), kLcdClock, "LCD frequency", "Select one of LCD frequency list");
  if (CGridProperty* frame =
          AddTextProperty(g, "Frame frequency", Fmt("%.6lf", lcdFrameHz), "It shows calculated frame frequency")) {
    if (frameReadOnly) frame->AllowEdit(false);
    // Disabled whatever frameReadOnly says, since the value is a result and StoreLcdItem has no
    // branch for it.
    frame->Enable(false);
  }
}

// Matching goes by item name alone, with no look at the group, so the caller has to pass only
// edits of the LCD group.
bool CDev_LcdWatchPart::StoreLcdItem(const CGridProperty* prop, std::string_view dutyName,
                                     bool (*readInt)(const CGridProperty* item, int& out)) {
  const int index = GetComboIndex(prop);
  int v = 0;
  if (IsNamed(prop, "Display")) lcdDisplay = index == 1;
  else if (IsNamed(prop, "Bias")) lcdBias = index;
  else if (IsNamed(prop, "Contrast : VLCD")) {
    // Text that cannot be read keeps the old contrast but still counts as handled; a typed 18
    // wraps to 2, not to 15.
    if (readInt(prop, v)) lcdContrast = v & 0x0F;
  } else if (IsNamed(prop, dutyName)) lcdDutyBias = index;
  else if (IsNamed(prop, "LCD frequency")) lcdClockIndex = index;
  else return false;
  return true;
}

void CDev_LcdWatchPart::ShowLcdItems(CGridProperty* g) const {
  if (!g) return;
  // Hiding the item leaves lcdContrast untouched, and EmitLcdControl writes it whatever the bias.
  if (CGridProperty* contrast = g->FindSubItem("Contrast : VLCD")) contrast->Show(lcdBias == 2);
  if (CGridProperty* frame = g->FindSubItem("Frame frequency")) frame->SetValue(Fmt("%.6lf", lcdFrameHz));
}

void CDev_LcdWatchPart::EmitLcdControl(int high, int low) const {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  AddCodeLine(Fmt("Frame freq. = %.6lfHz", lcdFrameHz), h, nullptr);
  AddCodeLine("LCD control High", h, Fmt("LCDCRH = 0x%02X;", high));
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", low));
  AddCodeLine("LCD Contrast control", h, Fmt("LCDCCR = 0x%02X;", lcdContrast & 0x0F));
}
