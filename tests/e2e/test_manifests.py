"""Each program carries an application manifest (resource type 24, id 1) that Windows reads
before the program runs: the execution level (setup and unsetup write to Program Files and
HKLM and so run elevated; the extractor runs as its user) and the Windows versions it was made
for, Vista to 11. Wine never asks for elevation, so the manifests are checked in the built
files: read from their resource section and parsed as XML."""
import struct
import xml.etree.ElementTree as ET

import pytest

RT_MANIFEST = 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}


def resource(data, type_id, name_id):
    """The bytes of the resource type_id/name_id (its first language) in a PE image, or None."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_size == 0:
        return None

    def offset(rva):
        table = optional + optional_size
        for n in range(sections):
            vsize, vaddr, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * n + 8)
            if vaddr <= rva < vaddr + max(vsize, raw_size):
                return raw + rva - vaddr
        raise AssertionError(f"RVA {rva:#x} is in no section")

    base = offset(rsrc_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for n in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * n)
            yield name, target

    def child(directory, wanted):
        for name, target in entries(directory):
            if not name & 0x80000000 and name == wanted:
                assert target & 0x80000000, "a resource directory entry names no directory"
                return target & 0x7FFFFFFF
        return None

    names = child(0, type_id)
    languages = names is not None and child(names, name_id)
    if not languages:
        return None
    _, leaf = next(entries(languages))
    data_rva, size = struct.unpack_from("<II", data, base + leaf)
    start = offset(data_rva)
    return data[start:start + size]


CASES = [("setup.exe", "requireAdministrator"), ("unsetup.exe", "requireAdministrator"),
         ("extractor.exe", "asInvoker")]


@pytest.mark.parametrize("arch", ["win64", "win32"])
@pytest.mark.parametrize("program,level", CASES)
def test_the_manifest_asks_the_level_and_names_every_windows(build, arch, program, level):
    exe = build / arch / program
    assert exe.exists(), f"{exe} is not built (scripts/build {arch})"
    manifest = resource(exe.read_bytes(), RT_MANIFEST, 1)
    assert manifest is not None, f"{program} has no manifest resource (24/1)"
    root = ET.fromstring(manifest)
    assert root.tag == ASM_V1 + "assembly" and root.get("manifestVersion") == "1.0"
    levels = root.findall(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                          f"{ASM_V3}requestedExecutionLevel")
    assert [(e.get("level"), e.get("uiAccess")) for e in levels] == [(level, "false")]
    ids = [e.get("Id").lower() for e in root.findall(f"{COMPAT}compatibility/{COMPAT}application/"
                                                     f"{COMPAT}supportedOS")]
    assert sorted(ids) == sorted(SUPPORTED_OS)


def test_the_installer_made_by_the_tool_keeps_the_extractors_manifest(build):
    exe = build / "sample-installer" / "Install.exe"
    assert exe.exists(), f"{exe} is not built (scripts/build win32)"
    manifest = resource(exe.read_bytes(), RT_MANIFEST, 1)
    assert manifest is not None and b'level="asInvoker"' in manifest
