/*
 * Keeps the grid group, the SCL search and the init code of an I2C interface with one slave
 * address. Edits store a requested frequency and duty; the fit replaces both with what the counts
 * really give and leaves the counts for the emit step. The fit therefore has to run after an edit
 * and before the code is written. The dutyTyped flag links the two: it tells the fit whether the
 * duty is a fresh request or its own earlier result.
 */
#include "devices/blocks/i2c/SingleAddressI2c.h"

#include <cmath>

#include "devices/blocks/i2c/I2cRoleLines.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kMode[] = {"Slave", "Master"};

// The high count a duty the search produced came from, or -1.
int AchievedHighCount(double duty, int d, AchievedDuty achieved) {
  // Here d is the high count plus the low count, four less than the period. The fit computes duty
  // = (h + 3) * 100 / (d + 4), and both branches solve that for h.
  if (achieved == AchievedDuty::NearWholeCount) {
    const double exact = SnapToWhole(duty / 100 * (d + 4) - 3);
    // Both counts must fit in 8 bits, and h may not exceed d or the low count would go negative.
    if (exact == std::floor(exact) && exact >= 0 && exact <= 255 && exact <= d && d - exact <= 255)
      return static_cast<int>(exact);
    return -1;
  }
  // This way rounds to a count first and then checks that the count reproduces the duty: 50.25
  // with d = 396 gives h = 198, and 201 * 100 / 400 is 50.25 again.
  const double exact = std::nearbyint(duty * (d + 4) / 100.0 - 3.0);
  const int h = static_cast<int>(exact);
  if (exact >= 0.0 && h <= d && h <= 255 && d - h <= 255 && std::fabs((h + 3) * 100.0 / (d + 4) - duty) <= 1e-5)
    return h;
  return -1;
}
}  // namespace

void BuildSingleAddressI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const SingleAddressI2c& s) {
  CGridProperty* g = AddCollapsedGroup(grid, "I2C interface");
  dev.AddUseProperty(g, s.use);
  dev.AddEnableProperty("Interrupt", g, s.interrupt);
  dev.AddComboProperty(g, s.master ? 1 : 0, kMode, "Mode", "One of: Slave or Master");
  AddTextProperty(g, "Address (even only)", Fmt("0x%02X", s.address), "Specifies the I2C slave address");
  AddTextProperty(g, "SCLK Freq. (Hz)", Fmt("%.6lf", s.sclHz), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "SCLK High duty (%)", Fmt("%.6lf", s.highDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// Returns true for each item of the group, even when its text can't be read and the settings stay
// as they were.
bool StoreSingleAddressI2cEdit(SingleAddressI2c& s, const CGridProperty* prop) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "I2C interface")) return false;
  const bool on = IsSecondChoice(prop);
  int hex = 0;
  double v = 0;
  if (IsNamed(prop, "Use or not")) s.use = on;
  else if (IsNamed(prop, "Interrupt")) s.interrupt = on;
  else if (IsNamed(prop, "Mode")) s.master = on;
  else if (IsNamed(prop, "Address (even only)") && ReadHexItem(prop, hex)) s.address = hex & 0xFE;
  else if (IsNamed(prop, "SCLK Freq. (Hz)") && ReadItemLeadingDouble(prop, v)) s.sclHz = v;
  else if (IsNamed(prop, "SCLK High duty (%)") && ReadItemLeadingDouble(prop, v)) {
    s.highDuty = ClampReal(v, 0.0, 100.0);
    // Sends the new duty through the rounding of the next fit instead of looking for a count it
    // came from.
    s.dutyTyped = true;
  }
  return true;
}

void ShowSingleAddressI2cGroup(CGridProperty* g, const SingleAddressI2c& s) {
  // Positions 3 to 5 are the address, frequency and duty in the order the build function adds
  // them, so the two must change together.
  SetItemText(g, 3, Fmt("0x%02X", s.address));
  SetItemText(g, 4, Fmt("%.6lf", s.sclHz));
  SetItemText(g, 5, Fmt("%.6lf", s.highDuty));
  ShowItem(g, 3, !s.master);
  ShowItem(g, 4, s.master);
  ShowItem(g, 5, s.master);
}

void FitSingleAddressI2c(SingleAddressI2c& s, double fx, AchievedDuty achieved) {
  s.sclHz = ClampReal(s.sclHz, fx / 514, fx / 4);
  NearestFit fit;
  fit.bestError = 1e8;
  int best = 4;
  for (int n = 4; n <= 514; ++n)
    if (fit.Offer(std::fabs(s.sclHz - fx / n))) best = n;
  // Four clocks of the period lie outside the counts, so n = 400 leaves 396 to split.
  const int d = best - 4;
  // Without this lookup repeated fits would drift. With d = 396 a typed 50 % gives h = 198 and is
  // written back as 50.25 %; rounding that again would give 199.
  int h = s.dutyTyped ? -1 : AchievedHighCount(s.highDuty, d, achieved);
  if (h < 0) {
    h = static_cast<int>(d * s.highDuty / 100 + 0.5);
    if (h > 255) h = 255;
  }
  int l = d - h;
  // As d is at most 510, moving the excess to the high count keeps that within 255 too. A typed 20
  // % at d = 396 starts as 79 and 317 and ends as 141 and 255, which is 36 %.
  if (l > 255) {
    l = 255;
    h = d - 255;
  }
  s.sclHz = fx / best;
  s.highCount = h;
  s.lowCount = l;
  s.highDuty = (h + 3) * 100.0 / (l + h + 4);
  s.dutyTyped = false;
}

void EmitSingleAddressI2cInit(CDev_Parent& dev, const SingleAddressI2c& s, const SingleAddressI2cPart& part) {
  if (!s.use) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  EmitI2cRoleLines(h, {"", part.lowRegister, part.highRegister, part.addressRegister},
                   {s.master, s.sclHz, s.highDuty, s.lowCount, s.highCount, s.address});
  // Interrupt adds 0x10 and master 0x04, so a slave without interrupt gets 0x48.
  const int mode = 0x48 | (s.interrupt ? 0x10 : 0) | (s.master ? 0x04 : 0);
  AddCodeLine("setting", h, Fmt("%s = 0x%02X;", part.modeRegister, mode));
  if (s.interrupt) EmitIrqEnable(dev, h, part.irq, "Enable I2C interrupt");
}

}  // namespace common
