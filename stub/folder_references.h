// A built-in folder that names where Windows keeps things through
// environment variables (%ProgramFiles%\Acme), flagged SFX_EXPAND_FOLDER.
#pragma once

// Replaces the references in unzipFolder by the variables' values. A result
// longer than the folder can hold is reported as an over-long folder, and
// the run ends.
void expandFolderReferences();
