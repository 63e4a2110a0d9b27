# Bad input: damaged presets, samples and settings files.
