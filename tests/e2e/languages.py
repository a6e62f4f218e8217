"""The self-extractor in the user's language, under Wine: each shipped
language shows its own texts in the main dialog and in a message box, under
a locale whose code page holds it, with no text clipped at 96, 120 and 144
dots per inch, and so does the password prompt, under a code page that
cannot hold it (the NT family shows every language through the W calls); a
publisher's texts file is shown as written; --language auto takes the
user's language, else English; under Windows 95 a language the code page
cannot hold falls back to English; screenshots of the dialog and a box in German,
Japanese and Russian at each resolution are kept as artifacts and checked
against the measures. The CJK font scripts/setup.sh installs must draw letters."""

import os
import tempfile

from dialog_support import (ARTIFACTS, BOX, CLOSE, FOLDER, IDOK, INTRODUCTION, MESSAGE_TEXT, PROGRAM_TITLE, ROOT,
                            SAMPLE, STATUS, UNZIP, make_sfx, main_window, set_resolution, text_lines)
from screen_text import as_boxes, ink, read_bmp, same_text
from wine_harness import bmp_to_png, code_page_of, driver, run, run_cases, set_windows_version, start, win_path

LANGUAGES = os.path.join(ROOT, "catalogue", "languages")
# Each shipped language and a locale whose code page holds it.
LOCALES = {
    "de": "de_DE.UTF-8", "fr": "fr_FR.UTF-8", "es": "es_ES.UTF-8", "it": "it_IT.UTF-8",
    "pt-BR": "pt_BR.UTF-8", "nl": "nl_NL.UTF-8", "pl": "pl_PL.UTF-8", "ru": "ru_RU.UTF-8",
    "ja": "ja_JP.UTF-8", "zh-CN": "zh_CN.UTF-8", "ko": "ko_KR.UTF-8", "tr": "tr_TR.UTF-8",
}
# The main dialog's labelled controls and the keys of their texts.
LABELS = {105: "main.folder_label", 115: "main.browse", 102: "main.overwrite", 1: "main.unzip",
          113: "main.run_archiver", 2: "main.close", 112: "main.about", 104: "main.help"}
FOLDER_LABEL, OVERWRITE, ABOUT = 105, 102, 112
# The password prompt's texts and their keys.
PROMPT_TEXTS = {401: "password.prompt", 1: "password.ok", 2: "password.cancel"}
PROMPT_LINES, PROMPT_CANCEL = 401, 2
# Under the code page of these, start-up gives the introduction line a font
# of its own: "Helv", 14 pixels high, in the Shift-JIS character set.
SUBSTITUTE_FONT_LOCALES = ("ja_JP.UTF-8", "zh_CN.UTF-8", "ko_KR.UTF-8")
SUBSTITUTE_FONT = ("Helv", 128, 14)
DEFAULT_CHARSET = 1
ENGLISH = {"introduction": "To unzip all files in %s to the specified folder press the Unzip button.",
           "main.unzip": "&Unzip"}
NAME = "setup.exe"
SAMPLE_FILES = sum(len(names) for _, _, names in os.walk(SAMPLE))
SHIFTJIS_CHARSET = 128
SYSTEM_LINK = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink"
CJK_FONT_LINK = "wqy-microhei.ttc,WenQuanYi Micro Hei"
# A word of each language in letters only it has, drawn in the dialog's font
# under a code page that cannot hold it.
OWN_LETTERS = {"de": "Überschreiben", "ja": "展開先フォルダー", "ru": "Извлечь"}


def link_cjk_font(locale):
    """As on a Windows with East Asian support, the Latin faces the dialogs
    and boxes are drawn in take the letters they lack from the CJK font, so
    that a Japanese text shows under code page 1252 too. Wine writes its own
    links again whenever the code page changes: they are set under `locale`,
    the code page the next programs run under."""
    with code_page_of(locale):
        for face in ("Tahoma", "Microsoft Sans Serif", "MS Sans Serif"):
            done = run("reg", "add", SYSTEM_LINK, "/v", face, "/t", "REG_MULTI_SZ", "/d", CJK_FONT_LINK, "/f",
                       timeout=30)
            assert done.code == 0, done


