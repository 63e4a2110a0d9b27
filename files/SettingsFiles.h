#pragma once

#include <functional>

#include <juce_core/juce_core.h>

/** The per-user settings folder "Thudcraft" in the user's application-data folder, and its small
    text files: the library location, the window scale, the first-run flag and, per layer, the
    linked user folder and the folders RANDOM draws from.

    Every function runs on the message thread. A read looks at the file at the moment it is
    called and gives the default when the file is missing, unreadable or unusable; a write
    creates the settings folder and replaces the file whole, returning false when that fails. */
namespace SettingsFiles
{
inline constexpr const char* settingsFolderName = "Thudcraft";
inline constexpr const char* libraryPathFileName = "library_path.txt";
inline constexpr const char* uiScaleFileName = "ui_scale.txt";
inline constexpr const char* splashFlagFileName = "splash_shown.flag";
inline constexpr const char* basicEntry = "Basic";
inline constexpr const char* userEntry = "(USER)";
constexpr float defaultUiScale = 1.0f;
constexpr float maxUiScale = 4.0f;
constexpr int uiScaleDecimals = 4;

/** The settings folder; the empty path when the application-data folder cannot be found. The
    folder is only looked up, not created. */
[[nodiscard]] juce::File getSettingsFolder();

/** "library_path.txt" in the settings folder; every other settings file is a sibling of it. */
[[nodiscard]] juce::File getLibraryPathFile();

/** The linked library's full path, or an empty string when none is linked or the stored path
    is not an absolute path to an existing directory. The file is never changed here. */
[[nodiscard]] juce::String readLibraryPath();

/** Stores the library path as the whole file. */
bool writeLibraryPath (const juce::String& path);

/** Whether the first-run splash has been shown: "splash_shown.flag" exists as a file. */
[[nodiscard]] bool isSplashShown();

/** Records that the first-run splash has been shown. */
bool markSplashShown();

/** The window scale: the stored number when it is greater than 0 and at most maxUiScale,
    otherwise 1.0. */
[[nodiscard]] float readUiScale();

/** Stores the window scale with four decimals. A scale readUiScale would not accept is not
    written (returns false). */
bool writeUiScale (float scale);

/** The layer's "user_library_" file: the settings file holding its linked user folder. */
[[nodiscard]] juce::File getUserLibraryFile (int layer);

/** The layer's linked user folder, or an empty string when none is linked or it is not an
    absolute path to an existing directory. */
[[nodiscard]] juce::String readUserLibrary (int layer);

/** Stores the layer's user folder as the whole file. */
bool writeUserLibrary (int layer, const juce::String& folder);

/** The layer's "random_folders_" file: the folder entries RANDOM draws from. */
[[nodiscard]] juce::File getRandomFoldersFile (int layer);

/** The layer's random-folder entries ("Basic", "(USER)" or a category name), in file order and
    untrimmed, blank lines removed. Only "Basic" when the file does not exist or cannot be read;
    an existing file without entries gives an empty list. */
[[nodiscard]] juce::StringArray readRandomFolders (int layer);

/** Stores the layer's random-folder entries, one a line, under the list's lock against other
    processes. Returns false, writing nothing, when an entry holds a line end (it would read back
    as several entries) or the lock is not free within a few seconds. */
bool writeRandomFolders (int layer, const juce::StringArray& entries);

/** Replaces the layer's random-folder entries with what edit makes of the entries the file holds
    now ("Basic" when it does not exist, as readRandomFolders gives), the whole read-modify-write
    under the list's lock: two instances ticking folders at once lose neither tick. False, writing
    nothing, when the list cannot be read, the lock cannot be had or an edited entry holds a line
    end. */
bool editRandomFolders (int layer, const std::function<juce::StringArray (const juce::StringArray&)>& edit);
} // namespace SettingsFiles
