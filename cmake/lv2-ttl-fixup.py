#!/usr/bin/env python3
"""Corrects the Turtle files that JUCE 7.0.5's LV2 helper writes into a plug-in bundle.

Usage: lv2-ttl-fixup.py BUNDLE_FOLDER PLUGIN_URI

JUCE's `juce_lv2_helper` writes manifest.ttl, dsp.ttl and ui.ttl after each link of the LV2
target (a POST_BUILD step of juce_add_plugin); app/CMakeLists.txt runs this script right after
it. JUCE comes from Debian and cannot be edited, so what it gets wrong is corrected here, in the
text it wrote. Every fix looks for what JUCE writes and leaves the file alone when it is not there,
so the script can run twice and stays harmless if a later JUCE writes something else; CI
(scripts/plugin-host-session.sh) runs `lv2_validate` on the result and fails on any error.

What JUCE writes wrong (all reported by `lv2_validate`, or seen by hosts through lilv):

dsp.ttl
  * doap:maintainer and doap:release are properties of a doap:Project, and LV2 1.18 no longer
    makes every lv2:Plugin one: the plug-in is declared a doap:Project as well.
  * JUCE's wrapper refuses to instantiate (returns no instance) without the opts:options feature
    or without bufs:maxBlockLength among the options, but lists that option as merely supported:
    it is declared an opts:requiredOption too, so that hosts which check options know up front.
    (opts:options itself stays a required feature: the wrapper cannot run without it.)
  * `foaf:homepage <>` and `foaf:mbox <>` (written when COMPANY_WEBSITE / COMPANY_EMAIL are not
    set) are relative IRIs, which resolve to dsp.ttl's own path: hosts showed the file as the
    author's email and homepage. A homepage or mbox IRI without a scheme is removed; a bare
    address with an "@" becomes a mailto: IRI.
  * Switch parameters (a boolean host parameter becomes an lv2:Parameter) carry
    `lv2:portProperty lv2:enumeration , lv2:toggled`, but lv2:portProperty belongs to ports: it is
    removed from every lv2:Parameter. Their two lv2:scalePoint entries ("Off", "On") stay, and
    with them what hosts show.
ui.ttl
  * ui:noUserResize is a feature, not extension data: it is removed from lv2:extensionData (JUCE
    lists it there whether the editor is resizable or not; the lv2:optionalFeature it writes,
    ui:noUserResize or ui:resize, is right and stays).
  * opts:interface is extension data, not a feature: it is removed from lv2:optionalFeature (it
    stays in lv2:extensionData, where it belongs).
manifest.ttl
  * A preset per processor program stores the program under `<URI:Program>`, a property JUCE
    never defines: when a preset uses it, it is defined and labelled. (Thudcraft reports no
    programs, so today there is no such preset.)
"""

import re
import sys
from pathlib import Path

IRI_OR_NAME = r"(?:<[^>]*>|[A-Za-z][\w-]*:[\w-]*)"
OBJECT_LIST = re.compile(r"(\s+)(" + IRI_OR_NAME + r"(?:\s*,\s*" + IRI_OR_NAME + r")*)(\s*)([;.])")


def drop_objects(text, predicate, unwanted):
    """Removes the objects in `unwanted` from every object list of `predicate` in `text`,
    keeping JUCE's layout (one object a line). A list left empty loses its predicate too."""

    def rewrite(match):
        objects = [o.strip() for o in match.group(2).split(",")]
        kept = [o for o in objects if o not in unwanted]
        if kept == objects:
            return match.group(0)
        if not kept:
            # "pred objects ;" goes entirely; before a "." only the "." stays (Turtle allows
            # "; ." at the end of a subject's properties).
            return "" if match.group(4) == ";" else match.group(4)
        separator = " ,\n" + match.group(1).lstrip("\n")
        return predicate + match.group(1) + separator.join(kept) + match.group(3) + match.group(4)

    pattern = re.compile(re.escape(predicate) + OBJECT_LIST.pattern)
    return pattern.sub(rewrite, text)


def fix_author_links(text):
    """foaf:homepage and foaf:mbox must be absolute IRIs: one without a scheme resolves against
    the Turtle file's own path."""

    def rewrite(match):
        indent, prop, iri, end = match.groups()
        if re.match(r"[A-Za-z][A-Za-z0-9+.-]*:", iri):
            return match.group(0)
        if prop == "mbox" and re.fullmatch(r"[^@\s<>]+@[^@\s<>]+", iri):
            return f"{indent}foaf:mbox <mailto:{iri}>{end}"
        return ""

    return re.sub(r"(?m)^([ \t]*)foaf:(homepage|mbox)[ \t]+<([^>]*)>([ \t]*;[ \t]*\n)", rewrite, text)


def drop_parameter_port_properties(text):
    """lv2:portProperty applies to ports only; JUCE also writes it on boolean parameters."""
    blocks = text.split("\n\n")
    fixed = [re.sub(r"(?m)^\tlv2:portProperty[^;.\n]*;\n", "", block) if "\ta lv2:Parameter ;" in block else block
             for block in blocks]
    return "\n\n".join(fixed)


def fix_dsp(text, uri):
    text = fix_author_links(text)
    text = drop_parameter_port_properties(text)
    required = f"<{uri}> opts:requiredOption bufs:maxBlockLength ."
    if "bufs:maxBlockLength" in text and "opts:requiredOption" not in text:
        text = (text.rstrip("\n") + "\n\n# JUCE's wrapper does not instantiate without this option.\n"
                + required + "\n")
    declaration = f"<{uri}> a doap:Project ."
    if "doap:maintainer" in text or "doap:release" in text:
        if declaration not in text:
            text = text.rstrip("\n") + "\n\n# doap:maintainer and doap:release apply to a doap:Project.\n" + declaration + "\n"
    return text


def fix_ui(text):
    text = drop_objects(text, "lv2:extensionData", {"ui:noUserResize"})
    text = drop_objects(text, "lv2:optionalFeature", {"opts:interface"})
    return text


def fix_manifest(text, uri):
    program = f"<{uri}:Program>"
    if program in text and f"{program}\n\ta rdf:Property" not in text:
        text = (text.rstrip("\n") + "\n\n"
                "# The property JUCE's program presets store their program number under.\n"
                "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                f"{program}\n"
                "\ta rdf:Property ;\n"
                "\trdfs:label \"Program\" ;\n"
                "\trdfs:comment \"The index of the processor program a preset selects.\" ;\n"
                "\trdfs:range xsd:int .\n")
    return text


def main(argv):
    if len(argv) != 3:
        print(__doc__.splitlines()[2], file=sys.stderr)
        return 2
    bundle, uri = Path(argv[1]), argv[2]
    fixes = {"dsp.ttl": lambda t: fix_dsp(t, uri),
             "ui.ttl": fix_ui,
             "manifest.ttl": lambda t: fix_manifest(t, uri)}
    for name, fix in fixes.items():
        path = bundle / name
        if not path.exists():
            continue
        text = path.read_text(encoding="utf-8")
        fixed = fix(text)
        if fixed != text:
            path.write_text(fixed, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
