/*
 * Checks the pictures, drawings and texts embedded for the navigation tools. Index tables turn
 * numbers into names; a picture name then leads either to the language-neutral files or to the
 * image table of one language, and a text id leads to that language's string table. The tests
 * compare these tables with each other and with two hand-written lists of picture sizes, and read
 * the PNG headers to see whether the bytes agree. A picture that is added, renamed or resized
 * therefore needs its list entry and the counts changed along with it.
 */
#include "Common/Navigation/NavigationTables.h"

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

namespace Nav = Kv::NavigationTables;

/// The width, height and colour type a PNG file declares, after checking that it is a whole PNG
/// file: signature, IHDR first, chunks that fit, and IEND as the very last bytes.
struct PngHeader {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    // Starts at -1 because 0 is a valid PNG colour type (greyscale), so a header that was not read
    // cannot pass for one.
    int colourType = -1;
};

// PNG stores its numbers with the highest byte first: 00 00 01 00 is 256. Each byte is widened
// before it is shifted, as a byte of 0x80 or more shifted by 24 would not fit a signed int. The
// caller makes sure that four bytes can be read.
std::uint32_t bigEndian(const unsigned char* at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// Walks the file chunk by chunk and gives the reason for the first failure. The header is filled
// in when IHDR is met, so it counts only if the result is a success. The chunk checksums are
// stepped over, not compared.
testing::AssertionResult readPng(const Kv::EmbeddedFile& file, PngHeader& header)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The smallest frame is 45 bytes: the signature of 8, IHDR of 25 (13 of data and 12 around it)
    // and an empty IEND of 12. Null and size are tested first, so that memcmp has bytes to read.
    if (!file.data || file.size < 8 + 25 + 12 || std::memcmp(file.data, signature, 8) != 0)
        return testing::AssertionFailure() << "no PNG signature";
    // Kept in 64 bits so that adding a chunk length of up to 4294967295 cannot wrap round and slip
    // past the bounds check.
    std::uint64_t at = 8;
    bool first = true;
    // A chunk has 12 bytes around its data: length, type and checksum, 4 each. With 12 left,
    // length and type can be read.
    while (at + 12 <= file.size) {
        const auto length = bigEndian(file.data + at);
        const std::string type(reinterpret_cast<const char*>(file.data + at + 4), 4);
        if (at + 12 + length > file.size)
            return testing::AssertionFailure() << "chunk " << type << " runs past the end";
        if (first && type != "IHDR")
            return testing::AssertionFailure() << "first chunk is " << type;
        if (type == "IHDR") {
            // The data starts 8 bytes into the chunk, after length and type: width at 8, height at
            // 12, then one byte each for bit depth and colour type.
            header.width = int(bigEndian(file.data + at + 8));
            header.height = int(bigEndian(file.data + at + 12));
            header.bitDepth = file.data[at + 16];
            header.colourType = file.data[at + 17];
        }
        // From the signature's end at 8, an IHDR with 13 bytes of data leads to 8 + 12 + 13 = 33.
        at += 12 + length;
        first = false;
        if (type == "IEND")
            return at == file.size ? testing::AssertionSuccess() : testing::AssertionFailure() << "bytes after IEND";
    }
    // Reached when fewer than 12 bytes are left and no IEND has been seen.
    return testing::AssertionFailure() << "no IEND";
}

