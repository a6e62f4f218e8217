"""What the password tests share: the prompt's selector and ids, traditional
zip encryption written from its published description, and zips of
encrypted entries whose 11 random header bytes are fixed, so that every run
sees the same archive and the same outcome of the one-byte check."""

import zlib

from extract_support import DOS_TIME_2020, IDOK, MESSAGE_TEXT, TITLE, deflated
from wine_harness import driver, start

PROMPT = "=Brixel Self-Extractor - Password"
BOX = "=" + TITLE
PASSWORD_FIELD = 402
PROMPT_OK, PROMPT_CANCEL = 1, 2
SFX_ASK_PASSWORD = 0x100
SFX_AUTO_UNZIP = 0x200
SALT = bytes(range(101, 112))  # the 11 header bytes a writer draws at random
SCREEN = (1024, 768)           # the test display's size


class ZipCipher:
    """The three keys and their update; crc32 of one byte with the register
    inverted on both sides is one step of the CRC table."""

    def __init__(self, password):
        self.keys = [0x12345678, 0x23456789, 0x34567890]
        for byte in password.encode("latin-1"):
            self.update(byte)

    @staticmethod
    def _crc_step(key, byte):
        return zlib.crc32(bytes([byte]), key ^ 0xFFFFFFFF) ^ 0xFFFFFFFF

    def update(self, byte):
        self.keys[0] = self._crc_step(self.keys[0], byte)
        self.keys[1] = ((self.keys[1] + (self.keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        self.keys[2] = self._crc_step(self.keys[2], self.keys[1] >> 24)

    def _stream(self):
        t = (self.keys[2] | 2) & 0xFFFF
        return ((t * (t ^ 1)) >> 8) & 0xFF

    def encrypt(self, data):
        out = bytearray()
        for plain in data:
            out.append(plain ^ self._stream())
            self.update(plain)
        return bytes(out)

    def decrypt(self, data):
        out = bytearray()
        for cipher in data:
            plain = cipher ^ self._stream()
            out.append(plain)
            self.update(plain)
        return bytes(out)


def check_byte(data, descriptor, times=DOS_TIME_2020):
    """The byte a writer puts last in the header: the time's high byte when
    a data descriptor follows, else the CRC's."""
    return times[0] >> 8 if descriptor else zlib.crc32(data) >> 24


def passes_check(password, packed, expected):
    """Whether `password` decrypts the 12-byte header of `packed` to `expected`."""
    return ZipCipher(password).decrypt(packed[:12])[11] == expected


def encrypted(password, data, method=0, descriptor=False):
    """write_zip options of an entry encrypted with `password`."""
    body = deflated(data) if method == 8 else data
    header = SALT + bytes([check_byte(data, descriptor)])
    packed = ZipCipher(password).encrypt(header + body)
    return {"method": method, "flags": 1 | (8 if descriptor else 0), "packed": packed, "descriptor": descriptor}


def answer_prompt(password, timeout=30):
    """Waits for the prompt, types the password and presses OK."""
    seen = driver("wait-window", PROMPT, "type", PASSWORD_FIELD, password, "click", PROMPT_OK, "wait-gone",
                  timeout=timeout)
    assert seen.code == 0, seen
    return seen


def message_after_password(exe, password, timeout=30):
    """Runs a protected self-extractor in automatic mode: answers the prompt,
    then returns the text of the box that ends the run and closes it."""
    with start(exe) as program:
        answer_prompt(password, timeout)
        seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "click", IDOK, "wait-gone", timeout=timeout)
        assert seen.code == 0, seen
        assert program.wait(timeout) == 0
        return seen.texts[MESSAGE_TEXT]


def window_geometry(window):
    """(x, y, width, height) of a driver `window` line."""
    x, y = map(int, window.words[-2].split(","))
    width, height = map(int, window.words[-1].split("x"))
    return x, y, width, height
