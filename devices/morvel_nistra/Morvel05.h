// The Morvel05 device: the Morvel04 device whose port selection covers P10, P11 and P15 and
// whose A/D converter has eight touch channels in a single channel register. Settings,
// records, groups, searches and vectors are Morvel04's.
#pragma once

#include "devices/morvel_nistra/Morvel04.h"

class CDev_Morvel05 : public CDev_Morvel04 {
 public:
  void EmitPortSelectInit(FuncHeader header) override;
  void EmitADCInit() override;
};
