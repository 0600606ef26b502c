// The Morvel02 device: the Morvel03 device without its A/D converter. The "ADC" record is still
// read and written at its place, but no group shows it and no code is generated for it.
#pragma once

#include "devices/morvel_nistra/Morvel03.h"

class CDev_Morvel02 : public CDev_Morvel03 {
 public:
  CDev_Morvel02() : CDev_Morvel03(false) {}
};
