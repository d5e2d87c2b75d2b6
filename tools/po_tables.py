#!/usr/bin/env python3
"""Turns the gettext catalogues into the core's text tables (a C++ header).

    po_tables.py OUTPUT SOURCE.po [OTHER.po ...]

Every entry is keyed by its msgctxt, which names the text in the code
(msgctxt "TimeLeftCaption" is TextId::TimeLeftCaption). The first catalogue
is the program's own language: its entries are the list of texts. Every
other catalogue must translate each of them, with the same msgid, and no
more: anything missing, empty, fuzzy, stale or unknown stops the build.
The quoted pieces are copied as they are into C++ string literals, whose
escapes (\\n, \\", \\\\, \\t) are gettext's.
"""
import re
import sys

_QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


class PoError(Exception):
    pass


def _pieces(rest, path, number):
    match = _QUOTED.fullmatch(rest.strip())
    if not match:
        raise PoError(f"{path}:{number}: expected a quoted string, got {rest.strip()!r}")
    return [match.group(1)]


def read_catalogue(path):
    """(language, [(ctxt, msgid pieces, msgstr pieces, fuzzy, line)])"""
    entries = []
    current = None
    field = None
    fuzzy = False

    def finish():
        nonlocal current
        if current is not None:
            entries.append(current)
        current = None

    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            stripped = line.strip()
            if not stripped:
                finish()
                field = None
                continue
            if stripped.startswith("#"):
                if current is not None and field == "msgstr":
                    finish()
                if stripped.startswith("#,") and "fuzzy" in stripped:
                    fuzzy = True
                continue
            keyword, _, rest = stripped.partition(" ")
            if keyword in ("msgctxt", "msgid", "msgstr"):
                if keyword == "msgctxt" or (keyword == "msgid" and (current is None or "msgid" in current)):
                    finish()
                if current is None:
                    current = {"line": number, "fuzzy": fuzzy}
                    fuzzy = False
                if keyword in current:
                    raise PoError(f"{path}:{number}: a second {keyword} in one entry")
                current[keyword] = _pieces(rest, path, number)
                field = keyword
            elif stripped.startswith('"') and current is not None and field:
                current[field] += _pieces(stripped, path, number)
            else:
                raise PoError(f"{path}:{number}: cannot read {stripped!r}")
    finish()

    language = None
    texts = []
    for entry in entries:
        if "msgid" not in entry or "msgstr" not in entry:
            raise PoError(f"{path}:{entry['line']}: an entry needs msgid and msgstr")
        if "msgctxt" not in entry and "".join(entry["msgid"]) == "":
            header = "".join(entry["msgstr"])
            found = re.search(r"(?:^|\\n)Language: *([^\\]+)\\n", header)
            language = found.group(1).strip() if found else None
            continue
        if "msgctxt" not in entry:
            raise PoError(f"{path}:{entry['line']}: every text needs a msgctxt, its name in the code")
        ctxt = "".join(entry["msgctxt"])
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", ctxt):
            raise PoError(f"{path}:{entry['line']}: msgctxt {ctxt!r} is not a name (like TimeLeftCaption)")
        texts.append((ctxt, entry["msgid"], entry["msgstr"], entry["fuzzy"], entry["line"]))
    if not language:
        raise PoError(f"{path}: the header names no Language")
    return language, texts


def check(source, other, path):
    names = [t[0] for t in source]
    seen = {}
    for ctxt, msgid, msgstr, fuzzy, line in other:
        if ctxt in seen:
            raise PoError(f"{path}:{line}: {ctxt} is translated twice")
        seen[ctxt] = (msgid, msgstr, fuzzy, line)
    for ctxt, msgid, _, _, _ in source:
        if ctxt not in seen:
            raise PoError(f"{path}: no entry for {ctxt}")
        their_id, msgstr, fuzzy, line = seen[ctxt]
        if "".join(their_id) != "".join(msgid):
            raise PoError(f"{path}:{line}: {ctxt} translates an old text (its msgid differs)")
        if fuzzy:
            raise PoError(f"{path}:{line}: {ctxt} is marked fuzzy")
        if "".join(msgstr) == "":
            raise PoError(f"{path}:{line}: {ctxt} has no translation")
    for ctxt in seen:
        if ctxt not in names:
            raise PoError(f"{path}:{seen[ctxt][3]}: {ctxt} is not a text of the program")


def literal(pieces):
    return " ".join(f'"{p}"' for p in pieces) if pieces else '""'


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    output, paths = argv[1], argv[2:]
    try:
        catalogues = [(path, *read_catalogue(path)) for path in paths]
        _, _, source = catalogues[0]
        seen = set()
        for ctxt, _, msgstr, _, line in source:
            if ctxt in seen:
                raise PoError(f"{paths[0]}:{line}: {ctxt} is there twice")
            seen.add(ctxt)
            if "".join(msgstr) == "":
                raise PoError(f"{paths[0]}:{line}: {ctxt} has no text")
        for path, _, texts in catalogues[1:]:
            check(source, texts, path)
    except (OSError, PoError) as error:
        print(f"po_tables.py: {error}", file=sys.stderr)
        return 1

    out = ["// Made by tools/po_tables.py from " + ", ".join(p.split("/")[-1] for p in paths) +
           "; edit those, not this.",
           "#pragma once", "", "#include <array>", "#include <cstddef>", "#include <string_view>", "",
           "namespace offtide {", "",
           "// Every text of the program, by its msgctxt; 0 is no text.",
           "enum class TextId : int {", "    None,"]
    out += [f"    {ctxt}," for ctxt, *_ in source]
    out += ["};", "", f"inline constexpr std::size_t kTextCount = {len(source)};",
            f"inline constexpr std::size_t kLanguageCount = {len(catalogues)};", "",
            "// Each catalogue's language, as its header names it; the first is the program's own.",
            "inline constexpr std::array<std::string_view, kLanguageCount> kLanguageTags{{"]
    out += [f'    "{language}",' for _, language, _ in catalogues]
    out += ["}};", "",
            "// kTexts[language][id - 1]",
            "inline constexpr std::array<std::array<std::string_view, kTextCount>, kLanguageCount> kTexts{{"]
    for path, language, texts in catalogues:
        by_name = {t[0]: t for t in texts}
        out.append(f"    {{{{  // {language}")
        for ctxt, *_ in source:
            out.append(f"        {literal(by_name[ctxt][2])},  // {ctxt}")
        out.append("    }},")
    out += ["}};", "", "}  // namespace offtide", ""]
    text = "\n".join(out)
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
