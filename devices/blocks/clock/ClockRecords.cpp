#include "devices/blocks/clock/ClockRecords.h"

#include "platform/Text.h"

namespace common {

bool ReadClockRecord3(const CDataReader* in, int& source, int& selection, double& frequencyHz) {
  if (!in) return false;
  auto rest = in->FindFirst("CLK");
  if (!rest) return true;
  ScanRecord(*rest, "%d %d %lf", {source, selection, frequencyHz});
  return true;
}

bool WriteClockRecord3(CDataWriter* out, int source, int selection, double frequencyHz) {
  if (!out) return false;
  out->Printf("CLK %d %d %lf\n", source, selection, frequencyHz);
  return true;
}

bool ReadClockRecord4(const CDataReader* in, int& source, int& firstIndex, int& secondIndex, double& externalHz) {
  if (!in) return false;
  auto rest = in->FindFirst("CLK");
  if (!rest) return true;
  ScanRecord(*rest, "%d %d %d %lf", {source, firstIndex, secondIndex, externalHz});
  return true;
}

bool WriteClockRecord4(CDataWriter* out, int source, int firstIndex, int secondIndex, double externalHz) {
  if (!out) return false;
  out->Printf("CLK %d %d %d %lf\n", source, firstIndex, secondIndex, externalHz);
  return true;
}

}  // namespace common
