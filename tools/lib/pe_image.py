"""Reading and fixing PE images for the release build and its checks: the
headers, the resources by type and id, the time stamp and the checksum."""

import struct


class PeImage:
    def __init__(self, data):
        self.data = bytearray(data)
        self.pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        self.coff = self.pe + 4
        (self.machine, self.section_count, self.timestamp, _, _, self.optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", self.data, self.coff)
        self.optional = self.coff + 20
        self.magic = struct.unpack_from("<H", self.data, self.optional)[0]
        pe32 = self.magic == 0x10B
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", self.data, self.optional + 68)
        self.checksum_offset = self.optional + 64
        directories = self.optional + (96 if pe32 else 112)
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = self.optional + self.optional_size
        for i in range(self.section_count):
            name, vsize, va, rsize, raw, _, _, _, _, flags = struct.unpack_from("<8sIIIIIIHHI", self.data, table + 40 * i)
            self.sections.append({"name": name.rstrip(b"\0").decode(), "vsize": vsize, "va": va,
                                  "rsize": rsize, "raw": raw, "flags": flags})

    def is_pe32(self):
        return self.magic == 0x10B

    def offset_of(self, rva):
        for s in self.sections:
            if s["va"] <= rva < s["va"] + max(s["vsize"], s["rsize"]):
                return s["raw"] + rva - s["va"]
        raise ValueError("rva %#x in no section" % rva)

    def resources(self):
        """{(type, id): bytes} of the first language of each resource; names
        (not ids) are given as text."""
        rva = self.directories[2][0]
        if not rva:
            return {}
        base = self.offset_of(rva)

        def entries(offset):
            named, ids = struct.unpack_from("<HH", self.data, offset + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", self.data, offset + 16 + 8 * i)
                if key & 0x80000000:
                    at = base + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        found = {}
        for type_, t in entries(base):
            for id_, i in entries(base + (t & 0x7FFFFFFF)):
                for _, leaf in entries(base + (i & 0x7FFFFFFF)):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset_of(data_rva)
                    found[(type_, id_)] = bytes(self.data[start:start + data_size])
                    break
        return found

    def imported_dlls(self):
        rva = self.directories[1][0]
        names = []
        offset = self.offset_of(rva) if rva else None
        while offset is not None:
            name_rva = struct.unpack_from("<I", self.data, offset + 12)[0]
            if name_rva == 0:
                break
            at = self.offset_of(name_rva)
            names.append(bytes(self.data[at:self.data.index(b"\0", at)]).decode())
            offset += 20
        return names

    def image_base(self):
        if self.is_pe32():
            return struct.unpack_from("<I", self.data, self.optional + 28)[0]
        return struct.unpack_from("<Q", self.data, self.optional + 24)[0]

    def section_of(self, rva):
        for s in self.sections:
            if s["va"] <= rva < s["va"] + max(s["vsize"], s["rsize"]):
                return s
        return None

    def _text_at(self, rva):
        try:
            at = self.offset_of(rva)
            return bytes(self.data[at:self.data.index(b"\0", at)]).decode("ascii")
        except (ValueError, UnicodeDecodeError):
            return None

    def _delay_descriptor_offsets(self):
        """Offsets of the delay-load descriptors. GNU ld leaves the data
        directory's entry empty (the descriptors are found through symbols at
        link time), so the sections are searched for them: 32 bytes with
        attribute 1 (RVA form), the RVA of a library name, of its module
        handle, of its slots and of its names, and three zeros."""
        rva = self.directories[13][0]
        if rva:
            offset = self.offset_of(rva)
            while struct.unpack_from("<I", self.data, offset + 4)[0]:
                yield offset
                offset += 32
            return
        for section in self.sections:
            start = section["raw"]
            end = start + section["rsize"] - 32
            for offset in range(start, end + 1, 4):
                attributes, name_rva, handle_rva, iat_rva, int_rva, bound, unload, stamp = \
                    struct.unpack_from("<8I", self.data, offset)
                if attributes != 1 or bound or unload or stamp or not (handle_rva and iat_rva and int_rva):
                    continue
                name = self._text_at(name_rva)
                if name and name.lower().endswith(".dll") and all(
                        self.section_of(r) for r in (handle_rva, iat_rva, int_rva)):
                    yield offset

    def delay_imports(self):
        """[(dll, [(function, first slot value as an address)])] of the
        delay-load descriptors (RVA form)."""
        slot = 4 if self.is_pe32() else 8
        form = "<I" if self.is_pe32() else "<Q"
        ordinal_flag = 1 << (8 * slot - 1)
        found = []
        for offset in self._delay_descriptor_offsets():
            _, name_rva, _, iat_rva, int_rva = struct.unpack_from("<5I", self.data, offset)
            functions = []
            i = 0
            while True:
                entry = struct.unpack_from(form, self.data, self.offset_of(int_rva) + i * slot)[0]
                if entry == 0:
                    break
                name = "#%d" % (entry & 0xFFFF) if entry & ordinal_flag else self._text_at(entry + 2)
                value = struct.unpack_from(form, self.data, self.offset_of(iat_rva) + i * slot)[0]
                functions.append((name, value))
                i += 1
            found.append((self._text_at(name_rva), functions))
        return found

    def set_timestamp(self, value):
        struct.pack_into("<I", self.data, self.coff + 4, value)
        self.timestamp = value

    def checksum(self):
        """The PE checksum of the image as it is (its own field counted as 0)."""
        data = bytes(self.data)
        if len(data) % 2:
            data += b"\0"
        total = 0
        for (word,) in struct.iter_unpack("<H", data):
            total += word
        total -= struct.unpack_from("<H", data, self.checksum_offset)[0]
        total -= struct.unpack_from("<H", data, self.checksum_offset + 2)[0]
        while total >> 16:
            total = (total & 0xFFFF) + (total >> 16)
        return (total + len(self.data)) & 0xFFFFFFFF

    def fix_checksum(self):
        struct.pack_into("<I", self.data, self.checksum_offset, self.checksum())