// The length test comes first because size() - 4 would wrap round for a shorter name. The
// extension must be in lower case.
bool isPng(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

/// The stated pixel sizes of the language-neutral pictures.
std::map<std::string, std::pair<int, int>> statedNeutralSizes()
{
    std::map<std::string, std::pair<int, int>> sizes;
    // Takes names without their extension. A name listed twice would keep the later size and leave
    // the map one short of the 191 entries that the size test asks for.
    auto add = [&](std::initializer_list<const char*> names, int width, int height) {
        for (const auto* name : names)
            sizes[std::string(name) + ".png"] = {width, height};
    };
    add({"2DHMDisabled",
         "2DHMM",
         "2DHMP",
         "2DHMR",
         "2DHMRegions",
         "2DHMX",
         "2DHMZ",
         "EHMC",
         "EHMDisabled",
         "EHMM",
         "EHMO",
         "EHMR",
         "EHMRegions",
         "EHMX",
         "EHMZ",
         "FHMC",
         "FHMDisabled",
         "FHMH",
         "FHML",
         "FHMM",
         "FHMO",
         "FHMP",
         "FHMR",
         "FHMRegions",
         "FHMW",
         "FHMX",
         "FHMZ",
         "IHMDisabled",
         "IHMF",
         "IHMH",
         "IHML",
         "IHMM",
         "IHMR",
         "IHMRegions",
         "IHMX",
         "HMbracket",
         "HMbracketS",
         "HMforwardhandle",
         "HMrollTicks",
         "OBarrows",
         "OBarrowsS0",
         "OBarrowsS1",
         "OBcompass",
         "OBcompassS",
         "slideNormal",
         "slideHighlight",
         "slideSelect",
         "slideSelectHighlight",
         "newSlide",
         "newSlideHighlight",
         "sequence-play",
         "sequence-play-highlight",
         "sequence-pause",
         "sequence-pause-highlight",
         "sequence-target",
         "sequence-target-highlight"},
        128, 128);
    add({"MM2HMDisabled",
         "MM2HMH",
         "MM2HML",
         "MM2HMR",
         "MM2HMRegions",
         "MM2HMW",
         "MMEHMC",
         "MMEHMDisabled",
         "MMEHMH",
         "MMEHML",
         "MMEHMO",
         "MMEHMP",
         "MMEHMR",
         "MMEHMRegions",
         "MMEHMW",
         "MMEHMZ",
         "MMHMDisabled",
         "MMHMO",
         "MMHMP",
         "MMHMR",
         "MMHMRegions",
         "MMHMZ",
         "HMborderA",
         "HMborderI",
         "HMrewind",
         "HMwalkA",
         "HMwalkI",
         "OBshadow",
         "newLittleSlide",
         "newLittleSlideHighlight",
         "overlayItem",
         "overlayItemHighlight",
         "overlayItemSelect",
         "overlayItemSelectHighlight",
         "shot-play",
         "shot-play-highlight",
         "shot-pause",
         "shot-pause-highlight",
         "shot-target",
         "shot-target-highlight"},
        64, 64);
    add({"HMheighthandleA",
         "HMheighthandleI",
         "NavBar2D",
         "NavBar2DWheel",
         "NavBarCenter",
         "NavBarEasyBuilding",
         "NavBarEasyObject",
         "NavBarFly",
         "NavBarFullNav",
         "NavBarLookAt",
         "NavBarMiniBuilding",
         "NavBarMiniFullNav",
         "NavBarMiniObject",
         "NavBarObject",
         "NavBarOrbicon",
         "NavBarOrbit",
         "NavBarOrbitCon",
         "NavBarPan",
         "NavBarReelcast",
         "NavBarWalk",
         "NavBarZoom",
         "NavBarZoomAll",
         "NavBarZoomSel",
         "NavBarZoomWin",
         "OBcontext",
         "OBcontextS",
         "OBhome",
         "OBhomeS",
         "OBlock",
         "OBlockS"},
        32, 32);
    add({"NavBarClose", "NavBarCornerBL", "NavBarCornerBLS", "NavBarCornerBR", "NavBarCornerBRS", "NavBarCornerTL",
         "NavBarCornerTLS", "NavBarCornerTR", "NavBarCornerTRS", "NavBarCustomize", "NavBarFlyout",
         "NavBarMoreHorizontal", "NavBarMoreVertical"},
        8, 8);
    add({"closeButton", "closeButtonHighlight", "closeButtonPress", "pause", "pauseHighlight", "pausePress", "play",
         "playHighlight", "playPress", "stop", "stopHighlight", "stopPress", "shotUiLoop", "shotUiLoopHighlight",
         "shotUiNoLoop", "shotUiNoLoopHighlight"},
        16, 16);
    add({"NavBarGripHorizontal"}, 4, 32);
    add({"NavBarGripVertical"}, 32, 4);
    add({"OBedge"}, 64, 1);
    add({"OBfacemap"}, 128, 1024);
    add({"sequence-open-bg"}, 256, 256);
    add({"titlebar-blank-tall", "titlebar-blank-short"}, 512, 256);
    add({"ShotBar"}, 8, 128);
    add({"SetBar"}, 8, 256);
    // The size variants carry their edge in the name, as in "OBarrows_16.png", beside the plain
    // file of 128. This loop adds 9 entries and the next two add 6 and 12, 27 in all.
    for (const char* base : {"OBarrows", "OBarrowsS0", "OBarrowsS1"})
        for (int edge : {16, 32, 64})
            sizes[std::string(base) + "_" + std::to_string(edge) + ".png"] = {edge, edge};
    for (const char* base : {"OBcompass", "OBcompassS"})
        for (int edge : {32, 64, 256})
            sizes[std::string(base) + "_" + std::to_string(edge) + ".png"] = {edge, edge};
    for (const char* base : {"OBcontext", "OBcontextS", "OBhome", "OBhomeS", "OBlock", "OBlockS"})
        for (int edge : {8, 16})
            sizes[std::string(base) + "_" + std::to_string(edge) + ".png"] = {edge, edge};
    return sizes;
}

// Serves as the list of keys as well as of sizes: each language's image table has these 20 names
// and no others.
const std::map<std::string, std::pair<int, int>> statedLanguageSizes{
    {"2DHMWords.png", {128, 128}},
    {"EHMWords.png", {128, 128}},
    {"FHMWords.png", {128, 128}},
    {"IHMWords.png", {128, 128}},
    {"HMforward.png", {128, 256}},
    {"HMheight.png", {128, 128}},
    {"OBcompasstext.png", {32, 128}},
    {"OBfacetext.png", {128, 1024}},
    {"familiarw3d_default.png", {512, 512}},
    {"familiarw3d_fullnav.png", {512, 512}},
    {"familiarw3d_largewheel.png", {512, 512}},
    {"familiarw3d_regions.png", {512, 512}},
    {"familiarw3d_tourbuilding.png", {512, 512}},
    {"familiarw3d_viewobject.png", {512, 512}},
    {"familiarw3d_wheelonly.png", {512, 512}},
    {"newto3d_default.png", {512, 512}},
    {"newto3d_regions.png", {512, 512}},
    {"newto3d_tourbuilding.png", {512, 512}},
    {"newto3d_viewobject.png", {512, 512}},
    {"newto3d_wheelonly.png", {512, 512}},
};

// A missing id gives a visible marker instead of an empty text, because an empty text is a valid
// entry, as for ID_STR_HM_TIP_FULL_FLY.
std::u16string text(const Kv::LocalizedTextMap& table, const std::string& id)
{
    const auto found = table.find(id);
    return found == table.end() ? u"<missing>" : std::u16string(found->second);
}

} // namespace

