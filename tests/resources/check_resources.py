#!/usr/bin/env python3
"""Reads the resources back from a built Tandrel.exe and checks them.

    python3 check_resources.py path/to/Tandrel.exe VERSION

VERSION is the project's version (project(VERSION) in CMakeLists.txt, such as 1.0.0); the
manifest and the version block carry it as the four numbers of a Windows file version. The
pictures are compared with the files in app/resources/ that the build compiled in.
"""

import os
import re
import struct
import sys
import unittest
import xml.etree.ElementTree as ET
import zlib

import pefile

EXE = None
FILE_VERSION = None  # the four numbers, e.g. (1, 0, 0, 0)
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app",
                       "resources")

RT_BITMAP, RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 2, 3, 14, 16, 24
EN_US = 0x0409  # language 1033

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


def load_resources(pe):
    """{type id: {name or id: [(language id, bytes)]}}"""
    out = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        names = out.setdefault(kind.id, {})
        for entry in kind.directory.entries:
            name = str(entry.name) if entry.name is not None else entry.id
            for lang in entry.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                names.setdefault(name, []).append((lang.id, data))
    return out


def read_source(name):
    with open(os.path.join(SOURCES, name), "rb") as f:
        return f.read()


def bitmap_header(data):
    """The fields of a BITMAPINFOHEADER at the start of data."""
    keys = ("size", "width", "height", "planes", "bits", "compression", "image_size", "xppm",
            "yppm", "colours_used", "colours_important")
    return dict(zip(keys, struct.unpack_from("<IiiHHIIiiII", data)))


class Resources(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)
        cls.res = load_resources(cls.pe)

    def single(self, kind, name):
        """The one resource of that type and name; it must be in language 1033."""
        entries = self.res.get(kind, {}).get(name)
        self.assertIsNotNone(entries, f"no resource {name!r} of type {kind}")
        self.assertEqual([lang for lang, _ in entries], [EN_US], f"languages of {name!r}")
        return entries[0][1]


