// Draws the pictures and drawings of the navigation widgets: plain shapes and the words of each
// language, at the names and sizes the widgets look them up by. Writes them into the folder given
// on the command line, with NavigationArtwork.cpp, the source that compiles them into the library.
//
//     kvNavigationArt OUTPUT-FOLDER

#include "Common/Navigation/NavigationTexts.h"
#include "NavigationArtWords.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Painter = std::function<void(QPainter&, QSize)>;

/// One file the generator writes, and where the library finds it.
struct Artwork {
    QString name;
    QByteArray bytes;
};

// The shared palette: ink for outlines and most words, paper for a tile at rest, highlight for lit
// parts, accent for pressed or active ones, muted for disabled outlines and tags. Changing one
// recolours each picture that uses it.
const QColor ink(52, 62, 74);
const QColor paper(236, 240, 244);
const QColor accent(0, 120, 212);
const QColor highlight(255, 176, 32);
const QColor muted(150, 156, 164);

// ---------------------------------------------------------------------------------------------
// Words

QString text(int language, const char* id)
{
    // A text's position in navigationTextIds is also its column in the row of each language, so
    // the index found here works for whichever language is asked for.
    for (int index = 0; index < Kv::navigationTextCount; ++index)
        if (std::string(Kv::navigationTextIds[std::size_t(index)]) == id)
            return QString::fromUtf16(Kv::navigationTexts[std::size_t(language)][std::size_t(index)]);
    // An unknown id ends the run with status 1, so a misspelt id cannot end up as an empty label
    // in a picture.
    std::fprintf(stderr, "no navigation text %s\n", id);
    std::exit(1);
}

QString word(const char16_t* value)
{
    return QString::fromUtf16(value);
}

QLocale localeOf(int language)
{
    // The tags may join language and region with a hyphen, while QLocale names use an underscore:
    // a tag like pt-BR is looked up as pt_BR.
    return QLocale(QString::fromLatin1(Kv::navigationLanguageTags[std::size_t(language)]).replace('-', '_'));
}

QString upper(int language, const QString& value)
{
    // Capitals depend on the language, which is why QString::toUpper is not used here. In Turkish,
    // for example, a small i becomes a dotted capital where Qt has the casing rules of the locale.
    return localeOf(language).toUpper(value);
}

/// Whether the installed fonts draw every character; where none does, the picture shows the
/// English word and the language's tag instead of empty boxes.
bool drawable(const QFont& font, const QString& value)
{
    // The text is walked by code point, not by UTF-16 unit, so a character stored as a surrogate
    // pair is looked up once as a whole. Spaces and control characters are skipped because they
    // need no glyph, and an empty text counts as drawable.
    const QFontMetricsF metrics(font);
    for (const auto character : value.toUcs4())
        if (character > ' ' && !metrics.inFontUcs4(character))
            return false;
    return true;
}

/// The text of the language, or the English text when no installed font covers its script.
QString shown(int language, const std::function<QString(int)>& words)
{
    // The caller passes a lookup instead of a finished text so that the same lookup can be
    // repeated for language 0, the English row. The English text is returned without a check of
    // its own.
    const auto value = words(language);
    return drawable(QFont(QStringLiteral("DejaVu Sans")), value) ? value : words(0);
}

// Draws the text as large as the box allows, wrapping at words. The caller sets the pen
// beforehand; the font is replaced and stays set on the painter afterwards.
void drawFitted(QPainter& painter, const QRectF& box, const QString& value, int flags = Qt::AlignCenter,
                qreal largest = 14, bool bold = true)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(bold);
    // The size falls by half a pixel a step but is cut to a whole number, so a largest size of 14
    // tries 14, 13, 13, 12, 12 and so on. If nothing fits, the loop runs out with the font at 4
    // pixels and the text is drawn that small, even if it overflows.
    for (qreal size = largest; size >= 4; size -= 0.5) {
        font.setPixelSize(int(size));
        const QFontMetricsF metrics(font);
        // Measured with the same box, flags and wrapping as the drawText call below, so that the
        // layout tested is the one drawn.
        const auto needed = metrics.boundingRect(box, flags | Qt::TextWordWrap, value);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
    }
    painter.setFont(font);
    painter.drawText(box, flags | Qt::TextWordWrap, value);
}

void drawTag(QPainter& painter, QSize size, int language)
{
    // The tag sits in a 32 by 11 box whose right edge is 2 pixels inside the picture. On a picture
    // only 32 pixels wide the box starts at -2, but right alignment keeps short tags inside.
    painter.setPen(muted);
    drawFitted(painter, QRectF(size.width() - 34, size.height() - 12, 32, 11),
               QString::fromLatin1(Kv::navigationLanguageTags[std::size_t(language)]), Qt::AlignRight | Qt::AlignBottom,
               9, false);
}

// ---------------------------------------------------------------------------------------------
// Shapes

QPainterPath wedge(const QPointF& center, qreal outer, qreal inner, qreal startDegrees, qreal spanDegrees)
{
    // The outline runs along the outer arc, then back along the inner arc with the span negated;
    // arcTo adds the straight side between them and closeSubpath the other one. Qt counts these
    // angles in degrees counterclockwise from three o'clock.
    QPainterPath path;
    path.arcMoveTo(QRectF(center.x() - outer, center.y() - outer, 2 * outer, 2 * outer), startDegrees);
    path.arcTo(QRectF(center.x() - outer, center.y() - outer, 2 * outer, 2 * outer), startDegrees, spanDegrees);
    path.arcTo(QRectF(center.x() - inner, center.y() - inner, 2 * inner, 2 * inner), startDegrees + spanDegrees,
               -spanDegrees);
    path.closeSubpath();
    return path;
}

/// A wheel of `wedges` equal parts around a hub; part `lit` is highlighted, -1 for none. With
/// `regions` each part is one flat colour, as the widgets read them back.
void drawWheel(QPainter& painter, QSize size, int wedges, int lit, bool disabled, bool regions, bool hub = true)
{
    const QPointF center(size.width() / 2.0, size.height() / 2.0);
    // One pixel is left free around the rim so that the outline is not cut off. A 128-pixel wheel
    // gets an outer radius of 63 and, with a hub, an inner one of about 26.5.
    const qreal outer = size.width() / 2.0 - 1;
    const qreal inner = hub ? outer * 0.42 : 0;
    const qreal span = 360.0 / wedges;
    for (int part = 0; part < wedges; ++part) {
        // Part 0 is centred on the top and later parts follow clockwise. With 8 wedges the span is
        // 45 degrees: part 0 covers 67.5 to 112.5 and part 1 covers 22.5 to 67.5. The letters in
        // wheelKinds and the word order in drawWheelWords count on this.
        const auto path = wedge(center, outer, inner, 90 - span / 2 - part * span, span);
        QColor fill = part == lit ? highlight : paper;
        // Hues are spread evenly so that no two parts share a colour: with 8 wedges part 1 gets
        // hue 45 and part 2 gets 90. Outlines are left out below because they would add a colour
        // that belongs to no part.
        if (regions)
            fill = QColor::fromHsv((part * 360 / wedges) % 360, 200, 220);
        // Tested last, so the grey wins over the highlight and over the region colours.
        if (disabled)
            fill = QColor(200, 200, 200, 160);
        painter.setPen(regions ? Qt::NoPen : QPen(disabled ? muted : ink, 1));
        painter.setBrush(fill);
        painter.drawPath(path);
    }
    if (hub) {
        // A `lit` equal to `wedges`, one past the last part, lights the hub. A disabled wheel
        // keeps the hub's normal fill and only mutes its outline.
        painter.setBrush(regions ? QColor(20, 20, 20) : (lit == wedges ? highlight : QColor(255, 255, 255)));
        painter.setPen(regions ? Qt::NoPen : QPen(disabled ? muted : ink, 1));
        // The hub is 2 pixels smaller in radius than the hole, which leaves a thin ring between it
        // and the wedges.
        painter.drawEllipse(center, inner - 2, inner - 2);
    }
}