TEST(NavigationTablesTest, TheIndexTablesNumberTheirNames)
{
    EXPECT_EQ(Nav::svgNames().size(), 25u);
    EXPECT_EQ(Nav::svgNames().at(24), "OBPointer.svg");
    // Numbering starts at 0, so 25 names end at 24.
    EXPECT_EQ(Nav::svgNames().count(25), 0u);
    EXPECT_EQ(Nav::stringIds().size(), 101u);
    // Pairs of neighbours in the middle, together with the last entry, show a name that was
    // inserted, dropped or swapped, which the count alone might not.
    EXPECT_EQ(Nav::stringIds().at(11), "ID_STR_HM_TIP_FULL_ZOOMRECT");
    EXPECT_EQ(Nav::stringIds().at(12), "ID_STR_HM_TIP_FULL_LOOKAT");
    EXPECT_EQ(Nav::stringIds().at(56), "ID_STR_HM_LBL_CURSOR_ZOOMRECT");
    EXPECT_EQ(Nav::stringIds().at(57), "ID_STR_HM_LBL_CURSOR_LOOKAT");
    EXPECT_EQ(Nav::stringIds().at(100), "ID_STR_3DMOUSE_HUD_FLY_WARN");
    EXPECT_EQ(Nav::imageNames().size(), 184u);
    EXPECT_EQ(Nav::imageNames().at(0), "OBfacemap.png");
    // Some names are stored without their extension, so a lookup has to try the name as it stands
    // and with ".png" added.
    EXPECT_EQ(Nav::imageNames().at(77), "familiarw3d_wheelonly");
    EXPECT_EQ(Nav::imageNames().at(102), "slideNormal");
    EXPECT_EQ(Nav::imageNames().at(183), "NavBarWalk.png");
}

