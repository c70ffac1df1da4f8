/*
 * Paints the button glyphs in code and builds the program icon from compiled-in PNG images. For
 * each glyph, render makes a transparent pixmap and a painter scaled to a 16 by 16 grid, and draw
 * picks the function that paints on it. Those functions give coordinates in grid units whatever
 * the pixel size, and take their colours from the Inks passed in, apart from a fixed red or green
 * in the enabled look. They leave their pen and brush on the painter, so each sets its own before
 * drawing.
 */
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

// Resources of a static library must be registered by name, from the global namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(tabledoc);
}

namespace tabledoc::ui {

namespace {

// The colours of one look. Some glyphs compare line with Enabled.line to tell which look they
// paint, so the two sets must differ in it.
struct Inks
{
    QColor line;
    QColor paper;
    QColor accent;
    QColor accent2;
};

const Inks Enabled{QColor(0x20, 0x20, 0x20), QColor(0xFF, 0xFF, 0xFF), QColor(0x1F, 0x5F, 0xBF),
                   QColor(0xE8, 0xB8, 0x30)};
// Like the etched look of a disabled glyph: no colour, light strokes.
const Inks Disabled{QColor(0x80, 0x80, 0x80), QColor(0xE0, 0xE0, 0xE0), QColor(0xA8, 0xA8, 0xA8),
                    QColor(0xC8, 0xC8, 0xC8)};

void drawFolder(QPainter& p, const Inks& ink)
{
    QPainterPath back;
    // The halves let a pen one unit wide fill whole pixels at size 16: a line at x = 1.5 covers 1
    // to 2.
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(8, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setPen(QPen(ink.line, 1));
    p.setBrush(ink.accent2);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(3.5, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.closeSubpath();
    p.setBrush(ink.accent2.lighter(120));
    p.drawPath(front);
}

void drawClear(QPainter& p, const Inks& ink)
{
    p.setPen(QPen(ink.line, 1));
    p.setBrush(ink.paper);
    p.drawRect(QRectF(2.5, 1.5, 9, 13));
    p.setPen(QPen(ink.line.lighter(150), 1));
    for (double y = 4.5; y < 13; y += 2)
        p.drawLine(QPointF(4, y), QPointF(10, y));
    // The disabled look has to stay grey, so it takes the accent instead.
    QColor red = ink.line == Enabled.line ? QColor(0xC0, 0x20, 0x20) : ink.accent;
    p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 8), QPointF(14.5, 13.5));
    p.drawLine(QPointF(14.5, 8), QPointF(9, 13.5));
}

// The plates are fractions of r, so one function serves both the full disk and the small one: the
// top plate is 7.8 by 4.55 at 13 units and 4.8 by 2.8 at 8.
void drawDisk(QPainter& p, const Inks& ink, const QRectF& r)
{
    p.setPen(QPen(ink.line, 1));
    p.setBrush(ink.accent);
    p.drawRect(r);
    const double w = r.width();
    const double h = r.height();
    p.setBrush(ink.paper);
    p.drawRect(QRectF(r.left() + w * 0.2, r.top(), w * 0.6, h * 0.35));
    p.setBrush(ink.paper.darker(110));
    p.drawRect(QRectF(r.left() + w * 0.15, r.top() + h * 0.55, w * 0.7, h * 0.45));
}

void drawExit(QPainter& p, const Inks& ink)
{
    p.setPen(QPen(ink.line, 1));
    p.setBrush(ink.accent2.darker(150));
    p.drawRect(QRectF(1.5, 1.5, 8, 13));
    p.setBrush(ink.line);
    p.drawEllipse(QPointF(7.5, 8.5), 0.8, 0.8);
    const QColor green = ink.line == Enabled.line ? QColor(0x20, 0x90, 0x30) : ink.accent;
    p.setPen(QPen(green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(9.5, 8), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 5.5), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 10.5), QPointF(15, 8));
}

void drawPage(QPainter& p, const Inks& ink)
{
    QPainterPath page;
    page.moveTo(4.5, 1.5);
    page.lineTo(11, 1.5);
    page.lineTo(13.5, 4);
    page.lineTo(13.5, 14.5);
    page.lineTo(4.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(ink.line, 1));
    p.setBrush(ink.paper);
    p.drawPath(page);
    p.setPen(QPen(ink.line.lighter(150), 1));
    for (double y = 6.5; y < 14; y += 2)
        p.drawLine(QPointF(6.5, y), QPointF(11.5, y));
}

// A saved page coming into the window.
void drawLoad(QPainter& p, const Inks& ink)
{
    drawPage(p, ink);
    p.setPen(QPen(ink.accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(1, 9), QPointF(8, 9));
    p.drawLine(QPointF(5.5, 6.5), QPointF(8, 9));
    p.drawLine(QPointF(5.5, 11.5), QPointF(8, 9));
}

// The page made again from its table: two arrows going round.
void drawUpdate(QPainter& p, const Inks& ink)
{
    const QColor green = ink.line == Enabled.line ? QColor(0x20, 0x90, 0x30) : ink.accent;
    p.setPen(QPen(green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF round(2.5, 2.5, 11, 11);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arcs run
    // from 30 to 180 and from 210 to 360. The arrowheads below meet their starts; 30 degrees on
    // this circle is about (12.8, 5.2).
    p.drawArc(round, 30 * 16, 150 * 16);
    p.drawArc(round, 210 * 16, 150 * 16);
    p.drawLine(QPointF(12.8, 5.2), QPointF(13.2, 1.8));
    p.drawLine(QPointF(12.8, 5.2), QPointF(9.6, 4.6));
    p.drawLine(QPointF(3.2, 10.8), QPointF(2.8, 14.2));
    p.drawLine(QPointF(3.2, 10.8), QPointF(6.4, 11.4));
}

// A grid of cells, one of them being written in.
void drawDescribe(QPainter& p, const Inks& ink)
{
    p.setPen(QPen(ink.line, 1));
    p.setBrush(ink.paper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(QPen(ink.line.lighter(150), 1));
    p.drawLine(QPointF(6, 3), QPointF(6, 13));
    // Rules at 6.5 and 10 make three rows; the next step, 13.5, is the frame's own bottom edge.
    for (double y = 6.5; y < 13; y += 3.5)
        p.drawLine(QPointF(2, y), QPointF(14, y));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.accent2);
    p.drawRect(QRectF(6.5, 7, 7.5, 3));
    p.setPen(QPen(ink.accent, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 12), QPointF(15, 5));
}

void draw(QPainter& p, Picture picture, const Inks& ink)
{
    // Without a default, compilers can warn of a Picture that has no case here; such a value would
    // leave the pixmap transparent.
    switch (picture) {
    case Picture::Open:
        drawFolder(p, ink);
        break;
    case Picture::Clear:
        drawClear(p, ink);
        break;
    case Picture::Save:
        drawDisk(p, ink, QRectF(1.5, 1.5, 13, 13));
        break;
    case Picture::Exit:
        drawExit(p, ink);
        break;
    case Picture::SaveWorkArea:
        // The folder moves one unit up and left to make room for the disk; restore keeps that
        // shift from the disk.
        p.save();
        p.translate(-1, -1);
        drawFolder(p, ink);
        p.restore();
        drawDisk(p, ink, QRectF(7.5, 7.5, 8, 8));
        break;
    case Picture::Load:
        drawLoad(p, ink);
        break;
    case Picture::Update:
        drawUpdate(p, ink);
        break;
    case Picture::Describe:
        drawDescribe(p, ink);
        break;
    }
}

QPixmap render(Picture picture, const Inks& ink, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the factor is 2, so a pen of width 1 draws two pixels.
    p.scale(size / 16.0, size / 16.0);
    draw(p, picture, ink);
    return pixmap;
}

} // namespace

QIcon buttonPicture(Picture picture)
{
    QIcon icon;
    // The larger image keeps a 16-pixel icon sharp on a screen with two device pixels to each
    // unit.
    for (const int size : {16, 32}) {
        icon.addPixmap(render(picture, Enabled, size), QIcon::Normal);
        icon.addPixmap(render(picture, Disabled, size), QIcon::Disabled);
    }
    return icon;
}

QIcon programIcon()
{
    // Must come before addFile, since the paths below exist only once the resources are
    // registered.
    registerResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tabledoc-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace tabledoc::ui
