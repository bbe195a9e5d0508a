// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/MLMapper.h"
#include "skin/SkinHintsReader.h"
#include "skin/SkinTextLines.h"
#include "skin/TransparentMapper.h"
#include "skin/VisualizerMapper.h"

#include <QPainter>

#include <functional>

namespace kavio::test {

namespace {

using Region = TransparentMapper::Region;
using Polygons = std::vector<QPolygonF>;

// Checks how the text files and the colour sheet of a skin turn into window outlines, layout hints
// and colours. The parse tests hand strings straight to the static parsers, so each rule is
// checked without touching the disk. The fixture tests write files into the temporary skin folder
// and read them back through skin(), which loads the folder again on each call; a file therefore
// has to be written before the call that should see it. Expected outlines are built with poly()
// and compared point by point, in order.
QPolygonF poly(std::initializer_list<QPointF> points) { return QPolygonF(QList<QPointF>(points)); }

// Corners run clockwise from the top left and the first one is not repeated at the end. QPolygonF
// compares its points in order, so an outline that starts elsewhere or is closed explicitly would
// not be equal.
const QPolygonF kWholeMain = poly({{0, 0}, {275, 0}, {275, 116}, {0, 116}});

} // namespace

// CR and LF each end a line here, so a CRLF pair leaves an empty line behind it. Callers that
// count lines have to allow for that.
TEST(SkinTextLines, Lines)
{
    // The literal is cut after \x0b because a hex escape takes every hex digit that follows:
    // written in one piece, \x0be would be the single character U+00BE and no separator at all.
    const QString text = QStringLiteral("a\r\nb\nc\u2028d\x0b"
                                        "e");
    std::vector<QString> lines;
    // The views point into text, which has to outlive the loop; toString() copies each one so that
    // the comparison does not depend on it.
    for (QStringView l : SkinTextLines::split(text))
        lines.push_back(l.toString());
    // The empty second entry comes from between \r and \n. U+2028 and the vertical tab also
    // separate lines, which gives c, d and e entries of their own.
    EXPECT_EQ(lines, (std::vector<QString>{"a", "", "b", "c", "d", "e"}));
}

// Headers match in any case but keys only as spelled, and "NumPoints = 4" is not taken for the key
// because of its blanks: with the later NumPoints=3, three of the four points are used. Likewise
// "[Equalizer] " with a trailing blank is no header, so the lines below it replace the values of
// [Normal].
TEST(TransparentMapperParse, EdgeCases)
{
    struct Case {
        const char* name;
        const char* text;
        Region region;
        // nullopt and an empty list mean different things: nullopt says that no section could be
        // used, an empty list that a section was found whose count list names no polygon. A count
        // of 0 is a third result, one polygon without points.
        std::optional<Polygons> want;
    };
    const Polygons whole{kWholeMain};
    // Counts take points from the front of the list. 3,3 needs six: with five points the section
    // is refused, with seven the last is left over. Two counts of 9223372036854775807 cannot be
    // added in 64 bits, so the check against the number of points must not wrap round. Coordinates
    // are held within -32767 to 32767, but a number too long for 64 bits loses its whole pair.
    const Case cases[] = {
        {"plain", "[Normal]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116\n", Region::normal, whole},
        {"upper-case header", "[NORMAL]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116", Region::normal, whole},
        {"lower-case header", "[normal]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116", Region::normal, whole},
        {"mixed-case shade", "[EqualizerWS]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116", Region::equalizerws,
         whole},
        {"blanks inside brackets", "[ normal ]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116", Region::normal,
         std::nullopt},
        {"blank after header belongs to the section before",
         "[Normal]\nNumPoints=3\nPointList=0,0 1,0 1,1\n[Equalizer] \nNumPoints=4\nPointList=0,0 275,0 275,116 0,116",
         Region::normal, whole},
        {"blanks around equals are ignored", "[Normal]\nNumPoints = 4\nNumPoints=3\nPointList=0,0 1,0 1,1 5,5",
         Region::normal, Polygons{poly({{0, 0}, {1, 0}, {1, 1}})}},
        {"lower-case key is ignored", "[Normal]\nnumpoints=4\nNumPoints=3\nPointList=0,0 1,0 1,1 5,5", Region::normal,
         Polygons{poly({{0, 0}, {1, 0}, {1, 1}})}},
        {"count with a blank piece", "[Normal]\nNumPoints=4, 4\nPointList=0,0 275,0 275,116 0,116", Region::normal,
         whole},
        {"comma and blank between pairs", "[Normal]\nNumPoints=2\nPointList=0,0, 275,0", Region::normal,
         Polygons{poly({{0, 0}, {275, 0}})}},
        {"double blank and decimals dropped", "[Normal]\nNumPoints=2\nPointList=1,2  1.5,2 3,4", Region::normal,
         Polygons{poly({{1, 2}, {3, 4}})}},
        {"incomplete section skipped for a later one",
         "[Normal]\nNumPoints=4\n[Normal]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116", Region::normal, whole},
        {"first of two sections wins",
         "[Normal]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116\n[Normal]\nNumPoints=1\nPointList=9,9",
         Region::normal, whole},
        {"second count line replaces the first", "[Normal]\nNumPoints=1\nNumPoints=2\nPointList=1,1 2,2",
         Region::normal, Polygons{poly({{1, 1}, {2, 2}})}},
        {"counts exceed points", "[Normal]\nNumPoints=3,3\nPointList=0,0 1,0 1,1 2,2 3,3", Region::normal,
         std::nullopt},
        {"two triangles, seventh point ignored", "[Normal]\nNumPoints=3,3\nPointList=0,0 1,0 1,1 2,2 3,2 3,3 9,9",
         Region::normal, Polygons{poly({{0, 0}, {1, 0}, {1, 1}}), poly({{2, 2}, {3, 2}, {3, 3}})}},
        {"empty count list", "[Normal]\nNumPoints=\nPointList=0,0", Region::normal, Polygons{}},
        {"single zero count", "[Normal]\nNumPoints=0\nPointList=0,0", Region::normal, Polygons{QPolygonF()}},
        {"CRLF line ends", "[Normal]\r\nNumPoints=4\r\nPointList=0,0 275,0 275,116 0,116\r\n", Region::normal, whole},
        {"byte-order mark spoils the first header",
         "\xEF\xBB\xBF[Normal]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116", Region::normal, std::nullopt},
        {"lines before the first header are dropped", "NumPoints=4\nPointList=0,0 275,0 275,116 0,116\n[Normal]",
         Region::normal, std::nullopt},
        {"other region only", "[Equalizer]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116", Region::normal,
         std::nullopt},
        {"negative count", "[Normal]\nNumPoints=-1,2\nPointList=0,0 1,1", Region::normal, std::nullopt},
        {"counts whose sum overflows", "[Normal]\nNumPoints=9223372036854775807,9223372036854775807\nPointList=0,0",
         Region::normal, std::nullopt},
        {"huge coordinates are clamped", "[Normal]\nNumPoints=2\nPointList=99999999,-99999999 40000,5", Region::normal,
         Polygons{poly({{32767, -32767}, {32767, 5}})}},
        {"coordinate beyond 64 bits is dropped", "[Normal]\nNumPoints=1\nPointList=99999999999999999999,1 2,3",
         Region::normal, Polygons{poly({{2, 3}})}},
    };
    for (const Case& c : cases) {
        // Latin-1 makes one character of each byte, so the three bytes of the byte-order mark
        // stand as three characters before the bracket and the first line is no longer a header.
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(TransparentMapper::polygons(text, c.region), c.want) << c.name;
    }
}

// The point lists of skins as they exist: every way of separating the
// numbers gives the same outline.
TEST(TransparentMapperParse, PointListsAsRealSkinsWriteThem)
{
    // The separator cases all have to give these four points. A lone number at the end is dropped
    // for want of a partner, and in "x,3" the 3 goes together with the unreadable x; otherwise all
    // later pairs would shift by one number.
    const std::vector<QPointF> outline{{20, 0}, {255, 0}, {255, 116}, {20, 116}};
    const struct {
        const char* list;
        std::vector<QPointF> want;
    } cases[] = {
        {"20,0 255,0 255,116 20,116", outline},
        {"20,0, 255,0, 255,116, 20,116", outline},
        {"20,0,255,0,255,116,20,116", outline},
        {"20 0 255 0 255 116 20 116", outline},
        {"20,0,\t255,0,\t255,116,\t20,116,", outline},
        {"  20 , 0 ,, 255 , 0   255,116 20,116  ", outline},
        {"20,0 255,0 255,116 20,116 7", outline},
        {"20,0 255,0 255,116 20,116, 7,", outline},
        {"20,0 x,3 255,0 255,116 20,116", outline},
        {"-3,+4 5,-6", {{-3, 4}, {5, -6}}},
        {"", {}},
        {",, ,", {}},
        {"9", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransparentMapper::pointList(QString::fromLatin1(c.list)), c.want) << c.list;
        // NumPoints is taken from the expected size, so the polygon uses the whole list and a
        // point too few makes the section fail.
        const QString text = QStringLiteral("[Normal]\r\nNumPoints=%1\r\nPointList=%2\r\n")
                                 .arg(c.want.size())
                                 .arg(QString::fromLatin1(c.list));
        const auto polygons = TransparentMapper::polygons(text, Region::normal);
        // Stops the test before an empty optional is dereferenced on the next line.
        ASSERT_TRUE(polygons) << c.list;
        // The lists without a usable pair come through here with NumPoints=0, which gives one
        // empty polygon and not an empty list.
        EXPECT_EQ(*polygons, (Polygons{QPolygonF(QList<QPointF>(c.want.begin(), c.want.end()))})) << c.list;
    }
}

TEST(TransparentMapperParse, PointCountIsCapped)
{
    QString points;
    // Ten points more than the parser keeps, so that the cut shows in the size of the stored list.
    const std::size_t n = TransparentMapper::kMaxPoints + 10;
    // Each "1,1 " is four characters long; reserving them all at once avoids growing the string
    // again and again.
    points.reserve(qsizetype(n) * 4);
    for (std::size_t i = 0; i < n; ++i)
        points += QStringLiteral("1,1 ");
    const auto sections = TransparentMapper::parse("[Normal]\nNumPoints=3\nPointList=" + points);
    // An assertion that stops the test, since sections[0] is used below.
    ASSERT_EQ(sections.size(), 1u);
    // Surplus points are dropped without making the section invalid; its first kMaxPoints stay
    // usable.
    EXPECT_EQ(sections[0].pointsList.size(), TransparentMapper::kMaxPoints);
    // A polygon that asks for one point more than is stored is refused, not shortened. That way a
    // list cut at the cap cannot yield an outline with its end missing.
    EXPECT_EQ(
        TransparentMapper::splitPolygons({std::int64_t(TransparentMapper::kMaxPoints) + 1}, sections[0].pointsList),
        std::nullopt);
}

// The text files are read in a skin of one sheet (a folder without one is
// no skin, and none of its files count).
class SkinReadersTest : public SkinTest {
protected:
    // The base class has to run first, because it creates the folder and sets skinDir, which the
    // sheet is written to.
    void SetUp() override
    {
        SkinTest::SetUp();
        skins::writeCodedSheet(skinDir, skins::sheetRecipe("MAIN"));
    }
};

TEST_F(SkinReadersTest, RegionFileIsFoundInASubfolderWhateverItsCase)
{
    // Loads the skin once before the file exists. The next skin() call reads the folder again, so
    // this result does not stick.
    EXPECT_EQ(skin().region(Region::normal), std::nullopt); // no file
    std::filesystem::create_directories(skinDir / "Sub");
    // Windows-1251 bytes in a comment don't disturb anything.
    skins::writeFile(
        skinDir / "Sub" / "REGION.TXT",
        "; \xCA\xEE\xEC\xEC\xE5\xED\xF2\r\n[WindowShade]\r\nNumPoints=4\r\nPointList=0,0 275,0 275,14 0,14\r\n");
    // The reference holds until the next skin() call, which replaces the loaded skin; both regions
    // below are therefore read from this one load.
    const Skin& loaded = skin();
    const auto& got = loaded.region(Region::windowshade);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Polygons{poly({{0, 0}, {275, 0}, {275, 14}, {0, 14}})}));
    // A region without a section in the file stays unset even though the file itself was found and
    // read.
    EXPECT_EQ(loaded.region(Region::normal), std::nullopt);
}

