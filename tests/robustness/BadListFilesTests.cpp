/*
 * Builds favorites lists as raw bytes in several encodings and checks what LibraryFolder makes of
 * them. The helpers turn text into UTF-8 or UTF-16 bytes and join blocks, so that a case can put
 * byte-order marks in front. Each case is then read, has one path starred, and is read again.
 */
#include <gtest/gtest.h>

#include "files/LibraryFolder.h"
#include "library/LibraryTestSupport.h"

namespace
{
juce::MemoryBlock utf8 (const juce::String& text)
{
    // The byte count leaves out the terminating null, so joined blocks hold no stray zero between
    // them.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** The text in UTF-16 of either byte order, behind its byte-order mark. */
juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    // 0xfeff goes out as FF FE, the little-endian mark; 0xfffe goes out as FE FF, the big-endian
    // one.
    out.writeShort ((short) (bigEndian ? 0xfffe : 0xfeff)); // written little-endian

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        // One 16-bit unit per character: text must stay below U+10000, as no surrogate pairs are
        // written.
        const auto c = (juce::uint16) p.getAndAdvance();
        out.writeShort ((short) (bigEndian ? juce::ByteOrder::swap (c) : c));
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock result;

    for (const auto& part : parts)
        result.append (part.getData(), part.getSize());

    return result;
}

// A list written by another program in another encoding reads as the paths it holds, and
// starring a sample rewrites it without changing any of them.
TEST (BadListFiles, ListsInOtherEncodingsReadAsTheirPathsAndSurviveARewrite)
{
    const juce::String list ("/kicks/k1.wav\r\n/kicks/k2.wav");
    const juce::StringArray paths{ "/kicks/k1.wav", "/kicks/k2.wav" };
    const juce::MemoryBlock utf8Mark ("\xef\xbb\xbf", 3);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::StringArray expected;
    };

    // In the Latin-1 case, 0xe9 would open a three-byte UTF-8 sequence, but "." follows, so the 15
    // bytes are not valid UTF-8.
    const Case cases[] = {
        { "UTF-8 with a byte-order mark", joined ({ utf8Mark, utf8 (list) }), paths },
        { "two UTF-8 byte-order marks", joined ({ utf8Mark, utf8Mark, utf8 (list) }), paths },
        { "UTF-16, little-endian", utf16 (list, false), paths },
        { "UTF-16, big-endian, with a second mark", utf16 (juce::String::charToString (0xfeff) + list, true), paths },
        { "Latin-1", juce::MemoryBlock ("/kicks/caf\xe9.wav", 15), { juce::String::fromUTF8 ("/kicks/caf\xc3\xa9.wav") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TempFolder folder;
        const auto library = folder.file ("Library");
        const auto favorites = library.getChildFile (LibraryFolder::favoritesFileName);
        ASSERT_TRUE (library.createDirectory().wasOk());
        ASSERT_TRUE (favorites.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        // Checked before starring, so a decoding failure shows apart from a rewriting one.
        EXPECT_EQ (LibraryFolder::readFavorites (library), c.expected);

        ASSERT_TRUE (LibraryFolder::setFavorite (library, "/kicks/new.wav", true));
        auto expected = c.expected;
        // The newly starred path is expected first, ahead of the old ones in their order.
        expected.insert (0, "/kicks/new.wav");
        EXPECT_EQ (LibraryFolder::readFavorites (library), expected);
    }
}
} // namespace
