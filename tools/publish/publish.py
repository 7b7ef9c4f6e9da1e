#!/usr/bin/env python3
"""Publishing tool for Quorvane releases: signs a release and writes what the
maker's web server hands out for it.

Quorvane checks two things on the maker's server:

  * the RSS feed /rss/<feed>.xml, whose newest item for the program lights
    the yellow bulb in the menu;
  * the update answer of /updates/l50upd.asp?mode=check, which names the
    newest release, where to download it, its size, its SHA-256 and an
    ECDSA P-256 signature.

The program downloads the package, checks its size and SHA-256 against the
answer, and checks the signature against the public key built into it
(src/update/release_key.h). It runs nothing that fails either check.

What is signed is a short statement, not the package itself:

    Pelto update\\n
    name=<program>\\n
    version=<version>\\n
    size=<bytes>\\n
    sha256=<64 lowercase hex digits>\\n

so a signature cannot be moved to another file (the hash) or an old
release passed off as a new one (the version).

Commands (all need the openssl command line tool):

  publish.py genkey KEY.pem
      A new P-256 signing key, readable only by its owner. Keep it offline;
      whoever holds it can ship code to every installation.
  publish.py export-key KEY.pem [--header src/update/release_key.h]
      The public half as the C++ header the program is built with.
  publish.py release --key KEY.pem --package FILE --version 1.2.0
                     --url https://.../FILE [--notes TEXT] [--name Quorvane]
                     [--feed FEED.xml] [--out DIR]
      Refuses a package whose program carries another public key than the
      signing key's (or the development key), so that no release can lock
      its users out of the next one. Signs the release, writes
      DIR/l50upd.asp (the update answer) and
      DIR/feed-item.xml, and adds the item to FEED.xml (created when it does
      not exist yet).
  publish.py verify --key KEY.pem|--public-key KEY.pub.pem --answer l50upd.asp
                    --package FILE
      Checks a package against an answer the way the program does.
"""

import argparse
import base64
import email.utils
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PROGRAM = "Quorvane"
STATEMENT_HEADER = "Pelto update"
# Numeric parts, then an optional pre-release or build suffix; the program
# reads versions the same way.
VERSION_RE = re.compile(r"^\d+(\.\d+)*([-+ ][0-9A-Za-z.+-]+|[A-Za-z][0-9A-Za-z.+-]*)?$")


# The release key committed with the source before Pelto made its own pair.
# Its private half exists nowhere any more, so a program built with it could
# never accept another update: no release may carry it.
DEVELOPMENT_KEY = bytes.fromhex(
    "042DA83E8E1923DF2394C65EC8B66D2FC7361A4DC1E460596A833B221746F68D5F"
    "4DF68FBF901C0619838AB86939A4BD1A072DFB104AFA1B1862A6021CC077FDCA")


class PublishError(Exception):
    pass


def _openssl(args, data=None):
    try:
        done = subprocess.run(["openssl"] + args, input=data, capture_output=True, check=False)
    except FileNotFoundError:
        raise PublishError("the openssl command line tool is not installed")
    if done.returncode != 0:
        raise PublishError("openssl " + args[0] + " failed: " + done.stderr.decode(errors="replace").strip())
    return done.stdout


def check_version(version):
    version = version.strip()
    if not VERSION_RE.match(version):
        raise PublishError("'%s' is not a version such as 1.2.0 or 1.2.0-beta1" % version)
    return version


def statement(name, version, size, sha256_hex):
    return ("%s\nname=%s\nversion=%s\nsize=%d\nsha256=%s\n" % (STATEMENT_HEADER, name, version, size,
                                                                 sha256_hex.lower())).encode("utf-8")


def _der_length(data, pos):
    first = data[pos]
    pos += 1
    if first < 0x80:
        return first, pos
    count = first & 0x7F
    if count == 0 or count > 2:
        raise PublishError("unexpected DER length in signature")
    return int.from_bytes(data[pos:pos + count], "big"), pos + count