// Spreads each list evenly round the centre, starting at the top and going clockwise like the
// parts of drawWheel. An empty list draws nothing, so wheels without inner words pass one.
void drawWheelWords(QPainter& painter, QSize size, const QStringList& outer, const QStringList& inner)
{
    const QPointF center(size.width() / 2.0, size.height() / 2.0);
    const qreal radius = size.width() / 2.0;
    painter.setPen(ink);
    auto place = [&](const QStringList& words, qreal distance, qreal width) {
        for (int index = 0; index < words.size(); ++index) {
            // The index is subtracted to go clockwise, and the sine is subtracted below because y
            // grows downwards in a picture.
            const qreal angle = (90 - index * 360.0 / words.size()) * M_PI / 180;
            const QPointF at(center.x() + distance * std::cos(angle), center.y() - distance * std::sin(angle));
            // Words near the sides get a narrower box so that they stay inside the picture. With
            // four outer words at 128 pixels, the right-hand one is centred at x = 110.08, so its
            // room is 2 * 17.92 - 2 = 33.84 instead of the usual 51.2, while the top one keeps the
            // full 51.2.
            const qreal room = std::min(width, 2 * std::min(at.x(), size.width() - at.x()) - 2);
            drawFitted(painter, QRectF(at.x() - room / 2, at.y() - 8, room, 16), words[index], Qt::AlignCenter, 10);
        }
    };
    place(outer, radius * 0.72, radius * 0.8);
    place(inner, radius * 0.28, radius * 0.5);
}

// Fills the box with a triangle that points right at rotation 0. Positive angles turn it clockwise
// on screen: 90 points down, 180 left and -90 up. The pen and brush are the caller's.
void drawTriangle(QPainter& painter, const QRectF& box, qreal rotation)
{
    QPolygonF shape{QPointF(-0.5, -0.5), QPointF(0.5, 0), QPointF(-0.5, 0.5)};
    QTransform transform;
    // QTransform applies the step written last first: the unit triangle is scaled, then turned,
    // then moved to the box centre. Any other order would skew it or swing it away from the box.
    transform.translate(box.center().x(), box.center().y());
    transform.rotate(rotation);
    transform.scale(box.width(), box.height());
    painter.drawPolygon(transform.map(shape));
}

/// A simple glyph chosen by the words in a file name: play, pause, stop, close, loop, target and
/// the navigation tools each have their own shape.
void drawGlyph(QPainter& painter, const QRectF& box, const QString& name)
{
    // Matching ignores case and finds the word anywhere in the name, and the first branch that
    // matches wins. A new word or a new file name has to be checked against the branches above it,
    // since a short word can also occur inside a longer one.
    auto has = [&](const char* part) { return name.contains(QLatin1String(part), Qt::CaseInsensitive); };
    // A margin of 22 percent on each side leaves the glyph the middle 56 percent of the box.
    const QRectF inner =
        box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22);
    painter.setBrush(ink);
    painter.setPen(QPen(ink, std::max(1.0, box.width() / 12)));
    if (has("NoLoop") || has("Loop")) {
        painter.setBrush(Qt::NoBrush);
        // QPainter takes arc angles in sixteenths of a degree. The arc starts at 30 degrees and
        // runs for 300, leaving a gap of 60 degrees centred on the right; the NoLoop form adds a
        // stroke across it.
        painter.drawArc(inner, 30 * 16, 300 * 16);
        if (has("NoLoop"))
            painter.drawLine(inner.topLeft(), inner.bottomRight());
    } else if (has("play")) {
        drawTriangle(painter, inner, 0);
    } else if (has("pause")) {
        // Two bars, each a third of the width, leave a gap of the same width between them.
        painter.drawRect(QRectF(inner.left(), inner.top(), inner.width() / 3, inner.height()));
        painter.drawRect(QRectF(inner.right() - inner.width() / 3, inner.top(), inner.width() / 3, inner.height()));
    } else if (has("stop")) {
        painter.drawRect(inner);
    } else if (has("close")) {
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
    } else if (has("target") || has("Center")) {
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(inner);
        painter.drawLine(QPointF(inner.center().x(), inner.top()), QPointF(inner.center().x(), inner.bottom()));
        painter.drawLine(QPointF(inner.left(), inner.center().y()), QPointF(inner.right(), inner.center().y()));
    } else if (has("Zoom")) {
        painter.setBrush(Qt::NoBrush);
        // The lens fills the upper left 70 percent. Its rim crosses the diagonal at 0.35 + 0.35 *
        // 0.707, about 0.6 of the square, and the handle starts at that same 0.6, so the two meet.
        painter.drawEllipse(QRectF(inner.topLeft(), inner.size() * 0.7));
        painter.drawLine(inner.center() + QPointF(inner.width() * 0.1, inner.height() * 0.1), inner.bottomRight());
    } else if (has("Pan")) {
        // Four small triangles, each pointing away from the centre. As y grows downwards, turn 1
        // lies below the centre and its 90-degree rotation points down as well.
        for (int turn = 0; turn < 4; ++turn)
            drawTriangle(painter,
                         QRectF(inner.center()
                                    + QPointF(std::cos(turn * M_PI / 2) * inner.width() / 3,
                                              std::sin(turn * M_PI / 2) * inner.height() / 3)
                                    - QPointF(inner.width() / 8, inner.height() / 8),
                                inner.size() / 4),
                         turn * 90);
    } else if (has("Orbit") || has("Orbicon")) {
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(inner.adjusted(0, inner.height() / 4, 0, -inner.height() / 4));
        painter.setBrush(ink);
        painter.drawEllipse(inner.center(), inner.width() / 8, inner.width() / 8);
    } else if (has("Walk") || has("Fly")) {
        drawTriangle(painter, inner, -90);
    } else if (has("More") || has("Flyout")) {
        // The three dots sit at one sixth, one half and five sixths of the width.
        for (int dot = 0; dot < 3; ++dot)
            painter.drawEllipse(QPointF(inner.left() + inner.width() * (dot + 0.5) / 3, inner.center().y()),
                                inner.width() / 10, inner.width() / 10);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, inner.width() / 6, inner.height() / 6);
    }
}

// ---------------------------------------------------------------------------------------------
// The language-neutral pictures

/// The wedge order of each wheel, by the letter its pictures are named with; "Disabled" and
/// "Regions" are the whole wheel.
struct WheelKind {
    // Compared with the start of the file name. None of these prefixes begins another, so the
    // order of the table does not matter; a new one that breaks this would have to come before the
    // shorter one.
    const char* prefix;
    const char* letters; // one letter per wedge, clockwise from the top; a trailing '*' is the hub
};

constexpr WheelKind wheelKinds[] = {
    {"MMEHM", "ZRPOCWLH"}, {"MM2HM", "WHLR"},    {"MMHM", "ZROP"}, {"2DHM", "ZRP*"},
    {"EHM", "ZROC*"},      {"FHM", "ZRPOCWLH*"}, {"IHM", "FLRH*"},
};

