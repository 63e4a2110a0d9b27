/*
 * Saves the processor's kick as a preset file, loads presets back into it and steps through a
 * folder of them. Loading edits a copy of the kick, hands it over whole, records the path in the
 * session and then notifies. Stepping finds its place in a sorted listing by that same path and
 * goes through the same loading route. Saving writes the file first and leaves the preview to a
 * posted message or a caller's handler.
 */
#include "PresetFiles.h"

#include "../engine/KickRenderer.h"
#include "../files/FileReplacement.h"
#include "../files/RegularFiles.h"
#include "GuardedXmlParser.h"
#include "StateDocument.h"

#include <algorithm>

namespace
{
void postWithMessageManager (std::function<void()> work)
{
    juce::MessageManager::callAsync (std::move (work));
}

/** Natural, case-insensitive order of file names; the full path breaks ties so that the
    order never depends on how the folder was listed. */
bool comesBefore (const juce::String& a, const juce::String& b)
{
    // Natural order puts Kick 2 before Kick 10. Names that differ only in case compare as 0 and
    // fall to the path.
    const auto byName = juce::File (a).getFileName().compareNatural (juce::File (b).getFileName(), false);
    return byName != 0 ? byName < 0 : a.compare (b) < 0;
}
} // namespace

PresetFiles::PresetFiles (ThudcraftAudioProcessor& p, ProcessorState::SessionPart& s) :
    postToMessageThread (postWithMessageManager), processor (p), session (s)
{
}

bool PresetFiles::savePresetAs (const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    const auto file = presetFileFor (chosen);
    if (!StateDocument::writePresetFile (file, processor.kick(), session.linkedLibrary()))
        return false;

    // The handler takes over the list refresh too: returning here skips the posted work that would
    // call onPresetsChanged.
    if (renderPreviewLater)
    {
        renderPreviewLater (file);
        return true;
    }

    // This object may be gone when the posted work runs; the weak reference then yields null and
    // nothing is touched.
    juce::WeakReference<PresetFiles> self (this);

    postToMessageThread (
        [self, file]
        {
            if (auto* presets = self.get())
            {
                // renderPreview also returns false without a library, which is no failure to
                // report, so the link is checked separately.
                const auto linked = presets->session.linkedLibrary() != juce::File();

                if (!presets->renderPreview (file) && linked && presets->onPreviewFailed)
                    presets->onPreviewFailed (file);

                if (presets->onPresetsChanged)
                    presets->onPresetsChanged();
            }
        });
    return true;
}

bool PresetFiles::renderPreview (const juce::File& presetFile)
{
    const auto library = session.linkedLibrary();

    if (library == juce::File())
        return false;

    const auto preview = getPreviewFile (library, presetFile);
    return preview.getParentDirectory().createDirectory() && KickRenderer (processor).renderNoteToFile (preview, previewNote);
}

bool PresetFiles::loadPreset (const juce::File& file)
{
    if (!RegularFiles::isRegularFile (file))
        return false;

    // A file that is not a kick document (or one the parser refuses) still becomes the current
    // preset, with no layer changed and the master knobs at their defaults.
    loadDocument (GuardedXmlParser::parseFile (file).get(), file);
    return true;
}

void PresetFiles::loadDocument (const juce::XmlElement* root, const juce::File& file)
{
    const auto parametersBefore = processor.getHostParameters().snapshot();
    auto kick = processor.kick();

    // Layers the document does not name keep what the copy holds. Neither branch touches the
    // output volume, which MasterKnobs leaves out.
    if (root != nullptr)
        StateDocument::applyDocument (*root, kick, processor.getFormatManager(), session.linkedLibrary());
    else
        MasterKnobs().applyTo (kick.master);

    processor.setKick (kick);
    // Set before kickReplaced and onPresetLoaded, so that whatever they refresh finds the new
    // name.
    session.presetPath = file.getFullPathName();
    processor.kickReplaced (parametersBefore);

    if (onPresetLoaded)
        onPresetLoaded();
}