def der_to_raw(der):
    """An ECDSA-Sig-Value (SEQUENCE of two INTEGERs) as the 64-byte r || s
    that Windows' BCryptVerifySignature takes."""
    if not der or der[0] != 0x30:
        raise PublishError("signature is not a DER sequence")
    _, pos = _der_length(der, 1)
    parts = []
    for _ in range(2):
        if der[pos] != 0x02:
            raise PublishError("signature sequence does not hold integers")
        length, pos = _der_length(der, pos + 1)
        value = der[pos:pos + length].lstrip(b"\x00")
        if len(value) > 32:
            raise PublishError("signature integer is longer than 32 bytes")
        parts.append(value.rjust(32, b"\x00"))
        pos += length
    return parts[0] + parts[1]


def raw_to_der(raw):
    if len(raw) != 64:
        raise PublishError("a P-256 signature is 64 bytes")

    def integer(value):
        value = value.lstrip(b"\x00") or b"\x00"
        if value[0] & 0x80:
            value = b"\x00" + value
        return b"\x02" + bytes([len(value)]) + value

    body = integer(raw[:32]) + integer(raw[32:])
    return b"\x30" + bytes([len(body)]) + body


def generate_key(path):
    if os.path.exists(path):
        raise PublishError("%s exists already; a new key would lock out every installed copy" % path)
    old = os.umask(0o077)
    try:
        _openssl(["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path])
    finally:
        os.umask(old)


def public_point(key_path, is_public=False):
    """The uncompressed public point 0x04 || X || Y (65 bytes)."""
    args = ["pkey", "-in", key_path, "-pubout", "-outform", "DER"]
    if is_public:
        args.insert(1, "-pubin")
    spki = _openssl(args)
    # SubjectPublicKeyInfo of a P-256 key: 26 bytes of algorithm and bit
    # string header, then the 65-byte point.
    point = spki[-65:]
    if len(spki) != 91 or point[0] != 0x04 or b"\x2a\x86\x48\xce\x3d\x03\x01\x07" not in spki:
        raise PublishError("%s is not a P-256 key" % key_path)
    return point


def key_header(point):
    rows = []
    for i in range(0, len(point), 13):
        rows.append("    " + ", ".join("0x%02X" % b for b in point[i:i + 13]) + ",")
    return ("#pragma once\n"
            "#include <array>\n"
            "#include <cstdint>\n"
            "\n"
            "// The maker's release-signing public key, an uncompressed P-256 point\n"
            "// (0x04, X, Y). Written by tools/publish/publish.py export-key; the private\n"
            "// half never enters the repository.\n"
            "inline constexpr std::array<std::uint8_t, 65> kReleasePublicKey = {\n"
            + "\n".join(rows) + "\n};\n")


def sign(key_path, data):
    return der_to_raw(_openssl(["dgst", "-sha256", "-sign", key_path, "-binary"], data))


def verify_signature(point, data, raw):
    # openssl wants the key as a file: rebuild the SubjectPublicKeyInfo.
    spki = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200") + point
    with tempfile.TemporaryDirectory() as folder:
        key = os.path.join(folder, "key.der")
        sig = os.path.join(folder, "sig.der")
        with open(key, "wb") as f:
            f.write(spki)
        with open(sig, "wb") as f:
            f.write(raw_to_der(raw))
        done = subprocess.run(["openssl", "dgst", "-sha256", "-verify", key, "-keyform", "DER", "-signature", sig],
                              input=data, capture_output=True)
        return done.returncode == 0


def file_facts(path):
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
            size += len(block)
    return size, digest.hexdigest()


def _pretty(element):
    ET.indent(element, space="  ")
    return ET.tostring(element, encoding="unicode")


def answer_xml(name, version, url, size, sha256_hex, signature_raw, notes):
    root = ET.Element("update", {"name": name})
    for tag, text in (("version", version), ("url", url), ("size", str(size)), ("sha256", sha256_hex),
                      ("signature", base64.b64encode(signature_raw).decode("ascii") if signature_raw else None),
                      ("notes", notes)):
        if text is not None:
            ET.SubElement(root, tag).text = text
    return '<?xml version="1.0" encoding="utf-8"?>\n' + _pretty(root) + "\n"


def no_update_answer(name):
    return '<?xml version="1.0" encoding="utf-8"?>\n<update name="%s"/>\n' % name


def feed_item(name, version, link, notes, when=None):
    item = ET.Element("item")
    ET.SubElement(item, "title").text = "%s Version %s" % (name, version)
    ET.SubElement(item, "category").text = name
    ET.SubElement(item, "description").text = notes or ""
    ET.SubElement(item, "link").text = link
    ET.SubElement(item, "guid", {"isPermaLink": "false"}).text = "%s-%s" % (name, version)
    ET.SubElement(item, "pubDate").text = email.utils.formatdate(when, usegmt=True)
    return item


def add_to_feed(feed_path, item, name):
    if os.path.exists(feed_path):
        tree = ET.parse(feed_path)
        rss = tree.getroot()
        channel = rss.find("channel")
        if rss.tag != "rss" or channel is None:
            raise PublishError("%s is not an RSS 2.0 feed" % feed_path)
    else:
        rss = ET.Element("rss", {"version": "2.0"})
        channel = ET.SubElement(rss, "channel")
        ET.SubElement(channel, "title").text = "Pelto software updates"
        ET.SubElement(channel, "link").text = "https://www.pelto.co.uk/"
        ET.SubElement(channel, "description").text = "New versions of the Pelto tools for Sage 50 Accounts"
    guid = item.find("guid").text
    for old in channel.findall("item"):
        if old.findtext("guid") == guid:
            channel.remove(old)
    # Newest first, after the channel's own elements.
    position = len([child for child in channel if child.tag != "item"])
    channel.insert(position, item)
    text = '<?xml version="1.0" encoding="utf-8"?>\n' + _pretty(rss) + "\n"
    with open(feed_path, "w", encoding="utf-8") as f:
        f.write(text)


def release(key_path, package, version, url, notes, name, out_dir, feed_path=None):
    version = check_version(version)
    if not url.lower().startswith("https://"):
        raise PublishError("the download address must start with https://")
    size, sha = file_facts(package)
    signature = sign(key_path, statement(name, version, size, sha))
    if not verify_signature(public_point(key_path), statement(name, version, size, sha), signature):
        raise PublishError("the new signature does not verify; is the key a P-256 key?")
    os.makedirs(out_dir, exist_ok=True)
    answer = answer_xml(name, version, url, size, sha, signature, notes)
    with open(os.path.join(out_dir, "l50upd.asp"), "w", encoding="utf-8") as f:
        f.write(answer)
    item = feed_item(name, version, url, notes)
    with open(os.path.join(out_dir, "feed-item.xml"), "w", encoding="utf-8") as f:
        f.write(_pretty(item) + "\n")
    if feed_path:
        add_to_feed(feed_path, feed_item(name, version, url, notes), name)
    return {"size": size, "sha256": sha, "signature": base64.b64encode(signature).decode("ascii")}


def check_package_key(point, package):
    """Refuses a package whose program would not accept the next release
    signed with the same key. The installer stores the program uncompressed,
    so the public key built into it appears in the package as its 65 bytes."""
    with open(package, "rb") as f:
        data = f.read()
    if DEVELOPMENT_KEY in data:
        raise PublishError("the program in the package was built with the development release key, whose private "
                           "half no longer exists: generate the real pair (genkey), export it into "
                           "src/update/release_key.h (export-key --header) and rebuild")
    if point not in data:
        raise PublishError("the program in the package does not carry the public half of this signing key: "
                           "its installations would refuse every later update signed with it")


def _version_blocks(data):
    """The string tables of every version resource in data: for each, a dict
    of its strings (OriginalFilename, FileVersion, ...)."""
    key = "VS_VERSION_INFO".encode("utf-16-le") + b"\0\0"
    at = data.find(key)
    while at >= 6:
        length = int.from_bytes(data[at - 6:at - 4], "little")
        block = data[at - 6:at - 6 + length] if length > 6 else b""
        tokens = [t for t in block[:len(block) // 2 * 2].decode("utf-16-le", "replace").split("\0") if t]
        strings = {}
        for i, token in enumerate(tokens[:-1]):
            for name in ("OriginalFilename", "FileVersion", "ProductVersion", "InternalName"):
                if token.endswith(name) and name not in strings:
                    strings[name] = tokens[i + 1]
        yield strings
        at = data.find(key, at + 1)


def check_package_version(package, version, exe_name=PROGRAM + ".exe"):
    """Refuses a package whose program carries another version than the one
    published: its installations would be offered the same update again, or
    never the next one. The program is stored uncompressed in the package,
    so its version resource can be read there."""
    with open(package, "rb") as f:
        data = f.read()
    found = [b for b in _version_blocks(data) if b.get("OriginalFilename", "").lower() == exe_name.lower()]
    if not found:
        raise PublishError("no version information of %s found in the package" % exe_name)
    for block in found:
        carried = block.get("ProductVersion") or block.get("FileVersion", "")
        if carried.strip() != version.strip():
            raise PublishError("the program in the package is version %s, not %s" % (carried, version))


def verify_release(point, answer_path, package):
    root = ET.parse(answer_path).getroot()
    name, version = root.get("name", ""), (root.findtext("version") or "").strip()
    size_text, sha = root.findtext("size") or "", (root.findtext("sha256") or "").strip().lower()
    signature_text = (root.findtext("signature") or "").strip()
    if not signature_text:
        raise PublishError("the answer carries no signature")
    size, actual = file_facts(package)
    if str(size) != size_text.strip() or actual != sha:
        raise PublishError("the package does not match the answer's size and SHA-256")
    if not verify_signature(point, statement(name, version, size, sha), base64.b64decode(signature_text)):
        raise PublishError("the signature does not match the release key")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("genkey")
    p.add_argument("key")
    p = commands.add_parser("export-key")
    p.add_argument("key")
    p.add_argument("--header")
    p = commands.add_parser("release")
    p.add_argument("--key", required=True)
    p.add_argument("--package", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--url", required=True)
    p.add_argument("--notes", default="")
    p.add_argument("--name", default=PROGRAM)
    p.add_argument("--feed")
    p.add_argument("--out", default=".")
    p = commands.add_parser("verify")
    p.add_argument("--key")
    p.add_argument("--public-key")
    p.add_argument("--answer", required=True)
    p.add_argument("--package", required=True)
    args = parser.parse_args(argv)
    try:
        if args.command == "genkey":
            generate_key(args.key)
            print("new key in %s; run export-key to build it into the program" % args.key)
        elif args.command == "export-key":
            text = key_header(public_point(args.key))
            if args.header:
                with open(args.header, "w") as f:
                    f.write(text)
            else:
                sys.stdout.write(text)
        elif args.command == "release":
            check_package_key(public_point(args.key), args.package)
            check_package_version(args.package, check_version(args.version))
            facts = release(args.key, args.package, args.version, args.url, args.notes, args.name, args.out,
                            args.feed)
            print("size %(size)d\nsha256 %(sha256)s\nsignature %(signature)s" % facts)
        elif args.command == "verify":
            if bool(args.key) == bool(args.public_key):
                raise PublishError("give either --key or --public-key")
            point = public_point(args.key) if args.key else public_point(args.public_key, is_public=True)
            verify_release(point, args.answer, args.package)
            print("ok")
    except (PublishError, OSError, ET.ParseError) as error:
        print("publish: " + str(error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
