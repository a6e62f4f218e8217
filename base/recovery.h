// The recovery convention: one RecoveryPoint, armed by start-up and re-armed
// by every extraction run. An unwind abandons every frame in between and
// delivers its code where the point was armed most recently.
//
// A jump must never cross the system's own frames (a dialog procedure called
// by the dialog manager's modal loop, or a window procedure): the system keeps
// state on that stack that a longjmp would leave half torn down. Start-up
// therefore gives up its arming before it enters the main dialog's modal loop,
// and a run gives up its own when it returns. An unwind that arrives while the
// point is not armed comes from inside the dialog procedure, between runs:
// it ends the process directly with the unwind's code, after its message has
// been shown.
#pragma once

const int UNWIND_CANCEL = 1;
const int UNWIND_FAIL = 2;

struct RecoveryPoint {
    void* jumpBuffer[5];  // frame, resume address and stack, as __builtin_setjmp keeps them
    int code;             // the code handed over by the last unwind
    bool armed;
};

extern RecoveryPoint recoveryPoint;

// Arms the point in the calling function's frame. Evaluates to 0 when armed,
// and to the unwind code when an unwind has arrived here. The caller's frame
// must stay alive while the point is armed; locals changed after arming and
// read after an unwind must be volatile.
#define armRecoveryPoint() \
    (recoveryPoint.armed = true, \
     __builtin_setjmp(recoveryPoint.jumpBuffer) ? recoveryPoint.code : 0)

// Gives the arming up: later unwinds end the process.
inline void disarmRecoveryPoint() { recoveryPoint.armed = false; }

[[noreturn]] void unwind(int code);
// Error box (owner: the main dialog once it exists), then unwind with UNWIND_FAIL.
[[noreturn]] void showMessageAndUnwind(const char* text);
[[noreturn]] void reportHeaderCorrupt();
