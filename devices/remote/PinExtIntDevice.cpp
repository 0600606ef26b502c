/*
 * Offers pull-up and open drain on whichever pin is asked about, and refreshes the clock group by
 * turning Hz into MHz text; a grid without that group is left alone.
 */
#include "devices/remote/PinExtIntDevice.h"

#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace cumbar {

bool PinExtIntDevice::PinHasFeature(int, int feature) { return feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN; }

void PinExtIntDevice::ShowClock(CPropertyGrid* grid) {
  if (CGridProperty* g = grid->FindProperty("System clock")) {
    ShowItem(g, 1, ExternalClock());
    SetItemText(g, 1, Fmt("%.6lf", ExternalHz() / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", GetSystemClock() / 1000000));
  }
}

void PinExtIntDevice::InitVectorTable() { AddPinExtIntVectors(*this); }

}  // namespace cumbar
