#include "Common/Navigation/NavigationTables.h"

#include "Common/Navigation/NavigationArtwork.h"
#include "Common/Navigation/NavigationTexts.h"
#include "Common/Resources/LanguageSelection.h"

#include <string_view>
#include <utility>

namespace Kv {

namespace {

constexpr const char* svgNameList[] = {
    "HMBlank.svg",       "HMOrbit.svg",      "HMZoom.svg",       "HMPan.svg",         "HMLook.svg",
    "HMLookSurface.svg", "HMWalk.svg",       "HMWalkF.svg",      "HMWalkB.svg",       "HMWalkR.svg",
    "HMWalkL.svg",       "HMWalkFR.svg",     "HMWalkFL.svg",     "HMWalkBR.svg",      "HMWalkBL.svg",
    "HMWalkFastF.svg",   "HMWalkFastB.svg",  "HMWalkFastR.svg",  "HMWalkFastL.svg",   "HMWalkFastFR.svg",
    "HMWalkFastFL.svg",  "HMWalkFastBR.svg", "HMWalkFastBL.svg", "HMInvalidArea.svg", "OBPointer.svg",
};

/// A family of numbered names: a prefix, the suffixes in key order and what follows each.
struct NameFamily {
    std::string_view prefix;
    std::initializer_list<std::string_view> suffixes;
    std::string_view extension;
};

void fillIndex(NavigationIndexMap& table, std::initializer_list<NameFamily> families)
{
    std::int32_t key = 0;
    for (const auto& family : families)
        for (const auto suffix : family.suffixes)
            table.try_emplace(key++, std::string(family.prefix) + std::string(suffix) + std::string(family.extension));
}

// Keys count up through the families in the order given.
void fillStringIds(NavigationIndexMap& table)
{
    fillIndex(
        table,
        {
            {"ID_STR_HM_TIP_FULL_",
             {"CENTER", "CLOSE", "FLY", "LOOK", "MENU", "ORBIT", "PAN", "REWIND", "UPDOWN", "WALK", "ZOOM", "ZOOMRECT",
              "LOOKAT"},
             ""},
            {"ID_STR_HM_TIP_INT_", {"CLOSE", "FORWARD", "LOOK", "MENU", "REWIND", "UPDOWN", "WALK"}, ""},
            {"ID_STR_HM_TIP_EXT_", {"CENTER", "CLOSE", "MENU", "ORBIT", "PAN", "REWIND", "ZOOM", "ZOOMRECT"}, ""},
            {"ID_STR_HM_HUD_",
             {"LOOK_BOTTOM", "MAX_IN", "MAX_OUT", "ON_OBJECT", "REACTIVATE", "REWIND_EMPTY", "WALK", "ORBIT_ROLL",
              "WALK_WARN", "DRAW_RECT", "WALK_UP_DOWN"},
             ""},
            {"ID_STR_HM_LBL_",
             {"BALL_CENTER", "BALL_FOCUS", "BALL_PIVOT", "BALL_TARGET", "FORWARDBACK_SLIDER_BACK",
              "FORWARDBACK_SLIDER_FORWARD", "UPDOWN_SLIDER_DOWN", "UPDOWN_SLIDER_UP"},
             ""},
            {"ID_STR_HM_LBL_CURSOR_",
             {"CENTER", "FORWARD", "LOOK", "ORBIT", "PAN", "REWIND", "UPDOWN", "WALK", "ZOOM", "ZOOMRECT", "LOOKAT"},
             ""},
            {"ID_STR_HM_LBL_MINIWHEEL_",
             {"CENTER", "FORWARD", "HEIGHT", "LOOK", "ORBIT", "PAN", "REWIND", "WALK", "ZOOM"},
             ""},
            {"ID_STR_OB_UCS_WORLDSPACE", {""}, ""},
            {"ID_STR_OB_TOOLTIP_", {"HOME", "LOCK", "PART", "COMPASS", "CONTEXT"}, ""},
            {"ID_STR_SEQUENCE_NAME_FORMAT", {""}, ""},
            {"ID_STR_SHOT_NAME_FORMAT", {""}, ""},
            {"ID_STR_RC_",
             {"PLAY_SHOT", "PLAY_SEQUENCE", "PLAY_STORY", "PAUSE", "STOP", "LOOP_ON", "LOOP_OFF", "CLOSE", "TARGET",
              "NEW_SEQUENCE", "NEW_SHOT"},
             ""},
            {"ID_STR_NAVBAR_TOOLTIP_",
             {"CLOSE", "CUSTOMIZE", "GRIP", "MORE", "ORBICON", "FULLNAVWHEEL", "MINFULLNAVWHEEL", "MINIVIEWOBJECT",
              "MINITOURBUILDING", "EASYVIEWOBJECT", "EASYTOURBUILDING", "2DWHEEL", "REELCAST"},
             ""},
            {"ID_STR_3DMOUSE_HUD_", {"WALK_WARN", "FLY_WARN"}, ""},
        });
}

void fillImageNames(NavigationIndexMap& table)
{
    fillIndex(table,
              {
                  {"OB",
                   {"facemap", "facetext", "edge", "shadow", "compass", "compassS", "compasstext", "home", "homeS",
                    "lock", "lockS", "context", "contextS", "arrows", "arrowsS0", "arrowsS1"},
                   ".png"},
                  {"EHM", {"Words", "Regions", "Disabled", "X", "M", "R", "C", "O", "Z"}, ".png"},
                  {"IHM", {"Words", "Regions", "Disabled", "X", "M", "R", "F", "L", "H"}, ".png"},
                  {"FHM", {"Words", "Regions", "Disabled", "X", "M", "R", "O", "Z", "P", "L", "W", "H", "C"}, ".png"},
                  {"MMHM", {"Regions", "Disabled", "R", "O", "Z", "P"}, ".png"},
                  {"MM2HM", {"Regions", "Disabled", "W", "H", "L", "R"}, ".png"},
                  {"MMEHM", {"Regions", "Disabled", "R", "O", "Z", "P", "C", "W", "L", "H"}, ".png"},
                  {"2DHM", {"Words", "Regions", "Disabled", "P", "R", "Z", "X", "M"}, ".png"},
                  {"familiarw3d_",
                   {"wheelonly", "default", "viewobject", "tourbuilding", "fullnav", "largewheel", "regions"},
                   ""},
                  {"newto3d_", {"wheelonly", "default", "viewobject", "tourbuilding", "regions"}, ""},
                  {"HM",
                   {"borderI", "borderA", "bracket", "bracketS", "walkI", "walkA", "height", "heighthandleI",
                    "heighthandleA", "forward", "forwardhandle", "rewind", "rollTicks"},
                   ".png"},
                  {"",
                   {"slideNormal",
                    "slideHighlight",
                    "slideSelect",
                    "slideSelectHighlight",
                    "newSlide",
                    "newSlideHighlight",
                    "overlayItem",
                    "overlayItemHighlight",
                    "overlayItemSelect",
                    "overlayItemSelectHighlight",
                    "newLittleSlide",
                    "newLittleSlideHighlight",
                    "titlebar-blank-tall",
                    "titlebar-blank-short",
                    "sequence-open-bg",
                    "shot-target",
                    "shot-target-highlight",
                    "shot-pause",
                    "shot-pause-highlight",
                    "shot-play",
                    "shot-play-highlight",
                    "sequence-target",
                    "sequence-target-highlight",
                    "sequence-pause",
                    "sequence-pause-highlight",
                    "sequence-play",
                    "sequence-play-highlight",
                    "closeButton",
                    "closeButtonHighlight",
                    "closeButtonPress",
                    "pause",
                    "pauseHighlight",
                    "pausePress",
                    "play",
                    "playHighlight",
                    "playPress",
                    "shotUiLoop",
                    "shotUiLoopHighlight",
                    "shotUiNoLoop",
                    "shotUiNoLoopHighlight",
                    "stop",
                    "stopHighlight",
                    "stopPress",
                    "ShotBar",
                    "SetBar"},
                   ""},
                  {"NavBar",
                   {"Close",        "Customize",    "Flyout",   "GripHorizontal", "GripVertical", "MoreHorizontal",
                    "MoreVertical", "Orbicon",      "FullNav",  "MiniFullNav",    "MiniObject",   "MiniBuilding",
                    "EasyObject",   "EasyBuilding", "2DWheel",  "LookAt",         "Orbit",        "OrbitCon",
                    "Pan",          "Zoom",         "ZoomWin",  "ZoomSel",        "ZoomAll",      "Reelcast",
                    "CornerTL",     "CornerTR",     "CornerBL", "CornerBR",       "CornerTLS",    "CornerTRS",
                    "CornerBLS",    "CornerBRS",    "2D",       "Center",         "Fly",          "Object",
                    "Walk"},
                   ".png"},
              });
}

/// The tables themselves. Their addresses are fixed as soon as anything asks for them, which the
/// language selection does before they are filled.
struct Tables {
    NavigationIndexMap navigationSvgNames;
    NavigationIndexMap navigationStringIds;
    NavigationIndexMap navigationImageNames;
    std::array<EmbeddedFileMap, navigationLanguageCount> images;
    std::array<LocalizedTextMap, navigationLanguageCount> strings;
    EmbeddedFileMap navigationEmbeddedFiles;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

template <std::size_t... Index>
constexpr auto imageGetters(std::index_sequence<Index...>)
{
    return std::array<ImageTableGetter, sizeof...(Index)>{
        +[]() -> const EmbeddedFileMap* { return &tables().images[Index]; }...};
}

template <std::size_t... Index>
constexpr auto stringGetters(std::index_sequence<Index...>)
{
    return std::array<StringTableGetter, sizeof...(Index)>{
        +[]() -> const LocalizedTextMap* { return &tables().strings[Index]; }...};
}

// The first entry of a key wins; no list names a key twice.
template <class List>
void fillFiles(EmbeddedFileMap& table, const List& list)
{
    for (const auto& entry : list)
        table.try_emplace(entry.name, entry.file);
}

} // namespace

constinit const std::array<ImageTableGetter, navigationLanguageCount> languageImageTableGetters =
    imageGetters(std::make_index_sequence<navigationLanguageCount>());
constinit const std::array<StringTableGetter, navigationLanguageCount> languageStringTableGetters =
    stringGetters(std::make_index_sequence<navigationLanguageCount>());

NavigationTableRegistrations::NavigationTableRegistrations()
{
    auto& all = tables();
    std::int32_t key = 0;
    for (const auto* name : svgNameList)
        all.navigationSvgNames.try_emplace(key++, name);
    fillStringIds(all.navigationStringIds);
    fillImageNames(all.navigationImageNames);
    for (std::size_t language = 0; language < navigationLanguageCount; ++language) {
        fillFiles(all.images[language], navigationLanguageArtwork[language]);
        for (std::size_t text = 0; text < navigationTextCount; ++text)
            all.strings[language].try_emplace(navigationTextIds[text], navigationTexts[language][text]);
    }
    fillFiles(all.navigationEmbeddedFiles, navigationNeutralArtwork);
}

NavigationTableRegistrations::~NavigationTableRegistrations()
{
    auto& all = tables();
    all.navigationEmbeddedFiles.clear();
    for (auto language = navigationLanguageCount; language-- > 0;) {
        all.strings[std::size_t(language)].clear();
        all.images[std::size_t(language)].clear();
    }
    all.navigationImageNames.clear();
    all.navigationStringIds.clear();
    all.navigationSvgNames.clear();
}

namespace NavigationTables {

const NavigationIndexMap& svgNames()
{
    return tables().navigationSvgNames;
}

const NavigationIndexMap& stringIds()
{
    return tables().navigationStringIds;
}

const NavigationIndexMap& imageNames()
{
    return tables().navigationImageNames;
}

const EmbeddedFileMap& embeddedFiles()
{
    return tables().navigationEmbeddedFiles;
}

const EmbeddedFileMap* imageTable(int language)
{
    return language >= 0 && language < navigationLanguageCount ? languageImageTableGetters[std::size_t(language)]()
                                                               : nullptr;
}

const LocalizedTextMap* stringTable(int language)
{
    return language >= 0 && language < navigationLanguageCount ? languageStringTableGetters[std::size_t(language)]()
                                                               : nullptr;
}

int currentLanguage()
{
    return LanguageTableHolder::get().language();
}

void selectLanguage(int language)
{
    LanguageTableHolder::get().setLanguage(language);
}

const EmbeddedFileMap* currentImageTable()
{
    return LanguageTableHolder::get().imageTable();
}

const LocalizedTextMap* currentStringTable()
{
    return LanguageTableHolder::get().stringTable();
}

} // namespace NavigationTables

} // namespace Kv