// Each section separates its numbers in another way, and [Normal] splits eight points into two
// polygons of four: the narrow title strip and the full-width body below it.
TEST_F(SkinReadersTest, RegionFileInTheFormMostSkinsUseShapesEveryWindowForm)
{
    // Comma and blank between pairs, CRLF, a comment and counts of two polygons.
    skins::writeFile(skinDir / "region.txt", "; made with a region editor\r\n[Normal]\r\nNumPoints=4,4\r\n"
                                             "PointList=20,0, 255,0, 255,14, 20,14, 0,14, 275,14, 275,116, 0,116\r\n"
                                             "[WindowShade]\r\nNumPoints=4\r\nPointList=0,0, 275,0, 275,14, 0,14,\r\n"
                                             "[Equalizer]\r\nNumPoints=4\r\nPointList=0 0 275 0 275 116 0 116\r\n"
                                             "[EqualizerWS]\r\nNumPoints=4\r\nPointList=0,0,275,0,275,14,0,14\r\n");
    const Skin& loaded = skin();
    const struct {
        Region region;
        Polygons want;
    } cases[] = {
        {Region::normal,
         Polygons{poly({{20, 0}, {255, 0}, {255, 14}, {20, 14}}), poly({{0, 14}, {275, 14}, {275, 116}, {0, 116}})}},
        {Region::windowshade, Polygons{poly({{0, 0}, {275, 0}, {275, 14}, {0, 14}})}},
        {Region::equalizer, Polygons{kWholeMain}},
        {Region::equalizerws, Polygons{poly({{0, 0}, {275, 0}, {275, 14}, {0, 14}})}},
    };
    for (const auto& c : cases) {
        // Checked before the dereference below; the message names the region, since all the cases
        // share these lines.
        ASSERT_TRUE(loaded.region(c.region)) << TransparentMapper::rawValue(c.region).toStdString();
        EXPECT_EQ(*loaded.region(c.region), c.want) << TransparentMapper::rawValue(c.region).toStdString();
    }
}

