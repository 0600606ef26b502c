/*
 * Hands the part traits to the shared family base constructor.
 */
#include "devices/early/Quist01.h"

CDev_Quist01::CDev_Quist01() : Quist01FamilyDevice(early::Quist01PartTraits()) {}