TEST(NavigationTablesTest, EveryLanguageHasTheSameKeysAndTheIndexTablesResolveIntoTheFiles)
{
    const auto& files = Nav::embeddedFiles();
    // 191 pictures and 27 drawings, of which 25 are numbered in svgNames.
    EXPECT_EQ(files.size(), 218u);
    for (int language = 0; language < Kv::navigationLanguageCount; ++language) {
        SCOPED_TRACE(Kv::navigationLanguageTags[std::size_t(language)]);
        const auto& images = *Nav::imageTable(language);
        const auto& strings = *Nav::stringTable(language);
        // With the count fixed at 20, finding each of the 20 stated names below proves that the
        // table has no other key.
        ASSERT_EQ(images.size(), 20u);
        ASSERT_EQ(strings.size(), 101u);
        for (const auto& [name, size] : statedLanguageSizes) {
            EXPECT_EQ(images.count(name), 1u) << name;
            // A picture that belongs to the languages must not be among the neutral files too, or
            // its name would have two answers.
            EXPECT_EQ(files.count(name), 0u) << name;
        }
        // The string ids are exactly the keys of every string table.
        for (const auto& [key, id] : Nav::stringIds())
            EXPECT_EQ(strings.count(id), 1u) << id;
        // Every image name resolves, unchanged or with ".png", to exactly one key of one table.
        for (const auto& [key, name] : Nav::imageNames()) {
            // 0 would mean a dead name and 2 an ambiguous one. "slideNormal" counts once, through
            // "slideNormal.png", as there is no file under the bare name.
            int resolutions = 0;
            for (const auto& candidate : {name, name + ".png"})
                resolutions += int(files.count(candidate) + images.count(candidate));
            EXPECT_EQ(resolutions, 1) << key << " " << name;
        }
    }
    for (const auto& [key, name] : Nav::svgNames())
        EXPECT_EQ(files.count(name), 1u) << name;

    // What no index table names: the cube's size variants and two drawings.
    std::set<std::string> named;
    // Both spellings of a picture name go in. A spelling that no file has does no harm, since the
    // set is only asked about names of files.
    for (const auto& [key, name] : Nav::svgNames())
        named.insert(name);
    for (const auto& [key, name] : Nav::imageNames()) {
        named.insert(name);
        named.insert(name + ".png");
    }
    std::set<std::string> unnamed;
    for (const auto& [name, file] : files)
        if (!named.count(name))
            unnamed.insert(name);
    // The 27 size variants and the 2 drawings checked below.
    EXPECT_EQ(unnamed.size(), 29u);
    EXPECT_TRUE(unnamed.count("HMRewind.svg"));
    EXPECT_TRUE(unnamed.count("OBPointerMac.svg"));
    EXPECT_TRUE(unnamed.count("OBcompassS_256.png"));
}

