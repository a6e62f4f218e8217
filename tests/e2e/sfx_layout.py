"""Reads the PE headers and the StubHeader of a stub or self-extractor, the
way the stub and the Windows loader see them. Shared by the e2e checks."""
import struct
import zlib

MAGIC = b"QBX\x01sfx\x02"
HEADER_SIZE = 58
# name: (offset in the StubHeader, struct format)
HEADER_FIELDS = {
    "stubCrc": (8, "<I"),
    "archiveOffset": (12, "<I"),
    "settingsOffset": (16, "<I"),
    "endRecordOffset": (20, "<I"),
    "totalUncompressed": (24, "<I"),
    "flags": (28, "<I"),
    "completeMark": (42, "<H"),
    "entryPointRva": (54, "<I"),
}
SFX_CRC_AFTER_HEADERS = 0x800
PE_HEADERS_SIZE = 248
ZIP_SIGNATURES = [b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK\x07\x08", b"PK00"]


def read_pe(data):
    """The PE32 fields the checks need, and the section table."""
    e_lfanew = struct.unpack_from("<I", data, 60)[0]
    if data[:2] != b"MZ" or data[e_lfanew:e_lfanew + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    machine, nsections = struct.unpack_from("<HH", data, e_lfanew + 4)
    optional_size = struct.unpack_from("<H", data, e_lfanew + 20)[0]
    opt = e_lfanew + 24
    pe = {
        "e_lfanew": e_lfanew,
        "machine": machine,
        "optional_size": optional_size,
        "magic": struct.unpack_from("<H", data, opt)[0],
        "entry_point": struct.unpack_from("<I", data, opt + 16)[0],
        "section_alignment": struct.unpack_from("<I", data, opt + 32)[0],
        "file_alignment": struct.unpack_from("<I", data, opt + 36)[0],
        "os_version": struct.unpack_from("<HH", data, opt + 40),
        "subsystem_version": struct.unpack_from("<HH", data, opt + 48),
        "image_size": struct.unpack_from("<I", data, opt + 56),
        "headers_size": struct.unpack_from("<I", data, opt + 60)[0],
        "subsystem": struct.unpack_from("<H", data, opt + 68)[0],
        "dll_characteristics": struct.unpack_from("<H", data, opt + 70)[0],
        "import_directory": struct.unpack_from("<II", data, opt + 104),
        "sections": [],
    }
    pe["image_size"] = pe["image_size"][0]
    table = opt + optional_size
    for i in range(nsections):
        at = table + 40 * i
        name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
        vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, at + 8)
        chars = struct.unpack_from("<I", data, at + 36)[0]
        pe["sections"].append({"name": name, "vsize": vsize, "va": va, "rawsize": rawsize,
                               "rawptr": rawptr, "chars": chars, "header_offset": at})
    return pe


def rva_to_offset(pe, rva):
    for s in pe["sections"]:
        if s["va"] <= rva < s["va"] + max(s["vsize"], s["rawsize"]):
            return s["rawptr"] + rva - s["va"]
    raise ValueError("rva %#x in no section" % rva)


def imported_dlls(data, pe):
    rva, size = pe["import_directory"]
    names = []
    at = rva_to_offset(pe, rva)
    while True:
        descriptor = struct.unpack_from("<IIIII", data, at)
        if not any(descriptor):
            return names
        name_at = rva_to_offset(pe, descriptor[3])
        names.append(data[name_at:data.index(b"\0", name_at)].decode("latin-1"))
        at += 20


def read_header(data, end=None):
    """The StubHeader at the first magic in data[:end]: its offset and fields."""
    at = data.find(MAGIC, 0, len(data) if end is None else end)
    if at < 0:
        raise ValueError("no StubHeader magic")
    fields = {name: struct.unpack_from(fmt, data, at + off)[0] for name, (off, fmt) in HEADER_FIELDS.items()}
    return at, fields


def stub_crc(data, header_at, archive_offset, flags):
    """The checksum as the stub computes it: the stubCrc field counts as 0."""
    block = bytearray(data[:archive_offset])
    block[header_at + 8:header_at + 12] = b"\0\0\0\0"
    start = 0
    if flags & SFX_CRC_AFTER_HEADERS:
        start = struct.unpack_from("<I", block, 60)[0] + PE_HEADERS_SIZE
    return zlib.crc32(bytes(block[start:])) & 0xFFFFFFFF


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def language_resource(data):
    """(file offset, size) of the translated catalogues (RT_RCDATA 1) in a
    self-extractor's bytes, or None when it speaks the built-in English."""
    pe = read_pe(data)
    directory_rva = struct.unpack_from("<I", data, pe["e_lfanew"] + 24 + 112)[0]
    section = next(s for s in pe["sections"] if s["va"] <= directory_rva < s["va"] + s["rawsize"])
    base = section["rawptr"] + directory_rva - section["va"]

    def entries(at):
        named, numbered = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", data, base + at + 16 + 8 * i)

    for kind, kind_at in entries(0):
        for id, id_at in entries(kind_at & 0x7FFFFFFF) if kind == 10 else []:
            if id == 1:
                _, leaf = next(entries(id_at & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", data, base + leaf)
                return section["rawptr"] + rva - section["va"], size
    return None