// Gives the painter for a wheel picture, or an empty function when no prefix matches, which
// neutralPainter tests before it goes on.
Painter wheelPainter(const QString& base)
{
    for (const auto& kind : wheelKinds) {
        const QString prefix = QString::fromLatin1(kind.prefix);
        if (!base.startsWith(prefix))
            continue;
        const QString suffix = base.mid(prefix.size());
        QString letters = QString::fromLatin1(kind.letters);
        const bool hub = letters.endsWith('*');
        // The hub mark has to go before the letters are counted, because their number is passed on
        // as the number of wedges.
        if (hub)
            letters.chop(1);
        // Captured by value, since the painter is called after this function has returned and its
        // local strings are gone.
        return [=](QPainter& painter, QSize size) {
            // The position of the letter is the number of the wedge. For EHMO the suffix is O,
            // found at index 2 of ZROC, so the bottom one of four wedges is lit. X, M and the
            // longer suffixes give -1 and light none.
            const int lit = suffix.size() == 1 ? int(letters.indexOf(suffix)) : -1;
            // X and M, the close button and the menu, sit on the rim.
            drawWheel(painter, size, int(letters.size()), lit, suffix == "Disabled", suffix == "Regions", hub);
            if (suffix == "X" || suffix == "M") {
                painter.setBrush(highlight);
                painter.setPen(ink);
                // The button is a circle a seventh of the width across, about 18 pixels on a
                // 128-pixel wheel: top right for X, bottom right for M. The name passed to
                // drawGlyph only selects the shape.
                const qreal edge = size.width() / 7.0;
                const QRectF corner = suffix == "X"
                                        ? QRectF(size.width() - edge - 1, 1, edge, edge)
                                        : QRectF(size.width() - edge - 1, size.height() - edge - 1, edge, edge);
                painter.drawEllipse(corner);
                drawGlyph(painter, corner, suffix == "X" ? QStringLiteral("close") : QStringLiteral("More"));
            }
        };
    }
    return {};
}

// Chooses how to draw a picture from its name alone. Tests run from top to bottom and the first
// match wins, and names that match none get the framed tile at the end, so the result is never
// empty. The painters capture by value because they run after this function returns.
Painter neutralPainter(const QString& name)
{
    const QString base = name.section('.', 0, 0);
    if (auto wheel = wheelPainter(base))
        return wheel;
    // Draws the frame that several pictures share and reads their state from the name: HMwalkA
    // gets the highlight fill and HMwalkI does not. The tests respect case, so only a capital A or
    // S at the end counts.
    auto state = [base](QPainter& painter, const QRectF& box) {
        QColor fill = paper;
        if (base.contains("Highlight") || base.endsWith('A') || base.endsWith('S') || base.endsWith("S0")
            || base.endsWith("S1"))
            fill = highlight;
        // Comes after the highlight test so that the pressed colour wins.
        if (base.contains("Press"))
            fill = accent;
        painter.setBrush(fill);
        // Selection shows in the outline, not the fill, so slideSelectHighlight can show both
        // states at once.
        painter.setPen(QPen(base.contains("Select") ? accent : ink, std::max(1.0, box.width() / 32)));
        painter.drawRoundedRect(box, box.width() / 8, box.height() / 8);
    };
    if (base == "OBfacemap")
        return [](QPainter& painter, QSize size) {
            // Six bands of different hue from top to bottom, one per face. Each is a pixel taller
            // than its share so that no seam shows between bands; the next band paints over the
            // surplus.
            for (int face = 0; face < 6; ++face)
                painter.fillRect(QRectF(0, face * size.height() / 6.0, size.width(), size.height() / 6.0 + 1),
                                 QColor::fromHsv(face * 60, 40, 235));
        };
    if (base == "OBedge")
        return [](QPainter& painter, QSize size) {
            // Ink in the middle that fades to full transparency at both ends.
            QLinearGradient gradient(0, 0, size.width(), 0);
            gradient.setColorAt(0, QColor(0, 0, 0, 0));
            gradient.setColorAt(0.5, ink);
            gradient.setColorAt(1, QColor(0, 0, 0, 0));
            painter.fillRect(QRect(QPoint(), size), gradient);
        };
    if (base == "OBshadow")
        return [](QPainter& painter, QSize size) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 90));
            // A flat ellipse between 60 and 90 percent of the height, translucent so that what
            // lies behind shows through.
            painter.drawEllipse(QRectF(4, size.height() * 0.6, size.width() - 8, size.height() * 0.3));
        };
    if (base.startsWith("OBcompass"))
        return [=](QPainter& painter, QSize size) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(base.contains('S') ? highlight : muted, std::max(1.0, size.width() / 16.0)));
            painter.drawEllipse(
                QRectF(QPointF(), size)
                    .adjusted(size.width() * 0.1, size.height() * 0.35, -size.width() * 0.1, -size.height() * 0.1));
        };
    if (base.startsWith("OBarrows"))
        return [=](QPainter& painter, QSize size) {
            // S0 and S1 get the same colour, so their pictures of equal size have equal bytes and
            // Embedder gives them one symbol.
            painter.setBrush(base.contains("S0") || base.contains("S1") ? highlight : paper);
            painter.setPen(ink);
            const qreal edge = size.width() / 5.0;
            const QPointF middle(size.width() / 2.0, size.height() / 2.0);
            for (int turn = 0; turn < 4; ++turn) {
                // The distance keeps each arrow a pixel inside the picture: at 128 pixels an arrow
                // is 25.6 wide and centred 50.2 from the middle, so its tip reaches 63 of the 64
                // available.
                const QPointF at = middle
                                 + QPointF(std::cos(turn * M_PI / 2), std::sin(turn * M_PI / 2))
                                       * (size.width() / 2.0 - edge / 2 - 1);
                drawTriangle(painter, QRectF(at - QPointF(edge / 2, edge / 2), QSizeF(edge, edge)), turn * 90);
            }
        };
    if (base.startsWith("OBhome") || base.startsWith("OBlock") || base.startsWith("OBcontext"))
        return [=](QPainter& painter, QSize size) {
            // The half-pixel inset puts the one-pixel outline on pixel centres, so that it stays
            // sharp and is not cut at the border.
            const QRectF box(QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1));
            painter.setBrush(base.contains("S_") || base.endsWith('S') ? highlight : paper);
            painter.setPen(ink);
            if (base.startsWith("OBhome")) {
                // The points run from the roof's peak to the right eave, along the floor and up to
                // the left eave.
                QPolygonF house{QPointF(box.center().x(), box.top()), box.bottomRight() - QPointF(0, box.height() / 2),
                                box.bottomRight(), box.bottomLeft(), box.bottomLeft() - QPointF(0, box.height() / 2)};
                painter.drawPolygon(house);
            } else if (base.startsWith("OBlock")) {
                painter.drawRect(box.adjusted(0, box.height() / 2, 0, 0));
                painter.setBrush(Qt::NoBrush);
                // An arc from 0 to 180 degrees is the upper half of the ellipse, which gives the
                // shackle above the body.
                painter.drawArc(box.adjusted(box.width() / 4, 0, -box.width() / 4, -box.height() / 4), 0, 180 * 16);
            } else {
                drawTriangle(painter, box, 90);
            }
        };
    if (base.startsWith("NavBarCorner"))
        return [=](QPainter& painter, QSize size) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(base.endsWith('S') ? highlight : ink);
            // The two letters in the name say which corner holds the right angle. For
            // NavBarCornerBL `top` is false and `left` is true, so the points are bottom left,
            // bottom right and top left.
            const bool top = base.contains('T');
            const bool left = base.contains("TL") || base.contains("BL");
            QPolygonF corner{QPointF(left ? 0 : size.width(), top ? 0 : size.height()),
                             QPointF(left ? size.width() : 0, top ? 0 : size.height()),
                             QPointF(left ? 0 : size.width(), top ? size.height() : 0)};
            painter.drawPolygon(corner);
        };
    if (base.startsWith("NavBarGrip"))
        return [](QPainter& painter, QSize size) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(muted);
            // The dots follow the longer side, so one painter serves both grips. On the 4 by 32
            // grip they are centred at 4, 12, 20 and 28, and a 2-pixel square starting at 1 is
            // centred across the strip.
            const bool across = size.width() > size.height();
            for (int dot = 0; dot < 4; ++dot) {
                const qreal at = (dot + 0.5) * (across ? size.width() : size.height()) / 4;
                painter.drawRect(across ? QRectF(at - 1, 1, 2, 2) : QRectF(1, at - 1, 2, 2));
            }
        };
    if (base.startsWith("HMborder") || base == "HMrollTicks")
        return [=](QPainter& painter, QSize size) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(base.endsWith('A') ? highlight : ink, 2));
            painter.drawEllipse(QRectF(QPointF(), size).adjusted(2, 2, -2, -2));
            if (base == "HMrollTicks")
                for (int tick = 0; tick < 24; ++tick) {
                    const qreal angle = tick * M_PI / 12;
                    const QPointF middle(size.width() / 2.0, size.height() / 2.0);
                    const qreal radius = size.width() / 2.0 - 2;
                    painter.drawLine(middle + QPointF(std::cos(angle), std::sin(angle)) * radius,
                                     middle + QPointF(std::cos(angle), std::sin(angle)) * (radius - 6));
                }
        };
    if (base.startsWith("HMbracket"))
        return [=](QPainter& painter, QSize size) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(base.endsWith('S') ? highlight : ink, 3));
            // The left arc covers 120 to 240 degrees and the right one -60 to 60, leaving openings
            // of 60 degrees at the top and bottom.
            painter.drawArc(QRectF(QPointF(), size).adjusted(8, 8, -8, -8), 120 * 16, 120 * 16);
            painter.drawArc(QRectF(QPointF(), size).adjusted(8, 8, -8, -8), -60 * 16, 120 * 16);
        };
    if (base.startsWith("HMheighthandle") || base == "HMforwardhandle")
        return [=](QPainter& painter, QSize size) {
            painter.setBrush(base.endsWith('A') ? highlight : accent);
            painter.setPen(ink);
            // Both shares come to 16 pixels at the sizes in neutralFiles: an eighth of 128 and
            // half of 32. The bar is centred vertically.
            const qreal height = base == "HMforwardhandle" ? size.height() / 8.0 : size.height() / 2.0;
            painter.drawRoundedRect(QRectF(2, (size.height() - height) / 2, size.width() - 4, height), 3, 3);
        };
    if (base.startsWith("HMwalk") || base == "HMrewind")
        return [=](QPainter& painter, QSize size) {
            const QRectF box(QPointF(1, 1), QSizeF(size) - QSizeF(2, 2));
            state(painter, box);
            painter.setBrush(ink);
            // Walking points up and rewinding points left. The 16-pixel margins suit the 64-pixel
            // size these pictures have and would leave nothing at 32.
            drawTriangle(painter, box.adjusted(16, 16, -16, -16), base == "HMrewind" ? 180 : -90);
        };
    if (base == "ShotBar" || base == "SetBar")
        return [](QPainter& painter, QSize size) {
            QLinearGradient gradient(0, 0, 0, size.height());
            gradient.setColorAt(0, accent);
            gradient.setColorAt(1, ink);
            painter.fillRect(QRect(QPoint(), size), gradient);
        };
    if (base.startsWith("titlebar") || base == "sequence-open-bg")
        return [](QPainter& painter, QSize size) {
            painter.setBrush(QColor(40, 44, 52, 230));
            painter.setPen(QPen(muted, 2));
            // Inset by half the width of the 2-pixel pen, so that the whole outline lies inside
            // the picture.
            painter.drawRoundedRect(QRectF(QPointF(1, 1), QSizeF(size) - QSizeF(2, 2)), 12, 12);
        };
    // Slides, overlay items, navigation-bar tools and player buttons: a framed tile with a glyph.
    return [=](QPainter& painter, QSize size) {
        const QRectF box(QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1));
        state(painter, box);
        // The shortened word matches both `slide` and `Slide`. The blue area stands for a picture,
        // with a wider margin below it than on the other sides.
        if (base.contains("lide") || base.contains("overlay"))
            painter.fillRect(box.adjusted(box.width() / 8, box.height() / 8, -box.width() / 8, -box.height() / 3),
                             QColor(120, 160, 200));
        // Pictures for new slides get a plus sign in place of a glyph, hence the return before
        // drawGlyph.
        if (base.startsWith("new") || base.startsWith("newLittle")) {
            painter.setPen(QPen(ink, std::max(1.0, box.width() / 16)));
            painter.drawLine(QPointF(box.center().x(), box.top() + box.height() / 4),
                             QPointF(box.center().x(), box.bottom() - box.height() / 4));
            painter.drawLine(QPointF(box.left() + box.width() / 4, box.center().y()),
                             QPointF(box.right() - box.width() / 4, box.center().y()));
            return;
        }
        drawGlyph(painter, box, base);
    };
}