juce::File PresetFiles::searchFolderForStep (const juce::File& presetsFolder) const
{
    if (session.presetPath.isEmpty() || !juce::File::isAbsolutePath (session.presetPath))
        return presetsFolder;

    const juce::File current (session.presetPath);
    const auto parent = current.getParentDirectory();

    // A preset that was deleted or lies outside the presets folder gives no folder to step in, so
    // the top one is used.
    if (current.existsAsFile() && parent.isDirectory() && (parent == presetsFolder || parent.isAChildOf (presetsFolder)))
        return parent;

    return presetsFolder;
}

bool PresetFiles::stepPreset (int direction)
{
    const auto library = session.linkedLibrary();
    const auto presetsFolder = library.getChildFile (presetsFolderName);

    if (library == juce::File() || !presetsFolder.isDirectory())
        return false;

    const auto presets = listPresets (searchFolderForStep (presetsFolder));
    const auto count = presets.size();

    if (count == 0)
        return false;

    const auto position = presets.indexOf (session.presetPath);
    int target = 0;

    // A position of -1 means the current preset is not listed: +1 then starts at the first, -1 at
    // the last. Otherwise count is added because % keeps the sign: with 5 presets, going -1 from
    // position 0 gives -1 % 5 = -1, then 5 - 1 = 4, the last.
    if (position < 0)
        target = direction < 1 ? count - 1 : 0;
    else
        target = (count + (position + direction) % count) % count;

    // A folder's single preset steps to itself; reloading it would discard unsaved edits to the
    // kick.
    if (presets[target] == session.presetPath)
        return false;

    return loadPreset (juce::File (presets[target]));
}

void PresetFiles::showNoPreset()
{
    session.presetPath.clear();
}

juce::String PresetFiles::getCurrentPresetName() const
{
    return session.presetPath.isEmpty() ? juce::String (noPresetName) : displayName (session.presetPath);
}

juce::File PresetFiles::getPreviewFile (const juce::File& libraryFolder, const juce::File& presetFile)
{
    return libraryFolder.getChildFile (presetsFolderName)
        .getChildFile (previewsFolderName)
        .getChildFile (displayName (presetFile.getFullPathName()) + previewSuffix);
}

juce::String PresetFiles::displayName (const juce::String& fullPath)
{
    const auto nameStart = fullPath.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    // In /a.b/kick the last dot is at 2 and the name starts at 5, so the dot belongs to the folder
    // and the result is kick.
    const auto lastDot = fullPath.lastIndexOfChar ('.');

    // nameStart is one past the separator, so a dot right after the separator does not count.
    if (lastDot > nameStart)
        return fullPath.substring (nameStart, lastDot);

    return fullPath.substring (nameStart);
}

juce::File PresetFiles::presetFileFor (const juce::File& chosen)
{
    return chosen.hasFileExtension (fileExtension) ? chosen : chosen.withFileExtension (fileExtension);
}

juce::File PresetFiles::findPresetReplacedBy (const juce::File& file)
{
    if (file.existsAsFile())
        return file;

    // The listing holds preset extensions only, so file should already have been through
    // presetFileFor.
    for (const auto& path : listPresets (file.getParentDirectory()))
        if (juce::File (path).getFileName().equalsIgnoreCase (file.getFileName()))
            return juce::File (path);

    return {};
}

juce::StringArray PresetFiles::listPresets (const juce::File& folder)
{
    std::vector<juce::String> paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.hasFileExtension (fileExtension) && !FileReplacement::isPartialFile (file) && RegularFiles::isRegularFile (file))
            paths.push_back (file.getFullPathName());

    std::sort (paths.begin(), paths.end(), comesBefore);

    juce::StringArray result;

    for (const auto& path : paths)
        result.add (path);

    return result;
}