TEST(NavigationTablesTest, EveryEmbeddedPngIsAWholeFileOfItsStatedSize)
{
    const auto neutral = statedNeutralSizes();
    // Guards the hand-written list itself, before the files are measured against it.
    ASSERT_EQ(neutral.size(), 191u);
    // The pictures stored with a colour palette, PNG colour type 3. The other neutral ones are
    // type 6, colour with alpha.
    const std::set<std::string> palette{"NavBarFlyout.png", "NavBarGripHorizontal.png", "NavBarGripVertical.png",
                                        "NavBarMoreHorizontal.png"};
    int checked = 0;
    for (const auto& [name, file] : Nav::embeddedFiles()) {
        if (!isPng(name))
            continue;
        // Stops here for a file that is not in the list, as neutral.at would throw for it further
        // down.
        ASSERT_TRUE(neutral.count(name)) << name;
        PngHeader header;
        ASSERT_TRUE(readPng(file, header)) << name;
        EXPECT_EQ(std::make_pair(header.width, header.height), neutral.at(name)) << name;
        EXPECT_EQ(header.bitDepth, 8) << name;
        EXPECT_EQ(header.colourType, palette.count(name) ? 3 : 6) << name;
        ++checked;
    }
    // Each file checked was in the list and names are unique, so reaching 191 shows that no listed
    // picture is missing.
    EXPECT_EQ(checked, 191);

    for (int language = 0; language < Kv::navigationLanguageCount; ++language)
        for (const auto& [name, file] : *Nav::imageTable(language)) {
            PngHeader header;
            ASSERT_TRUE(readPng(file, header)) << language << " " << name;
            EXPECT_EQ(std::make_pair(header.width, header.height), statedLanguageSizes.at(name)) << name;
            EXPECT_EQ(header.bitDepth, 8) << name;
            // This one picture of language 12 is stored as type 2, colour without alpha; the rest
            // of the language pictures are type 6.
            const bool rgb = language == 12 && name == "newto3d_default.png";
            EXPECT_EQ(header.colourType, rgb ? 2 : 6) << language << " " << name;
        }
}

TEST(NavigationTablesTest, DrawingsAreSmallSvgDocumentsAndRegionMapsAreTheSameEverywhere)
{
    const auto& files = Nav::embeddedFiles();
    EXPECT_EQ(files.at("HMBlank.svg").size, 101u);
    EXPECT_EQ(files.count("slideNormal"), 0u);
    // Whatever is not named as a PNG among the neutral files is held to the rules for drawings.
    for (const auto& [name, file] : files) {
        if (isPng(name))
            continue;
        // The length is passed along because embedded bytes need not end in a zero.
        const std::string document(reinterpret_cast<const char*>(file.data), file.size);
        // rfind with position 0 can match only at the very start, which makes it a test for a
        // prefix. The line break after the XML declaration has to be CRLF.
        EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<svg ", 0), 0u) << name;
        EXPECT_NE(document.find("viewBox=\"0 0 32 32\""), std::string::npos) << name;
        // Every line ends in CRLF.
        for (auto end = document.find('\n'); end != std::string::npos; end = document.find('\n', end + 1))
            EXPECT_TRUE(end > 0 && document[end - 1] == '\r') << name << " at byte " << end;
    }
    // Compares contents: each language has a table of its own, so addresses would say nothing
    // about equality.
    auto bytes = [](const Kv::EmbeddedFile& file) {
        return std::string(reinterpret_cast<const char*>(file.data), file.size);
    };
    for (const char* map : {"familiarw3d_regions.png", "newto3d_regions.png"})
        for (int language = 1; language < Kv::navigationLanguageCount; ++language)
            EXPECT_EQ(bytes(Nav::imageTable(language)->at(map)), bytes(Nav::imageTable(0)->at(map))) << map;
    // Pictures with words are each language's own.
    EXPECT_NE(bytes(Nav::imageTable(2)->at("FHMWords.png")), bytes(Nav::imageTable(0)->at("FHMWords.png")));
    EXPECT_NE(bytes(Nav::imageTable(7)->at("FHMWords.png")), bytes(Nav::imageTable(0)->at("FHMWords.png")));
}