// ---------------------------------------------------------------------------------------------
// The pictures with words

QStringList words(int language, std::initializer_list<const char*> ids)
{
    // Each text is chosen first, with its own fallback to English, and then put in capitals by the
    // rules of the requested language. The result keeps the order of the ids, which callers rely
    // on for position.
    QStringList result;
    for (const auto* id : ids)
        result << upper(language, shown(language, [&](int other) { return text(other, id); }));
    return result;
}

Painter wordsWheel(int language, std::initializer_list<const char*> outer, std::initializer_list<const char*> inner)
{
    // The words are looked up now and not in the painter, because the arrays behind the
    // initializer lists do not outlive the call. The painter keeps only finished strings.
    const auto outerWords = words(language, outer);
    const auto innerWords = words(language, inner);
    return [=](QPainter& painter, QSize size) { drawWheelWords(painter, size, outerWords, innerWords); };
}

Painter sliderScale(int language, const char* topId, const char* bottomId)
{
    // The first id labels the upper end of the scale and the second the lower end.
    const auto labels = words(language, {topId, bottomId});
    return [=](QPainter& painter, QSize size) {
        painter.setPen(QPen(ink, 2));
        const qreal middle = size.width() / 2.0;
        painter.drawLine(QPointF(middle, 20), QPointF(middle, size.height() - 20));
        for (int tick = 0; tick <= 10; ++tick) {
            // Eleven ticks divide the height between two 20-pixel margins into ten steps: 21.6
            // pixels each at a height of 256, 8.8 at 128. The labels are 18 high and so stay clear
            // of the line.
            const qreal y = 20 + tick * (size.height() - 40) / 10.0;
            painter.drawLine(QPointF(middle - 6, y), QPointF(middle + 6, y));
        }
        drawFitted(painter, QRectF(0, 0, size.width(), 18), labels[0], Qt::AlignCenter, 12);
        drawFitted(painter, QRectF(0, size.height() - 18, size.width(), 18), labels[1], Qt::AlignCenter, 12);
    };
}

