#pragma once

#include <cstddef>
#include <cstdint>

#include <juce_core/juce_core.h>

class FuzzKick;

/** Fuzz target: the bytes become the content of every settings file (library path, window scale,
    splash flag, and each layer's user folder and random folders) and of the library's favourites
    and recent lists, and every reader of them runs, in a private home and library.

    Each reader must give a usable value: a scale in range, paths that are existing folders or
    empty, list entries that are neither blank nor hold a line end and that survive being written
    back. Starring and adding a recent sample must edit the list as documented, and neither the
    browser's categories nor RANDOM may reach a file outside the layer folder or the user folder. */
namespace LibraryFilesFuzz
{
/** The category sub-folder of every layer folder in the private library, holding one sample. */
inline constexpr const char* categoryName = "Kicks";

/** Runs one input in a home and library of its own; returns what went wrong, or an empty
    string. The kick is not used. */
[[nodiscard]] juce::String run (FuzzKick& kick, const std::uint8_t* data, std::size_t size);
} // namespace LibraryFilesFuzz
