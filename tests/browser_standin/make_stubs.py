#!/usr/bin/env python3
"""make_stubs.py OUTPUT HEADER... -- INTERFACE...

Writes OUTPUT, a header with one class per INTERFACE, "<INTERFACE>Stubs":
every method the interface declares, and those of its bases up to
IDispatch, answered with E_NOTIMPL. The stand-in derives from these and
overrides what it does; the rest of a large interface stays not
implemented without being typed out. The methods are read from the C++
declarations of the toolchain's own headers."""

import re
import sys

BASES = {"IUnknown", "IDispatch"}


def interfaces(text):
    """{name: (base, [(method, parameters)])} of every C++ interface."""
    found = {}
    for match in re.finditer(r"^(\w+) : public (\w+)\n\{\n(.*?)^\};", text, re.M | re.S):
        name, base, body = match.groups()
        methods = re.findall(r"virtual HRESULT STDMETHODCALLTYPE (\w+)\((.*?)\) = 0;", body, re.S)
        # Default arguments are the interface's business, not an override's.
        found[name] = (base, [(m, re.sub(r"\s*=\s*[^,]+", "", " ".join(p.split())))
                              for m, p in methods])
    return found


def main():
    output, rest = sys.argv[1], sys.argv[2:]
    split = rest.index("--")
    headers, names = rest[:split], rest[split + 1:]
    known = {}
    for header in headers:
        with open(header, encoding="utf-8", errors="replace") as f:
            known.update(interfaces(f.read()))
    lines = ["// Written by tests/browser_standin/make_stubs.py; do not edit.",
             "#pragma once", "", "#include <windows.h>", "", "#include <exdisp.h>",
             "#include <mshtml.h>", "",
             "#pragma GCC diagnostic push",
             '#pragma GCC diagnostic ignored "-Wunused-parameter"',
             '#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"', ""]
    for name in names:
        chain, current = [], name
        while current not in BASES:
            if current not in known:
                sys.exit("make_stubs.py: no declaration of %s" % current)
            chain.append(current)
            current = known[current][0]
        lines.append("class %sStubs : public %s {" % (name, name))
        lines.append(" public:")
        for interface in reversed(chain):
            lines.append("  // %s" % interface)
            for method, parameters in known[interface][1]:
                lines.append("  HRESULT STDMETHODCALLTYPE %s(%s) override { return E_NOTIMPL; }"
                             % (method, parameters))
        lines.append("};")
        lines.append("")
    lines.append("#pragma GCC diagnostic pop")
    with open(output, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