/// Words stacked in equal bands, top to bottom.
Painter bands(int language, const std::function<std::vector<const char16_t*>(int)>& values)
{
    QStringList labels;
    // The list of the requested language sets the number of bands. Each word falls back to English
    // separately, at the same index, so the English list must be at least as long.
    const auto own = values(language);
    for (std::size_t index = 0; index < own.size(); ++index)
        labels << shown(language, [&](int other) { return word(values(other)[index]); });
    return [=](QPainter& painter, QSize size) {
        painter.setPen(ink);
        // The bands share the height equally, and the text starts at 60 percent of a band but no
        // more than 40 pixels. Four labels on a height of 128 give bands of 32 and a largest size
        // of 19.2.
        const qreal band = size.height() / qreal(labels.size());
        for (int index = 0; index < labels.size(); ++index)
            drawFitted(painter, QRectF(2, index * band, size.width() - 4, band), labels[index], Qt::AlignCenter,
                       std::min(band * 0.6, 40.0));
    };
}

/// The wheel chooser of one tab: two tabs, a text panel, the choices and the corner wheel.
/// `lit` names the highlighted choice (-1 for none); `regionsOnly` paints the flat map of areas.
Painter chooser(int language, bool familiar, int lit, bool regionsOnly, bool wheelOnly)
{
    QStringList choices;
    // The order of these ids fixes the numbering of the choices. `lit` indexes it, and the name
    // lists in wordedPainter have to keep the same order.
    const auto ids =
        familiar
            ? std::vector<const char*>{"ID_STR_NAVBAR_TOOLTIP_MINIVIEWOBJECT", "ID_STR_NAVBAR_TOOLTIP_MINITOURBUILDING",
                                       "ID_STR_NAVBAR_TOOLTIP_MINFULLNAVWHEEL", "ID_STR_NAVBAR_TOOLTIP_FULLNAVWHEEL"}
            : std::vector<const char*>{"ID_STR_NAVBAR_TOOLTIP_EASYVIEWOBJECT",
                                       "ID_STR_NAVBAR_TOOLTIP_EASYTOURBUILDING"};
    for (const auto* id : ids)
        choices << shown(language, [&](int other) { return text(other, id); });
    const auto tabs = QStringList{
        shown(language, [&](int other) { return word(KvArt::pictureWords[std::size_t(other)].familiarWith3d); }),
        shown(language, [&](int other) { return word(KvArt::pictureWords[std::size_t(other)].newTo3d); })};
    // The text panel repeats the lit choice's text and stays empty when none is lit.
    const QString explanation =
        lit >= 0 ? shown(language, [&](int other) { return text(other, ids[std::size_t(lit)]); }) : QString();

    return [=](QPainter& painter, QSize size) {
        // The full picture and the flat map are drawn from these same rectangles, so each area of
        // the map lies exactly under what it stands for. Move an area here, not in one of the two
        // branches. Only the corner wheel follows the picture's size; the rest is fixed in pixels.
        const QRectF tabArea[2] = {QRectF(8, 8, 176, 40), QRectF(188, 8, 176, 40)};
        const QRectF panel(8, 56, 356, 96);
        const QRectF corner(size.width() - 136, size.height() - 136, 128, 128);
        std::vector<QRectF> boxes;
        for (int index = 0; index < choices.size(); ++index) {
            const int columns = 2;
            // Two columns of 164 by 134 boxes at steps of 180 and 150. The last familiar choice,
            // index 3, starts at 196, 318 and ends at 452, inside the frame that ends at 460.
            boxes.emplace_back(16 + (index % columns) * 180, 168 + (index / columns) * 150, 164, 134);
        }
        // Each area gets a colour of its own: the choices take hues 40, 110, 180 and 250, which
        // keep apart from the red, green, blue and magenta of the tabs, panel and corner. Nothing
        // else may be painted here, hence the early return.
        if (regionsOnly) {
            painter.fillRect(tabArea[0], QColor(255, 0, 0));
            painter.fillRect(tabArea[1], QColor(0, 255, 0));
            painter.fillRect(panel, QColor(0, 0, 255));
            for (std::size_t index = 0; index < boxes.size(); ++index)
                painter.fillRect(boxes[index], QColor::fromHsv(int(40 + index * 70) % 360, 255, 255));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 0, 255));
            painter.drawEllipse(corner);
            return;
        }
        // drawWheel starts at the origin, so the painter is moved to the corner and restored
        // afterwards; without that, everything drawn later would be shifted.
        auto cornerWheel = [&] {
            painter.save();
            painter.translate(corner.topLeft());
            drawWheel(painter, corner.size().toSize(), familiar ? 8 : 4, -1, false, false);
            painter.restore();
        };
        // The wheel is drawn at the same place as in the full picture, with the rest left
        // transparent.
        if (wheelOnly)
            return cornerWheel();
        painter.setBrush(QColor(250, 250, 250, 240));
        painter.setPen(QPen(ink, 1));
        painter.drawRoundedRect(QRectF(4, 4, 364, 456), 8, 8);
        cornerWheel();
        for (int tab = 0; tab < 2; ++tab) {
            // Tab 0 is active when `familiar` is set and tab 1 when it is not, so one of the two
            // is always active.
            const bool active = (tab == 0) == familiar;
            painter.setBrush(active ? accent : paper);
            painter.setPen(ink);
            painter.drawRoundedRect(tabArea[tab], 6, 6);
            painter.setPen(active ? Qt::white : ink);
            drawFitted(painter, tabArea[tab].adjusted(6, 2, -6, -2), tabs[tab], Qt::AlignCenter, 16);
        }
        painter.setPen(ink);
        drawFitted(painter, panel.adjusted(8, 8, -8, -8), explanation, Qt::AlignLeft | Qt::AlignVCenter, 16, false);
        for (std::size_t index = 0; index < boxes.size(); ++index) {
            painter.setBrush(int(index) == lit ? highlight : paper);
            painter.setPen(ink);
            painter.drawRoundedRect(boxes[index], 8, 8);
            painter.save();
            // The 64-pixel wheel is centred sideways but raised by 16: in a box 134 high it covers
            // 19 to 83, and the label starts at 90.
            painter.translate(boxes[index].center() - QPointF(32, 48));
            // The last two familiar choices show a wheel of eight parts, the others one of four.
            drawWheel(painter, QSize(64, 64), familiar && index >= 2 ? 8 : 4, -1, false, false);
            painter.restore();
            painter.setPen(ink);
            drawFitted(painter,
                       QRectF(boxes[index].left() + 4, boxes[index].bottom() - 44, boxes[index].width() - 8, 40),
                       choices[int(index)], Qt::AlignCenter, 13);
        }
    };
}

// ---------------------------------------------------------------------------------------------
// Files

QByteArray png(QSize size, const Painter& paint, QImage::Format format = QImage::Format_ARGB32)
{
    // Painting is always done with transparency; another format is applied only to the finished
    // picture.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted or saved, as Qt requires
        // painting on an image to be finished first.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(painter, size);
    }
    if (format == QImage::Format_RGB888) {
        // RGB888 has no alpha channel, so the picture is laid over white and transparent areas
        // turn white. The temporary painter is gone by the end of its statement, before the image
        // is assigned.
        QImage opaque(size, QImage::Format_RGB888);
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, image);
        image = opaque;
    } else if (format == QImage::Format_Indexed8) {
        // With AvoidDither a picture is dithered only if it has more colours than a palette of 256
        // can hold.
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        std::fprintf(stderr, "could not encode a picture\n");
        std::exit(1);
    }
    return bytes;
}

