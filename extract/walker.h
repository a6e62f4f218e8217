// One extraction run: the archive read front to back, record by record.
#pragma once

// 0 when the walk reached its end, UNWIND_CANCEL or UNWIND_FAIL otherwise.
int runExtraction();