class Manifest(Resources):

    def setUp(self):
        self.assertEqual(list(self.res.get(RT_MANIFEST, {})), [1], "manifest ids")
        self.raw = self.single(RT_MANIFEST, 1)
        self.text = self.raw.decode("utf-8")
        self.root = ET.fromstring(self.raw)

    def test_utf8_xml_assembly_version_1_0(self):
        self.assertRegex(self.text.lstrip("\ufeff"),
                         r'^<\?xml version="1.0" encoding="UTF-8"')
        self.assertEqual(self.root.tag, f"{{{ASM_V1}}}assembly")
        self.assertEqual(self.root.get("manifestVersion"), "1.0")

    def test_assembly_identity_carries_the_version(self):
        identity = self.root.find(f"{{{ASM_V1}}}assemblyIdentity")
        self.assertIsNotNone(identity, "assemblyIdentity")
        self.assertEqual(identity.attrib, {
            "type": "win32",
            "name": "Tandrel",
            "version": ".".join(map(str, FILE_VERSION)),
            "processorArchitecture": "*",
        })

    def test_dpi_awareness(self):
        settings = self.root.find(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
        self.assertIsNotNone(settings, "application/windowsSettings")
        cases = [(SETTINGS_2005, "dpiAware", "true/pm"),
                 (SETTINGS_2016, "dpiAwareness", "PerMonitorV2")]
        for namespace, tag, value in cases:
            with self.subTest(tag=tag):
                found = settings.findall(f"{{{namespace}}}{tag}")
                self.assertEqual([e.text.strip() for e in found], [value])

    def test_common_controls_6(self):
        identities = self.root.findall(
            f"{{{ASM_V1}}}dependency/{{{ASM_V1}}}dependentAssembly/{{{ASM_V1}}}assemblyIdentity")
        self.assertEqual(len(identities), 1, "dependent assemblies")
        self.assertEqual(
            identities[0].attrib, {
                "type": "win32",
                "name": "Microsoft.Windows.Common-Controls",
                "version": "6.0.0.0",
                "processorArchitecture": "*",
                "publicKeyToken": "6595b64144ccf1df",
                "language": "*",
            })

    def test_execution_level(self):
        levels = [e for e in self.root.iter() if e.tag.endswith("}requestedExecutionLevel")]
        self.assertEqual(len(levels), 1)
        self.assertEqual(levels[0].attrib, {"level": "asInvoker", "uiAccess": "false"})
        trust = [e for e in self.root if e.tag.endswith("}trustInfo")]
        self.assertEqual(len(trust), 1, "trustInfo")
        self.assertIn(levels[0], list(trust[0].iter()))

    def test_supported_os_in_order(self):
        ids = [e.get("Id") for e in self.root.findall(
            f"{{{COMPAT}}}compatibility/{{{COMPAT}}}application/{{{COMPAT}}}supportedOS")]
        self.assertEqual(ids, [
            "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        ])


ICON_SIZES = [256, 128, 64, 48, 32, 16]


def png_pixels(data):
    """(width, height, bit depth, colour type, raw scanlines) of a PNG; checks every CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, f"bad CRC in {kind!r}"
        chunks.append((kind, body))
        pos += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND", "chunk order"
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    return width, height, depth, colour, interlace, raw


class Icon(Resources):

    def setUp(self):
        groups = self.res.get(RT_GROUP_ICON, {})
        self.assertEqual(list(groups), ["MAINICON"], "icon groups")
        group = self.single(RT_GROUP_ICON, "MAINICON")
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind, count), (0, 1, len(ICON_SIZES)))
        self.entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
        self.images = [self.single(RT_ICON, entry[7]) for entry in self.entries]

    def test_group_entries(self):
        for size, entry, image in zip(ICON_SIZES, self.entries, self.images):
            with self.subTest(size=size):
                width, height, colours, reserved, planes, bits, length, _ = entry
                self.assertEqual((width, height), (size % 256, size % 256))
                self.assertEqual((colours, reserved, planes, bits), (0, 0, 1, 32))
                self.assertEqual(length, len(image))

    def test_first_image_is_256_rgba_png(self):
        width, height, depth, colour, interlace, raw = png_pixels(self.images[0])
        self.assertEqual((width, height, depth, colour, interlace), (256, 256, 8, 6, 0))
        self.assertEqual(len(raw), 256 * (1 + 256 * 4))

    def test_other_images_are_32_bit_bitmaps_with_and_mask(self):
        for size, image in zip(ICON_SIZES[1:], self.images[1:]):
            with self.subTest(size=size):
                header = bitmap_header(image)
                self.assertEqual(
                    (header["size"], header["width"], header["height"], header["planes"],
                     header["bits"], header["compression"], header["colours_used"]),
                    (40, size, 2 * size, 1, 32, 0, 0))
                mask_stride = (size + 31) // 32 * 4
                colour_bytes = size * size * 4
                self.assertEqual(len(image), 40 + colour_bytes + mask_stride * size)
                # The AND mask marks exactly the fully transparent pixels, so that a reader
                # which ignores the alpha channel shows the same outline.
                for y in range(size):
                    for x in range(size):
                        alpha = image[40 + (y * size + x) * 4 + 3]
                        bit = image[40 + colour_bytes + y * mask_stride + x // 8] >> (7 - x % 8) & 1
                        if bit != (alpha == 0):
                            self.fail(f"mask bit {bit} with alpha {alpha} at ({x}, {y})")

    def test_images_are_the_drawn_icon_in_its_order(self):
        ico = read_source("tandrel.ico")
        _, _, count = struct.unpack_from("<HHH", ico)
        drawn = []
        for i in range(count):
            length, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
            drawn.append(ico[offset:offset + length])
        self.assertEqual(self.images, drawn)


class Version(Resources):

    def test_fixed_part(self):
        self.assertEqual(list(self.res.get(RT_VERSION, {})), [1], "version resources")
        self.single(RT_VERSION, 1)
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        major, minor, patch, tweak = FILE_VERSION
        ms, ls = major << 16 | minor, patch << 16 | tweak
        self.assertEqual(
            (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS,
             fixed.ProductVersionLS),
            (ms, ls, ms, ls))
        self.assertEqual((fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType),
                         (0x3F, 0, 0x4, 0x1))

    def info(self, key):
        blocks = [b for infos in self.pe.FileInfo for b in infos if b.Key == key]
        self.assertEqual(len(blocks), 1, key)
        return blocks[0]

    def test_strings(self):
        tables = self.info(b"StringFileInfo").StringTable
        version = ".".join(map(str, FILE_VERSION)).encode()
        self.assertEqual([t.LangID for t in tables], [b"040904E4"])
        self.assertEqual(
            tables[0].entries, {
                b"FileDescription": b"Tandrel",
                b"FileVersion": version,
                b"ProductName": b"Tandrel",
                b"ProductVersion": version,
                b"ProgramID": b"no.tandrel.printerfil",
            })

    def test_translation(self):
        variables = self.info(b"VarFileInfo").Var
        self.assertEqual([v.entry for v in variables], [{b"Translation": "0x0409 0x04e4"}])


class Pictures(Resources):

    def test_names(self):
        self.assertEqual(sorted(self.res.get(RT_BITMAP, {})), ["BBCLOSE", "BBOK", "BROWSE"])

    def test_compiled_from_the_drawn_files(self):
        # A bitmap resource is the .bmp file without its 14-byte file header.
        for name, source in [("BROWSE", "browse.bmp"), ("BBOK", "tick.bmp"),
                             ("BBCLOSE", "door.bmp")]:
            with self.subTest(name=name):
                self.assertEqual(self.single(RT_BITMAP, name), read_source(source)[14:])

    def test_browse_is_822_byte_16x16_24_bit(self):
        data = self.single(RT_BITMAP, "BROWSE")
        self.assertEqual(14 + len(data), 822)
        header = bitmap_header(data)
        self.assertEqual((header["width"], header["height"], header["bits"],
                          header["compression"], header["colours_used"]), (16, 16, 24, 0, 0))
        # Rows are stored bottom-up, so the lower-left pixel comes first. Its colour, the
        # transparent one, occurs nowhere else: the whole square is drawn.
        pixels = [data[40 + i:40 + i + 3] for i in range(0, 16 * 16 * 3, 3)]
        self.assertEqual(pixels.count(pixels[0]), 1, "the lower-left colour occurs again")
        b, g, r = pixels[0]
        self.assertGreaterEqual(min(r, g, b), 240, "the picture's corner is not near white")

    def test_button_pictures_36x18_16_colours_olive_corner(self):
        for name in ("BBOK", "BBCLOSE"):
            with self.subTest(name=name):
                data = self.single(RT_BITMAP, name)
                header = bitmap_header(data)
                self.assertEqual((header["width"], header["height"], header["bits"],
                                  header["compression"]), (36, 18, 4, 0))
                self.assertIn(header["colours_used"], (0, 16))
                palette = [tuple(data[40 + 4 * i:40 + 4 * i + 3][::-1]) for i in range(16)]
                stride = (36 * 4 + 31) // 32 * 4
                self.assertEqual(len(data), 40 + 64 + stride * 18)
                lower_left = data[40 + 64] >> 4
                self.assertEqual(palette[lower_left], (128, 128, 0), "lower-left is not olive")
                # Both images use colours besides the background: neither half is empty.
                for half in (range(0, 18), range(18, 36)):
                    used = {data[40 + 64 + y * stride + x // 2] >> (4 * (1 - x % 2)) & 0xF
                            for y in range(18) for x in half}
                    self.assertGreater(len(used - {lower_left}), 0)


def main():
    global EXE, FILE_VERSION
    if len(sys.argv) != 3 or not re.fullmatch(r"\d+(\.\d+){0,3}", sys.argv[2]):
        print("usage: check_resources.py Tandrel.exe VERSION", file=sys.stderr)
        return 2
    EXE = sys.argv[1]
    numbers = [int(n) for n in sys.argv[2].split(".")]
    FILE_VERSION = tuple(numbers + [0] * (4 - len(numbers)))
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