QByteArray svg(const QStringList& body)
{
    // Wraps the elements in a 32 by 32 view box, which is the coordinate space of the cursor
    // drawings. An empty body gives a single self-closed element, and lines are joined with CR LF
    // without one at the end.
    QStringList lines{QStringLiteral(R"svg(<?xml version="1.0" encoding="UTF-8"?>)svg")};
    if (body.isEmpty()) {
        lines << QStringLiteral(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"/>)svg");
    } else {
        lines << QStringLiteral(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">)svg") << body
              << QStringLiteral("</svg>");
    }
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

/// The wheel's cursors and the cube's pointer: a plain drawing each, an arrow for each direction.
QByteArray cursorDrawing(const QString& base)
{
    const QString stroke = QStringLiteral(R"svg(fill="none" stroke="#343e4a" stroke-width="2")svg");
    if (base == "HMBlank")
        return svg({});
    if (base == "HMInvalidArea")
        return svg({QStringLiteral(R"svg(  <circle cx="16" cy="16" r="11" %1/>)svg").arg(stroke),
                    QStringLiteral(R"svg(  <line x1="8" y1="24" x2="24" y2="8" %1/>)svg").arg(stroke)});
    if (base.startsWith("OBPointer"))
        return svg({QStringLiteral(
            R"svg(  <path d="M6 4 L6 26 L12 20 L17 29 L21 27 L16 18 L24 18 Z" fill="#ffffff" stroke="#343e4a" stroke-width="1.5"/>)svg")});
    if (base.startsWith("HMWalk")) {
        // What follows the prefix is the direction: 10 characters are dropped for the fast form
        // and 6 otherwise. HMWalkFastBL gives BL and 225 degrees, HMWalkF gives F and 0, and
        // HMWalk alone gives an empty text that is not in the map, so only the dot is drawn.
        const QString direction = base.mid(base.startsWith("HMWalkFast") ? 10 : 6);
        static const std::map<QString, int> angles{{"F", 0},   {"FR", 45},  {"R", 90},  {"BR", 135},
                                                   {"B", 180}, {"BL", 225}, {"L", 270}, {"FL", 315}};
        QStringList body{QStringLiteral(R"svg(  <circle cx="16" cy="16" r="4" fill="#343e4a"/>)svg")};
        if (auto found = angles.find(direction); found != angles.end()) {
            // The fast form has a second arrow 5 units nearer the centre, with tips at 2 and 7.
            // Both are drawn pointing up and then turned clockwise about the middle of the
            // drawing.
            const int count = base.startsWith("HMWalkFast") ? 2 : 1;
            for (int arrow = 0; arrow < count; ++arrow)
                body << QStringLiteral(
                            R"svg(  <path d="M16 %1 L21 %2 L11 %2 Z" fill="#0078d4" transform="rotate(%3 16 16)"/>)svg")
                            .arg(2 + arrow * 5)
                            .arg(8 + arrow * 5)
                            .arg(found->second);
        }
        return svg(body);
    }
    static const std::map<QString, QString> shapes{
        {"HMOrbit", R"svg(  <ellipse cx="16" cy="16" rx="12" ry="6" %1/>)svg"},
        {"HMZoom", R"svg(  <circle cx="13" cy="13" r="8" %1/>)svg"},
        {"HMPan", R"svg(  <path d="M16 3 L16 29 M3 16 L29 16" %1/>)svg"},
        {"HMLook", R"svg(  <ellipse cx="16" cy="16" rx="12" ry="7" %1/>)svg"},
        {"HMLookSurface", R"svg(  <rect x="5" y="9" width="22" height="14" %1/>)svg"},
        {"HMRewind", R"svg(  <path d="M26 16 A10 10 0 1 1 16 6" %1/>)svg"},
    };
    // at() throws for a name that is not in the map, so a new drawing in neutralFiles needs a
    // shape here or a branch above.
    return svg({shapes.at(base).arg(stroke)});
}

struct Neutral {
    QString name;
    // A width of 0 marks a drawing, which main writes as SVG; for pictures these are the PNG's
    // pixels.
    int width;
    int height;
};

// Lists the language-neutral files by name without extension. The generated array follows this
// order, and its length is fixed by navigationNeutralFileCount: one entry too many does not
// compile, and a missing one leaves an empty entry at the end.
std::vector<Neutral> neutralFiles()
{
    std::vector<Neutral> files;
    for (const char* name :
         {"HMBlank",     "HMInvalidArea", "HMLook",       "HMLookSurface", "HMOrbit",      "HMPan",
          "HMRewind",    "HMWalk",        "HMWalkF",      "HMWalkB",       "HMWalkR",      "HMWalkL",
          "HMWalkFR",    "HMWalkFL",      "HMWalkBR",     "HMWalkBL",      "HMWalkFastF",  "HMWalkFastB",
          "HMWalkFastR", "HMWalkFastL",   "HMWalkFastFR", "HMWalkFastFL",  "HMWalkFastBR", "HMWalkFastBL",
          "HMZoom",      "OBPointer",     "OBPointerMac"})
        files.push_back({QString::fromLatin1(name), 0, 0});
    auto add = [&](std::initializer_list<const char*> names, int width, int height) {
        for (const auto* name : names)
            files.push_back({QString::fromLatin1(name), width, height});
    };
    add({"2DHMDisabled", "2DHMM",       "2DHMP",       "2DHMR", "2DHMRegions", "2DHMX",      "2DHMZ",
         "EHMC",         "EHMDisabled", "EHMM",        "EHMO",  "EHMR",        "EHMRegions", "EHMX",
         "EHMZ",         "FHMC",        "FHMDisabled", "FHMH",  "FHML",        "FHMM",       "FHMO",
         "FHMP",         "FHMR",        "FHMRegions",  "FHMW",  "FHMX",        "FHMZ",       "IHMDisabled",
         "IHMF",         "IHMH",        "IHML",        "IHMM",  "IHMR",        "IHMRegions", "IHMX"},
        128, 128);
    add({"MM2HMDisabled", "MM2HMH", "MM2HML", "MM2HMR", "MM2HMRegions", "MM2HMW",       "MMEHMC", "MMEHMDisabled",
         "MMEHMH",        "MMEHML", "MMEHMO", "MMEHMP", "MMEHMR",       "MMEHMRegions", "MMEHMW", "MMEHMZ",
         "MMHMDisabled",  "MMHMO",  "MMHMP",  "MMHMR",  "MMHMRegions",  "MMHMZ"},
        64, 64);
    add({"HMbracket", "HMbracketS", "HMforwardhandle", "HMrollTicks"}, 128, 128);
    add({"HMborderA", "HMborderI", "HMrewind", "HMwalkA", "HMwalkI"}, 64, 64);
    add({"HMheighthandleA", "HMheighthandleI"}, 32, 32);
    add({"NavBar2D",         "NavBar2DWheel",  "NavBarCenter",  "NavBarEasyBuilding", "NavBarEasyObject",
         "NavBarFly",        "NavBarFullNav",  "NavBarLookAt",  "NavBarMiniBuilding", "NavBarMiniFullNav",
         "NavBarMiniObject", "NavBarObject",   "NavBarOrbicon", "NavBarOrbit",        "NavBarOrbitCon",
         "NavBarPan",        "NavBarReelcast", "NavBarWalk",    "NavBarZoom",         "NavBarZoomAll",
         "NavBarZoomSel",    "NavBarZoomWin"},
        32, 32);
    add({"NavBarClose", "NavBarCornerBL", "NavBarCornerBLS", "NavBarCornerBR", "NavBarCornerBRS", "NavBarCornerTL",
         "NavBarCornerTLS", "NavBarCornerTR", "NavBarCornerTRS", "NavBarCustomize", "NavBarFlyout",
         "NavBarMoreHorizontal", "NavBarMoreVertical"},
        8, 8);
    add({"NavBarGripHorizontal"}, 4, 32);
    add({"NavBarGripVertical"}, 32, 4);
    add({"OBarrows", "OBarrowsS0", "OBarrowsS1", "OBcompass", "OBcompassS"}, 128, 128);
    // Size variants carry the edge after an underscore, such as OBarrowsS0_16. They are painted
    // anew at that size, not scaled down from the base picture.
    for (const char* base : {"OBarrows", "OBarrowsS0", "OBarrowsS1"})
        for (int edge : {16, 32, 64})
            files.push_back({QStringLiteral("%1_%2").arg(base).arg(edge), edge, edge});
    for (const char* base : {"OBcompass", "OBcompassS"})
        for (int edge : {32, 64, 256})
            files.push_back({QStringLiteral("%1_%2").arg(base).arg(edge), edge, edge});
    for (const char* base : {"OBcontext", "OBcontextS", "OBhome", "OBhomeS", "OBlock", "OBlockS"}) {
        files.push_back({QString::fromLatin1(base), 32, 32});
        for (int edge : {8, 16})
            files.push_back({QStringLiteral("%1_%2").arg(base).arg(edge), edge, edge});
    }
    add({"OBedge"}, 64, 1);
    add({"OBfacemap"}, 128, 1024);
    add({"OBshadow"}, 64, 64);
    add({"slideNormal", "slideHighlight", "slideSelect", "slideSelectHighlight", "newSlide", "newSlideHighlight",
         "sequence-play", "sequence-play-highlight", "sequence-pause", "sequence-pause-highlight", "sequence-target",
         "sequence-target-highlight"},
        128, 128);
    add({"sequence-open-bg"}, 256, 256);
    add({"titlebar-blank-tall", "titlebar-blank-short"}, 512, 256);
    add({"newLittleSlide", "newLittleSlideHighlight", "overlayItem", "overlayItemHighlight", "overlayItemSelect",
         "overlayItemSelectHighlight", "shot-play", "shot-play-highlight", "shot-pause", "shot-pause-highlight",
         "shot-target", "shot-target-highlight"},
        64, 64);
    add({"closeButton", "closeButtonHighlight", "closeButtonPress", "pause", "pauseHighlight", "pausePress", "play",
         "playHighlight", "playPress", "stop", "stopHighlight", "stopPress", "shotUiLoop", "shotUiLoopHighlight",
         "shotUiNoLoop", "shotUiNoLoopHighlight"},
        16, 16);
    add({"ShotBar"}, 8, 128);
    add({"SetBar"}, 8, 256);
    return files;
}

bool isPalette(const QString& base)
{
    // The pictures that main writes with a colour table; the other PNG files of the neutral set
    // keep full ARGB.
    return base == "NavBarFlyout" || base == "NavBarGripHorizontal" || base == "NavBarGripVertical"
        || base == "NavBarMoreHorizontal";
}

/// The picture of a size variant is its base picture drawn at that size.
Painter neutralPainterFor(const QString& base)
{
    // The suffix has to go because neutralPainter looks at how names end: OBhomeS_16 must be seen
    // as OBhomeS to get its highlight.
    const auto underscore = base.indexOf('_');
    return neutralPainter(underscore > 0 ? base.left(underscore) : base);
}

struct LanguagePicture {
    const char* name;
    int width;
    int height;
};

// Each language gets these files in this order, and their number has to agree with
// navigationLanguageFileCount. wordedPainter knows the first eight by their full names and takes
// the rest apart into tab and variant.
constexpr LanguagePicture languagePictures[] = {
    {"2DHMWords.png", 128, 128},
    {"EHMWords.png", 128, 128},
    {"FHMWords.png", 128, 128},
    {"IHMWords.png", 128, 128},
    {"HMforward.png", 128, 256},
    {"HMheight.png", 128, 128},
    {"OBcompasstext.png", 32, 128},
    {"OBfacetext.png", 128, 1024},
    {"familiarw3d_default.png", 512, 512},
    {"familiarw3d_fullnav.png", 512, 512},
    {"familiarw3d_largewheel.png", 512, 512},
    {"familiarw3d_regions.png", 512, 512},
    {"familiarw3d_tourbuilding.png", 512, 512},
    {"familiarw3d_viewobject.png", 512, 512},
    {"familiarw3d_wheelonly.png", 512, 512},
    {"newto3d_default.png", 512, 512},
    {"newto3d_regions.png", 512, 512},
    {"newto3d_tourbuilding.png", 512, 512},
    {"newto3d_viewobject.png", 512, 512},
    {"newto3d_wheelonly.png", 512, 512},
};

Painter wordedPainter(int language, const QString& name);

/// Where no installed font draws the language's script, its pictures carry the English words and
/// the language's tag, so that each language still has pictures of its own.
Painter languagePainter(int language, const QString& name)
{
    auto paint = wordedPainter(language, name);
    // One text serves as a sample of the language's script, so the tag is decided for the whole
    // set of pictures and not word by word.
    const bool fallsBack = !drawable(QFont(QStringLiteral("DejaVu Sans")), text(language, "ID_STR_RC_PLAY_SHOT"));
    // The region maps are left without a tag, which would add stray colours to them. They contain
    // no words either, so they come out the same for each language and share one symbol.
    if (!fallsBack || name.contains("regions"))
        return paint;
    return [=](QPainter& painter, QSize size) {
        paint(painter, size);
        drawTag(painter, size, language);
    };
}

Painter wordedPainter(int language, const QString& name)
{
    // Words are listed clockwise from the top. For this wheel they line up with the wedges Z, R
    // and P of wheelKinds.
    if (name == "2DHMWords.png")
        return wordsWheel(
            language, {"ID_STR_HM_LBL_MINIWHEEL_ZOOM", "ID_STR_HM_LBL_MINIWHEEL_REWIND", "ID_STR_HM_LBL_MINIWHEEL_PAN"},
            {});
    if (name == "EHMWords.png")
        return wordsWheel(
            language,
            {"ID_STR_HM_LBL_MINIWHEEL_ZOOM", "ID_STR_HM_LBL_MINIWHEEL_REWIND", "ID_STR_HM_LBL_MINIWHEEL_ORBIT"},
            {"ID_STR_HM_LBL_MINIWHEEL_CENTER"});
    if (name == "FHMWords.png")
        return wordsWheel(language,
                          {"ID_STR_HM_LBL_MINIWHEEL_ZOOM", "ID_STR_HM_LBL_MINIWHEEL_REWIND",
                           "ID_STR_HM_LBL_MINIWHEEL_PAN", "ID_STR_HM_LBL_MINIWHEEL_ORBIT"},
                          {"ID_STR_HM_LBL_MINIWHEEL_CENTER", "ID_STR_HM_LBL_MINIWHEEL_WALK",
                           "ID_STR_HM_LBL_MINIWHEEL_LOOK", "ID_STR_HM_LBL_MINIWHEEL_HEIGHT"});
    if (name == "IHMWords.png")
        return wordsWheel(language,
                          {"ID_STR_HM_LBL_MINIWHEEL_FORWARD", "ID_STR_HM_LBL_MINIWHEEL_LOOK",
                           "ID_STR_HM_LBL_MINIWHEEL_REWIND", "ID_STR_HM_LBL_MINIWHEEL_HEIGHT"},
                          {});
    if (name == "HMforward.png")
        return sliderScale(language, "ID_STR_HM_LBL_FORWARDBACK_SLIDER_FORWARD",
                           "ID_STR_HM_LBL_FORWARDBACK_SLIDER_BACK");
    if (name == "HMheight.png")
        return sliderScale(language, "ID_STR_HM_LBL_UPDOWN_SLIDER_UP", "ID_STR_HM_LBL_UPDOWN_SLIDER_DOWN");
    // Returns a reference on purpose: begin() and end() below come from two separate calls and
    // must belong to the same container.
    auto wordsOf = [](int other) -> const KvArt::PictureWords& { return KvArt::pictureWords[std::size_t(other)]; };
    if (name == "OBcompasstext.png")
        return bands(language, [&](int other) {
            return std::vector<const char16_t*>(wordsOf(other).compass.begin(), wordsOf(other).compass.end());
        });
    if (name == "OBfacetext.png")
        return bands(language, [&](int other) {
            return std::vector<const char16_t*>(wordsOf(other).faces.begin(), wordsOf(other).faces.end());
        });
    const bool familiar = name.startsWith("familiar");
    // The variant is the part between the underscore and the dot: familiarw3d_tourbuilding.png
    // gives tourbuilding, index 1. The default, regions and wheelonly variants are in neither
    // list, so `lit` becomes -1 and no choice is highlighted.
    const QString variant = name.section('_', 1).section('.', 0, 0);
    const QStringList familiarChoices{"viewobject", "tourbuilding", "fullnav", "largewheel"};
    const QStringList newChoices{"viewobject", "tourbuilding"};
    const int lit = int((familiar ? familiarChoices : newChoices).indexOf(variant));
    return chooser(language, familiar, lit, variant == "regions", variant == "wheelonly");
}

std::uint64_t fingerprint(const QByteArray& bytes)
{
    // A 64-bit hash that takes in one byte at a time, by XOR and then a multiplication that wraps
    // around. It serves only to make changed contents visible in the generated source; equal files
    // are found by comparing their bytes.
    std::uint64_t hash = 1469598103934665603ull;
    // The cast to an unsigned byte keeps values of 128 and above from being sign-extended, so the
    // result is the same whether char is signed or not.
    for (const char byte : bytes)
        hash = (hash ^ std::uint8_t(byte)) * 1099511628211ull;
    return hash;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A partial write counts as a failure too, and either failure ends the run with status 1. The
    // folder must already exist.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        std::exit(1);
    }
}

/// Writes each distinct file once and the source that compiles them in; equal files share one copy.
class Embedder {
public:
    explicit Embedder(QString folder)
        : m_folder(std::move(folder))
    {
    }

    // Stores a file under the output folder and returns the symbol its bytes are embedded as.
    QString add(const QString& subfolder, const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(m_folder + "/" + subfolder);
        const QString path = m_folder + "/" + subfolder + "/" + name;
        // The file is written to disk even when the same bytes were added before; sharing applies
        // to the embedded copy, which then refers to the first file with these contents.
        write(path, bytes);
        if (auto found = m_symbols.find(bytes); found != m_symbols.end())
            return found->second;
        // Numbered by the count of distinct files so far, so the symbols depend only on the order
        // of the calls and stay the same from run to run.
        const QString symbol = QStringLiteral("kvNavigationArt%1").arg(m_symbols.size());
        // One asm statement per distinct file: it switches to read-only data, includes the file's
        // bytes under a hidden symbol and returns to the previous section. The path is the one
        // built above, so a relative output folder stays relative for the assembler. The hash in
        // the trailing comment changes the source text when the contents change, even if path and
        // size do not.
        m_assembly << QStringLiteral("asm(\".section .rodata\\n.balign 16\\n.hidden %1\\n.type %1, @object\\n%1:\\n"
                                     ".incbin \\\"%2\\\"\\n.size %1, %3\\n.previous\\n# %4\\n\");")
                          .arg(symbol, path)
                          .arg(bytes.size())
                          .arg(fingerprint(bytes), 16, 16, QLatin1Char('0'));
        // C linkage keeps the name unmangled, so that it matches the label in the assembly.
        m_declarations << QStringLiteral("extern \"C\" const unsigned char %1[];").arg(symbol);
        m_symbols.emplace(bytes, symbol);
        m_sizes.emplace(symbol, bytes.size());
        return symbol;
    }

    QString entry(const QString& name, const QString& symbol) const
    {
        // The symbol must come from add(), which records the size; at() throws for any other.
        return QStringLiteral("    {\"%1\", {%2, %3}},").arg(name, symbol).arg(m_sizes.at(symbol));
    }

    // To be read after the last add(), since it holds only what has been collected until then.
    QStringList header() const { return m_declarations + m_assembly; }

private:
    QString m_folder;
    // Keyed by the full contents, so two files share a symbol only if every byte agrees.
    std::map<QByteArray, QString> m_symbols;
    std::map<QString, qsizetype> m_sizes;
    QStringList m_assembly;
    QStringList m_declarations;
};

} // namespace

int main(int argc, char** argv)
{
    // Fonts and text drawing need the application object, so it is created before any picture. It
    // also takes Qt's own options out of the arguments, which is why they are counted afterwards.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvNavigationArt OUTPUT-FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    Embedder embedder(folder);

    QStringList neutral;
    for (const auto& file : neutralFiles()) {
        const QString& base = file.name;
        const bool drawing = file.width == 0;
        const QString name = base + (drawing ? ".svg" : ".png");
        const auto bytes = drawing ? cursorDrawing(base)
                                   : png(QSize(file.width, file.height), neutralPainterFor(base),
                                         isPalette(base) ? QImage::Format_Indexed8 : QImage::Format_ARGB32);
        // The call to add() is an argument of entry(), so it has finished and recorded the size
        // before entry() looks it up.
        neutral << embedder.entry(name, embedder.add("common", name, bytes));
    }

    QStringList perLanguage;
    for (int language = 0; language < Kv::navigationLanguageCount; ++language) {
        const QString tag = QString::fromLatin1(Kv::navigationLanguageTags[std::size_t(language)]);
        // The doubled braces are for the inner std::array and the plain array it holds. The tag
        // goes into the generated source as a comment.
        perLanguage << QStringLiteral("    {{ // %1").arg(tag);
        for (const auto& picture : languagePictures) {
            const QString name = QString::fromLatin1(picture.name);
            // For this one picture png() is asked for RGB888, which lays it over white and drops
            // its transparency.
            const bool opaque = tag == "tr" && name == "newto3d_default.png";
            const auto bytes = png(QSize(picture.width, picture.height), languagePainter(language, name),
                                   opaque ? QImage::Format_RGB888 : QImage::Format_ARGB32);
            perLanguage << "    " + embedder.entry(name, embedder.add(tag, name, bytes));
        }
        perLanguage << QStringLiteral("    }},");
    }

    QStringList source{QStringLiteral("// Written by the navigation picture generator; not to be edited."),
                       QStringLiteral("#include \"Common/Navigation/NavigationArtwork.h\""), QString()};
    // The symbols are declared ahead of the tables that name them, and the rows keep the order in
    // which the files were added.
    source << embedder.header() << QString() << QStringLiteral("namespace Kv {") << QString()
           << QStringLiteral(
                  "const std::array<NamedEmbeddedFile, navigationNeutralFileCount> navigationNeutralArtwork{{")
           << neutral << QStringLiteral("}};") << QString()
           << QStringLiteral("const std::array<std::array<NamedEmbeddedFile, navigationLanguageFileCount>, "
                             "navigationLanguageCount> navigationLanguageArtwork{{")
           << perLanguage << QStringLiteral("}};") << QString() << QStringLiteral("} // namespace Kv") << QString();
    // Written last: the folder exists by now because add() created it, and a failure in an earlier
    // picture ends the run before this source is replaced. The empty last entry gives the file its
    // final newline.
    write(folder + "/NavigationArtwork.cpp", source.join('\n').toUtf8());
    return 0;
}
