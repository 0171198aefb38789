"""The JSON Schemas against the widgets' own readers: every fixture of the reader's tables goes
to both, and they must agree, except in the few places listed in SCHEMA_CANNOT_SAY."""

import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

import jsonschema

READ_RECORD, SOURCE = sys.argv[1], pathlib.Path(sys.argv[2])
SCHEMAS = SOURCE / "schemas"


def nested(levels):
    return "[" * levels + "]" * levels


def slot(text):
    return ("index", '{"plugins":[{"id":"a","name":"A","slot":%s}]}' % text)


def content(members):
    return ("content", '{"plugin":"a",%s}' % members)


# The inline cases of the reader's own tests (tests/store/RecordReaderTest.cpp), by name.
INLINE = {
    "slot 3": slot("3"),
    "slot 3.0": slot("3.0"),
    "slot 1e2": slot("1e2"),
    "slot -0": slot("-0"),
    "slot -0.0": slot("-0.0"),
    "slot 2^63-1": slot("9223372036854775807"),
    "slot -2^63": slot("-9223372036854775808"),
    "slot 2^63 as a decimal": slot("9.2233720368547758e18"),
    "slot 2^63": slot("9223372036854775808"),
    "slot -2^63 as a decimal": slot("-9223372036854775808.0"),
    "slot 3.5": slot("3.5"),
    "slot 1e-1": slot("1e-1"),
    "slot as text": slot('"3"'),
    "slot 2^64": slot("18446744073709551616"),
    "slot below -2^63": slot("-9223372036854775809"),
    "slot 1e23 as an integer": slot("100000000000000000000000"),
    "slot beside a big integer": slot('3,"hash":18446744073709551616'),
    "slot null": slot("null"),
    "progress 1": content('"progress":1'),
    "progress 1E22": content('"progress":1E22'),
    "progress 2^64-1": content('"progress":18446744073709551615'),
    "progress 30 digits": content('"progress":123456789012345678901234567890.0'),
    "progress 1e-400": content('"progress":1e-400'),
    "progress 1e20 as an integer": content('"progress":100000000000000000000'),
    "big integer ignored": content('"hash":18446744073709551616'),
    "big integers nested": content('"x":[1,{"y":[123456789012345678901234567890]}]'),
    "digits inside texts": content(r'"title":"\"18446744073709551616","18446744073709551616":1'),
    "integer beyond a double": content('"hash":1' + "0" * 400),
    "big integer and running 1": content('"hash":18446744073709551616,"running":1'),
    "leading zero": content('"n":01'),
    "bare minus": content('"n":-'),
    "not UTF-8": ("content", b'{"plugin":"a","t":"\xff"}'),
    "absent null and empty": content('"title":"","subtitle":null,"lines":[],"actions":null,'
                                     '"running":false'),
    "empty texts and lists": ("index", '{"plugins":[{"id":"","name":"","slot":null,"sizes":[]}]}'),
    "no plugins": ("index", '{"plugins":[]}'),
    "unknown members": ("index", '{"version":2,"plugins":[{"id":"a","name":"A","theme":{"x":[1]},'
                                 '"sizes":["Large","small",""]}]}'),
    "unknown nested members": content('"future":null,"lines":[{"text":"t","icon":1}],'
                                      '"actions":[{"id":"x","title":"T","tint":"#fff"}]'),
    "last of two names wins": ("content", '{"plugin":1,"plugin":"b"}'),
    "last of two names is bad": ("content", '{"plugin":"b","plugin":1}'),
    "byte order mark": ("index", b'\xef\xbb\xbf{"plugins":[]}'),
    "two byte order marks": ("index", b'\xef\xbb\xbf\xef\xbb\xbf{"plugins":[]}'),
    "64 levels": content('"x":' + nested(63)),
    "65 levels": content('"x":' + nested(64)),
    "NUL in texts": ("content", r'{"plugin\u0000":"x","plugin":"a\u0000b"}'),
    "surrogate pair": ("content", r'{"plugin":"\ud83e\udde9"}'),
    "lone surrogate": ("content", r'{"plugin":"a","\udfaa":0}'),
    "NaN": content('"progress":NaN'),
    "top level not an object": ("index", "[]"),
}

