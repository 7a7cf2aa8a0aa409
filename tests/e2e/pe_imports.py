"""The DLLs a Windows program imports, read from its import table with objdump (which reads
the 32-bit and the 64-bit format alike)."""
import re
import subprocess


def imports(exe):
    """Lower-case names of the DLLs exe imports ("kernel32.dll", ...)."""
    text = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(exe)], capture_output=True,
                          text=True, check=True).stdout
    return {m.lower() for m in re.findall(r"DLL Name: (\S+)", text)}
