#include <windows.h>
#include "silent_run.h"
#include "busy_pump.h"
#include "main_dialog.h"
#include "run_program.h"
#include "../catalogue/catalogue.h"
#include "../extract/front_end.h"
#include "../extract/walker.h"
#include "../base/boxes.h"
#include "../base/program_state.h"
#include "../extract/extract_state.h"
#include "../base/recovery.h"

static void showNothing() {}

// Nobody is there to answer: the question counts as answered Yes.
static int overwrite(const char*)
{
    return IDYES;
}

// Nobody can change the disk: the question is the run's failure, in the log.
static int failAtDiskChange(const char* question, unsigned)
{
    showMessageAndUnwind(question);
}

// No window of its own, but the thread's queue is still emptied between
// writes as during any run.
const FrontEnd silentFrontEnd = {showNothing, showNothing, busyPump, overwrite, failAtDiskChange, noteWrittenFile};

void runSilently()
{
    completeUnzipFolder();
    if (!acceptUnzipFolder(0)) return;
    // Nobody can type a password: an archive that asks for one fails before
    // anything is unzipped. Entries met encrypted later fail as they come.
    if (entryEncrypted) {
        reportFailure(0, catalogueEntry(MSG_NO_PASSWORD));
        return;
    }
    // Nobody is there to answer the question.
    overwriteWithoutPrompt = true;
    if (!prepareInstallerRun()) return;
    exitCode = runExtraction();
    programFollowsRun(exitCode);
}
