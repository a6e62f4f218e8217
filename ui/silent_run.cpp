#include "silent_run.h"
#include "main_dialog.h"
#include "../catalogue/catalogue.h"
#include "../extract/walker.h"
#include "../stub/boxes.h"
#include "../stub/program_state.h"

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
    exitCode = runExtraction();
}
