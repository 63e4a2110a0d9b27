#!/usr/bin/env python3
"""Compares the host's view of the plug-in's parameters, as an Ardour script printed it, with
the plug-in's declaration and with the kick of a preset.

    host_values_compare.py DSP_TTL PRESET.tcpreset LOG STEP declared|values [--normalised] [--report-only]

LOG holds lines "value <label>|<value>|<default>|<minimum>|<maximum>" (host-values-*.lua); the
host parameters are the lv2:Parameter entries of the LV2 bundle's dsp.ttl, which JUCE writes
from the same parameter objects the VST3 hands its host, found here by their labels.
  declared  every host parameter is there, with the declared default, minimum and maximum
            (what the host read from the plug-in: the parameter table's, unit-tested);
  values    every host parameter holds the kick's value (the preset's, through the parameter
            table, see lv2_patch_values.py).
With --normalised the host holds every value on 0 to 1 over the parameter's range (a VST3's
parameters; the ranges are linear). Prints a line for STEP and every difference; exits with
status 1 on one, unless --report-only.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lv2_patch_values import kick_values, read_parameters  # noqa: E402


def same(a, b):
    return abs(a - b) <= 1e-4 * max(1.0, abs(b))  # a float printed with 9 digits, a value as text


def normalise(parameters, values):
    """The parameters and values on 0 to 1 over each parameter's range."""
    scaled = {host_id: (label, (default - low) / (high - low), 0.0, 1.0)
              for host_id, (label, default, low, high) in parameters.items()}
    return scaled, {host_id: (value - parameters[host_id][2]) / (parameters[host_id][3] - parameters[host_id][2])
                    for host_id, value in values.items()}


def main(dsp_ttl, preset, log, step, what, options):
    parameters = read_parameters(dsp_ttl)
    expected = kick_values(preset, parameters)
    if "--normalised" in options:
        parameters, expected = normalise(parameters, expected)
    shown = {}
    for line in open(log, errors="replace"):
        if line.startswith("value "):
            label, *numbers = line[len("value "):].rstrip("\n").split("|")
            shown[label] = [float(n) for n in numbers]
    differences = []
    for host_id, (label, default, minimum, maximum) in parameters.items():
        if label not in shown:
            differences.append("  %s (%s): the host has no such parameter" % (label, host_id))
            continue
        value, normal, lower, upper = shown[label]
        if what == "declared":
            for name, got, want in (("default", normal, default), ("minimum", lower, minimum), ("maximum", upper, maximum)):
                if not same(got, want):
                    differences.append("  %s (%s): %s %.6g, declared %.6g" % (label, host_id, name, got, want))
        elif not same(value, expected[host_id]):
            differences.append("  %s (%s): host %.6g, kick %.6g" % (label, host_id, value, expected[host_id]))
    count = len(parameters) - len({d.split(" (")[0] for d in differences})
    noun = "declarations" if what == "declared" else "values"
    print("%s: %d of %d host parameters' %s as they should be" % (step, count, len(parameters), noun))
    for line in differences:
        print(line)
    return 0 if "--report-only" in options or not differences else 1


if __name__ == "__main__":
    if len(sys.argv) < 6 or sys.argv[5] not in ("declared", "values") or \
            not set(sys.argv[6:]) <= {"--normalised", "--report-only"}:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:6], options=sys.argv[6:]))
