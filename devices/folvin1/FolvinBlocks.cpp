#include "devices/folvin1/FolvinBlocks.h"

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace folvin {

namespace {

const char* const kTriggers[] = {"Clock", "EC0", "EC1", "INT0", "INT1", "INT2"};
const int kInputCodes[] = {0, 1, 2, 3, 4};

}  // namespace

const common::TriggerSourceTimerPart kTimerPart{kTriggers, 3, kInputCodes};

}  // namespace folvin
