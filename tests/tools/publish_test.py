#!/usr/bin/env python3
"""Tests of tools/publish/publish.py: keys, signatures, the update answer
and the feed. The program's own side of the same files (reading them and
checking the signature with Windows' BCrypt) is tested under Wine against
the releases this tool publishes for the tests' server."""

import base64
import hashlib
import os
import re
import stat
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "publish"))
import publish  # noqa: E402


def version_block(strings):
    """A version resource as Windows' resource compiler lays it out (a
    VS_VERSIONINFO with a fixed part and one string table)."""
    def node(key, value=b"", children=b"", text=False):
        head = key.encode("utf-16-le") + b"\0\0"
        body = 6 + len(head)
        pad = b"\0\0" if body % 4 else b""
        value_words = len(value) // 2 if text else len(value)
        data = head + pad + value
        if len(data) % 4 != (4 - 6 % 4) % 4 and children:
            data += b"\0\0"
        total = 6 + len(data) + len(children)
        return total.to_bytes(2, "little") + value_words.to_bytes(2, "little") + (1 if text else 0).to_bytes(
            2, "little") + data + children

    def padded(b):
        return b + b"\0\0" * ((4 - len(b) % 4) % 4 // 2)

    entries = b"".join(padded(node(k, v.encode("utf-16-le") + b"\0\0", text=True)) for k, v in strings.items())
    table = node("080904b0", children=entries, text=True)
    fixed = b"\xbd\x04\xef\xfe" + bytes(48)
    return node("VS_VERSION_INFO", fixed, node("StringFileInfo", children=table, text=True))


class PublishTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        self.key = self.path("key.pem")
        publish.generate_key(self.key)
        self.package = self.path("QuorvaneSetup-1.2.0.exe")
        with open(self.package, "wb") as f:
            f.write(os.urandom(5000) + b"MZ installer")

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def release(self, version="1.2.0", notes="Faster start-up", feed=None, out="out"):
        return publish.release(self.key, self.package, version, "https://www.pelto.co.uk/d/QuorvaneSetup.exe", notes,
                               "Quorvane", self.path(out), feed)

    def test_a_new_key_is_private_and_never_overwritten(self):
        self.assertEqual(stat.S_IMODE(os.stat(self.key).st_mode) & 0o077, 0)
        with open(self.key, "rb") as f:
            before = f.read()
        with self.assertRaises(publish.PublishError):
            publish.generate_key(self.key)
        with open(self.key, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_the_header_holds_the_public_point(self):
        point = publish.public_point(self.key)
        self.assertEqual(len(point), 65)
        self.assertEqual(point[0], 0x04)
        header = publish.key_header(point)
        self.assertIn("std::array<std::uint8_t, 65> kReleasePublicKey", header)
        values = bytes(int(v, 16) for v in re.findall(r"0x([0-9A-F]{2})", header.split("= {", 1)[1]))
        self.assertEqual(values, point)
        self.assertNotIn("-----BEGIN", header)  # no key file pasted in

    def test_public_key_files_give_the_same_point(self):
        public = self.path("public.pem")
        publish._openssl(["pkey", "-in", self.key, "-pubout", "-out", public])
        self.assertEqual(publish.public_point(public, is_public=True), publish.public_point(self.key))

    def test_signatures_convert_between_der_and_raw(self):
        cases = [
            (b"\x01" * 32, b"\x02" * 32),
            (b"\x80" + b"\x00" * 31, b"\xff" * 32),          # high bit: DER needs a leading zero
            (b"\x00" * 31 + b"\x05", b"\x00\x7f" + b"\x11" * 30),  # short integers
        ]
        for r, s in cases:
            raw = r + s
            self.assertEqual(publish.der_to_raw(publish.raw_to_der(raw)), raw)
        with self.assertRaises(publish.PublishError):
            publish.der_to_raw(b"\x31\x00")
        with self.assertRaises(publish.PublishError):
            publish.raw_to_der(b"\x00" * 63)

    def test_the_statement_is_what_the_program_rebuilds(self):
        self.assertEqual(publish.statement("Quorvane", "1.2.0", 5000, "7B" * 32),
                         b"Pelto update\nname=Quorvane\nversion=1.2.0\nsize=5000\nsha256=" + b"7b" * 32 + b"\n")

    def test_a_release_writes_a_signed_answer_that_verifies(self):
        facts = self.release()
        answer = ET.parse(self.path("out/l50upd.asp")).getroot()
        self.assertEqual(answer.tag, "update")
        self.assertEqual(answer.get("name"), "Quorvane")
        self.assertEqual(answer.findtext("version"), "1.2.0")
        self.assertEqual(answer.findtext("url"), "https://www.pelto.co.uk/d/QuorvaneSetup.exe")
        with open(self.package, "rb") as f:
            data = f.read()
        self.assertEqual(answer.findtext("size"), str(len(data)))
        self.assertEqual(answer.findtext("sha256"), hashlib.sha256(data).hexdigest())
        self.assertEqual(answer.findtext("notes"), "Faster start-up")
        raw = base64.b64decode(answer.findtext("signature"))
        self.assertEqual(len(raw), 64)
        self.assertEqual(facts["signature"], answer.findtext("signature"))
        point = publish.public_point(self.key)
        self.assertTrue(publish.verify_signature(
            point, publish.statement("Quorvane", "1.2.0", len(data), hashlib.sha256(data).hexdigest()), raw))
        publish.verify_release(point, self.path("out/l50upd.asp"), self.package)

    def test_verification_refuses_any_change(self):
        self.release()
        point = publish.public_point(self.key)
        answer = self.path("out/l50upd.asp")
        with open(self.package, "ab") as f:
            f.write(b"!")
        with self.assertRaisesRegex(publish.PublishError, "size and SHA-256"):
            publish.verify_release(point, answer, self.package)

        other = self.path("other.pem")
        publish.generate_key(other)
        self.release(out="again")
        with self.assertRaisesRegex(publish.PublishError, "signature"):
            publish.verify_release(publish.public_point(other), self.path("again/l50upd.asp"), self.package)

        with open(self.path("again/l50upd.asp")) as f:
            text = f.read().replace("<version>1.2.0", "<version>1.3.0")
        with open(self.path("again/l50upd.asp"), "w") as f:
            f.write(text)
        with self.assertRaisesRegex(publish.PublishError, "signature"):
            publish.verify_release(point, self.path("again/l50upd.asp"), self.package)

    def test_only_secure_addresses_and_real_versions_are_published(self):
        with self.assertRaisesRegex(publish.PublishError, "https"):
            publish.release(self.key, self.package, "1.2.0", "http://www.pelto.co.uk/x.exe", "", "Quorvane",
                            self.path("out"))
        for version in ("", "one", "1..2", "1.2.", "v"):
            with self.assertRaises(publish.PublishError, msg=version):
                self.release(version=version)
        for version in ("1.2", "1.2.0.7", "1.3.0-beta.1", " 2.0 "):
            self.release(version=version)

    def test_the_feed_gets_the_newest_item_first_and_no_duplicates(self):
        feed = self.path("quorvane.xml")
        self.release(version="1.1.0", feed=feed)
        self.release(version="1.2.0", feed=feed)
        self.release(version="1.2.0", notes="Fixed again", feed=feed)  # republished: replaces its item
        channel = ET.parse(feed).getroot().find("channel")
        self.assertEqual(channel.findtext("title"), "Pelto software updates")
        items = channel.findall("item")
        self.assertEqual([i.findtext("title") for i in items], ["Quorvane Version 1.2.0", "Quorvane Version 1.1.0"])
        self.assertEqual(items[0].findtext("category"), "Quorvane")
        self.assertEqual(items[0].findtext("description"), "Fixed again")
        self.assertEqual(items[0].find("guid").get("isPermaLink"), "false")

    def test_a_file_that_is_not_a_feed_is_left_alone(self):
        feed = self.path("page.xml")
        with open(feed, "w") as f:
            f.write("<html><body/></html>")
        with self.assertRaisesRegex(publish.PublishError, "not an RSS 2.0 feed"):
            self.release(feed=feed)
        with open(feed) as f:
            self.assertEqual(f.read(), "<html><body/></html>")

    def test_no_update_answer(self):
        root = ET.fromstring(publish.no_update_answer("Quorvane").split("\n", 1)[1])
        self.assertEqual(root.tag, "update")
        self.assertEqual(root.get("name"), "Quorvane")
        self.assertEqual(list(root), [])

    def write_package(self, *keys, version="1.2.0", blocks=None):
        if blocks is None:
            blocks = [version_block({"FileVersion": version, "ProductVersion": version}),
                      version_block({"FileVersion": version, "ProductVersion": version,
                                     "OriginalFilename": "Quorvane.exe"})]
        with open(self.package, "wb") as f:
            f.write(os.urandom(3000) + b"".join(k + os.urandom(100) for k in keys) + b"MZ installer" +
                    b"".join(b + os.urandom(64) for b in blocks))

    def test_a_release_must_be_the_version_its_program_carries(self):
        cases = [
            ("the same version", "1.2.0", None, None),
            ("a pre-release", "1.3.0-beta1", "1.3.0-beta1", None),
            ("an older program", "1.2.0", "1.1.9", "is version 1.1.9, not 1.2.0"),
            ("a newer program", "1.2.0", "1.2.1", "is version 1.2.1, not 1.2.0"),
            ("only the installer's own version", "1.2.0", [version_block({"FileVersion": "1.2.0"})],
             "no version information"),
            ("no version resource at all", "1.2.0", [], "no version information"),
        ]
        for name, published, carried, refusal in cases:
            with self.subTest(name):
                if isinstance(carried, list):
                    self.write_package(blocks=carried)
                else:
                    self.write_package(version=carried or published)
                if refusal is None:
                    publish.check_package_version(self.package, published)
                else:
                    with self.assertRaisesRegex(publish.PublishError, refusal):
                        publish.check_package_version(self.package, published)

    def test_a_release_must_carry_the_signing_key_and_never_the_development_key(self):
        point = publish.public_point(self.key)
        other = self.path("other.pem")
        publish.generate_key(other)
        cases = [
            ("the signing key", [point], None),
            ("no key at all", [], "does not carry"),
            ("another key", [publish.public_point(other)], "does not carry"),
            ("the development key", [publish.DEVELOPMENT_KEY], "development release key"),
            ("the development key beside the signing key", [point, publish.DEVELOPMENT_KEY], "development"),
        ]
        for name, keys, refusal in cases:
            with self.subTest(name):
                self.write_package(*keys)
                if refusal is None:
                    publish.check_package_key(point, self.package)
                else:
                    with self.assertRaisesRegex(publish.PublishError, refusal):
                        publish.check_package_key(point, self.package)

    def test_command_line(self):
        self.write_package(publish.public_point(self.key))
        header = self.path("release_key.h")
        self.assertEqual(publish.main(["export-key", self.key, "--header", header]), 0)
        with open(header) as f:
            self.assertIn("kReleasePublicKey", f.read())
        self.assertEqual(publish.main(["release", "--key", self.key, "--package", self.package, "--version", "1.2.0",
                                       "--url", "https://x/QuorvaneSetup.exe", "--out", self.path("cli")]), 0)
        self.assertEqual(publish.main(["verify", "--key", self.key, "--answer", self.path("cli/l50upd.asp"),
                                       "--package", self.package]), 0)
        self.assertEqual(publish.main(["release", "--key", self.key, "--package", self.package, "--version", "x",
                                       "--url", "https://x/QuorvaneSetup.exe", "--out", self.path("cli")]), 1)
        self.assertEqual(publish.main(["release", "--key", self.key, "--package", self.package, "--version", "1.2.1",
                                       "--url", "https://x/QuorvaneSetup.exe", "--out", self.path("other")]), 1)
        self.assertFalse(os.path.exists(self.path("other/l50upd.asp")))
        self.assertEqual(publish.main(["genkey", self.key]), 1)
        self.write_package(publish.DEVELOPMENT_KEY)
        self.assertEqual(publish.main(["release", "--key", self.key, "--package", self.package, "--version", "1.2.1",
                                       "--url", "https://x/QuorvaneSetup.exe", "--out", self.path("dev")]), 1)
        self.assertFalse(os.path.exists(self.path("dev/l50upd.asp")))


if __name__ == "__main__":
    unittest.main()
