#pragma once

#include <QString>

namespace testsupport {

// A copy of `program` (brisa-cli) in a folder of this test process's own, with the data files
// it reads beside it ("Hardware.dsc"): a run of the copy reads no "Brisa.ini" but one the test
// writes into that folder, so nothing left in the build folder (by ./run.sh, say) changes a
// result. The library is found through the program's build search path. Made once per
// process and program; empty when the copy failed.
QString privateCopy(const QString& program);

}  // namespace testsupport
