/*
 * Converts a tagged clock line to and from four caller variables; the frequency comes last in both
 * formats, so a change of layout has to be made in both.
 */
#include "devices/tavel1/TavelClockB.h"

#include "platform/Text.h"

bool ReadClockRecordB(const CDataReader* in, int& source, int& firstIndex, int& secondIndex, double& externalHz) {
  if (!in) return false;
  auto rest = in->FindFirst("CLK");
  if (!rest) return true;
  ScanRecord(*rest, "%d %d %d %lf", {source, firstIndex, secondIndex, externalHz});
  return true;
}

bool WriteClockRecordB(CDataWriter* out, int source, int firstIndex, int secondIndex, double externalHz) {
  if (!out) return false;
  out->Printf("CLK %d %d %d %lf\n", source, firstIndex, secondIndex, externalHz);
  return true;
}
