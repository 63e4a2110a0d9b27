# Warnings for the code we write (never applied to JUCE's own sources).
add_library (thudcraft_warnings INTERFACE)
target_compile_options (thudcraft_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter
    -Werror=implicit-fallthrough)
