#!/usr/bin/env python3
"""The administrative templates against the program: both files are
well-formed, every string and presentation they name exists, and their keys
and value names are exactly the policy settings the program reads (the rows
of src/settings/setting_names.h marked as policies), each for the machine and
for the user, in the section of its scope, in both directions."""
import re
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}


def program_policies(header_text):
    """(name, section) for each policy row of the settings table."""
    names = dict(re.findall(r'inline constexpr char (\w+)\[\] = "([^"]+)";', header_text))
    rows = re.findall(r"\{SettingName::(\w+), Scope::(\w+), (true|false)\}", header_text)
    if not rows:
        raise AssertionError("no settings table found")
    return {(names[ident], "GlobalSettings" if scope == "Global" else "Quorvane")
            for ident, scope, policy in rows if policy == "true"}


def template_policies(admx_root):
    """(value name, section, class) for each value an ADMX policy writes."""
    found = set()
    for policy in admx_root.iterfind(".//p:policies/p:policy", NS):
        key = policy.get("key")
        match = re.fullmatch(r"Software\\Policies\\Pelto\\(\w+)", key or "")
        if not match:
            raise AssertionError(f"{policy.get('name')}: key {key!r} is not below Software\\Policies\\Pelto")
        values = [policy.get("valueName")] if policy.get("valueName") else []
        values += [e.get("valueName") for e in policy.find("p:elements", NS) or []]
        if not values:
            raise AssertionError(f"{policy.get('name')} writes no value")
        for value in values:
            found.add((value, match.group(1), policy.get("class")))
    return found


class Templates(unittest.TestCase):
    def setUp(self):
        self.admx = ET.parse(ROOT / "installer" / "Pelto.admx").getroot()
        self.adml = ET.parse(ROOT / "installer" / "en-US" / "Pelto.adml").getroot()
        self.program = program_policies((ROOT / "src" / "settings" / "setting_names.h").read_text())

    def test_keys_and_value_names_match_the_program_both_ways(self):
        templates = template_policies(self.admx)
        expected = {(name, section, cls) for name, section in self.program for cls in ("Machine", "User")}
        self.assertEqual(templates - expected, set(), "in the templates but not read by the program")
        self.assertEqual(expected - templates, set(), "read by the program but not in the templates")

    def test_every_policy_sits_in_tools_menu_under_pelto(self):
        categories = {c.get("name"): c for c in self.admx.iterfind(".//p:categories/p:category", NS)}
        self.assertIn("Pelto", categories)
        self.assertEqual(categories["ToolsMenu"].find("p:parentCategory", NS).get("ref"), "Pelto")
        strings = self.strings()
        self.assertEqual(strings[categories["Pelto"].get("displayName")[9:-1]], "Pelto")
        self.assertEqual(strings[categories["ToolsMenu"].get("displayName")[9:-1]], "Tools Menu")
        for policy in self.admx.iterfind(".//p:policies/p:policy", NS):
            self.assertEqual(policy.find("p:parentCategory", NS).get("ref"), "ToolsMenu", policy.get("name"))

    def strings(self):
        return {s.get("id"): s.text or "" for s in self.adml.iterfind(".//p:stringTable/p:string", NS)}

    def test_every_reference_resolves_and_every_policy_explains_itself(self):
        strings = self.strings()
        presentations = {p.get("id") for p in self.adml.iterfind(".//p:presentationTable/p:presentation", NS)}
        text = ET.tostring(self.admx, encoding="unicode")
        for ref in re.findall(r"\$\(string\.(\w+)\)", text):
            self.assertIn(ref, strings)
        for ref in re.findall(r"\$\(presentation\.(\w+)\)", text):
            self.assertIn(ref, presentations)
        for policy in self.admx.iterfind(".//p:policies/p:policy", NS):
            explain = strings[policy.get("explainText")[9:-1]]
            self.assertGreater(len(explain), 80, policy.get("name"))

    def test_the_template_reader_catches_a_missing_and_a_stray_name(self):
        table = '''inline constexpr char NoInternet[] = "NoInternet";
inline constexpr char RssHost[] = "RssHost";
inline constexpr char PinMenu[] = "PinMenu";
    {SettingName::NoInternet, Scope::Global, true},
    {SettingName::RssHost, Scope::Program, true},
    {SettingName::PinMenu, Scope::User, false},'''
        self.assertEqual(program_policies(table), {("NoInternet", "GlobalSettings"), ("RssHost", "Quorvane")})
        stray = ET.fromstring(
            '<policyDefinitions xmlns="http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"><policies>'
            '<policy name="a" class="User" key="Software\\Policies\\Pelto\\Quorvane" valueName="RssHots"/>'
            '</policies></policyDefinitions>')
        self.assertEqual(template_policies(stray), {("RssHots", "Quorvane", "User")})
        outside = ET.fromstring(
            '<policyDefinitions xmlns="http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"><policies>'
            '<policy name="a" class="User" key="Software\\Pelto\\Quorvane" valueName="RssHost"/>'
            '</policies></policyDefinitions>')
        with self.assertRaises(AssertionError):
            template_policies(outside)


if __name__ == "__main__":
    sys.exit(unittest.main())
