#!/usr/bin/env python3
"""The access list the installer gives the program folder, as the script asks
for it (Wine keeps no access lists, so the end-to-end run cannot show it):
protected, full control for SYSTEM, Administrators and TrustedInstaller alone,
read and run for users, inherited by every file; applied to the folder and
each installed file."""
import re
import sys
import unittest
from pathlib import Path

NSI = Path(__file__).resolve().parents[2] / "installer" / "quorvane.nsi"
TRUSTED_INSTALLER = "S-1-5-80-956008885-3425244340-1414137599-2556209431-4226181568"
FILE_ALL_ACCESS = 0x1F01FF
READ_AND_EXECUTE = 0x1200A9
RIGHTS = {"FA": FILE_ALL_ACCESS, "FR": 0x120089, "FX": READ_AND_EXECUTE, "FW": 0x120116, "GA": 0x10000000}
WRITE_BITS = 0x2 | 0x4 | 0x10 | 0x40 | 0x100 | 0x10000 | 0x40000 | 0x80000 | 0x40000000 | 0x10000000


def folder_sddl(text):
    found = re.search(r'^!define FOLDER_SDDL "([^"]+)"', text, re.M)
    if not found:
        raise AssertionError("no FOLDER_SDDL in the installer script")
    return found.group(1)


def parse(sddl):
    found = re.fullmatch(r"D:([A-Z]*)((?:\([^)]*\))*)", sddl)
    if not found:
        raise AssertionError("not a DACL-only SDDL: " + sddl)
    aces = []
    for ace in re.findall(r"\(([^)]*)\)", found.group(2)):
        kind, flags, rights, _, _, sid = ace.split(";")
        mask = int(rights, 16) if rights.startswith("0x") else RIGHTS[rights]
        aces.append((kind, flags, mask, sid))
    return found.group(1), aces


class InstallFolderAccessList(unittest.TestCase):
    def setUp(self):
        self.text = NSI.read_text(encoding="utf-8")
        self.flags, self.aces = parse(folder_sddl(self.text))

    def test_protected_from_the_parent(self):
        self.assertIn("P", self.flags)

    def test_only_the_system_may_change_it(self):
        writers = sorted(sid for kind, _, mask, sid in self.aces if kind == "A" and mask & WRITE_BITS)
        self.assertEqual(writers, sorted(["SY", "BA", TRUSTED_INSTALLER]))
        for kind, _, mask, sid in self.aces:
            if sid in ("SY", "BA", TRUSTED_INSTALLER):
                self.assertEqual(mask, FILE_ALL_ACCESS, sid)

    def test_users_read_and_run(self):
        users = [mask for kind, _, mask, sid in self.aces if sid == "BU" and kind == "A"]
        self.assertEqual(users, [READ_AND_EXECUTE])

    def test_every_entry_reaches_files_and_folders_below(self):
        for kind, flags, _, sid in self.aces:
            self.assertEqual(kind, "A", sid)
            self.assertIn("OI", flags, sid)
            self.assertIn("CI", flags, sid)

    def test_applied_protected_to_the_folder_and_inherited_by_each_file(self):
        # DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION on the folder.
        self.assertRegex(self.text, r'SetNamedSecurityInfoW\(w "\$INSTDIR", i 1, i 0x80000004,')
        section = self.text[self.text.index('Section "Pelto Tools Menu"'):self.text.index('Section "Uninstall"')]
        self.assertLess(section.index("Call LockDownFolder"), section.index("File "))
        installed = set(re.findall(r'^\s*File "\$\{(?:BIN|DOC)DIR\}\\([^"]+)"', section, re.M))
        installed.add("${UNINSTALLER}")
        installed = {"${EXE}" if name == "${EXE}" else name for name in installed}
        inherited = set(re.findall(r'!insertmacro InheritOnly "\$INSTDIR\\([^"]+)"', section))
        self.assertEqual(inherited, installed)


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
