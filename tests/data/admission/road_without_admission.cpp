// A road around the write gate: the compiler refuses it.
#include "data/Sample.h"
#include "data/WriteGate.h"

namespace tavo {
bool roadAroundTheGate(Sample& sample) { return sample.Save(); }
}  // namespace tavo
