"""The driver working a dialog: typing, check boxes, clicks, keys and mouse
clicks reach the program, and waits end with a clear error."""

from wine_harness import driver, run_cases, start

FOLDER, OVERWRITE, COPY, CLOSE, NEVER, STATUS = 106, 102, 1, 2, 3, 109


def types_checks_and_clicks():
    with start("dialog-probe.exe") as probe:
        seen = driver("wait-window", "=Dialog Probe", "dump",
                      "type", FOLDER, "D:\\out dir", "click", OVERWRITE, "click", COPY,
                      "wait-text", STATUS, "copied", "control", OVERWRITE)
        assert seen.code == 0, seen
        before = seen.lines[2:8]
        assert before == [
            'control 106 Edit "C:\\\\start" visible enabled',
            'control 102 Button "&Overwrite" visible enabled unchecked',
            'control 1 Button "&Copy" visible enabled default',
            'control 2 Button "&Close" visible enabled',
            'control 3 Button "&Never" visible disabled',
            'control 109 Static "" visible enabled',
        ], seen
        assert seen.texts[STATUS] == "copied D:\\out dir overwrite", seen
        assert seen.controls[OVERWRITE].check == "checked", seen

        seen = driver("wait-window", "=Dialog Probe", "lclick", 0, "wait-text", STATUS, "click ",
                      "key", 0, 65, "wait-text", STATUS, "key ")
        assert seen.code == 0, seen
        assert seen.lines[1].startswith('text 109 "click ') and seen.lines[2] == 'text 109 "key 65"', seen

        seen = driver("wait-window", "=Dialog Probe", "click", CLOSE, "wait-gone")
        assert seen.code == 0 and seen.lines[-1] == "gone", seen
        assert probe.wait(30) == 2


def failed_steps_say_why_and_stop():
    with start("dialog-probe.exe") as probe:
        cases = [
            # steps, the error line
            (["click", NEVER, "click", CLOSE], "error click 3: control 3 is disabled"),
            (["text", 4242], "error text 4242: no control 4242"),
            (["wait-text", STATUS, "never shown"], 'error wait-text 109: no "never shown" after 1.0 s; text is ""'),
            (["wait-gone"], "error wait-gone: the window is still there after 1.0 s"),
        ]
        for steps, error in cases:
            seen = driver("wait-window", "=Dialog Probe", *steps, timeout=1)
            assert seen.code == 1 and seen.errors == [error], (steps, seen)
        # The steps after a failed one did not run: Close was never clicked.
        assert probe.running()


run_cases(types_checks_and_clicks, failed_steps_say_why_and_stop)