TEST_F(SkinReadersTest, RegionFileOverTheSizeCapIsIgnored)
{
    // On its own this text gives a polygon of one point, so only the size of the file can be the
    // reason for the missing region.
    QByteArray big = "[Normal]\nNumPoints=1\nPointList=1,1\n";
    // The filler alone is as long as the cap, and with the section before it the file is over it.
    // It starts on a line of its own and leaves the point list intact.
    big += QByteArray(int(SkinLoader::kMaxTextBytes), ';');
    skins::writeFile(skinDir / "region.txt", big);
    EXPECT_EQ(skin().region(Region::normal), std::nullopt);
}

// A hints file only overrides: whatever it does not set, or sets to something unreadable, keeps
// its classic value. A position is read one axis at a time, so a file may move x and leave y where
// it was.
TEST(SkinHintsReaderParse, KeysValuesAndWhatIsSkipped)
{
    using Place = SkinHints::Place;
    // Each case: the text, then what differs from the classic layout.
    const struct {
        const char* name;
        const char* text;
        // Changes a default SkinHints into the expected result, so a case names only the fields
        // its text should alter.
        std::function<void(SkinHints&)> expect;
    } cases[] = {
        {"empty", "", [](SkinHints&) {}},
        {"a wide skin as the Linux players' skins write it",
         "[skin]\r\nskinDescription=Wide\r\nmainwinWidth=425\r\nmainwinHeight=100\r\nmainwinPlayX=33\r\n"
         "mainwinPlayY=48\r\nmainwinCloseX=413\r\nmainwinCloseY=3\r\nmainwinAboutX=999\r\nmainwinTextWidth=319\r\n"
         "mainwinVisVisible=0\r\nmainwinOthertextVisible=1\r\nmainwinOthertextIsStatus=1\r\n",
         [](SkinHints& h) {
             h.mainWindowSize = QSize(425, 100);
             // The array is indexed by the enum's value, hence the cast.
             h.places[std::size_t(Place::play)] = QPoint(33, 48);
             h.places[std::size_t(Place::close)] = QPoint(413, 3);
             h.textWidth = 319;
             h.visualizerVisible = false;
             h.othertextVisible = true;
             h.othertextIsStatus = true;
         }},
        {"keys in any case, blanks around keys and values, LF lines",
         "[SKIN]\n  MAINWINnumber0x =  105 \n\tmainwinNumber0Y\t=\t57\n",
         [](SkinHints& h) { h.places[std::size_t(Place::number0)] = QPoint(105, 57); }},
        {"comments, lines without a key, other sections",
         "# mainwinWidth=300\n; mainwinHeight=90\n// mainwinVisX=1\n=5\nmainwinVisY\n[other]\nmainwinVisX=7\n"
         "[skin]\nmainwinVisY=8\n",
         [](SkinHints& h) { h.places[std::size_t(Place::visualizer)] = QPoint(24, 8); }},
        {"keys before any section count", "mainwinEjectX=390\n[skin]\nmainwinEjectY=77\n",
         [](SkinHints& h) { h.places[std::size_t(Place::eject)] = QPoint(390, 77); }},
        {"the first readable line of a key wins",
         "mainwinWidth=abc\nmainwinWidth=300\nmainwinWidth=400\nmainwinShadeX=1\nmainwinShadeX=2\n",
         [](SkinHints& h) {
             // "abc" is no number and does not use up the key, so 300 counts and the 400 after it
             // is ignored. Region files work the other way round: there a later NumPoints line
             // replaces the earlier one.
             h.mainWindowSize.setWidth(300);
             // Only x is set; y has to keep its classic value.
             h.places[std::size_t(Place::shade)].setX(1);
         }},
        {"values out of range keep the classic ones",
         "mainwinWidth=13\nmainwinHeight=2049\nmainwinTextWidth=0\nmainwinPlayX=4097\nmainwinPlayY=-4097\n"
         "mainwinStopX=-4096\nmainwinStopY=99999999999999999999\nmainwinNextX=1.5\nmainwinNextY=0x10\n",
         [](SkinHints& h) { h.places[std::size_t(Place::stop)].setX(-4096); }},
        {"flags",
         "mainwinVisVisible=false\nmainwinTextVisible=NO\nmainwinMenurowVisible=0\n"
         "mainwinStreaminfoVisible=maybe\nmainwinOthertextVisible=2\n",
         [](SkinHints& h) {
             // 0, false and NO all switch a flag off, whatever their case.
             h.visualizerVisible = false;
             h.textVisible = false;
             h.menurowVisible = false;
             // 2 switches the flag on, although it is off by default. The "maybe" above leaves
             // streaminfoVisible true, as it is in the classic layout.
             h.othertextVisible = true;
         }},
        {"colours", "textboxBGColor=#FFFFFF\ntextboxFGColor= 102030 \n",
         [](SkinHints& h) {
             h.textboxBackground = QColor(255, 255, 255);
             // The blanks around the value and the missing # do no harm: 102030 is read as the hex
             // pairs 10, 20 and 30.
             h.textboxText = QColor(0x10, 0x20, 0x30);
         }},
        {"a colour of the wrong length is skipped", "textboxBGColor=#FFF\ntextboxBGColor=#000080\n",
         [](SkinHints& h) { h.textboxBackground = QColor(0, 0, 0x80); }},
    };
    for (const auto& c : cases) {
        SkinHints want;
        c.expect(want);
        // Compares the whole structure, so a key that also altered some other field would fail. In
        // the range case -4096 is accepted while 4097 and -4097 are not, and 1.5 and 0x10 do not
        // count as whole numbers.
        EXPECT_EQ(SkinHintsReader::parse(QString::fromLatin1(c.text)), want) << c.name;
    }
    // The classic layout, which a skin without the file keeps.
    const SkinHints classic;
    // Written out as numbers because the cases above start from the same defaults as the parser; a
    // default changed by mistake would go unnoticed in most of them.
    EXPECT_EQ(classic.mainWindowSize, QSize(275, 116));
    EXPECT_EQ(classic.place(Place::text), QPoint(111, 27));
    EXPECT_EQ(classic.textWidth, 154);
    EXPECT_EQ(classic.place(Place::number4), QPoint(90, 26));
    EXPECT_EQ(classic.place(Place::close), QPoint(264, 3));
    EXPECT_FALSE(classic.othertextVisible);
    EXPECT_TRUE(classic.streaminfoVisible);
}

