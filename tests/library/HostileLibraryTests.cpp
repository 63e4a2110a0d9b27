/*
 * Builds a sample library on disk that holds link loops, a link to the root directory, FIFOs and a
 * link to /dev/zero, then checks that scanning, listing and loading accept only real sample files.
 * The fixture lays out the links, and each test adds its own special files and real samples on
 * top. Calls that could hang run through test::returnsWithin with one shared limit.
 */
#include <gtest/gtest.h>

#include "engine/Layer.h"
#include "engine/SampleFileReader.h"
#include "files/LibraryFolder.h"
#include "files/SampleFiles.h"
#include "library/LibraryTestSupport.h"
#include "library/StarterKit.h"
#include "support/HostileFiles.h"

namespace
{
constexpr int answerMs = 2000;

/** A library whose first layer folders hold two link loops and a link to "/", none of which
    may be followed. */
struct HostileLibrary
{
    // Must stay declared before library, whose initialiser uses it: members are initialised in
    // declaration order.
    test::TempFolder folder;
    juce::File library = folder.file ("Library");

    HostileLibrary()
    {
        LibraryFolder::createLibraryFolders (library);
        const auto transient = LibraryFolder::getLayerFolder (library, 0);
        test::makeLink (transient.getChildFile ("Hard/back to the library"), library.getFullPathName());
        // With the next link this forms a cycle: a walk that followed links would go from A to B
        // and back to A without end.
        test::makeLink (transient.getChildFile ("Soft/A/to B"), transient.getChildFile ("Soft/B").getFullPathName());
        test::makeLink (transient.getChildFile ("Soft/B/to A"), transient.getChildFile ("Soft/A").getFullPathName());
        test::makeLink (LibraryFolder::getLayerFolder (library, 1).getChildFile ("Everything/root"), "/");
    }
};

TEST (HostileLibrary, TheStarterKitScanAnswersQuicklyThroughLinkLoopsAndALinkToTheRoot)
{
    HostileLibrary f;
    const auto fifo = test::makeFifo (LibraryFolder::getLayerFolder (f.library, 2).getChildFile ("x.wav"));

    EXPECT_FALSE (test::returnsWithin (answerMs, { fifo }, [&] { return StarterKit::layerFoldersHoldSamples (f.library); }))
        << "links, loops and a FIFO are no samples";

    // The same scan must now turn true, which shows that it does descend into nested real folders
    // while refusing links.
    test::writeSample (LibraryFolder::getLayerFolder (f.library, 4).getChildFile ("Deep/Deeper/kick.wav"));
    EXPECT_TRUE (test::returnsWithin (answerMs, { fifo }, [&] { return StarterKit::layerFoldersHoldSamples (f.library); }));
}

TEST (HostileLibrary, SampleNamedPathsThatAreNoFilesAreNeitherListedNorLoaded)
{
    HostileLibrary f;
    const auto punch = LibraryFolder::getLayerFolder (f.library, 1);
    const auto fifo = test::makeFifo (punch.getChildFile ("x.wav"));
    // Reading /dev/zero never reaches an end, whereas opening a FIFO for reading normally blocks
    // until a writer appears.
    const auto zero = test::makeLink (punch.getChildFile ("zero.wav"), "/dev/zero");
    const auto real = test::writeSample (punch.getChildFile ("real.wav"));

    EXPECT_EQ (test::fileNames (SampleFiles::findSortedSampleFiles (punch)), juce::StringArray ("real.wav"));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Layer layer (1);

    for (const auto& file : { fifo, zero })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_EQ (test::returnsWithin (answerMs, { fifo }, [&] { return SampleFileReader::read (file, formats); }), nullptr);
        EXPECT_FALSE (test::returnsWithin (answerMs, { fifo }, [&] { return layer.loadSample (file, formats); }));
    }

    // The control case: the same format manager reads a real file, so the null results above come
    // from the paths.
    EXPECT_NE (SampleFileReader::read (real, formats), nullptr);
}
} // namespace