# Where a schema cannot say what the readers do: the case, and why. Each of these makes the
# reader and the schema differ, except the few marked as agreeing only through the validator's
# JSON parser, not through the schema. Everything else must agree.
AGREE_THROUGH_THE_PARSER = {
    "last of two names is bad":
        "duplicate member names: a schema sees one parsed object; which duplicate counts is the "
        "parser's (ours and Python's both keep the last; another validator may not)",
    "not UTF-8":
        "text that is not UTF-8: a schema sees text already decoded; Python's decoder refuses it "
        "as the reader does",
    "byte order mark":
        "a UTF-8 byte order mark before the document: skipped by the reader and by Python's "
        "utf-8-sig decoding, outside any schema",
}
SCHEMA_CANNOT_SAY = {
    "slot -2^63 as a decimal":
        "a whole number at the very edge of 64 bits written as a decimal may stand for a value "
        "just beyond it, so the reader refuses it; a schema compares the value",
    "integer beyond a double":
        "numbers beyond the range of a double make the whole file unreadable; a schema has no "
        "limit on numbers",
    "content/progress-overflows-double.json":
        "the same limit: 1e400 is no double",
    "65 levels":
        "documents deeper than 64 levels are unreadable; a schema has no depth limit",
    "content/nested-65-deep.json":
        "the same depth limit",
    "lone surrogate":
        "an escaped lone surrogate is no Unicode text, and the reader refuses it; JSON allows it",
    "index/escaped-lone-surrogate.json":
        "the same: an escaped lone surrogate",
}


def parse(data):
    """The document as a schema validator sees it, or None when it is not JSON (not UTF-8,
    NaN and infinities, which Python would otherwise accept, included)."""
    def refuse(constant):
        raise ValueError(constant)
    try:
        text = data.decode("utf-8-sig")
        return (json.loads(text, parse_constant=refuse),)
    except ValueError:
        return None


def fixtures():
    for kind in ("index", "content"):
        for path in sorted((SOURCE / "tests/store/bad" / kind).iterdir()):
            yield f"{kind}/{path.name}", kind, path.read_bytes()
    for name, (kind, text) in INLINE.items():
        yield name, kind, text if isinstance(text, bytes) else text.encode("utf-8")
    for path in sorted((SOURCE / "examples/widgets").glob("*.json")):
        yield f"examples/{path.name}", "index" if path.name == "index.json" else "content", \
            path.read_bytes()


class SchemasFollowTheReaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.validators = {}
        for kind, name in (("index", "widgets-index"), ("content", "widget-content"),
                           ("command", "command-file")):
            schema = json.loads((SCHEMAS / f"{name}.schema.json").read_text())
            jsonschema.Draft202012Validator.check_schema(schema)
            cls.validators[kind] = jsonschema.Draft202012Validator(schema)

    def reader_takes(self, kind, data):
        with tempfile.NamedTemporaryFile() as file:
            file.write(data)
            file.flush()
            answer = subprocess.run([READ_RECORD, kind, file.name], check=True,
                                    capture_output=True).stdout
        return json.loads(answer)["read"]

    def schema_takes(self, kind, data):
        document = parse(data)
        return document is not None and self.validators[kind].is_valid(document[0])

    def test_every_fixture(self):
        names = set()
        for name, kind, data in fixtures():
            names.add(name)
            with self.subTest(name):
                reader, schema = self.reader_takes(kind, data), self.schema_takes(kind, data)
                if name in SCHEMA_CANNOT_SAY:
                    self.assertNotEqual(reader, schema, "listed as a difference, but they agree")
                else:
                    self.assertEqual(reader, schema, f"reader {reader}, schema {schema}")
        listed = set(SCHEMA_CANNOT_SAY) | set(AGREE_THROUGH_THE_PARSER)
        self.assertEqual(listed - names, set(), "listed places with no fixture")

    def test_command_files_as_written(self):
        command = self.validators["command"]
        self.assertTrue(command.is_valid(
            {"plugin": "notas", "action": "nova", "at": 1700000000.123}))
        for bad in ({"plugin": "notas", "action": "nova"},
                    {"plugin": "notas", "action": "nova", "at": "ontem"},
                    {"plugin": "notas", "action": "nova", "at": 1, "extra": 0}):
            with self.subTest(bad):
                self.assertFalse(command.is_valid(bad))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