TEST_F(SkinReadersTest, HintsFileIsFoundWhateverItsCaseAndAnOversizedOneIsIgnored)
{
    EXPECT_EQ(skin().hints(), SkinHints{}); // no file
    std::filesystem::create_directories(skinDir / "Sub");
    skins::writeFile(skinDir / "Sub" / "Skin.Hints", "[skin]\r\nmainwinWidth=425\r\nmainwinHeight=100\r\n");
    EXPECT_EQ(skin().hints().mainWindowSize, QSize(425, 100));
    // The width is valid and would show as 425 if the start of the oversized file were used. The
    // file replaces the one just read, so the earlier values must be gone as well.
    QByteArray big = "[skin]\nmainwinWidth=425\n";
    big += QByteArray(int(SkinLoader::kMaxTextBytes), ';');
    skins::writeFile(skinDir / "Sub" / "Skin.Hints", big);
    EXPECT_EQ(skin().hints(), SkinHints{});
}

TEST(VisualizerMapperParse, LinesAndColours)
{
    using T = VisualizerMapper::Triple;
    const auto& d = VisualizerMapper::defaultColors();
    // The three numbers may stand anywhere in the line, with blanks around the commas only: in "1
    // 2,3,4" the match starts at the 2. Numbers are decimal, so 008 is 8, and a part above 255
    // rejects the line without a search for a second match.
    const std::pair<const char*, std::optional<T>> matches[] = {
        {"255,255,255 // white", T{255, 255, 255}},
        {"   24 , 24 , 41", T{24, 24, 41}},
        {"x1,2,3y", T{1, 2, 3}},
        {"007,008,009", T{7, 8, 9}},
        {"256,0,0", std::nullopt},
        {"0,0,99999999999999999999999", std::nullopt},
        {"1 2,3,4", T{2, 3, 4}},
        {"1,2", std::nullopt},
        {"// comment", std::nullopt},
        {"1,2,3 then 4,5,6", T{1, 2, 3}},
        {"300,1,2 3,4,5", std::nullopt}, // only the first match counts
        {"1\t,\t2 ,3", T{1, 2, 3}},
    };
    for (const auto& [line, want] : matches)
        EXPECT_EQ(VisualizerMapper::matchColor(QString::fromLatin1(line)), want) << line;

    // A leading comment shifts every colour by one.
    const auto shifted = VisualizerMapper::parse("// colours\n10,20,30\n");
    // The comment line uses up index 0, which therefore keeps its default, and the colour after it
    // lands at index 1.
    EXPECT_EQ(shifted[0], d[0]);
    EXPECT_EQ(shifted[1], (T{10, 20, 30}));
    EXPECT_EQ(shifted[2], d[2]);

    // 256 keeps the default; CRLF gives the same as LF; 30 lines use the first 24.
    QString lf, crlf;
    // Line i holds i, i+1, i+2, so a colour tells which line it came from. 30 lines are six more
    // than there are colours.
    for (int i = 0; i < 30; ++i) {
        const QString line = QStringLiteral("%1,%2,%3").arg(i).arg(i + 1).arg(i + 2);
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    const auto a = VisualizerMapper::parse(lf);
    EXPECT_EQ(a, VisualizerMapper::parse(crlf));
    EXPECT_EQ(a[23], (T{23, 24, 25}));
    EXPECT_EQ(VisualizerMapper::parse("256,0,0\n")[0], d[0]);

    // The order of the 24 colours is fixed: index 0 is the background, 1 the dots, 2 to 17 the
    // sixteen bar colours, 18 to 22 the five oscilloscope colours and 23 the peaks.
    const VisualizerColors colors = VisualizerMapper::makeColors(a);
    EXPECT_EQ(colors.backgroundColor, (VisualizerRGBColor{0, 1, 2}));
    EXPECT_EQ(colors.dotColor, (VisualizerRGBColor{1, 2, 3}));
    EXPECT_EQ(colors.barsColors[0], (VisualizerRGBColor{2, 3, 4}));
    EXPECT_EQ(colors.barsColors[15], (VisualizerRGBColor{17, 18, 19}));
    EXPECT_EQ(colors.oscilloscopeColors[0], (VisualizerRGBColor{18, 19, 20}));
    EXPECT_EQ(colors.oscilloscopeColors[4], (VisualizerRGBColor{22, 23, 24}));
    EXPECT_EQ(colors.peakColor, (VisualizerRGBColor{23, 24, 25}));
}

TEST_F(SkinReadersTest, ViscolorFileOrDefaults)
{
    const VisualizerColors defaults = VisualizerMapper::makeColors(VisualizerMapper::defaultColors());
    EXPECT_EQ(skin().visualizerColors(), defaults);
    // Fixed numbers, since the check above takes both of its sides from the same default table.
    EXPECT_EQ(defaults.barsColors[15], (VisualizerRGBColor{24, 132, 8}));
    EXPECT_EQ(defaults.peakColor, (VisualizerRGBColor{150, 150, 150}));
    std::filesystem::create_directories(skinDir / "inner");
    skins::writeFile(skinDir / "inner" / "viscolor.TXT", "1,2,3\r\n4,5,6\r\n");
    const VisualizerColors got = skin().visualizerColors();
    EXPECT_EQ(got.backgroundColor, (VisualizerRGBColor{1, 2, 3}));
    EXPECT_EQ(got.dotColor, (VisualizerRGBColor{4, 5, 6}));
    // Two lines fill only indexes 0 and 1; the bars start at index 2 and keep their defaults.
    EXPECT_EQ(got.barsColors, defaults.barsColors);
}

TEST_F(SkinReadersTest, LibraryColoursFromGenex)
{
    // The built-in GENEX stands in for a skin without one; a sheet of our own
    // shows which pixels are read.
    QImage genex(65, 1, QImage::Format_ARGB32);
    // Red is the column itself and green the column plus 100, so each colour read back names its
    // pixel: (48, 148, 200) can only come from x = 48.
    for (int x = 0; x < 65; ++x)
        genex.setPixel(x, 0, qRgb(x, 100 + x, 200));
    skins::writeBmp(skinDir / "genex.bmp", genex);
    const MLStyle s = skin().libraryStyle();
    EXPECT_EQ(s.backgroundColor, QColor(48, 148, 200));
    EXPECT_EQ(s.textColor, QColor(50, 150, 200));
    EXPECT_EQ(s.windowBackgroundColor, QColor(52, 152, 200));
    EXPECT_EQ(s.dividerColor, QColor(58, 158, 200));
    EXPECT_EQ(s.selectedColor, QColor(60, 160, 200));
    EXPECT_EQ(s.listviewHeaderBackgroundColor, QColor(62, 162, 200));
    EXPECT_EQ(s.listviewHeaderTextColor, QColor(64, 164, 200));

    // A 60-pixel sheet: x 60, 62 and 64 can't be read and keep the built-in colours.
    skins::writeBmp(skinDir / "genex.bmp", genex.copy(0, 0, 60, 1));
    // Loads the narrower sheet, which has taken the place of the first under the same name. Its
    // last column is 59, so x = 58 is still read.
    const MLStyle narrow = skin().libraryStyle();
    const MLStyle builtIn = MLMapper::builtInStyle();
    EXPECT_EQ(narrow.dividerColor, QColor(58, 158, 200));
    EXPECT_EQ(narrow.selectedColor, builtIn.selectedColor);
    EXPECT_EQ(narrow.listviewHeaderBackgroundColor, builtIn.listviewHeaderBackgroundColor);
    EXPECT_EQ(narrow.listviewHeaderTextColor, QColor(255, 255, 255));

    // An image without pixels gives a full set of colours too, so callers need no case of their
    // own for a missing sheet.
    const MLStyle none = MLMapper::colors(SkinImage());
    EXPECT_EQ(none.textColor, QColor(117, 251, 76));
    EXPECT_EQ(none.windowBackgroundColor, QColor(54, 54, 82));
    EXPECT_EQ(none.backgroundColor, QColor(0, 0, 0));
}

} // namespace kavio::test