def check_cjk_font():
    """Japanese, Chinese and Korean letters (the font scripts/setup.sh installs),
    checked to be drawn as letters, not as the empty boxes of a font without them."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    bmp = os.path.join(ARTIFACTS, "language_cjk_font.bmp")
    seen = driver("render-text", "MS Shell Dlg", SHIFTJIS_CHARSET, 16, "展開先フォルダー", win_path(bmp))
    assert seen.code == 0, seen
    letters = ink(read_bmp(bmp))
    assert letters and not same_text(as_boxes(letters), letters), "the CJK font draws boxes"


def texts_of(code):
    """KEY -> TEXT of a language's source, read as the builder reads it."""
    texts = {}
    with open(os.path.join(LANGUAGES, code + ".txt"), encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\r\n")
            if line and not line.startswith("#"):
                key, text = line.split("=", 1)
                texts[key] = text.replace("\\n", "\n").replace("\\\\", "\\")
    return texts


def clipped(measures, dpi):
    """Controls whose text does not fit their client area: a wrapped static
    that needs more lines than it has, a one-line label, and buttons and the
    check box with the room their frame and box take (at `dpi`)."""
    scale = dpi / 96
    found = []
    for id, (width, _, wrapped, client_width, client_height, _, _) in measures.items():
        if id == INTRODUCTION:
            fits = wrapped <= client_height
        elif id == FOLDER_LABEL:
            fits = width <= client_width
        elif id == OVERWRITE:
            fits = width + round(17 * scale) <= client_width  # the box and the gap after it
        else:
            fits = width + round(6 * scale) <= client_width   # the frame and a little air
        if not fits:
            found.append((id, measures[id]))
    return found


def fonts_of(texts, dpi, locale):
    """The font of each measured control, as (face, character set, lfHeight):
    the dialog's font at `dpi`, as the dialog manager asks for it, under `locale`."""
    dialog_font = (texts["font.face"], DEFAULT_CHARSET, -int(int(texts["font.size"]) * dpi / 72 + 0.5))
    fonts = {id: dialog_font for id in [INTRODUCTION] + list(LABELS)}
    if locale in SUBSTITUTE_FONT_LOCALES:
        fonts[INTRODUCTION] = SUBSTITUTE_FONT
    return fonts


def show(sfx, locale, fonts, shots=None):
    """The main dialog's texts and measures (in `fonts`), then the About box's
    text; with `shots` (a path prefix), screenshots of both as BMP and PNG."""
    dialog_shot = ["screenshot", win_path(shots + "_dialog.bmp")] if shots else []
    box_shot = ["screenshot", win_path(shots + "_box.bmp")] if shots else []
    measures = []
    for id, font in fonts.items():
        measures += ["measure", id, *font]
    with start(sfx, locale=locale) as program:
        seen = driver("wait-window", main_window(sfx), "dump", *measures, *dialog_shot,
                      "click", ABOUT, "wait-window", BOX, "text", MESSAGE_TEXT, *box_shot, "click", IDOK, "wait-gone",
                      "wait-window", main_window(sfx), "click", CLOSE, "wait-gone")
        assert seen.code == 0, (locale, seen)
        assert program.wait(30) == 0
    if shots:
        for part in ("_dialog", "_box"):
            bmp_to_png(shots + part + ".bmp", shots + part + ".png")
    return seen


def problems_in(seen, texts, dpi=96):
    """How the dialog and the box differ from a language's texts, and what is clipped."""
    problems = []
    expected = {INTRODUCTION: texts["introduction"] % NAME}
    expected.update({id: texts[key] for id, key in LABELS.items()})
    for id, text in expected.items():
        if seen.controls[id].text != text:
            problems.append(("control", id, seen.controls[id].text, text))
    if seen.windows[0].text != "%s - %s" % (PROGRAM_TITLE, NAME):
        problems.append(("title", seen.windows[0].text))
    if seen.texts[MESSAGE_TEXT] != texts["about"]:
        problems.append(("about box", seen.texts[MESSAGE_TEXT], texts["about"]))
    problems += [("clipped", id, measure) for id, measure in clipped(seen.measures, dpi)]
    return problems


def the_password_prompt_and_a_texts_file_speak_too():
    """An encrypted self-extractor asks for its password in the language, its
    prompt unclipped, under a code page that cannot hold the language; a publisher's texts file is shown as written."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="languages-prompt-") as folder:
        for code, locale in (("de", "ru_RU.UTF-8"), ("ja", "en_US.UTF-8"), ("ru", "en_US.UTF-8")):
            texts = texts_of(code)
            os.makedirs(os.path.join(folder, code))
            sfx = make_sfx(os.path.join(folder, code, NAME), SAMPLE, "--language", code, "--password", "geheim")
            font = fonts_of(texts, 96, locale)[1]
            link_cjk_font(locale)
            with start(sfx, locale=locale):
                seen = driver("wait-window", main_window(sfx), "click", UNZIP,
                              "wait-window", "=" + texts["password.title"], "dump",
                              "measure", PROMPT_LINES, *font, "click", PROMPT_CANCEL, "wait-gone")
            assert seen.code == 0, (code, seen)
            for id, key in PROMPT_TEXTS.items():
                if seen.controls[id].text != texts[key]:
                    problems.append((code, id, seen.controls[id].text, texts[key]))
            _, _, wrapped, _, client_height, _, _ = seen.measures[PROMPT_LINES]
            if wrapped > client_height:
                problems.append((code, "prompt clipped", seen.measures[PROMPT_LINES]))

        own = os.path.join(folder, "own.txt")
        with open(os.path.join(LANGUAGES, "de.txt"), encoding="utf-8") as german:
            lines = [line for line in german if not line.startswith("main.unzip=")]
        with open(own, "w", encoding="utf-8") as out:
            out.writelines(lines + ["main.unzip=&Entpacken und fertig\n"])
        sfx = make_sfx(os.path.join(folder, NAME), SAMPLE, "--texts", own)
        with start(sfx, locale=LOCALES["de"]) as program:
            seen = driver("wait-window", main_window(sfx), "text", UNZIP, "text", FOLDER_LABEL, "click", CLOSE,
                          "wait-gone")
            assert program.wait(30) == 0
        if [seen.texts[UNZIP], seen.texts[FOLDER_LABEL]] != ["&Entpacken und fertig", texts_of("de")["main.folder_label"]]:
            problems.append(("--texts", seen.texts))
    assert not problems, problems


def every_language_shows_its_own_texts_unclipped():
    """At 96, 120 and 144 dots per inch."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="languages-") as folder:
        try:
            for dpi in (96, 120, 144):
                set_resolution(dpi)
                for code, locale in LOCALES.items():
                    os.makedirs(os.path.join(folder, code), exist_ok=True)
                    sfx = make_sfx(os.path.join(folder, code, NAME), SAMPLE, "--language", code)
                    texts = texts_of(code)
                    seen = show(sfx, locale, fonts_of(texts, dpi, locale))
                    problems += [(code, dpi) + p for p in problems_in(seen, texts, dpi)]
        finally:
            set_resolution(None)
    assert not problems, problems


def auto_takes_the_users_language_else_english():
    english = {"introduction": ENGLISH["introduction"]}
    with tempfile.TemporaryDirectory(prefix="languages-auto-") as folder:
        every = make_sfx(os.path.join(folder, NAME), SAMPLE, "--language", "auto")
        os.makedirs(os.path.join(folder, "two"))
        two = make_sfx(os.path.join(folder, "two", NAME), SAMPLE, "--language", "auto", "--languages", "de,fr")
        os.makedirs(os.path.join(folder, "ru"))
        russian = make_sfx(os.path.join(folder, "ru", NAME), SAMPLE, "--language", "ru")
        cases = [
            # self-extractor, locale, the introduction it shows, why
            (every, "de_DE.UTF-8", texts_of("de"), "German user, German texts"),
            (every, "de_AT.UTF-8", texts_of("de"), "an Austrian user takes German"),
            (every, "ja_JP.UTF-8", texts_of("ja"), "Japanese user, Japanese texts"),
            (every, "sv_SE.UTF-8", english, "Swedish is not carried: English"),
            (two, "ja_JP.UTF-8", english, "only German and French carried: English"),
            (two, "fr_FR.UTF-8", texts_of("fr"), "French carried"),
            (russian, "de_DE.UTF-8", texts_of("ru"), "Russian through the W calls, whatever the code page"),
        ]
        for sfx, locale, texts, why in cases:
            with start(sfx, locale=locale) as program:
                seen = driver("wait-window", main_window(sfx), "text", INTRODUCTION, "click", CLOSE, "wait-gone")
                assert seen.code == 0, (why, seen)
                assert program.wait(30) == 0
            assert seen.texts[INTRODUCTION] == texts["introduction"] % NAME, (why, seen.texts[INTRODUCTION])


def drawn_as_letters(code, texts, locale):
    """Whether the dialog's font, under `locale`, draws the letters of the
    language, not the empty boxes a font draws for letters it lacks (as it
    draws private-use characters)."""
    face, charset, height = fonts_of(texts, 96, locale)[FOLDER_LABEL]
    pictures = []
    for what, text in (("letters", OWN_LETTERS[code]), ("missing", "\ue000" * len(OWN_LETTERS[code]))):
        bmp = os.path.join(ARTIFACTS, "language_%s_%s_under_%s.bmp" % (code, what, locale.split(".")[0]))
        with code_page_of(locale):
            seen = driver("render-text", face, charset, -height, text, win_path(bmp))
        assert seen.code == 0, seen
        pictures.append(ink(read_bmp(bmp)))
    letters, missing = pictures
    return bool(letters) and not same_text(letters, missing)


def nt_shows_a_language_under_any_code_page_9x_only_under_its_own():
    """On the NT family the texts go through the W calls: German under code
    page 1251, Japanese and Russian under 1252 show their own texts in the
    dialog and the About box, unclipped and drawn as letters. Under Wine
    reporting Windows 95 the texts go through the A calls: a code page that
    cannot hold a language exactly gives English, its own code page the
    language."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    problems = []
    with tempfile.TemporaryDirectory(prefix="languages-code-pages-") as folder:
        built = {}
        for code in ("de", "ja", "ru"):
            os.makedirs(os.path.join(folder, code))
            built[code] = make_sfx(os.path.join(folder, code, NAME), SAMPLE, "--language", code)
        for code, locale in (("de", "ru_RU.UTF-8"), ("ja", "en_US.UTF-8"), ("ru", "en_US.UTF-8")):
            texts = texts_of(code)
            link_cjk_font(locale)
            shots = os.path.join(ARTIFACTS, "language_%s_under_%s" % (code, locale.split(".")[0]))
            seen = show(built[code], locale, fonts_of(texts, 96, locale), shots)
            problems += [(code, locale) + p for p in problems_in(seen, texts)]
            if not drawn_as_letters(code, texts, locale):
                problems.append((code, locale, "the dialog's font draws boxes"))
            with start(built[code], locale=locale) as program:
                seen = driver("wait-window", main_window(built[code]),
                              "type", FOLDER, win_path(os.path.join(folder, code, "out")), "click", UNZIP,
                              "wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone",
                              "wait-window", main_window(built[code]), "text", STATUS, "click", CLOSE, "wait-gone")
                assert seen.code == 0, (code, locale, seen)
                assert program.wait(30) == 0
            result = texts["files_unzipped"] % SAMPLE_FILES
            if [seen.texts[MESSAGE_TEXT], seen.texts[STATUS]] != [result, result]:
                problems.append((code, locale, "result", seen.texts, result))
        try:
            set_windows_version("win95")
            for code, locale, shown in (("ru", "en_US.UTF-8", "en"), ("ja", "en_US.UTF-8", "en"),
                                        ("de", "ru_RU.UTF-8", "en"), ("ru", "ru_RU.UTF-8", "ru")):
                sfx = built[code]
                with start(sfx, locale=locale) as program:
                    seen = driver("wait-window", main_window(sfx), "text", INTRODUCTION, "text", UNZIP,
                                  "click", CLOSE, "wait-gone")
                    assert seen.code == 0, (code, locale, seen)
                    assert program.wait(30) == 0
                texts = ENGLISH if shown == "en" else texts_of(shown)
                expected = [texts["introduction"] % NAME, texts["main.unzip"]]
                if [seen.texts[INTRODUCTION], seen.texts[UNZIP]] != expected:
                    problems.append(("win95", code, locale, seen.texts, expected))
        finally:
            set_windows_version(None)
    assert not problems, problems


def german_japanese_and_russian_fit_at_96_120_and_144_dpi():
    """No text clipped at any resolution; the screenshots show the
    introduction's ink from its first line down to the last line the measure
    wraps it into, and no further."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    problems = []
    with tempfile.TemporaryDirectory(prefix="languages-dpi-") as folder:
        try:
            for dpi in (96, 120, 144):
                set_resolution(dpi)
                for code in ("de", "ja", "ru"):
                    os.makedirs(os.path.join(folder, code), exist_ok=True)
                    sfx = make_sfx(os.path.join(folder, code, NAME), SAMPLE, "--language", code)
                    shots = os.path.join(ARTIFACTS, "language_%s_%d" % (code, dpi))
                    texts = texts_of(code)
                    seen = show(sfx, LOCALES[code], fonts_of(texts, dpi, LOCALES[code]), shots)
                    problems += [(code, dpi) + p for p in problems_in(seen, texts, dpi)]
                    _, one_line, wrapped, width, height, left, top = seen.measures[INTRODUCTION]
                    lines = text_lines(read_bmp(shots + "_dialog.bmp"), left, left + width, top, top + height)
                    first = lines[0][0] - top if lines else None
                    last = lines[-1][0] + lines[-1][1] - top if lines else None
                    if not lines or first >= one_line or not wrapped - one_line < last <= wrapped + 2:
                        problems.append((code, dpi, "introduction's ink on the screen", lines, top, one_line, wrapped))
        finally:
            set_resolution(None)
    assert not problems, problems


check_cjk_font()
run_cases(every_language_shows_its_own_texts_unclipped, the_password_prompt_and_a_texts_file_speak_too,
          auto_takes_the_users_language_else_english,
          nt_shows_a_language_under_any_code_page_9x_only_under_its_own,
          german_japanese_and_russian_fit_at_96_120_and_144_dpi)