// Pins a few texts word for word, then checks in each language what translation must not change:
// number formats, product names, and texts that several ids share.
TEST(NavigationTablesTest, TextsKeepTheirFixedFormsInEveryLanguage)
{
    const auto& english = *Nav::stringTable(0);
    EXPECT_EQ(text(english, "ID_STR_HM_TIP_FULL_ORBIT"), u"Orbit around Pivot. Press Ctrl to set Pivot.");
    EXPECT_EQ(text(english, "ID_STR_SEQUENCE_NAME_FORMAT"), u"Sequence #%d");
    EXPECT_EQ(text(*Nav::stringTable(4), "ID_STR_NAVBAR_TOOLTIP_ORBICON"), u"Outil Orbicon");
    EXPECT_EQ(text(*Nav::stringTable(5), "ID_STR_SEQUENCE_NAME_FORMAT"), u"%d. képsorozat");
    for (int language = 0; language < Kv::navigationLanguageCount; ++language) {
        SCOPED_TRACE(Kv::navigationLanguageTags[std::size_t(language)]);
        const auto& strings = *Nav::stringTable(language);
        // This text is present but empty; were the id missing, text() would give its marker and
        // the check would fail.
        EXPECT_EQ(text(strings, "ID_STR_HM_TIP_FULL_FLY"), u"");
        EXPECT_EQ(strings.count("ID_STR_NO_SUCH_TEXT"), 0u);
        for (const char* format : {"ID_STR_SEQUENCE_NAME_FORMAT", "ID_STR_SHOT_NAME_FORMAT"}) {
            const auto value = text(strings, format);
            // The number may stand anywhere, as "Sequence #%d" and "%d. képsorozat" show, but it
            // must be the only percent sign. If none is found, first + 1 wraps to 0 and the second
            // search covers the whole text.
            const auto first = value.find(u"%d");
            EXPECT_NE(first, std::u16string::npos) << format;
            EXPECT_EQ(value.find(u'%', first + 1), std::u16string::npos) << format;
        }
        EXPECT_NE(text(strings, "ID_STR_NAVBAR_TOOLTIP_ORBICON").find(u"Orbicon"), std::u16string::npos);
        EXPECT_NE(text(strings, "ID_STR_RC_CLOSE").find(u"Reelcast"), std::u16string::npos);
        // The close tip has three ids with one text, so a translation changed under one of them
        // must be changed under the others.
        EXPECT_EQ(text(strings, "ID_STR_HM_TIP_FULL_CLOSE"), text(strings, "ID_STR_HM_TIP_INT_CLOSE"));
        EXPECT_EQ(text(strings, "ID_STR_HM_TIP_FULL_CLOSE"), text(strings, "ID_STR_HM_TIP_EXT_CLOSE"));
        EXPECT_EQ(text(strings, "ID_STR_OB_TOOLTIP_COMPASS"), text(strings, "ID_STR_NAVBAR_TOOLTIP_GRIP"));
        // English is left out because it would be compared with itself. For the others a
        // difference shows that the table is not a copy of the English one.
        if (language != 0) {
            EXPECT_NE(text(strings, "ID_STR_HM_HUD_MAX_OUT"), text(english, "ID_STR_HM_HUD_MAX_OUT"));
        }
    }
}

TEST(NavigationTablesTest, KeysAreExact)
{
    const auto& images = *Nav::imageTable(0);
    EXPECT_EQ(images.count("FHMWords.png"), 1u);
    // Neither a change of case nor a dropped extension finds the entry; adding ".png" is up to the
    // caller.
    EXPECT_EQ(images.count("fhmwords.png"), 0u);
    EXPECT_EQ(images.count("familiarw3d_default"), 0u);
    // Asked for directly, an index outside 0 to 14 gives null, whereas selectLanguage falls back
    // to the English tables. Code that calls these two has to check the result.
    EXPECT_EQ(Nav::imageTable(15), nullptr);
    EXPECT_EQ(Nav::stringTable(-1), nullptr);
}
